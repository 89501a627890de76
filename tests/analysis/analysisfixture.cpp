/*
 * Writes test rows straight into the tables through Connection::execute, with SQL built as text.
 * Each new key is read back as the column's maximum, so every insert is taken to get the largest
 * key so far. write() creates three projects and three tasks, then the entries. One task is
 * deleted after its entry is written, so that entry keeps only its copied task name. entry() and
 * project() are also used on their own to add rows to the fixture.
 */
#include "analysisfixture.h"

#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/transaction.h"

namespace {

// Seventeen significant digits let a double pass through the SQL text without losing precision, so
// a day serial plus a fraction of a day comes back unchanged.
QString number(double value) {
    return QString::number(value, 'g', 17);
}

// A null QString becomes SQL null. An empty but non-null string becomes '', so the fixture can
// hold both a missing and an empty person.
QString textOrNull(const QString& text) {
    return text.isNull() ? QStringLiteral("null") : QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Takes the highest key in the table as the key of the row just inserted.
int lastKey(Connection& connection, const QString& table, const QString& key) {
    Statement row(connection, QStringLiteral("select max(%1) from %2").arg(key, table),
                  QStringLiteral("Test"));
    row.step();
    return int(row.integer(0));
}

int task(Connection& connection, int project, const QString& title) {
    connection.execute(QStringLiteral("insert into Aufgaben (AProjectnr, ABezeichnung) values "
                                      "(%1, '%2')")
                           .arg(project)
                           .arg(title));
    return lastKey(connection, QStringLiteral("Aufgaben"), QStringLiteral("Anr"));
}

} // namespace

namespace AnalysisFixture {

int project(Connection& connection, const QString& number, const QString& title,
            const QString& client) {
    // The title is quoted directly, while the number and client go through textOrNull. This lets
    // Gamma have null for both.
    connection.execute(QStringLiteral("insert into Projects (Pojektnummer, Bezeichnung, "
                                      "Auftraggeber, Archiv) values (%1, '%2', %3, 0)")
                           .arg(textOrNull(number), title, textOrNull(client)));
    return lastKey(connection, QStringLiteral("Projects"), QStringLiteral("Nr"));
}

void entry(Connection& connection, int project, const QString& person, int task, const QDate& day,
           int minutes, double timeOfDay) {
    // A task below zero is stored as AID 0, zero as null, and any other value as itself. This
    // gives the "task 0" and "no task" cases of the header.
    const QString taskNumber = task < 0    ? QStringLiteral("0")
                               : task == 0 ? QStringLiteral("null")
                                           : QString::number(task);
    // The task name is copied into ABezeichnung at insert time by a subselect. With a null or 0
    // AID it finds no task and stays null. From and to share one stamp, the day serial plus
    // timeOfDay. The effort is in days: 120 minutes gives 0.0833…, and timeOfDay 0.6 gives 14.4
    // hours, that is 14:24.
    connection.execute(
        QStringLiteral("insert into PRZeiten (PRID, AID, ABezeichnung, Bezeichnung, Bearbeiter, "
                       "VonDatum, BisDatum, Aufwand) values (%1, %2, (select ABezeichnung from "
                       "Aufgaben where Anr=%2), 'Arbeit', %3, %4, %4, %5)")
            .arg(project)
            .arg(taskNumber, textOrNull(person), number(DateTimeValue::fromDate(day) + timeOfDay),
                 number(minutes / 1440.0)));
}

Keys write(Connection& connection) {
    Keys keys;
    keys.alpha = project(connection, QStringLiteral("P-1"), QStringLiteral("Alpha"),
                         QStringLiteral("Kunde Nord"));
    keys.beta = project(connection, QStringLiteral("P-2"), QStringLiteral("Beta"),
                        QStringLiteral("Süd GmbH"));
    keys.gamma = project(connection, QString(), QStringLiteral("Gamma"), QString());
    const int conceptTask = task(connection, keys.alpha, QStringLiteral("Konzept"));
    const int building = task(connection, keys.beta, QStringLiteral("Bau"));
    const int draft = task(connection, keys.beta, QStringLiteral("Entwurf"));
    const QString anna = QStringLiteral("Anna");
    const QString bernd = QStringLiteral("Bernd");
    entry(connection, keys.alpha, anna, conceptTask, QDate(2026, 11, 29), 120);
    entry(connection, keys.alpha, anna, 0, QDate(2026, 11, 30), 90);
    entry(connection, keys.beta, bernd, building, QDate(2026, 12, 1), 180);
    entry(connection, keys.beta, bernd, draft, QDate(2026, 12, 2), 30);
    // The task is deleted after its entry is written, so that entry keeps "Entwurf" in its copied
    // name while no Aufgaben row backs it.
    connection.execute(QStringLiteral("delete from Aufgaben where Anr=%1").arg(draft));
    entry(connection, keys.gamma, QString(), 0, QDate(2026, 12, 31), 45);
    entry(connection, keys.alpha, bernd, conceptTask, QDate(2027, 1, 1), 240, 0.6);
    entry(connection, keys.gamma, QStringLiteral(""), -1, QDate(2027, 1, 1), 15);
    // These two 600-minute Saturdays lie one day outside each end of From–To. Any sum that
    // includes them shows it at once.
    entry(connection, keys.alpha, anna, conceptTask, QDate(2026, 11, 28), 600);
    entry(connection, keys.beta, bernd, building, QDate(2027, 1, 2), 600);
    return keys;
}

} // namespace AnalysisFixture
