#include "billing/budgetwatch.h"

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
    if (crossedThreshold(before.share, after.share) == 0)
        return {};
    return QStringLiteral("Das Budget des Projekts '%1' ist zu %2 % verbraucht.")
        .arg(after.title)
        .arg(after.share->percent());
}

QString watch(Connection& connection, int nr, const std::function<void()>& change) {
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
