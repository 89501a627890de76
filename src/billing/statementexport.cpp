/*
 * Presents a billing statement as rows and columns for export. The constructor totals the
 * unrounded effort minutes, and columns names the seven columns in Column order. next steps a row
 * cursor that value reads: the statement's lines first, then an empty row and the net, VAT and
 * gross rows.
 */
#include "billing/statementexport.h"

#include "billing/billingstatement.h"
#include "billing/billingtexts.h"

namespace {

// The enumerators index both the list columns returns and the switch in value, so the two must
// keep the same order.
enum Column { Date, Description, Person, Effort, Rounded, Rate, Amount, ColumnCount };
constexpr int SumRows = 4; // an empty row, net, VAT, gross

// An empty string becomes a null QVariant, giving an empty cell instead of an empty text.
QVariant text(const QString& value) {
    return value.isEmpty() ? QVariant() : QVariant(value);
}

} // namespace

StatementExport::StatementExport(const BillingStatement& statement) : m_statement(statement) {
    // Sums the effort minutes as the Aufwand column shows them per line, so the net row's total
    // matches the lines above it.
    for (const BillingLine& line : statement.lines)
        m_totalMinutes += BillingTexts::effortMinutes(line.effortDays);
}

QVector<ExportColumn> StatementExport::columns() const {
    return {{QStringLiteral("Datum"), ValueKind::Date},
            {QStringLiteral("Tätigkeit"), ValueKind::Text},
            {QStringLiteral("Bearbeiter"), ValueKind::Text},
            {QStringLiteral("Aufwand"), ValueKind::Text},
            {QStringLiteral("gerundet"), ValueKind::Text},
            {QStringLiteral("Satz"), ValueKind::Text},
            {QStringLiteral("Betrag"), ValueKind::Text}};
}

qint64 StatementExport::rowCount() const {
    return m_statement.lines.size() + SumRows;
}

bool StatementExport::next() {
    // Returns false once the cursor would pass the last sum row; rowCount already includes the
    // four sum rows.
    if (m_row + 1 >= rowCount())
        return false;
    ++m_row;
    return true;
}

QVariant StatementExport::value(int column) const {
    using namespace BillingTexts;
    const qint64 lines = m_statement.lines.size();
    if (m_row < lines) {
        const BillingLine& line = m_statement.lines.at(m_row);
        switch (column) {
        case Date:
            return line.date;
        case Description:
            return text(line.description);
        case Person:
            return text(line.person);
        case Effort:
            return hoursAndMinutes(effortMinutes(line.effortDays));
        case Rounded:
            return hoursAndMinutes(line.roundedMinutes);
        case Rate:
            // A line without a rate gets an empty rate cell; its amount is still shown.
            return line.rate ? QVariant(plainMoney(*line.rate)) : QVariant();
        case Amount:
            return plainMoney(line.amount);
        default:
            return {};
        }
    }
    // With 2 lines: rows 0 and 1 are lines, row 2 is empty, row 3 Netto, row 4 the VAT, row 5
    // Brutto.
    switch (m_row - lines) {
    case 1:
        if (column == Description)
            return QStringLiteral("Netto");
        if (column == Effort)
            return hoursAndMinutes(m_totalMinutes);
        if (column == Rounded)
            return hoursAndMinutes(m_statement.totalRoundedMinutes());
        if (column == Amount)
            return plainMoney(m_statement.net);
        return {};
    case 2:
        if (column == Description)
            return vatLabel(m_statement.vatPercent);
        if (column == Amount)
            return plainMoney(m_statement.vat);
        return {};
    case 3:
        if (column == Description)
            return QStringLiteral("Brutto");
        if (column == Amount)
            return plainMoney(m_statement.gross);
        return {};
    default:
        return {}; // the empty row between the lines and the sums
    }
}
