#pragma once

#include "timeline/timelineitem.h"
#include "timeline/timelinescale.h"

#include <QAbstractScrollArea>
#include <QList>

class QComboBox;

// A timeline of rows painted with QPainter: a header with the day scale and the zoom chooser
// ("Tag", "Woche", "Monat", objectName "TimelineZoom") above the row labels, one row per item
// with its bar or marker, the done part filled, done rows grey, follow-up markers, a period
// band behind the rows, weekends shaded and today (from the program's clock) as a line. Only
// the rows and days in sight are painted. A click selects a row, a double click or Enter opens
// it, up and down move the selection.
class TimelineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TimelineView(QWidget* parent = nullptr);
    ~TimelineView() override;

    void setItems(QList<TimelineItem> items);
    const QList<TimelineItem>& items() const { return m_items; }
    int rowCount() const { return int(m_items.size()); }

    // The band behind the rows (a project's own period); invalid dates: none.
    void setPeriod(QDate from, QDate to);
    QDate periodFrom() const { return m_periodFrom; }
    QDate periodTo() const { return m_periodTo; }

    TimelineZoom zoom() const { return m_scale.zoom(); }
    void setZoom(TimelineZoom zoom);
    const TimelineScale& scale() const { return m_scale; }
    QComboBox* zoomChooser() const { return m_zoomChooser; }

    // The height of a row (as the list grid's rows) and the width of the label column.
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    int labelWidth() const { return m_labelWidth; }
    int headerHeight() const;

    // The selected row, -1 for none. Setting it scrolls it into sight and emits nothing.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Where things stand on the viewport now (for clicks and checks): the x of a day's left
    // edge, the row at a point (-1 for none), the bar's or marker's rectangle of a row (empty
    // when the row shows neither).
    double xOfDay(QDate day) const;
    int rowAt(const QPoint& viewportPos) const;
    QRect itemRect(int row) const;
    // Scrolls so that the row and its bar or marker (its start) are in sight.
    void ensureVisible(int row);
    // Scrolls sideways so that the day is at the left of the chart.
    void scrollToDate(QDate day);

Q_SIGNALS:
    // The user selected a row by a click or a key.
    void rowSelected(int row);
    // A double click on a row, or Enter on the selected one.
    void openRequested(int row);
    void zoomChanged(TimelineZoom zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();
    void updateScrollBars();
    void selectByUser(int row);
    void scrollRowIntoView(int row);
    double chartLeft() const;

    QList<TimelineItem> m_items;
    QDate m_periodFrom;
    QDate m_periodTo;
    TimelineScale m_scale;
    QDate m_lastDay;
    int m_rowHeight = 20;
    int m_labelWidth = 200;
    int m_currentRow = -1;
    QComboBox* m_zoomChooser = nullptr;
};
