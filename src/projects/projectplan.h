#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
class Dataset;

// One project as the plan shows it: a bar over its period, coloured by its state.
struct PlannedProject {
    int nr = 0;
    QString label;       // "P-100 Webseite Relaunch", or the title alone without a number
    QString state;       // Status as stored
    QDate from;          // Von; invalid when empty
    QDate to;            // Bis; invalid when empty
    int donePercent = 0; // ErledigtP, 0 when empty
    QDate followUp;      // the earliest follow-up of the project's open tasks; invalid when none
    int stateIndex = 0;  // the colour of the state: StatePalette::colour(stateIndex)

    bool hasPeriod() const { return from.isValid() || to.isValid(); }
};

// The colours of the states: a small fixed palette, repeated when there are more states; the
// empty state in grey.
namespace StatePalette {

constexpr int NoState = -1;
QColor colour(int stateIndex);

} // namespace StatePalette

// The projects the overview lists, read for the plan.
struct ProjectPlanData {
    QList<PlannedProject> projects; // in the list's order
    // The legend: the states of the listed projects, in the order of the state table (states
    // not in it follow as they appear), each with its colour index. The empty state, when a
    // listed project has it, comes last as "ohne Status".
    struct LegendEntry {
        QString state;
        int stateIndex = 0;
    };
    QList<LegendEntry> legend;

    // Reads the rows of the project list's dataset as they stand, in their order, and the
    // follow-ups of all open tasks in one query.
    static ProjectPlanData read(const Dataset& projects, const Connection& connection);

    static inline const QString NoStateText = QStringLiteral("ohne Status");
};
