/*
 * Builds the follow-up list over the dataset AWV in a ListPanel: design columns, sort and
 * strike-out hooks on the grid, and a popup menu with edit, delete, print and layout entries.
 * UpdateWV() re-runs queryFor() with the order text from sortState(), which orderTextFor() builds
 * after a header click. Editing and deleting both reopen Tdm's Aufgaben on the single task with
 * openTask(). Editing also puts Projekte, or a private dataset, on the task's project before the
 * task editor gets it. taskSaved() chooses between a rebuild and a refresh in place.
 */
#include "tasks/followuplist.h"
#include "billing/billedlock.h"

#include "data/dataerror.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/menuentries.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "tasks/taskdeletion.h"
#include "tasks/taskeditor.h"

#include <QAction>
#include <QMenu>

namespace {

const QString DoneField = QStringLiteral("AErledigt");

} // namespace

FollowUpList::FollowUpList(Tdm& dm, QWidget* parentWidget, QObject* parent)
    : DatasetList(dm.AWV,
                  new ListPanel(QStringLiteral("Wiedervorlagen"), QStringLiteral("WVGrid"),
                                QStringLiteral("AdvGlowButton4"), QStringLiteral("Close"),
                                parentWidget),
                  parent),
      m_dm(dm) {
    grid()->setColumnLayout(designLayout());
    // Header clicks go to WVGridCanSort and each row's strike-out to WVGridGetCellColor; an open
    // request runs the edit entry through runGuarded.
    grid()->setSortHandler([this](int column, bool& allow) { WVGridCanSort(column, allow); });
    grid()->setStrikeOutHook([this](int row) { return WVGridGetCellColor(row); });
    connect(grid(), &ListGrid::openRequested, this,
            [this] { runGuarded([this] { MenuItem3Click(); }); });
    buildMenu();
    grid()->setContextMenu(m_contextMenu);
}

ColumnLayout FollowUpList::designLayout() {
    return {
        {QStringLiteral("Bezeichnung"), QStringLiteral("Projekt"), 150},
        {QStringLiteral("ABezeichnung"), QStringLiteral("Bezeichnung"), 168},
        {QStringLiteral("ADelegiert"), QStringLiteral("Delegiert"), 180},
        {QStringLiteral("AErledigtP"), QStringLiteral(" "), 64, true},
        {QStringLiteral("AVon"), QStringLiteral("Von"), 117},
        {QStringLiteral("ABis"), QStringLiteral("Bis"), 80},
        {QStringLiteral("AWV"), QStringLiteral("Wiedervorlage"), 80},
        {QStringLiteral("AVermerk"), QStringLiteral("Vermerk"), 80},
        {QStringLiteral("APrioBez"), QStringLiteral("Priorität"), 127},
        {DoneField, QStringLiteral("Erledigt"), 80},
        {QStringLiteral("AGesamtZeit"), QStringLiteral("Zeitaufwand"), 100},
    };
}

void FollowUpList::buildMenu() {
    // The menu is a child of the panel, so Qt deletes it with the panel.
    QMenu* m = m_contextMenu = new QMenu(panel());
    m->setObjectName(QStringLiteral("PMenu_WV"));
    addMenuEntry(m, "MenuItem3", QStringLiteral("Aufgabe bearbeiten"), this,
                 [this] { MenuItem3Click(); });
    addMenuEntry(m, "MenuItem23", QStringLiteral("Aufgabe löschen"), this,
                 [this] { MenuItem23Click(); });
    addMenuSeparator(m, "MenuItem24");

    QMenu* p = m_printMenu = new QMenu(QStringLiteral("Drucken"), m);
    p->setObjectName(QStringLiteral("MenuItem25"));
    p->menuAction()->setObjectName(QStringLiteral("MenuItem25"));
    addPrintEntry(p, "Wiedervorlagenliste1", QStringLiteral("Wiedervorlagenliste"),
                  Report::FollowUpList);
    addPrintEntry(p, "Einzelaufgabe2", QStringLiteral("Einzelaufgabe"), Report::SingleFollowUp);
    m->addMenu(p);

    addLayoutEntries(m, "MenuItem34", "WVGridexport");
}

// An empty order text falls back to the project title; the parts come back as a list with the
// order text last.
QStringList FollowUpList::queryFor(const QString& orderText) {
    // Due: the follow-up date has come (today's included) and the task is not done, whatever
    // state its project is in.
    return {
        QStringLiteral("Select Projects.Bezeichnung, Aufgaben.* "),
        QStringLiteral("FROM Projects INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr"),
        QStringLiteral(" where awv<=now() and aerledigt is null"),
        orderText.isEmpty() ? QStringLiteral("order by Bezeichnung") : orderText};
}

void FollowUpList::UpdateWV() {
    Dataset& awv = dataset();
    // The order is read once, so both attempts run the same query.
    const QStringList query = queryFor(sortState().orderText);
    // A busy database often answers the second time.
    for (int attempt = 1;; ++attempt) {
        try {
            // Closed before each attempt, so the second try starts from a closed dataset.
            awv.close();
            awv.setSql(query);
            awv.open();
            return;
        } catch (const DataError&) {
            // The first DataError is swallowed and the query tried again; the second is thrown on,
            // and no other exception is caught here.
            if (attempt == 2)
                throw;
        }
    }
}

