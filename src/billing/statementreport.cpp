/*
 * Turns a billing statement into the two tables the report engine reads, then runs the named
 * report on them. The constructor fixes each table's columns and binds each table to a data
 * connection under its name. fill() rebuilds the rows from a statement. run() and render() put
 * both connections on the engine for that one call only, and a scope guard takes them off again
 * even when the engine throws. The tables keep their rows between runs, so a run prints whatever
 * the last fill() put there.
 */
#include "billing/statementreport.h"

#include "billing/billingstatement.h"
#include "billing/billingtexts.h"
#include "data/datetimevalue.h"
#include "printing/reportengine.h"

#include <QScopeGuard>

namespace {

// Wraps the Currency itself in the QVariant, so the report gets the exact amount rather than a
// double.
QVariant amountValue(Currency amount) {
    return QVariant::fromValue(amount);
}

QVariant dateValue(const QDate& date) {
    // An invalid date gives a null value, so the report shows an empty field rather than an
    // invalid date.
    return date.isValid() ? QVariant(DateTimeValue::fromDate(date)) : QVariant();
}

QVariant textValue(const QString& text) {
    // Empty text becomes a null value rather than an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

StatementReport::StatementReport(ReportEngine& engine)
    : m_engine(engine), m_linesConnection(QStringLiteral("RVLeistungen"), m_lines),
      m_headerConnection(QStringLiteral("RVAbrechnung"), m_header) {
    // Rows are positional. fill() appends each line's values in exactly this order, so adding or
    // moving a column means changing fill() the same way.
    m_lines.columns = {{QStringLiteral("Datum"), FieldType::DateTime},
                       {QStringLiteral("Bezeichnung"), FieldType::Text, 255},
                       {QStringLiteral("Bearbeiter"), FieldType::Text, 255},
                       {QStringLiteral("Minuten"), FieldType::Integer},
                       {QStringLiteral("Aufwand"), FieldType::Text, 20},
                       {QStringLiteral("AbrMinuten"), FieldType::Integer},
                       {QStringLiteral("AbrAufwand"), FieldType::Text, 20},
                       {QStringLiteral("Satz"), FieldType::Currency},
                       {QStringLiteral("Betrag"), FieldType::Currency}};
    // The header table gets exactly one row from fill(), with its values in this order.
    m_header.columns = {{QStringLiteral("Absender"), FieldType::Memo},
                        {QStringLiteral("Empfaenger"), FieldType::Memo},
                        {QStringLiteral("Auftraggeber"), FieldType::Text, 255},
                        {QStringLiteral("Projekt"), FieldType::Text, 255},
                        {QStringLiteral("Projektnummer"), FieldType::Text, 255},
                        {QStringLiteral("Von"), FieldType::DateTime},
                        {QStringLiteral("Bis"), FieldType::DateTime},
                        {QStringLiteral("RechnungNr"), FieldType::Text, 50},
                        {QStringLiteral("RechnungDatum"), FieldType::DateTime},
                        {QStringLiteral("Minuten"), FieldType::Integer},
                        {QStringLiteral("Aufwand"), FieldType::Text, 20},
                        {QStringLiteral("AbrMinuten"), FieldType::Integer},
                        {QStringLiteral("AbrAufwand"), FieldType::Text, 20},
                        {QStringLiteral("Netto"), FieldType::Currency},
                        {QStringLiteral("MwStSatz"), FieldType::Currency},
                        {QStringLiteral("MwStBez"), FieldType::Text, 50},
                        {QStringLiteral("MwSt"), FieldType::Currency},
                        {QStringLiteral("Brutto"), FieldType::Currency}};
}

StatementReport::~StatementReport() = default;

void StatementReport::fill(const BillingStatement& statement, const QStringList& senderLines,
                           const std::optional<Invoice>& invoice) {
    using namespace BillingTexts;
    // Clearing first lets one object be filled again for another statement without keeping the old
    // lines.
    m_lines.rows.clear();
    m_lines.rows.reserve(statement.lines.size());
    qint64 minutes = 0;
    qint64 billedMinutes = 0;
    for (const BillingLine& line : statement.lines) {
        // Effort is summed from the line's effortDays, while billed time sums the already rounded
        // minutes. The two totals can therefore differ, and the header reports them as Minuten and
        // AbrMinuten.
        const qint64 effort = effortMinutes(line.effortDays);
        minutes += effort;
        billedMinutes += line.roundedMinutes;
        // A line without a rate gets a null Satz. Each minute count goes in twice: as an integer
        // and as the hoursAndMinutes text.
        m_lines.rows.append(
            {line.date, textValue(line.description), textValue(line.person), int(effort),
             hoursAndMinutes(effort), line.roundedMinutes, hoursAndMinutes(line.roundedMinutes),
             line.rate ? amountValue(*line.rate) : QVariant(), amountValue(line.amount)});
    }

    m_header.rows.clear();
    // Sender lines and client address are joined with newlines into the Memo fields. Without an
    // invoice, RechnungNr and RechnungDatum stay null.
    m_header.rows.append({
        textValue(senderLines.join(QLatin1Char('\n'))),
        textValue(statement.client.addressLines().join(QLatin1Char('\n'))),
        textValue(statement.client.name),
        textValue(statement.projectTitle),
        textValue(statement.projectNumber),
        dateValue(statement.from),
        dateValue(statement.to),
        invoice ? textValue(invoice->number) : QVariant(),
        invoice ? dateValue(invoice->date) : QVariant(),
        int(minutes),
        hoursAndMinutes(minutes),
        int(billedMinutes),
        hoursAndMinutes(billedMinutes),
        amountValue(statement.net),
        amountValue(statement.vatPercent),
        vatLabel(statement.vatPercent),
        amountValue(statement.vat),
        amountValue(statement.gross),
    });
}

bool StatementReport::run(ReportOutput::Destination destination, const QString& file,
                          QWidget* parent) {
    // The connections are the engine's for this run only: another statement may print later.
    m_engine.addConnection(&m_linesConnection);
    m_engine.addConnection(&m_headerConnection);
    // The guard runs when executeTo returns or throws, so the engine never keeps the connections
    // after the call.
    const auto removed = qScopeGuard([this] {
        m_engine.removeConnection(&m_linesConnection);
        m_engine.removeConnection(&m_headerConnection);
    });
    return m_engine.executeTo(ReportName, destination, file, parent);
}

bool StatementReport::preview(QWidget* parent) {
    // Preview has no file, so an empty name is passed.
    return run(ReportOutput::Destination::Preview, QString(), parent);
}

bool StatementReport::writePdf(const QString& file, QWidget* parent) {
    return run(ReportOutput::Destination::File, file, parent);
}

// Repeats run()'s add and remove of the connections, because it calls the engine's render instead
// of executeTo.
RenderedReport StatementReport::render() {
    m_engine.addConnection(&m_linesConnection);
    m_engine.addConnection(&m_headerConnection);
    const auto removed = qScopeGuard([this] {
        m_engine.removeConnection(&m_linesConnection);
        m_engine.removeConnection(&m_headerConnection);
    });
    return m_engine.render(ReportName);
}
