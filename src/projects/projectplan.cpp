/*
 * Reads the rows of the project list's dataset into PlannedProject records for the plan. To each
 * row it adds the earliest open follow-up of the project and a colour index for its state. Both
 * database queries run inside one ReadTransaction, which ends before the rows are read. State
 * texts get indexes first in the state table's order, then, for texts not in the table, in the
 * order the rows show them. The legend holds only the states the rows use, sorted by index, with
 * the empty state last.
 */
#include "projects/projectplan.h"

#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "data/transaction.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace StatePalette {

// Example: index 9 gets the same colour as index 1, since the eight colours repeat.
QColor colour(int stateIndex) {
    // Told apart from each other, from the lime green of the done part and from the orange of
    // the follow-up markers.
    static const std::array<QColor, 8> palette{QColor(0x4E, 0x79, 0xA7), QColor(0xE1, 0x57, 0x59),
                                               QColor(0x76, 0xB7, 0xB2), QColor(0xED, 0xC9, 0x48),
                                               QColor(0xB0, 0x7A, 0xA1), QColor(0x9C, 0x75, 0x5F),
                                               QColor(0xFF, 0x9D, 0xA7), QColor(0x5F, 0x6B, 0x7A)};
    // StatePalette::NoState and any other negative index are drawn in grey.
    if (stateIndex < 0)
        return QColor(0xBA, 0xB0, 0xAC);
    return palette.at(std::size_t(stateIndex) % palette.size());
}

} // namespace StatePalette

namespace {

QDate dateAt(const Dataset& projects, int row, int field) {
    // A missing field, an empty value and a value outside DateTimeValue's range all give an
    // invalid date.
    if (field < 0 || projects.isNull(row, field))
        return {};
    const double value = projects.value(row, field).toDouble();
    return DateTimeValue::isInRange(value) ? DateTimeValue::toDate(value) : QDate();
}

QString textAt(const Dataset& projects, int row, int field) {
    // A missing field gives an empty text.
    return field < 0 ? QString() : projects.text(row, field);
}

// The earliest follow-up date of each project's open tasks.
QHash<int, QDate> followUpsByProject(const Connection& connection) {
    // Only open tasks that have a follow-up date are counted, and each project yields at most one
    // row.
    Statement due(connection,
                  QStringLiteral("Select AProjectnr, Min(AWV) From Aufgaben "
                                 "Where AErledigt Is Null And AWV Is Not Null "
                                 "Group By AProjectnr"),
                  QStringLiteral("Projektplan"));
    QHash<int, QDate> followUps;
    while (due.step()) {
        // Rows with no project number or no date are skipped, and an out-of-range date is dropped,
        // so that project has no follow-up.
        if (due.isNull(0) || due.isNull(1))
            continue;
        const double value = due.real(1);
        if (DateTimeValue::isInRange(value))
            followUps.insert(int(due.integer(0)), DateTimeValue::toDate(value));
    }
    return followUps;
}

// The states of the state table, deleted ones too, in the table's order: a state keeps its
// colour whichever projects are listed.
QStringList tableStates(const Connection& connection) {
    // Ordered by ID. Null texts are skipped, and duplicates are settled in read.
    Statement states(connection, QStringLiteral("Select Bezeichnung From Status Order By ID"),
                     QStringLiteral("Projektplan"));
    QStringList texts;
    while (states.step()) {
        if (!states.isNull(0))
            texts << states.text(0);
    }
    return texts;
}

} // namespace

ProjectPlanData ProjectPlanData::read(const Dataset& projects, const Connection& connection) {
    ProjectPlanData plan;
    // For a closed dataset the plan is empty and no queries run.
    if (!projects.active())
        return plan;

    QHash<int, QDate> followUps;
    QStringList states;
    {
        ReadTransaction read(connection);
        followUps = followUpsByProject(connection);
        states = tableStates(connection);
    }
    QHash<QString, int> stateIndex;
    for (const QString& state : std::as_const(states)) {
        // Empty and repeated texts keep no new index. Example: a table holding "Offen", "Laufend",
        // "Offen" gives Offen 0 and Laufend 1.
        if (!state.isEmpty() && !stateIndex.contains(state))
            stateIndex.insert(state, int(stateIndex.size()));
    }

    // An index is -1 for a missing field, which dateAt and textAt accept.
    const int nr = projects.fieldIndex(QStringLiteral("Nr"));
    const int number = projects.fieldIndex(QStringLiteral("Pojektnummer"));
    const int title = projects.fieldIndex(QStringLiteral("Bezeichnung"));
    const int state = projects.fieldIndex(QStringLiteral("Status"));
    const int from = projects.fieldIndex(QStringLiteral("Von"));
    const int to = projects.fieldIndex(QStringLiteral("Bis"));
    const int done = projects.fieldIndex(QStringLiteral("ErledigtP"));

    QList<int> shownStates;
    bool withoutState = false;
    for (int row = 0; row < projects.recordCount(); ++row) {
        PlannedProject project;
        // A missing key gives 0, so followUps.value(0) yields an invalid date unless some task has
        // project number 0.
        project.nr = nr < 0 || projects.isNull(row, nr) ? 0 : projects.value(row, nr).toInt();
        const QString numberText = textAt(projects, row, number).trimmed();
        const QString titleText = textAt(projects, row, title);
        // Example: number "P-100" and title "Webseite" give "P-100 Webseite"; a blank number
        // leaves the title alone.
        project.label = numberText.isEmpty() ? titleText : numberText + u' ' + titleText;
        project.state = textAt(projects, row, state);
        project.from = dateAt(projects, row, from);
        project.to = dateAt(projects, row, to);
        if (done >= 0 && !projects.isNull(row, done))
            project.donePercent = std::clamp(projects.value(row, done).toInt(), 0, 100);
        project.followUp = followUps.value(project.nr);

        if (project.state.isEmpty()) {
            project.stateIndex = StatePalette::NoState;
            withoutState = true;
        } else {
            // A state not in the table takes the next free index after the table's states.
            if (!stateIndex.contains(project.state))
                stateIndex.insert(project.state, int(stateIndex.size()));
            project.stateIndex = stateIndex.value(project.state);
            if (!shownStates.contains(project.stateIndex))
                shownStates << project.stateIndex;
        }
        plan.projects << project;
    }

    std::sort(shownStates.begin(), shownStates.end());
    for (const int index : std::as_const(shownStates))
        plan.legend << LegendEntry{stateIndex.key(index), index};
    if (withoutState)
        plan.legend << LegendEntry{NoStateText, StatePalette::NoState};
    return plan;
}
