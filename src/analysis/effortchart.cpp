#include "analysis/effortchart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QFontMetricsF>
#include <QLegend>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The spans' names under the bars: across while each fits beside the next, upright when not,
// and only every n-th when even upright ones would touch (the table beside the chart names
// every span). A bar axis keeps each name once, so the names left out become distinct
// empty-looking texts (zero-width spaces). Below two pixels a bar Qt names none.
void fitSpanLabels(const QChart& chart, QBarCategoryAxis& axis, const QStringList& labels) {
    if (labels.isEmpty())
        return;
    const qreal perBar = chart.plotArea().width() / labels.size();
    if (perBar <= 0)
        return;
    const QFontMetricsF metrics(axis.labelsFont());
    qreal widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const qreal gap = metrics.averageCharWidth();
    // Upright names free some width at the ends of the axis; turning them back across needs a
    // margin, or the two layouts would take turns.
    const bool across = widest + gap * (axis.labelsAngle() != 0 ? 3 : 1) <= perBar;
    const int step = across ? 1 : int(std::ceil((metrics.height() + gap) / perBar));
    QStringList shown;
    shown.reserve(labels.size());
    for (int i = 0; i < labels.size(); ++i)
        shown << (i % step == 0 ? labels.at(i) : QString(i + 1, QChar(0x200b)));
    const int angle = across ? 0 : -90;
    if (axis.labelsAngle() != angle)
        axis.setLabelsAngle(angle);
    // A line between each two of a hundred bars would grey the chart.
    if (axis.isGridLineVisible() != (step == 1))
        axis.setGridLineVisible(step == 1);
    if (axis.categories() != shown)
        axis.setCategories(shown);
}

} // namespace

namespace EffortChart {

QString othersLabel() {
    return QStringLiteral("Übrige");
}

QString emptyText() {
    return QStringLiteral("Im gewählten Zeitraum gibt es keine Zeiterfassungen.");
}

void fill(QChart& chart, const EffortFigures& figures) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.legend()->setVisible(!figures.isEmpty());
    // Beside the bars, one group a line: below them the names are cut away to fit one row.
    chart.legend()->setAlignment(Qt::AlignRight);
    // A long name cut in the legend shows whole as its tooltip.
    chart.legend()->setShowToolTips(true);
    chart.setTitle(figures.isEmpty() ? emptyText() : QString());
    if (figures.isEmpty())
        return;

    auto* series = new QStackedBarSeries;
    const int own = figures.groups.size() > MaxSets ? MaxSets : int(figures.groups.size());
    for (int g = 0; g < own; ++g) {
        auto* set = new QBarSet(figures.groups.at(g).label);
        for (double days : figures.groups.at(g).days)
            set->append(days * 24);
        series->append(set);
    }
    if (figures.groups.size() > own) {
        auto* set = new QBarSet(othersLabel());
        for (int s = 0; s < figures.spans.size(); ++s) {
            double days = 0;
            for (int g = own; g < figures.groups.size(); ++g)
                days += figures.groups.at(g).days.at(s);
            set->append(days * 24);
        }
        series->append(set);
    }
    chart.addSeries(series);

    QStringList labels;
    for (const EffortSpan& span : figures.spans)
        labels << span.label;
    auto* spans = new QBarCategoryAxis;
    spans->append(labels);
    // Qt cuts a name as soon as its neighbour's box might touch it; ours are fitted instead.
    spans->setTruncateLabels(false);
    chart.addAxis(spans, Qt::AlignBottom);
    series->attachAxis(spans);
    // Fitted to the plot area so far at once, and again whenever the chart is laid out anew.
    QObject::connect(&chart, &QChart::plotAreaChanged, spans,
                     [&chart, spans, labels] { fitSpanLabels(chart, *spans, labels); });
    fitSpanLabels(chart, *spans, labels);

    // The scale from the lowest stack (below 0 only for negative efforts) to the highest.
    double low = 0;
    double high = 0;
    for (int s = 0; s < figures.spans.size(); ++s) {
        double up = 0;
        double down = 0;
        for (QBarSet* set : series->barSets()) {
            const double value = set->at(s);
            (value >= 0 ? up : down) += value;
        }
        high = std::max(high, up);
        low = std::min(low, down);
    }
    auto* hours = new QValueAxis;
    hours->setTitleText(QStringLiteral("Stunden"));
    hours->setLabelFormat(QStringLiteral("%.0f"));
    hours->setRange(low, high > low ? high : low + 1);
    hours->applyNiceNumbers();
    chart.addAxis(hours, Qt::AlignLeft);
    series->attachAxis(hours);
}

} // namespace EffortChart

void EffortTableModel::setFigures(const EffortFigures& figures) {
    beginResetModel();
    m_figures = figures;
    endResetModel();
}

QString EffortTableModel::groupHeading(EffortGrouping grouping) {
    switch (grouping) {
    case EffortGrouping::Project:
        return QStringLiteral("Projekt");
    case EffortGrouping::Client:
        return QStringLiteral("Auftraggeber");
    case EffortGrouping::Person:
        return QStringLiteral("Person");
    case EffortGrouping::Task:
        return QStringLiteral("Aufgabe");
    }
    return {};
}

int EffortTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_figures.isEmpty() ? 0 : int(m_figures.groups.size()) + 1;
}

int EffortTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_figures.spans.size()) + 2;
}

double EffortTableModel::days(int row, int column) const {
    const int span = column - 1;
    const bool sumColumn = span == m_figures.spans.size();
    if (row == m_figures.groups.size())
        return sumColumn ? m_figures.total : m_figures.spanTotals.value(span);
    const EffortGroup& group = m_figures.groups.at(row);
    return sumColumn ? group.total : group.days.value(span);
}

QVariant EffortTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool sumRow = index.row() == m_figures.groups.size();
    if (role == Qt::FontRole && (sumRow || index.column() == columnCount() - 1)) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // A long group name is cut in its column; its tooltip shows it whole.
    if (role == Qt::ToolTipRole && index.column() == 0 && !sumRow)
        return m_figures.groups.at(index.row()).label;
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == 0)
        return sumRow ? QStringLiteral("Summe") : m_figures.groups.at(index.row()).label;
    return EffortAnalysis::hoursText(days(index.row(), index.column()));
}

QVariant EffortTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return groupHeading(m_figures.grouping);
    if (section == columnCount() - 1)
        return QStringLiteral("Summe");
    return m_figures.spans.value(section - 1).label;
}
