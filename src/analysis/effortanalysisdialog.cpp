/*
 * Lets the user pick a period, an interval and a grouping, and shows the effort as a chart beside
 * a table. Each change of a date field or combo box runs recompute. recompute checks the period,
 * asks EffortAnalysis for the figures and hands them to EffortChart::fill and the table model.
 * m_figures holds the figures on screen, and the export, PNG and PDF actions all work from them.
 * Export reads the table model through FiguresSource, PNG grabs the chart view's pixels, and PDF
 * draws the chart anew on an A4 page under a heading. The window size is read from the user's
 * settings when the dialog is built and written back each time it is hidden.
 */
#include "analysis/effortanalysisdialog.h"

#include "analysis/effortchart.h"
#include "data/datetimevalue.h"
#include "export/exportfile.h"
#include "masterdata/datefield.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "platform/settingsstore.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Settings key under which the values "Breite" and "Hoehe" are kept. The constructor reads them
// and hideEvent writes them.
const QString SizeKey = QStringLiteral("SOFTWARE\\Selvaner\\Orbenta\\Auswertung");

// The table as the export writes it: the groups' rows and the row "Summe", hours as durations.
class FiguresSource : public ExportSource {
public:
    // A forward-only cursor over the model that keeps only a reference to it, so the model must
    // outlive the source; exportClicked uses it only during one write.
    explicit FiguresSource(const EffortTableModel& model) : m_model(model) {}

    // Column 0 holds the group names as text. Every other column, the last "Summe" column
    // included, is a duration; the headings are the model's own.
    QVector<ExportColumn> columns() const override {
        QVector<ExportColumn> result;
        for (int c = 0; c < m_model.columnCount(); ++c)
            result.append({m_model.headerData(c, Qt::Horizontal).toString(),
                           c == 0 ? ValueKind::Text : ValueKind::Duration});
        return result;
    }
    // Counts the "Summe" row too, so three groups give four rows; it is zero when the figures have
    // no groups.
    qint64 rowCount() const override { return m_model.rowCount(); }
    // m_row starts at -1, so the first call moves to row 0. With four rows, next returns true for
    // rows 0 to 3 and false on reaching 4.
    bool next() override { return ++m_row < m_model.rowCount(); }
    QVariant value(int column) const override {
        if (column == 0)
            return m_model.index(m_row, 0).data();
        // Gives the raw number of days from the model, not the hours text the table shows, and
        // leaves its formatting to the writer as a duration.
        return m_model.days(m_row, column);
    }

private:
    const EffortTableModel& m_model;
    int m_row = -1;
};

} // namespace