QString FollowUpList::orderTextFor(const QString& field, const QString& direction) const {
    // Example: Bezeichnung with desc gives "order by Projects.Bezeichnung desc"; AVon with asc
    // gives "order by Aufgaben.AVon asc".
    const QString table = field == QLatin1String("Bezeichnung") ? QStringLiteral("Projects.")
                                                                : QStringLiteral("Aufgaben.");
    return QStringLiteral("order by ") + table + field + QLatin1Char(' ') + direction;
}

bool FollowUpList::WVGridGetCellColor(int row) const {
    return grid()->showsTextIn(row, DoneField);
}

void FollowUpList::openTask(int anr) {
    Dataset& tasks = m_dm.Aufgaben;
    tasks.close();
    tasks.setSql(QStringLiteral("Select * From Aufgaben where Anr=") + QString::number(anr));
    tasks.open();
}

void FollowUpList::MenuItem3Click() {
    Dataset& awv = dataset();
    // Without an editor, an open dataset or a current row nothing happens.
    if (!m_editor || !awv.active() || awv.isEmpty())
        return;
    editTask(awv.fieldByName(QStringLiteral("Anr")).asInteger(),
             awv.fieldByName(QStringLiteral("AProjectnr")).asInteger());
}

bool FollowUpList::editTask(int anr, int nr) {
    if (!m_editor)
        return false;
    Dataset& awv = dataset();
    if (awv.active()) {
        const int key = awv.fieldIndex(QStringLiteral("Anr"));
        // The follow-up cursor moves to the task's row when it is listed; otherwise it stays, and
        // a missing Anr field skips the search.
        for (int row = 0; key >= 0 && row < awv.recordCount(); ++row) {
            if (awv.value(row, key).toInt() == anr) {
                awv.moveTo(row);
                break;
            }
        }
    }

    // The project list's current row becomes the task's project where the list holds it.
    TaskProject project;
    Dataset& projects = m_dm.Projekte;
    int found = -1;
    if (projects.active()) {
        const int key = projects.fieldIndex(QStringLiteral("Nr"));
        // The first row whose Nr matches is taken and null keys are skipped; moving to it changes
        // the project list's current row.
        for (int row = 0; key >= 0 && row < projects.recordCount() && found < 0; ++row) {
            const QVariant value = projects.value(row, key);
            if (!value.isNull() && value.toInt() == nr)
                found = row;
        }
    }
    if (found >= 0) {
        projects.moveTo(found);
        project = TaskProject::fromCurrentRow(projects);
    } else {
        // An archived project while only active ones are listed: caption and period checks
        // still belong to the task's own project.
        Dataset own(m_dm.ADOConnection1, QStringLiteral("Projekte"));
        // A private dataset on ADOConnection1, read only for the project's fields; nr is then set
        // from the argument, whatever the query returned.
        own.setSql(QStringLiteral("Select * From Projects where Nr=") + QString::number(nr));
        own.open();
        project = TaskProject::fromCurrentRow(own);
        project.nr = nr;
    }

    openTask(anr);
    // The task may have been deleted meanwhile: then the editor is not opened and the answer is
    // false.
    if (m_dm.Aufgaben.isEmpty())
        return false;
    m_editor->editTask(project);
    return true;
}

void FollowUpList::MenuItem23Click() {
    Dataset& awv = dataset();
    if (!awv.active() || awv.isEmpty())
        return;
    const int anr = awv.fieldByName(QStringLiteral("Anr")).asInteger();
    // The task is reopened by itself first, so the billed check, made before the question, and the
    // deletion both act on its stored row.
    openTask(anr);
    Dataset& tasks = m_dm.Aufgaben;
    // A task with billed time is not even offered for deletion.
    if (!tasks.isEmpty())
        BilledLock::refuseTaskDeletion(
            m_dm.ADOConnection1, anr, tasks.fieldByName(QStringLiteral("ABezeichnung")).asString());
    // The question comes even when the task no longer exists; that case is handled only after a
    // Yes.
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        QStringLiteral("Aufgabe löschen?"),
        QStringLiteral("Soll die ausgewählte Aufgabe wirklich gelöscht werden?"));
    if (answer != MessageDialogs::Answer::Yes)
        return;
    if (tasks.isEmpty())      // deleted meanwhile
        tasks.deleteRecord(); // reports the empty list
    else
        TaskDeletion::deleteCurrent(m_dm.ADOConnection1, tasks);
    // Rebuilt after either branch, so a task deleted meanwhile also leaves the list.
    UpdateWV();
}

void FollowUpList::taskSaved(bool percentageChanged, bool panelShown) {
    // A changed percentage re-runs the query, which drops rows that no longer match; otherwise
    // only the rows shown are read again.
    if (percentageChanged) {
        UpdateWV();
        return;
    }
    // The rows keep their places, also those that no longer match: a task just done stays,
    // struck out, until the next rebuild.
    if (panelShown && dataset().active())
        dataset().refresh();
}
