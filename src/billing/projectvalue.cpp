/*
 * Computes, stores and recomputes a project's Leistungswert, and evaluates budget use. compute
 * prices the billable time entries with ProjectRates and the client's rounding, and store writes
 * the result. The recompute functions collect the affected project numbers, lock their rows and
 * run compute and store for each inside one write. BudgetUse picks the measure, turns value and
 * measure into a whole percentage, finds the threshold a change crossed and formats the warning
 * text.
 */
#include "billing/projectvalue.h"

#include "billing/money.h"
#include "billing/rates.h"
#include "billing/storedvalues.h"
#include "data/connection.h"
#include "data/transaction.h"

#include <QList>

namespace ProjectValue {

Currency compute(const Connection& connection, int project) {
    ReadTransaction read(connection);
    // Rates and rounding are read once per project, so every group below is priced from the same
    // snapshot.
    const ProjectRates rates = ProjectRates::load(connection, project);
    // The database groups the entries of equal task and effort (and equal billed amount), so
    // that each group is priced once; the sum is exact in Currency.
    Statement groups(connection,
                     QStringLiteral("select AID, Aufwand, "
                                    "case when AbrechnungID is null then 0 else 1 end, "
                                    "AbrBetrag, count(*) from PRZeiten "
                                    "where PRID=? and Abrechenbar "
                                    "group by AID, Aufwand, "
                                    "case when AbrechnungID is null then 0 else 1 end, AbrBetrag"),
                     QStringLiteral("Leistungswert"));
    groups.bind(1, project);
    qint64 total = 0;
    // Columns: 0 task, 1 effort, 2 billed flag, 3 billed amount, 4 number of entries in the group.
    while (groups.step()) {
        const qint64 count = groups.integer(4);
        Currency amount;
        // A billed group keeps its stored AbrBetrag whatever the rates are now; an empty one
        // counts as a default Currency.
        if (StoredValues::integer(groups, 2) != 0) {
            amount = StoredValues::currency(groups, 3).value_or(Currency());
        } else {
            const ResolvedRate rate = rates.rateFor(StoredValues::integer(groups, 0));
            // A group with no rate adds nothing. Example: 3 unbilled entries of 0,0625 days (90
            // minutes) at 80,00 without an interval give 120,00 each, 360,00 for the group.
            if (rate.rate) {
                const int minutes =
                    rates.rounding().roundedMinutesOfEffort(StoredValues::dateTime(groups, 1));
                amount = BillingMoney::lineAmount(minutes, *rate.rate);
            }
        }
        // Summed in scaled ten-thousandths, so the total stays exact.
        total += amount.scaled() * count;
    }
    return Currency::fromScaled(total);
}

// Writes without taking a lock; the caller must run it inside a write that holds the project's
// lock.
void store(Connection& connection, int project, Currency value) {
    Statement update(connection, QStringLiteral("update Projects set Leistungswert=? where Nr=?"),
                     QStringLiteral("Leistungswert"));
    update.bind(1, FieldType::Currency, QVariant::fromValue(value));
    update.bind(2, project);
    update.step();
}

namespace {

void recomputeProjects(Connection& connection, const QList<int>& projects) {
    connection.write([&] {
        QStringList numbers;
        for (const int nr : projects)
            numbers << QString::number(nr);
        // An empty list skips the lock.
        if (!numbers.isEmpty())
            connection.lockRows(QStringLiteral("Projects"), QStringLiteral("Nr in (") +
                                                                numbers.join(QLatin1Char(',')) +
                                                                QLatin1Char(')'));
        for (const int nr : projects)
            store(connection, nr, compute(connection, nr));
    });
}

QList<int> numbersOf(const Connection& connection, const QString& sql, const QVariant& key,
                     FieldType keyType) {
    QList<int> numbers;
    Statement rows(connection, sql, QStringLiteral("Leistungswert"));
    rows.bind(1, keyType, key);
    while (rows.step())
        numbers << StoredValues::integer(rows, 0);
    return numbers;
}

} // namespace

void recomputeProject(Connection& connection, int project) {
    recomputeProjects(connection, {project});
}

void recomputeTask(Connection& connection, int task) {
    const QList<int> projects =
        numbersOf(connection,
                  QStringLiteral("select AProjectnr from Aufgaben where Anr=? and "
                                 "AProjectnr is not null"),
                  task, FieldType::Integer);
    // A task without a project yields no numbers and starts no write.
    if (!projects.isEmpty())
        recomputeProjects(connection, projects);
}

void recomputeClient(Connection& connection, const QString& clientName) {
    // An empty client name returns without any query or write.
    if (clientName.isEmpty())
        return;
    // Ordered by Nr, so the projects are stored in ascending order.
    const QList<int> projects = numbersOf(
        connection, QStringLiteral("select Nr from Projects where Auftraggeber=? order by Nr"),
        clientName, FieldType::Text);
    if (!projects.isEmpty())
        recomputeProjects(connection, projects);
}

} // namespace ProjectValue

namespace BudgetUse {

std::optional<Currency> measure(const std::optional<Currency>& budget,
                                const std::optional<Currency>& flatPrice) {
    // The flat price wins whenever it is above 0; a budget or flat price of 0 or less counts as
    // unset.
    if (flatPrice && flatPrice->scaled() > 0)
        return flatPrice;
    if (budget && budget->scaled() > 0)
        return budget;
    return std::nullopt;
}

std::optional<int> percent(Currency value, const std::optional<Currency>& measure) {
    if (!measure || measure->scaled() <= 0)
        return std::nullopt;
    const __int128 hundredfold = __int128(value.scaled()) * 100;
    // C++ division truncates toward zero, so a negative quotient with a remainder is moved down by
    // one: −0,50 of 100,00 gives −50 / 100 = 0, corrected to −1. 74,99 of 100,00 gives 74.
    __int128 quotient = hundredfold / measure->scaled();
    // Rounded down also below zero.
    if (hundredfold % measure->scaled() != 0 && hundredfold < 0)
        --quotient;
    // Clamped to ±1 000 000 000 so the result fits an int even against a tiny measure.
    const __int128 limit = 1000000000;
    return int(quotient > limit ? limit : (quotient < -limit ? -limit : quotient));
}

Crossing crossing(Currency before, Currency after, const std::optional<Currency>& measure) {
    Crossing result;
    const std::optional<int> percentAfter = percent(after, measure);
    if (!percentAfter)
        return result;
    result.percent = *percentAfter;
    // percentAfter exists only with a usable measure, so the same measure also yields the
    // percentage before.
    const int percentBefore = *percent(before, measure);
    // 100 is checked before 75, so a jump from 70 % to 110 % reports 100 alone.
    for (const int threshold : {100, 75}) {
        if (percentBefore < threshold && *percentAfter >= threshold) {
            result.threshold = threshold;
            break;
        }
    }
    return result;
}

QString warningText(const QString& projectTitle, int percent) {
    return QStringLiteral("Das Budget des Projekts '%1' ist zu %2 % verbraucht.")
        .arg(projectTitle, QString::number(percent));
}

} // namespace BudgetUse