EffortAnalysisDialog::EffortAnalysisDialog(const Connection& connection, QWidget* parent)
    : QDialog(parent), m_analysis(connection) {
    setObjectName(QStringLiteral("EffortAnalysisDialog"));
    setWindowTitle(QStringLiteral("Auswertung"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("DatumVon"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("DatumBis"));
    m_interval = new QComboBox(this);
    m_interval->setObjectName(QStringLiteral("CB_Zeitraum"));
    // The item data is the enum's int value; showAnalysis finds items by it and recompute casts it
    // back, so the order of the items does not matter.
    m_interval->addItem(QStringLiteral("Woche"), int(EffortInterval::Week));
    m_interval->addItem(QStringLiteral("Monat"), int(EffortInterval::Month));
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("CB_Gruppierung"));
    for (EffortGrouping g : {EffortGrouping::Project, EffortGrouping::Client,
                             EffortGrouping::Person, EffortGrouping::Task})
        m_grouping->addItem(EffortTableModel::groupHeading(g), int(g));

    auto* choices = new QHBoxLayout;
    // Makes each label the buddy of its field, so the mnemonic in the caption moves focus to that
    // field.
    const auto labelled = [this, choices](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        choices->addWidget(label);
        choices->addWidget(field);
        choices->addSpacing(12);
    };
    labelled(QStringLiteral("&Von:"), m_from);
    labelled(QStringLiteral("&Bis:"), m_to);
    labelled(QStringLiteral("&Zeitraum:"), m_interval);
    labelled(QStringLiteral("&Gruppieren nach:"), m_grouping);
    choices->addStretch(1);

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("ChartView"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(320, 240);

    m_model = new EffortTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("TV_Auswertung"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    // One line a group: a long name is cut at the column's end, not after its first words.
    m_table->setWordWrap(false);
    // Row height is the font's line height plus 6 pixels, so the rows stay single lines that match
    // setWordWrap(false).
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setDefaultSectionSize(80);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("SP_Auswertung"));
    m_splitter->addWidget(m_chartView);
    m_splitter->addWidget(m_table);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    // The table would take its full width otherwise, leaving the chart too narrow to name its
    // groups and spans.
    m_splitter->setSizes({600, 400});
    m_splitter->setChildrenCollapsible(false);

    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_exportButton = button(QStringLiteral("BTN_Exportieren"), QStringLiteral("&Exportieren…"));
    m_pngButton = button(QStringLiteral("BTN_PNG"), QStringLiteral("Als P&NG speichern…"));
    m_pdfButton = button(QStringLiteral("BTN_PDF"), QStringLiteral("Als P&DF speichern…"));
    m_closeButton = button(QStringLiteral("BTN_Schliessen"), QStringLiteral("S&chließen"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_exportButton, m_pngButton, m_pdfButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(buttons);

    // The default size is used unless both stored values exist and reach at least 400 by 300, so a
    // missing or tiny stored size cannot shrink the window.
    QSize size(1000, 600);
    const SettingsStore settings(SettingsStore::Scope::User);
    const std::optional<int> width = settings.readInteger(SizeKey, QStringLiteral("Breite"));
    const std::optional<int> height = settings.readInteger(SizeKey, QStringLiteral("Hoehe"));
    if (width && height && *width >= 400 && *height >= 300)
        size = QSize(*width, *height);
    resize(size);

    // A date typed is taken when the field is left or Enter is pressed, a day picked at once.
    for (DateField* field : {m_from, m_to}) {
        connect(field, &QLineEdit::editingFinished, this, guarded([this] { recompute(); }));
        connect(field, &DateField::datePicked, this, guarded([this] { recompute(); }));
    }
    for (QComboBox* box : {m_interval, m_grouping})
        connect(box, &QComboBox::currentIndexChanged, this, guarded([this] { recompute(); }));
    connect(m_exportButton, &QPushButton::clicked, this, guarded([this] { exportClicked(); }));
    connect(m_pngButton, &QPushButton::clicked, this, guarded([this] { pngClicked(); }));
    connect(m_pdfButton, &QPushButton::clicked, this, guarded([this] { pdfClicked(); }));
    // Closing rejects the dialog, which hides it; hideEvent then stores its size.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

EffortAnalysisDialog::~EffortAnalysisDialog() = default;

// Worked example: on 2026-12-15 the period is 2026-10-01 to 2026-12-15, by month and by client.
void EffortAnalysisDialog::showAnalysis() {
    // Last quarter at a glance: the months from the first of the month two months back.
    const QDate today = Clock::today();
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-2);
    // The combo boxes' signals are blocked while they are set, so recompute does not run on the
    // old dates; it runs once at the end.
    for (QComboBox* box : {m_interval, m_grouping})
        box->blockSignals(true);
    m_interval->setCurrentIndex(m_interval->findData(int(EffortInterval::Month)));
    m_grouping->setCurrentIndex(m_grouping->findData(int(EffortGrouping::Client)));
    for (QComboBox* box : {m_interval, m_grouping})
        box->blockSignals(false);
    m_from->setText(DateTimeValue::shortDateText(first));
    m_to->setText(DateTimeValue::shortDateText(today));
    // The figures are reset so the "already shown" check in recompute cannot skip the first
    // computation. m_refused is cleared so a refused period is reported again in this showing.
    m_figures = EffortFigures();
    m_refused.clear();
    QDialog::show();
    raise();
    activateWindow();
    m_from->setFocus();
    recompute();
}

void EffortAnalysisDialog::recompute() {
    const std::optional<QDate> from = DateTimeValue::parseShortDate(m_from->text());
    const std::optional<QDate> to = DateTimeValue::parseShortDate(m_to->text());
    QString refusal;
    // A refused period leaves the chart, the table and m_figures as they were.
    if (!from || !to)
        refusal = QStringLiteral("Bitte geben Sie bei „Von:“ und „Bis:“ ein Datum ein.");
    else if (*from > *to)
        refusal = QStringLiteral("Das Datum bei „Von:“ liegt nach dem bei „Bis:“. Bitte "
                                 "korrigieren Sie den Zeitraum.");
    const auto interval = EffortInterval(m_interval->currentData().toInt());
    const auto grouping = EffortGrouping(m_grouping->currentData().toInt());
    // Reaching this test with an empty refusal means both dates parsed and from is not after to,
    // so dereferencing them is valid. The spans are counted before any query: weeks over twelve
    // years exceed MaxSpans (600), while months over the same time (144) do not.
    if (refusal.isEmpty() &&
        EffortAnalysis::spans(*from, *to, interval).size() > EffortAnalysis::MaxSpans)
        refusal = QStringLiteral("Der Zeitraum ist zu lang: Das Diagramm zeigt höchstens %1 "
                                 "Wochen oder Monate. Bitte wählen Sie einen kürzeren Zeitraum.")
                      .arg(EffortAnalysis::MaxSpans);
    if (!refusal.isEmpty()) {
        // Enter and then leaving the field finish the same typing: it is said once.
        const QString period = m_from->text() + QLatin1Char('|') + m_to->text() + QLatin1Char('|') +
                               m_interval->currentText();
        if (period != m_refused) {
            m_refused = period;
            MessageDialogs::instance().message(refusal);
        }
        return;
    }
    // Cleared once a period is accepted, so going back to the same wrong period is reported again.
    m_refused.clear();
    // Nothing is recomputed when the period, interval and grouping match the figures on screen.
    // Figures without spans never count as shown, so the reset figures from showAnalysis always
    // compute.
    if (!m_figures.spans.isEmpty() && m_figures.from == *from && m_figures.to == *to &&
        m_figures.interval == interval && m_figures.grouping == grouping)
        return;
    // compute can throw DataError; in that case showFigures is not reached and the previous
    // figures stay.
    showFigures(m_analysis.compute(*from, *to, interval, grouping));
}

void EffortAnalysisDialog::showFigures(const EffortFigures& figures) {
    // Stored first, so export, PNG and PDF always use the figures the chart and table show.
    m_figures = figures;
    EffortChart::fill(*m_chart, figures);
    m_model->setFigures(figures);
    // After each model reset the group column is set to 200 pixels; the span columns keep the
    // default of 80.
    m_table->horizontalHeader()->resizeSection(0, 200);
    for (QPushButton* b : {m_exportButton, m_pngButton, m_pdfButton})
        b->setEnabled(!figures.spans.isEmpty());
}

void EffortAnalysisDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    runGuarded([this] {
        SettingsStore settings(SettingsStore::Scope::User);
        settings.writeInteger(SizeKey, QStringLiteral("Breite"), width());
        settings.writeInteger(SizeKey, QStringLiteral("Hoehe"), height());
    });
}

// For example "Auswertung 2026-10-01 bis 2026-12-15.pdf", built from the figures shown, not from
// the text in the date fields.
QString EffortAnalysisDialog::proposedName(const QString& extension) const {
    return QStringLiteral("Auswertung %1 bis %2.%3")
        .arg(m_figures.from.toString(QStringLiteral("yyyy-MM-dd")),
             m_figures.to.toString(QStringLiteral("yyyy-MM-dd")), extension);
}

QString EffortAnalysisDialog::chooseFile(const QString& title, const QStringList& filters,
                                         const QString& extension, int* filterIndex) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const FileDialogs::SaveChoice choice = FileDialogs::instance().saveFile(
        this, title, filters, QDir(folder).filePath(proposedName(extension)));
    if (choice.path.isEmpty())
        return QString();
    QString path = choice.path;
    // When the caller asks for the filter index, the extension is left untouched because the
    // caller picks the format from the path and the filter. Otherwise the extension is added
    // unless present, ignoring case: "bild.PNG" stays as it is, while "bild" becomes "bild.png".
    if (filterIndex)
        *filterIndex = choice.filterIndex;
    else if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + extension;
    return path;
}

void EffortAnalysisDialog::exportClicked() {
    if (m_figures.spans.isEmpty())
        return;
    int filterIndex = 0;
    QString path = chooseFile(QStringLiteral("Auswertung exportieren"),
                              {QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"),
                               QStringLiteral("CSV, Semikolon getrennt (*.csv)")},
                              QStringLiteral("xlsx"), &filterIndex);
    if (path.isEmpty())
        return;
    // The chosen filter gives the second argument: index 1 is the CSV filter, any other index the
    // workbook.
    const ExportFormat format =
        ExportFile::formatFor(path, filterIndex == 1 ? ExportFormat::Csv : ExportFormat::Xlsx);
    // Replacing an existing file is asked about only after a path and format are known, and before
    // anything is written.
    if (!FileDialogs::replaceAllowed(path))
        return;
    FiguresSource source(*m_model);
    const ExportResult result =
        ExportFile::write(path, format, source, QStringLiteral("Auswertung"));
    // Only the Failed status shows a message; other results pass silently.
    if (result.status == ExportResult::Failed)
        MessageDialogs::instance().message(result.error);
}

void EffortAnalysisDialog::pngClicked() {
    if (m_figures.spans.isEmpty())
        return;
    const QString path = chooseFile(QStringLiteral("Diagramm als PNG speichern"),
                                    {QStringLiteral("PNG-Bild (*.png)")}, QStringLiteral("png"));
    if (path.isEmpty() || !FileDialogs::replaceAllowed(path))
        return;
    // grab copies the view at its current size on screen, so the image has the window's
    // resolution.
    if (!m_chartView->grab().save(path, "PNG"))
        MessageDialogs::instance().message(
            QStringLiteral("Das Bild kann nicht als „%1“ gespeichert werden.")
                .arg(QDir::toNativeSeparators(path)));
}

void EffortAnalysisDialog::pdfClicked() {
    if (m_figures.spans.isEmpty())
        return;
    const QString path =
        chooseFile(QStringLiteral("Diagramm als PDF speichern"),
                   {QStringLiteral("PDF-Dokument (*.pdf)")}, QStringLiteral("pdf"));
    if (path.isEmpty() || !FileDialogs::replaceAllowed(path))
        return;
    // Built once for the three points at which writing can fail.
    const QString failed = QStringLiteral("Das PDF-Dokument kann nicht als „%1“ gespeichert "
                                          "werden.")
                               .arg(QDir::toNativeSeparators(path));
    {
        // The writer lives only in this block, so it is destroyed before the file's existence is
        // checked below.
        QPdfWriter writer(path);
        writer.setTitle(QStringLiteral("Auswertung"));
        writer.setCreator(QStringLiteral("Orbenta"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            MessageDialogs::instance().message(failed);
            return;
        }
        // The painting area inside the 12 mm margins, in the writer's device units.
        const QRect page = painter.viewport();
        QFont heading = painter.font();
        heading.setPointSizeF(14);
        heading.setBold(true);
        painter.setFont(heading);
        const QString title = QStringLiteral("Auswertung %1 bis %2, nach %3")
                                  .arg(DateTimeValue::shortDateText(m_figures.from),
                                       DateTimeValue::shortDateText(m_figures.to),
                                       EffortTableModel::groupHeading(m_figures.grouping));
        // The heading takes a band twice the font's line height; the chart fills the rest of the
        // page below it.
        const int headingHeight = painter.fontMetrics().height() * 2;
        painter.drawText(QRect(page.left(), page.top(), page.width(), headingHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
        // The chart drawn anew at the page's size, not the window's pixels enlarged.
        m_chartView->render(&painter, QRectF(page.left(), page.top() + headingHeight, page.width(),
                                             page.height() - headingHeight));
        if (!painter.end()) {
            MessageDialogs::instance().message(failed);
            return;
        }
    }
    // A file that is still missing after a successful end is reported with the same message.
    if (!QFileInfo::exists(path))
        MessageDialogs::instance().message(failed);
}
