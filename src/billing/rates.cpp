/*
 * Resolves hourly rates and loads the rate data of one project. load reads the project row, the
 * rates of its tasks and, through loadClient, its client's address, rate and rounding. rateFor
 * then picks each entry's task, project or client rate through resolveRate. addressLines formats
 * the client's address for output.
 */
#include "billing/rates.h"

#include "billing/storedvalues.h"
#include "data/connection.h"
#include "data/transaction.h"

ResolvedRate resolveRate(const std::optional<Currency>& task,
                         const std::optional<Currency>& project,
                         const std::optional<Currency>& client) {
    // The first rate set wins even when it is 0: a task rate of 0 hides a project rate of 90.
    if (task)
        return {task, RateSource::Task};
    if (project)
        return {project, RateSource::Project};
    if (client)
        return {client, RateSource::Client};
    return {};
}

QStringList ClientTerms::addressLines() const {
    QStringList lines;
    if (!name.isEmpty())
        lines << name;
    if (!street.isEmpty())
        lines << street;
    // Postal code and city are joined and trimmed, so a missing one leaves no stray space and both
    // missing leave the line out.
    const QString place = (postalCode + QLatin1Char(' ') + city).trimmed();
    if (!place.isEmpty())
        lines << place;
    return lines;
}

ClientTerms ProjectRates::loadClient(const Connection& connection, const QString& clientName) {
    ClientTerms client;
    client.name = clientName;
    // An empty name runs no query and returns a client not found.
    if (clientName.isEmpty())
        return client;
    // Rows not flagged deleted first, each kind by its ID.
    Statement rows(connection,
                   QStringLiteral("select ID, StrasseNr, PLZ, Ort, Stundensatz, Rundung, "
                                  "RundungArt from Auftraggeber where Bezeichnung=? "
                                  "order by del, ID"),
                   QStringLiteral("Auftraggeber"));
    rows.bind(1, FieldType::Text, clientName);
    // Only the first row of that order is read; other rows of the same name are ignored.
    if (!rows.step())
        return client;
    client.found = true;
    client.id = StoredValues::integer(rows, 0);
    client.street = StoredValues::text(rows, 1);
    client.postalCode = StoredValues::text(rows, 2);
    client.city = StoredValues::text(rows, 3);
    client.rate = StoredValues::currency(rows, 4);
    client.rounding =
        EffortRounding::fromStored(StoredValues::integer(rows, 5), StoredValues::integer(rows, 6));
    return client;
}

ProjectRates ProjectRates::load(const Connection& connection, int project) {
    ProjectRates rates;
    rates.m_project = project;
    // Project, task and client rows are all read within this one read transaction.
    ReadTransaction read(connection);
    QString clientName;
    {
        Statement row(connection,
                      QStringLiteral("select Bezeichnung, Pojektnummer, Auftraggeber, Stundensatz "
                                     "from Projects where Nr=?"),
                      QStringLiteral("Projekt"));
        row.bind(1, project);
        // A project that does not exist returns here with no title, no rates and a default client,
        // so every rateFor gives no rate.
        if (!row.step())
            return rates;
        rates.m_projectFound = true;
        rates.m_title = StoredValues::text(row, 0);
        rates.m_number = StoredValues::text(row, 1);
        clientName = StoredValues::text(row, 2);
        rates.m_projectRate = StoredValues::currency(row, 3);
    }
    {
        Statement tasks(connection,
                        QStringLiteral("select Anr, AStundensatz from Aufgaben "
                                       "where AProjectnr=? and AStundensatz is not null"),
                        QStringLiteral("Aufgaben"));
        tasks.bind(1, project);
        while (tasks.step()) {
            // Only tasks whose rate reads as a Currency enter the hash; any other task falls back
            // to the project.
            if (const auto rate = StoredValues::currency(tasks, 1))
                rates.m_taskRates.insert(StoredValues::integer(tasks, 0), *rate);
        }
    }
    rates.m_client = loadClient(connection, clientName);
    return rates;
}

ResolvedRate ProjectRates::rateFor(int task) const {
    std::optional<Currency> taskRate;
    // Task 0 is never looked up; an unknown task, or one of another project, is absent from the
    // hash and falls through to project and client.
    if (task != 0) {
        const auto found = m_taskRates.constFind(task);
        if (found != m_taskRates.constEnd())
            taskRate = *found;
    }
    return resolveRate(taskRate, m_projectRate, m_client.rate);
}
