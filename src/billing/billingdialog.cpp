/*
 * Shows the unbilled time entries of one project for a chosen period and lets the user print,
 * export or mark them billed. Every change of period runs recompute, which asks BillingService for
 * a statement. It then either fills StatementModel and the sums through showStatement or, when
 * there is no usable period or no lines, clears everything through showNoLines. m_statement is the
 * one value that preview, PDF, CSV and marking read, so they act on what the list shows. Marking
 * billed goes through InvoiceDialog for the number and date, then recomputes and emits
 * entriesChanged.
 */
#include "billing/billingdialog.h"

#include "billing/billingsdialog.h"
#include "billing/billingservice.h"
#include "billing/billingtexts.h"
#include "billing/invoicedialog.h"
#include "billing/statementexport.h"
#include "billing/statementreport.h"
#include "data/datetimevalue.h"
#include "export/exportfile.h"
#include "masterdata/datefield.h"
#include "masterdata/entryform.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

// The lines of a statement as the list shows them.
class StatementModel : public QAbstractTableModel {
public:
    // data() right-aligns every column from Effort on, so the numeric columns must stay at the end
    // of this order.
    enum Column { Date, Description, Person, Effort, Rounded, Rate, Amount, ColumnCount };

    explicit StatementModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Replaces all lines with a full model reset, so attached views drop their old rows and
    // selection.
    void setLines(const QList<BillingLine>& lines) {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_lines.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // An index beyond the current lines yields an empty value instead of reading past the
        // list.
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const BillingLine& line = m_lines.at(index.row());
        const int column = index.column();
        if (role == Qt::TextAlignmentRole)
            return column >= Effort ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        // The tooltip appears only on the rate cell of a line without a rate; the cell itself
        // reads "kein Satz".
        if (role == Qt::ToolTipRole && column == Rate && !line.rate)
            return QStringLiteral("Weder die Aufgabe noch das Projekt noch der Auftraggeber hat "
                                  "einen Stundensatz.");
        if (role != Qt::DisplayRole)
            return {};
        using namespace BillingTexts;
        switch (column) {
        case Date:
            return DateTimeValue::shortDateText(line.date);
        case Description:
            return line.description;
        case Person:
            return line.person;
        case Effort:
            // Effort is stored as a date-time value and turned into minutes first, so both effort
            // columns go through the same hoursAndMinutes formatting.
            return hoursAndMinutes(effortMinutes(line.effortDays));
        case Rounded:
            return hoursAndMinutes(line.roundedMinutes);
        case Rate:
            return line.rate ? money(*line.rate) : QStringLiteral("kein Satz");
        case Amount:
            return money(line.amount);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // Built on the first call; a section past the seven titles gets an empty string from
        // value().
        static const QStringList titles = {
            QStringLiteral("Datum"),   QStringLiteral("Tätigkeit"), QStringLiteral("Bearbeiter"),
            QStringLiteral("Aufwand"), QStringLiteral("gerundet"),  QStringLiteral("Satz"),
            QStringLiteral("Betrag")};
        return titles.value(section);
    }

private:
    QList<BillingLine> m_lines;
};

namespace {

// A right-aligned, mouse-selectable label for one sum, bold when asked (used for Brutto).
QLabel* amountLabel(const QString& name, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

BillingDialog::BillingDialog(BillingService& service, Connection& connection, ReportEngine& engine,
                             QWidget* parent)
    : QDialog(parent), m_service(service), m_report(std::make_unique<StatementReport>(engine)) {
    setObjectName(QStringLiteral("BillingDialog"));
    setWindowTitle(QStringLiteral("Abrechnung"));
    // Application-modal although opened with show(): other windows are blocked, yet the caller
    // does not wait for it to close.
    setWindowModality(Qt::ApplicationModal);

    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("DatumVon"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("DatumBis"));
    auto* period = new QHBoxLayout;
    auto* fromLabel = new QLabel(QStringLiteral("&Von:"), this);
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(QStringLiteral("&Bis:"), this);
    toLabel->setBuddy(m_to);
    period->addWidget(fromLabel);
    period->addWidget(m_from);
    period->addSpacing(12);
    period->addWidget(toLabel);
    period->addWidget(m_to);
    period->addStretch(1);

    m_model = new StatementModel(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("TV_Leistungen"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionResizeMode(StatementModel::Description, QHeaderView::Stretch);
    // Description takes the spare width; Date and the numeric columns get 90 pixels, and Person
    // gets 120.
    for (int column : {StatementModel::Date, StatementModel::Effort, StatementModel::Rounded,
                       StatementModel::Rate, StatementModel::Amount})
        header->resizeSection(column, 90);
    header->resizeSection(StatementModel::Person, 120);
    m_noLines = new QLabel(this);
    m_noLines->setObjectName(QStringLiteral("LB_KeineZeiten"));
    m_noLines->setAlignment(Qt::AlignCenter);
    m_noLines->setWordWrap(true);
    // The stacked widget shows either the list or m_noLines with its reason; showStatement and
    // showNoLines switch between them.
    m_listArea = new QStackedWidget(this);
    m_listArea->addWidget(m_list);
    m_listArea->addWidget(m_noLines);

    m_withoutRate = new QLabel(this);
    m_withoutRate->setObjectName(QStringLiteral("LB_OhneSatz"));
    m_withoutRate->setWordWrap(true);

    m_net = amountLabel(QStringLiteral("LB_Netto"), this);
    m_vatLabel = new QLabel(this);
    m_vatLabel->setObjectName(QStringLiteral("LB_MwStSatz"));
    m_vat = amountLabel(QStringLiteral("LB_MwSt"), this);
    m_gross = amountLabel(QStringLiteral("LB_Brutto"), this, true);
    auto* sums = new QGridLayout;
    sums->setColumnStretch(0, 1);
    // The note on lines without a rate spans all three sum rows in the stretching first column,
    // which keeps the sums at the right.
    sums->addWidget(m_withoutRate, 0, 0, 3, 1, Qt::AlignTop);
    sums->addWidget(new QLabel(QStringLiteral("Netto"), this), 0, 1);
    sums->addWidget(m_net, 0, 2);
    sums->addWidget(m_vatLabel, 1, 1);
    sums->addWidget(m_vat, 1, 2);
    auto* grossLabel = new QLabel(QStringLiteral("Brutto"), this);
    grossLabel->setFont(m_gross->font());
    sums->addWidget(grossLabel, 2, 1);
    sums->addWidget(m_gross, 2, 2);
    sums->setColumnMinimumWidth(2, 120);

    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // No auto-default, so Enter in a date field ends the edit and recomputes instead of
        // pressing a button.
        b->setAutoDefault(false);
        return b;
    };
    m_previewButton = button(QStringLiteral("BTN_Vorschau"), QStringLiteral("&Vorschau"));
    m_pdfButton = button(QStringLiteral("BTN_PDF"), QStringLiteral("&PDF…"));
    m_csvButton = button(QStringLiteral("BTN_CSV"), QStringLiteral("&CSV…"));
    m_markButton =
        button(QStringLiteral("BTN_Abrechnen"), QStringLiteral("Als &abgerechnet markieren…"));
    m_billingsButton = button(QStringLiteral("BTN_Abrechnungen"), QStringLiteral("Abrech&nungen…"));
    m_closeButton = button(QStringLiteral("BTN_Schliessen"), QStringLiteral("S&chließen"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_previewButton, m_pdfButton, m_csvButton, m_markButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_billingsButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(m_listArea, 1);
    layout->addLayout(sums);
    layout->addLayout(buttons);
    resize(900, 560);

    // The Abrechnungen window opened from here is a child of this dialog and shares its service
    // and connection.
    m_invoice = new InvoiceDialog(this);
    m_billings = new BillingsDialog(service, connection, engine, this);

    // A period typed is taken when the field is left or Enter is pressed, a day picked at once.
    for (DateField* field : {m_from, m_to}) {
        connect(field, &QLineEdit::editingFinished, this, guarded([this] { recompute(); }));
        connect(field, &DateField::datePicked, this, guarded([this] { recompute(); }));
    }
    connect(m_previewButton, &QPushButton::clicked, this, guarded([this] { previewClicked(); }));
    connect(m_pdfButton, &QPushButton::clicked, this, guarded([this] { pdfClicked(); }));
    connect(m_csvButton, &QPushButton::clicked, this, guarded([this] { csvClicked(); }));
    connect(m_markButton, &QPushButton::clicked, this, guarded([this] { markBilledClicked(); }));
    connect(m_billingsButton, &QPushButton::clicked, this, guarded([this] { billingsClicked(); }));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Taking back a billing here can make entries of this period billable again, so the list is
    // recomputed and the change is passed on as entriesChanged.
    connect(m_billings, &BillingsDialog::billingTakenBack, this, [this] {
        runGuarded([this] { recompute(); });
        Q_EMIT entriesChanged();
    });
}

BillingDialog::~BillingDialog() = default;

// Every call resets the title, period and statement, so nothing of a previous project is left.
void BillingDialog::showFor(int project, const QString& projectTitle) {
    m_project = project;
    m_projectTitle = projectTitle;
    setWindowTitle(
        EntryForm::projectCaption(QStringLiteral("Abrechnung zu Projekt: "), projectTitle));
    const QDate today = Clock::today();
    // The proposed period is the whole previous month. On any day of March, from is the 1st of
    // February and to is the day before the 1st of March, i.e. February's last day; in January
    // both dates fall in the previous December.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    m_from->setText(DateTimeValue::shortDateText(firstOfMonth.addMonths(-1)));
    m_to->setText(DateTimeValue::shortDateText(firstOfMonth.addDays(-1)));
    // Old lines are cleared before the window appears; recompute comes last, after show, so a
    // failing query leaves the dialog open and empty.
    m_statement = BillingStatement();
    showNoLines(QString());
    show();
    raise();
    activateWindow();
    m_from->setFocus();
    recompute();
}

// Parses both fields as short dates. If either fails, or from lies after to, the statement is
// cleared and the reason shown instead of querying. Equal dates make a one-day period.
void BillingDialog::recompute() {
    const std::optional<QDate> from = DateTimeValue::parseShortDate(m_from->text());
    const std::optional<QDate> to = DateTimeValue::parseShortDate(m_to->text());
    if (!from || !to) {
        m_statement = BillingStatement();
        showNoLines(QStringLiteral("Bitte geben Sie bei „Von:“ und „Bis:“ ein Datum ein."));
        return;
    }
    if (*from > *to) {
        m_statement = BillingStatement();
        showNoLines(QStringLiteral("Das Datum bei „Von:“ liegt nach dem bei „Bis:“."));
        return;
    }
    // On a failed query the old statement is dropped and the buttons are disabled before the error
    // is rethrown, so nothing stale can be printed or marked.
    try {
        m_statement = m_service.statement(m_project, *from, *to);
    } catch (...) {
        m_statement = BillingStatement();
        showNoLines(QString());
        throw;
    }
    showStatement();
}

void BillingDialog::showNoLines(const QString& why) {
    m_model->setLines({});
    m_noLines->setText(why.isEmpty() ? QString() : why);
    m_listArea->setCurrentWidget(m_noLines);
    m_withoutRate->clear();
    for (QLabel* label : {m_net, m_vat, m_gross})
        label->clear();
    // Without a statement the VAT label falls back to plain "MwSt.", and the buttons that need
    // lines are disabled.
    m_vatLabel->setText(QStringLiteral("MwSt."));
    for (QPushButton* b : {m_previewButton, m_pdfButton, m_csvButton, m_markButton})
        b->setEnabled(false);
}

void BillingDialog::showStatement() {
    using namespace BillingTexts;
    // A valid period without lines still shows zero sums and the statement's VAT rate, unlike an
    // invalid period, whose sums stay blank.
    if (m_statement.isEmpty()) {
        showNoLines(QStringLiteral("Im Zeitraum %1 gibt es keine abrechenbaren Zeiten, die noch "
                                   "nicht abgerechnet sind.")
                        .arg(period(m_statement.from, m_statement.to)));
        m_net->setText(money(Currency()));
        m_vatLabel->setText(vatLabel(m_statement.vatPercent));
        m_vat->setText(money(Currency()));
        m_gross->setText(money(Currency()));
        return;
    }
    m_model->setLines(m_statement.lines);
    m_listArea->setCurrentWidget(m_list);
    // The note depends on the count of lines without a rate: none gives no text, one gives the
    // singular sentence, and 3 gives "3 Zeiten haben keinen Stundensatz…".
    const int withoutRate = m_statement.linesWithoutRate();
    m_withoutRate->setText(
        withoutRate == 0 ? QString()
        : withoutRate == 1
            ? QStringLiteral("Eine Zeit hat keinen Stundensatz und wird mit 0,00 € berechnet.")
            : QStringLiteral("%1 Zeiten haben keinen Stundensatz und werden mit 0,00 € berechnet.")
                  .arg(withoutRate));
    m_net->setText(money(m_statement.net));
    m_vatLabel->setText(vatLabel(m_statement.vatPercent));
    m_vat->setText(money(m_statement.vat));
    m_gross->setText(money(m_statement.gross));
    for (QPushButton* b : {m_previewButton, m_pdfButton, m_csvButton, m_markButton})
        b->setEnabled(true);
}

// Proposes a file in the user's documents folder, named from the project number (or the title when
// there is no number) and the month of the statement's start as yyyy-MM.
QString BillingDialog::chooseFile(const QString& title, const QString& filter,
                                  const QString& extension) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // For number A/7 and extension pdf, the name becomes Leistungsnachweis A-7, then the month,
    // then .pdf, after slashes, backslashes and colons are turned into hyphens.
    QString name =
        QStringLiteral("Leistungsnachweis %1 %2.%3")
            .arg(m_statement.projectNumber.isEmpty() ? m_projectTitle : m_statement.projectNumber,
                 m_statement.from.toString(QStringLiteral("yyyy-MM")), extension);
    // A project's number or title may hold what a file name cannot.
    for (const QChar bad : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        name.replace(bad, QLatin1Char('-'));
    const FileDialogs::SaveChoice choice =
        FileDialogs::instance().saveFile(this, title, {filter}, QDir(folder).filePath(name));
    // An empty path means the save dialog was cancelled.
    if (choice.path.isEmpty())
        return QString();
    QString path = choice.path;
    // The extension is added when the chosen name lacks it: bericht becomes bericht.pdf, while
    // bericht.PDF is kept because the comparison ignores case.
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + extension;
    // The replace question comes after the extension is added, so it asks about the file that will
    // actually be written.
    if (!FileDialogs::replaceAllowed(path))
        return QString();
    return path;
}

void BillingDialog::previewClicked() {
    // The buttons are disabled without lines; this check also covers calls made directly.
    if (m_statement.isEmpty())
        return;
    // The report is filled anew before each output, so it shows the current statement and sender
    // lines.
    m_report->fill(m_statement, m_service.senderLines());
    m_report->preview(this);
}

void BillingDialog::pdfClicked() {
    if (m_statement.isEmpty())
        return;
    const QString path = chooseFile(QStringLiteral("Leistungsnachweis als PDF speichern"),
                                    QStringLiteral("PDF-Dokument (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    m_report->fill(m_statement, m_service.senderLines());
    m_report->writePdf(path, this);
}

void BillingDialog::csvClicked() {
    if (m_statement.isEmpty())
        return;
    const QString path =
        chooseFile(QStringLiteral("Leistungsnachweis als CSV speichern"),
                   QStringLiteral("CSV, Semikolon getrennt (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    StatementExport source(m_statement);
    // Only a failed write shows a message; any other result ends silently.
    const ExportResult result = ExportFile::write(path, ExportFormat::Csv, source, QString());
    if (result.status == ExportResult::Failed)
        MessageDialogs::instance().message(result.error);
}

void BillingDialog::markBilledClicked() {
    if (m_statement.isEmpty())
        return;
    // InvoiceDialog gets today's date, a callback that proposes a number for the chosen date, and
    // one that marks the lines billed. That second callback returns true only after markBilled has
    // returned without throwing.
    m_invoice->ask(
        Clock::today(), [this](const QDate& date) { return m_service.proposeInvoiceNumber(date); },
        [this](const QString& number, const QDate& date) {
            markBilled(number, date);
            return true;
        });
}

// Only BillingRefused triggers a recompute before the rethrow; any other error leaves the list as
// it was.
void BillingDialog::markBilled(const QString& number, const QDate& date) {
    try {
        m_service.markBilled(m_statement, number, date);
    } catch (const BillingRefused&) {
        // Someone else's change since the list was made: the list shows what is there now.
        runGuarded([this] { recompute(); });
        throw;
    }
    // After success the period is reloaded from the service, and entriesChanged tells other lists
    // that entries changed.
    recompute();
    Q_EMIT entriesChanged();
}

void BillingDialog::billingsClicked() {
    // Opens this dialog's Abrechnungen window for the current project.
    m_billings->showFor(m_project);
}
