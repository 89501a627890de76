/*
 * Deletes the current task in one write. The project row, if any, and then the task row are locked
 * before the check for billed time, so no billing can come in between. The project's value is
 * recomputed last, over the remaining entries.
 */
#include "tasks/taskdeletion.h"

#include "billing/billedlock.h"
#include "billing/projectvalue.h"
#include "data/connection.h"
#include "data/dataset.h"

void TaskDeletion::deleteCurrent(Connection& connection, Dataset& tasks) {
    const int anr = tasks.fieldByName(QStringLiteral("Anr")).asInteger();
    const int project = tasks.fieldByName(QStringLiteral("AProjectnr")).asInteger();
    const QString title = tasks.fieldByName(QStringLiteral("ABezeichnung")).asString();
    connection.write([&] {
        if (project != 0)
            connection.lockRows(QStringLiteral("Projects"),
                                QStringLiteral("Nr=") + QString::number(project));
        connection.lockRows(QStringLiteral("Aufgaben"),
                            QStringLiteral("Anr=") + QString::number(anr));
        BilledLock::refuseTaskDeletion(connection, anr, title);
        tasks.deleteRecord();
        if (project != 0)
            ProjectValue::recomputeProject(connection, project);
    });
}
