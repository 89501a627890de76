/*
 * Decides whether time entries are billed by querying PRZeiten for the rows that match a caller's
 * condition plus the billed condition. It also builds the invoice text shown when a change is
 * refused. The three of* functions differ only in the column they filter, which is ID, AID or
 * PRID. The refuse* functions throw BilledTimeError with that text as soon as an invoice is found.
 */
#include "billing/billedlock.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"

namespace {

// Billed: a billing's key or an invoice number. Newest invoice first.
const QString BilledCondition =
    QStringLiteral("(AbrechnungID is not null or (RechnungNr is not null and RechnungNr <> ''))");

// Sorted newest first, row 0 gives the invoice. Later rows are compared with it until one differs.
// For example, with rows (R-2, 5), (R-2, 5), (R-1, 4), row 1 matches, row 2 differs, so others
// becomes true and the loop stops.
std::optional<BilledInvoice> newestInvoice(Connection& connection, const QString& condition) {
    Dataset billed(connection, QStringLiteral("Abgerechnet"));
    billed.setSql(QStringLiteral("Select AbrechnungID, RechnungNr, RechnungDatum from PRZeiten "
                                 "where ") +
                  condition + QStringLiteral(" and ") + BilledCondition +
                  QStringLiteral(" order by RechnungDatum desc, RechnungNr desc"));
    billed.open();
    if (billed.isEmpty())
        return std::nullopt;
    // The newline keeps number and key apart, so number "1" with key 23 does not match number "12"
    // with key 3.
    const auto invoiceOf = [&](int row) {
        return billed.text(row, billed.fieldIndex(QStringLiteral("RechnungNr"))) + u'\n' +
               billed.text(row, billed.fieldIndex(QStringLiteral("AbrechnungID")));
    };
    BilledInvoice invoice;
    invoice.number = billed.fieldByName(QStringLiteral("RechnungNr")).asString();
    // A null date leaves the date invalid, and invoiceText then leaves out the " vom" part.
    if (Field date = billed.fieldByName(QStringLiteral("RechnungDatum")); !date.isNull())
        invoice.date = DateTimeValue::toDate(date.asDateTime());
    const QString first = invoiceOf(0);
    // A single billed row never enters the loop, so others stays false.
    for (int row = 1; row < billed.recordCount() && !invoice.others; ++row)
        invoice.others = invoiceOf(row) != first;

    // Only the billing's key stored with the entry: the billing knows its number and date.
    Field billing = billed.fieldByName(QStringLiteral("AbrechnungID"));
    // When only a billing key is stored, the number comes from the billing row. Its date is taken
    // only if the entry itself stored none.
    if (invoice.number.isEmpty() && !billing.isNull()) {
        Dataset own(connection, QStringLiteral("Abrechnung"));
        // The key goes through asInteger, so only a number is placed into the SQL text.
        own.setSql(QStringLiteral("Select RechnungNr, RechnungDatum from Abrechnungen where ID=") +
                   QString::number(billing.asInteger()));
        own.open();
        // A missing billing row leaves the number empty, and the text is then just "Rechnung" plus
        // any date.
        if (!own.isEmpty()) {
            invoice.number = own.fieldByName(QStringLiteral("RechnungNr")).asString();
            if (Field date = own.fieldByName(QStringLiteral("RechnungDatum"));
                !date.isNull() && !invoice.date.isValid())
                invoice.date = DateTimeValue::toDate(date.asDateTime());
        }
    }
    return invoice;
}

} // namespace

namespace BilledLock {

std::optional<BilledInvoice> ofEntry(Connection& connection, int id) {
    return newestInvoice(connection, QStringLiteral("ID=") + QString::number(id));
}

std::optional<BilledInvoice> ofTask(Connection& connection, int anr) {
    return newestInvoice(connection, QStringLiteral("AID=") + QString::number(anr));
}

std::optional<BilledInvoice> ofProject(Connection& connection, int nr) {
    return newestInvoice(connection, QStringLiteral("PRID=") + QString::number(nr));
}

// With an empty number, an invalid date and others set, the result is "Rechnung und weitere".
QString invoiceText(const BilledInvoice& invoice) {
    QString text = QStringLiteral("Rechnung");
    if (!invoice.number.isEmpty())
        text += u' ' + invoice.number;
    if (invoice.date.isValid())
        text += QStringLiteral(" vom ") + DateTimeValue::shortDateText(invoice.date);
    if (invoice.others)
        text += QStringLiteral(" und weitere");
    return text;
}

void refuseEntryChange(Connection& connection, int id) {
    // Inside a write the entry stays as read until the write ends.
    if (connection.inWrite())
        connection.lockRows(QStringLiteral("PRZeiten"),
                            QStringLiteral("ID=") + QString::number(id));
    // Any invoice found throws, even one with no number.
    if (const auto invoice = ofEntry(connection, id))
        throw BilledTimeError(QStringLiteral("Diese Zeiterfassung ist abgerechnet (%1) und kann "
                                             "nicht mehr geändert werden.")
                                  .arg(invoiceText(*invoice)));
}

// The two-argument arg fills %1 and %2 in one pass, so a title containing "%2" is not replaced a
// second time.
void refuseTaskDeletion(Connection& connection, int anr, const QString& title) {
    if (const auto invoice = ofTask(connection, anr))
        throw BilledTimeError(QStringLiteral("Die Aufgabe '%1' enthält abgerechnete Zeiten (%2) "
                                             "und kann nicht gelöscht werden.")
                                  .arg(title, invoiceText(*invoice)));
}

// This works like the task check, but over every entry of the project.
void refuseProjectDeletion(Connection& connection, int nr, const QString& title) {
    if (const auto invoice = ofProject(connection, nr))
        throw BilledTimeError(QStringLiteral("Das Projekt '%1' enthält abgerechnete Zeiten (%2) "
                                             "und kann nicht gelöscht werden.")
                                  .arg(title, invoiceText(*invoice)));
}

} // namespace BilledLock
