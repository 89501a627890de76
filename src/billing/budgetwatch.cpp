/*
 * Warns when a change to a project's time entries pushes its budget use across 75 % or 100 %.
 * watch locks the project's row, then reads title and share through read before and after running
 * the change inside the same write. It hands both snapshots to warning, which compares the two
 * values against the after state's measure through BudgetUse::crossing.
 */
#include "billing/budgetwatch.h"

#include "billing/projectvalue.h"
#include "data/connection.h"
#include "data/dataset.h"

namespace BudgetWatch {

ProjectBudget read(Connection& connection, int nr) {
    Dataset project(connection, QStringLiteral("Projektbudget"));
    project.setSql(QStringLiteral("Select Bezeichnung, Leistungswert, Budget, Pauschalpreis "
                                  "from Projects where Nr=") +
                   QString::number(nr));
    project.open();
    ProjectBudget budget;
    // A missing project returns an empty title and no share, so warning stays silent for it.
    if (project.isEmpty())
        return budget;
    const auto amount = [&project](const QString& name) -> std::optional<Currency> {
        Field field = project.fieldByName(name);
        return field.isNull() ? std::nullopt : std::optional<Currency>(field.asCurrency());
    };
    budget.title = project.fieldByName(QStringLiteral("Bezeichnung")).asString();
    budget.share =
        budgetShare(amount(QStringLiteral("Leistungswert")), amount(QStringLiteral("Budget")),
                    amount(QStringLiteral("Pauschalpreis")));
    return budget;
}

QString warning(const ProjectBudget& before, const ProjectBudget& after) {
    // Without a measure after the change nothing is compared; a share missing before counts from a
    // default Currency.
    if (!after.share)
        return {};
    const Currency valueBefore = before.share ? before.share->value : Currency();
    // Both percentages use the after measure, so a budget changed while the value stays the same
    // crosses nothing.
    const BudgetUse::Crossing crossing =
        BudgetUse::crossing(valueBefore, after.share->value, after.share->measure);
    return crossing.threshold == 0 ? QString()
                                   : BudgetUse::warningText(after.title, crossing.percent);
}

QString watch(Connection& connection, int nr, const std::function<void()>& change) {
    // Project 0 runs the change as it is, without lock or write of its own, and never warns.
    if (nr == 0) {
        change();
        return {};
    }
    ProjectBudget before;
    ProjectBudget after;
    connection.write([&] {
        connection.lockRows(QStringLiteral("Projects"),
                            QStringLiteral("Nr=") + QString::number(nr));
        before = read(connection, nr);
        change();
        after = read(connection, nr);
    });
    return warning(before, after);
}

} // namespace BudgetWatch
