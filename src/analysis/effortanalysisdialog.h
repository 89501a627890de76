#pragma once

#include "analysis/effortanalysis.h"

#include <QDialog>

class Connection;
class DateField;
class EffortTableModel;
class QChart;
class QChartView;
class QComboBox;
class QPushButton;
class QSplitter;
class QTableView;

// "Auswertung": the effort of a period ("Von:", "Bis:") per week or month ("Zeitraum:"),
// grouped by project, client, person or task ("Gruppieren nach:"), as stacked bars with the
// table of the same figures beside it. It opens on the months from the first of the month two
// months back to today, by client. The table exports as a workbook or CSV file, the chart saves
// as PNG and PDF. Shown without blocking; a window of its own beside the main window.
class EffortAnalysisDialog : public QDialog {
    Q_OBJECT
public:
    explicit EffortAnalysisDialog(const Connection& connection, QWidget* parent = nullptr);
    ~EffortAnalysisDialog() override;

    // Shows the dialog with the period proposed for today, and computes it.
    void showAnalysis();
    // Computes the figures of what the fields say; a from-date after the to-date, or a field
    // without a date, is refused with a message and the figures shown stay.
    void recompute();

    const EffortFigures& figures() const { return m_figures; }
    QChart* chart() const { return m_chart; }

    void exportClicked();
    void pngClicked();
    void pdfClicked();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The file to write, asked for in the program's save dialog; empty when cancelled or the
    // user will not replace an existing one. filterIndex: the filter chosen.
    QString chooseFile(const QString& title, const QStringList& filters, const QString& extension,
                       int* filterIndex = nullptr);
    QString proposedName(const QString& extension) const;
    void showFigures(const EffortFigures& figures);

    EffortAnalysis m_analysis;
    EffortFigures m_figures;
    QString m_refused; // the period last refused, so that it is said once

    DateField* m_from;
    DateField* m_to;
    QComboBox* m_interval;
    QComboBox* m_grouping;
    QSplitter* m_splitter;
    QChart* m_chart;
    QChartView* m_chartView;
    QTableView* m_table;
    EffortTableModel* m_model;
    QPushButton* m_exportButton;
    QPushButton* m_pngButton;
    QPushButton* m_pdfButton;
    QPushButton* m_closeButton;
};
