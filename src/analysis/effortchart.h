#pragma once

#include "analysis/effortanalysis.h"

#include <QAbstractTableModel>
#include <QString>

class QChart;

// The figures as a stacked bar chart: one bar per span, one set per group in hours, the largest
// groups first; beyond MaxSets groups the smaller ones are summed as "Übrige". Empty figures
// leave an empty chart whose title says that there were no time entries.
namespace EffortChart {

inline constexpr int MaxSets = 12;
QString othersLabel();
QString emptyText();

// Replaces what the chart shows.
void fill(QChart& chart, const EffortFigures& figures);

} // namespace EffortChart

// The figures as a table: a row per group and a last row "Summe", a column per span and a last
// column "Summe"; hours as h:mm.
class EffortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setFigures(const EffortFigures& figures);
    const EffortFigures& figures() const { return m_figures; }

    // The first column's heading: "Projekt", "Auftraggeber", "Person", "Aufgabe".
    static QString groupHeading(EffortGrouping grouping);
    // Days of a cell (group row or the sum row, span column or the sum column).
    double days(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    EffortFigures m_figures;
};
