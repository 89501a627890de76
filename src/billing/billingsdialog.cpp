/*
 * Lists billings from BillingService for one project or, with project 0, for all. The returned
 * list is kept in m_billings, so a table row's index is the index of its Billing. The selection
 * enables the two buttons through updateButtons. Taking back asks first, calls the service,
 * reloads and emits billingTakenBack. Preview rebuilds the stored statement with billedStatement
 * and prints it with its invoice number and date, in a report made for that call.
 */
#include "billing/billingsdialog.h"

#include "billing/billedstatement.h"
#include "billing/billingtexts.h"
#include "billing/statementreport.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The column order must match the header labels set in the constructor.
enum Column { Number, Date, Project, Period, Net, Gross, ColumnCount };

// A fixed day.month.year form, used both in the table and in the take-back question.
QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

BillingsDialog::BillingsDialog(BillingService& service, Connection& connection,
                               ReportEngine& engine, QWidget* parent)
    : QDialog(parent), m_service(service), m_connection(connection), m_engine(engine) {
    setObjectName(QStringLiteral("BillingsDialog"));
    setWindowTitle(QStringLiteral("Abrechnungen"));
    setWindowModality(Qt::ApplicationModal);

    m_list = new QTableWidget(0, ColumnCount, this);
    m_list->setObjectName(QStringLiteral("TB_Abrechnungen"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Rechnung Nr."),
                                       QStringLiteral("Rechnungsdatum"), QStringLiteral("Projekt"),
                                       QStringLiteral("Zeitraum"), QStringLiteral("Netto"),
                                       QStringLiteral("Brutto")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    // Only Project stretches; the other columns keep their widths.
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->horizontalHeader()->setSectionResizeMode(Project, QHeaderView::Stretch);
    m_list->setMinimumSize(760, 300);

    m_takeBackButton = new QPushButton(QStringLiteral("Abrechnung &zurücknehmen"), this);
    m_takeBackButton->setObjectName(QStringLiteral("BTN_Zuruecknehmen"));
    m_previewButton = new QPushButton(QStringLiteral("&Vorschau"), this);
    m_previewButton->setObjectName(QStringLiteral("BTN_Vorschau"));
    m_closeButton = new QPushButton(QStringLiteral("S&chließen"), this);
    m_closeButton->setObjectName(QStringLiteral("BTN_Schliessen"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_takeBackButton);
    buttons->addWidget(m_previewButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // The buttons follow the selection; the call below disables them while the list is empty.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_takeBackButton, &QPushButton::clicked, this, guarded([this] { takeBackClicked(); }));
    connect(m_previewButton, &QPushButton::clicked, this, guarded([this] { previewClicked(); }));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

BillingsDialog::~BillingsDialog() = default;

// Old rows are removed before the window appears, so another project's billings do not show while
// reload runs.
void BillingsDialog::showFor(int project) {
    m_project = project;
    m_billings.clear();
    m_list->setRowCount(0);
    show();
    raise();
    activateWindow();
    reload();
    m_list->setFocus();
}

void BillingsDialog::reload() {
    m_billings = m_service.billings(m_project);
    // Setting the count to zero first drops every old item, so no cell of a previous list survives
    // into the new rows.
    m_list->setRowCount(0);
    m_list->setRowCount(int(m_billings.size()));
    for (int row = 0; row < m_billings.size(); ++row) {
        const Billing& b = m_billings.at(row);
        const auto put = [&](int column, const QString& text, bool number = false) {
            auto* item = new QTableWidgetItem(text);
            if (number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_list->setItem(row, column, item);
        };
        put(Number, b.invoiceNumber);
        put(Date, dateText(b.invoiceDate));
        put(Project, b.projectNumber.isEmpty()
                         ? b.projectTitle
                         : QStringLiteral("%1 %2").arg(b.projectNumber, b.projectTitle));
        put(Period, BillingTexts::period(b.from, b.to));
        put(Net, BillingTexts::money(b.net), true);
        put(Gross, BillingTexts::money(b.gross), true);
    }
    m_list->resizeColumnsToContents();
    // Project is set to stretch again after the columns are fitted to their contents.
    m_list->horizontalHeader()->setSectionResizeMode(Project, QHeaderView::Stretch);
    // The first billing is selected, so the buttons are usable at once.
    if (!m_billings.isEmpty())
        m_list->selectRow(0);
    updateButtons();
}

const Billing* BillingsDialog::selected() const {
    const int row = m_list->currentRow();
    // currentRow can remain set after the selection is cleared, so a selection is required as
    // well; rows out of range give null.
    if (row < 0 || row >= m_billings.size() || !m_list->selectionModel()->hasSelection())
        return nullptr;
    return &m_billings.at(row);
}

void BillingsDialog::updateButtons() {
    const bool any = selected() != nullptr;
    m_takeBackButton->setEnabled(any);
    m_previewButton->setEnabled(any);
}

void BillingsDialog::takeBackClicked() {
    const Billing* billing = selected();
    if (!billing)
        return;
    const QString text =
        QStringLiteral("Soll die Abrechnung %1 vom %2 wirklich zurückgenommen werden?\r\n"
                       "Ihre Zeiten sind danach wieder abrechenbar.")
            .arg(billing->invoiceNumber, dateText(billing->invoiceDate));
    if (MessageDialogs::instance().yesNoQuestion(QStringLiteral("Abrechnung zurücknehmen"), text) !=
        MessageDialogs::Answer::Yes)
        return;
    // billing points into m_billings, which reload replaces, so the id is copied before the
    // service call.
    const int id = billing->id;
    try {
        m_service.takeBack(id);
    } catch (...) {
        // Someone else may have taken it back meanwhile: the list shows what is stored.
        runGuarded([this] { reload(); });
        throw;
    }
    // The list is reloaded from the service before the signal, so listeners see the billing
    // already gone.
    reload();
    Q_EMIT billingTakenBack();
}

void BillingsDialog::previewClicked() {
    const Billing* billing = selected();
    if (!billing)
        return;
    // The report exists for this call only; billedStatement reads the stored entries and may
    // throw.
    StatementReport report(m_engine);
    report.fill(billedStatement(m_connection, *billing), m_service.senderLines(),
                StatementReport::Invoice{billing->invoiceNumber, billing->invoiceDate});
    report.preview(this);
}
