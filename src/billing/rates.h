#pragma once

#include "billing/effortrounding.h"
#include "data/currency.h"

#include <QHash>
#include <QString>
#include <optional>

class Connection;

// Where the hourly rate of a time entry comes from: the most specific one set applies, the
// task's (Aufgaben.AStundensatz), else the project's (Projects.Stundensatz), else the client's
// (Auftraggeber.Stundensatz). An empty rate is not set; a rate of 0 is set (free work).
enum class RateSource { None, Task, Project, Client };

struct ResolvedRate {
    std::optional<Currency> rate; // empty: no rate anywhere, the line bills nothing
    RateSource source = RateSource::None;
};

ResolvedRate resolveRate(const std::optional<Currency>& task,
                         const std::optional<Currency>& project,
                         const std::optional<Currency>& client);

// The client of a project as billing sees it: the row of Auftraggeber whose Bezeichnung is the
// project's Auftraggeber text. A row flagged deleted still counts; of several rows of that name
// the one with the lowest ID not flagged deleted, else the lowest ID. The rounding always comes
// from the client; without a client row there is no client rate and no rounding.
struct ClientTerms {
    bool found = false;
    int id = 0;
    QString name; // the project's Auftraggeber text, also when no row has it
    QString street;
    QString postalCode;
    QString city;
    std::optional<Currency> rate;
    EffortRounding rounding;

    // The address as lines: name, street, postal code and city (empty lines left out).
    QStringList addressLines() const;
};

// The rates of one project, read once: the project's and its client's, and its tasks'.
class ProjectRates {
public:
    // Throws DataError; a project that does not exist has no rates, no client and no rounding.
    static ProjectRates load(const Connection& connection, int project);
    // The client row of that name, by the rule above (found = false when there is none).
    static ClientTerms loadClient(const Connection& connection, const QString& clientName);

    int project() const { return m_project; }
    bool projectFound() const { return m_projectFound; }
    QString projectTitle() const { return m_title; }
    QString projectNumber() const { return m_number; }
    const ClientTerms& client() const { return m_client; }
    const EffortRounding& rounding() const { return m_client.rounding; }
    std::optional<Currency> projectRate() const { return m_projectRate; }

    // The rate of an entry with the given task (0 or a task of no rate: the project's, then
    // the client's). A task of another project or none at all counts as no task rate.
    ResolvedRate rateFor(int task) const;

private:
    int m_project = 0;
    bool m_projectFound = false;
    QString m_title;
    QString m_number;
    std::optional<Currency> m_projectRate;
    QHash<int, Currency> m_taskRates; // only the tasks with a rate set
    ClientTerms m_client;
};
