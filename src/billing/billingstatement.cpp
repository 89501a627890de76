/*
 * Computes the line counts of a statement and, in StatementBuilder, reads a project's billable,
 * unbilled entries for a period and prices each one with the project's rates. build loads
 * ProjectRates once, then price rounds each entry's effort, looks up the rate for its task and
 * computes the amount. Net is the running sum of the line amounts, and VAT is taken once from that
 * net.
 */
#include "billing/billingstatement.h"

#include "billing/money.h"
#include "billing/statementbuilder.h"
#include "billing/storedvalues.h"
#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/transaction.h"

int BillingStatement::linesWithoutRate() const {
    int count = 0;
    for (const BillingLine& line : lines) {
        if (!line.hasRate())
            ++count;
    }
    return count;
}

qint64 BillingStatement::totalRoundedMinutes() const {
    qint64 total = 0;
    for (const BillingLine& line : lines)
        total += line.roundedMinutes;
    return total;
}

namespace StatementBuilder {

// The rounding works on the effort as stored; a line without a rate gets an empty rate and a zero
// amount, which linesWithoutRate counts.
void price(BillingLine& line, const ProjectRates& rates) {
    line.roundedMinutes = rates.rounding().roundedMinutesOfEffort(line.effortDays);
    const ResolvedRate resolved = rates.rateFor(line.taskId);
    line.rate = resolved.rate;
    line.rateSource = resolved.source;
    line.amount =
        resolved.rate ? BillingMoney::lineAmount(line.roundedMinutes, *resolved.rate) : Currency();
}

BillingStatement build(const Connection& connection, int project, const QDate& from,
                       const QDate& to, Currency vatPercent) {
    BillingStatement statement;
    statement.project = project;
    statement.from = from;
    statement.to = to;
    statement.vatPercent = vatPercent;

    ReadTransaction read(connection);
    const ProjectRates rates = ProjectRates::load(connection, project);
    statement.projectTitle = rates.projectTitle();
    statement.projectNumber = rates.projectNumber();
    statement.client = rates.client();

    // An invalid or reversed period gives a statement with no lines and zero sums, but still with
    // the project's title, number and client.
    if (from.isValid() && to.isValid() && from <= to) {
        Statement entries(
            connection,
            QStringLiteral("select ID, AID, VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, "
                           "Bezeichnung, ABezeichnung, Bearbeiter, Aufwand from PRZeiten "
                           "where PRID=? and Abrechenbar and AbrechnungID is null "
                           "and VonDatum>=? and VonDatum<? "
                           "order by VonDatum, coalesce(VonUhrzeit, 0), ID"),
            QStringLiteral("Abrechnung"));
        entries.bind(1, project);
        entries.bind(2, FieldType::DateTime, DateTimeValue::fromDate(from));
        // Up to the end of the last day: a date stored with a time of day still counts.
        entries.bind(3, FieldType::DateTime, DateTimeValue::fromDate(to.addDays(1)));
        while (entries.step()) {
            BillingLine line;
            line.entryId = StoredValues::integer(entries, 0);
            line.taskId = StoredValues::integer(entries, 1);
            line.date = StoredValues::dateTime(entries, 2);
            line.startTime = StoredValues::dateTime(entries, 3);
            line.endDate = StoredValues::dateTime(entries, 4);
            line.endTime = StoredValues::dateTime(entries, 5);
            line.description = StoredValues::text(entries, 6);
            // An empty entry text falls back to the task's title in column 7.
            if (line.description.isEmpty())
                line.description = StoredValues::text(entries, 7);
            line.person = StoredValues::text(entries, 8);
            line.effortDays = StoredValues::dateTime(entries, 9);
            price(line, rates);
            // Amounts are added per line after they are priced, so net equals the sum of the
            // amounts shown on the lines.
            statement.net = statement.net + line.amount;
            statement.lines.append(std::move(line));
        }
    }
    // VAT is computed from the total, not per line, and gross adds it to net.
    statement.vat = BillingMoney::vatOf(statement.net, vatPercent);
    statement.gross = statement.net + statement.vat;
    return statement;
}

} // namespace StatementBuilder
