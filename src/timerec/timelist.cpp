/*
 * Shows the time entries of one project in a grid over the dataset dm.Time, reloading them from a
 * query built on the project's key. The constructor sets the columns, header sorting, the grid's
 * open request and the context menu. enter() first reloads the project's open tasks into
 * m_dm.Aufgaben and then the entries. The add, edit and delete commands do nothing until setEditor
 * has supplied the editor. Deleting checks the billed lock, asks, and deletes inside
 * BudgetWatch::watch and the editor's effort-total store. Menu entries that other pages carry out
 * only emit signals.
 */
#include "timerec/timelist.h"

#include "billing/billedlock.h"
#include "billing/budgetwatch.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/menuentries.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "timerec/timeentryeditor.h"

#include <QAction>
#include <QMenu>

// The panel is created here with parentWidget as its widget parent. The grid's open request, such
// as a double click, reaches the edit command through runGuarded, while the menu entries call the
// handlers directly.
TimeList::TimeList(Tdm& dm, QWidget* parentWidget, QObject* parent)
    : DatasetList(dm.Time,
                  new ListPanel(QStringLiteral("Zeitnahmen"), QStringLiteral("TimeGrid"),
                                QStringLiteral("AdvGlowButton3"), QStringLiteral("Close"),
                                parentWidget),
                  parent),
      m_dm(dm) {
    grid()->setColumnLayout(designLayout());
    // The grid asks on each header click whether to sort, and allow is the answer it reads back.
    // TimeGridCanSort hands the question to headerClicked.
    grid()->setSortHandler([this](int column, bool& allow) { TimeGridCanSort(column, allow); });
    connect(grid(), &ListGrid::openRequested, this,
            [this] { runGuarded([this] { BTN_EditTimeClick(); }); });
    // buildMenu must run before setContextMenu, because m_contextMenu is still null until
    // buildMenu creates the menu.
    buildMenu();
    grid()->setContextMenu(m_contextMenu);
}

// Each column is given as field name, caption and width. The three trailing entries carry two
// extra flags, which the chooser reads.
ColumnLayout TimeList::designLayout() {
    return {
        {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"), 168},
        {QStringLiteral("Bearbeiter"), QStringLiteral("Bearbeiter"), 191},
        {QStringLiteral("VonDatum"), QStringLiteral("Von Datum"), 80},
        {QStringLiteral("VonUhrzeit"), QStringLiteral("Uhrzeit"), 80},
        {QStringLiteral("BisDatum"), QStringLiteral("Bis Datum"), 80},
        {QStringLiteral("BisUhrzeit"), QStringLiteral("Uhrzeit"), 80},
        {QStringLiteral("AufwandBez"), QStringLiteral("Zeitaufwand"), 64},
        // Optional: the chooser shows them.
        {QStringLiteral("AbrechenbarBez"), QStringLiteral("Abrechenbar"), 80, false, true},
        {QStringLiteral("RechnungNr"), QStringLiteral("Rechnung"), 100, false, true},
        {QStringLiteral("RechnungDatum"), QStringLiteral("Rechnungsdatum"), 90, false, true},
    };
}

// Only the statement text changes; nothing runs until showtimes. For example, nr 7 gives "Select *
// From PRZeiten where PRID=7". Clearing the order text drops any sort left from an earlier header
// click.
void TimeList::setProject(int nr) {
    setBaseText(QStringLiteral("Select * From PRZeiten where PRID=") + QString::number(nr));
    clearOrderText();
}

void TimeList::showtimes() {
    runQuery();
    dataset().first();
}

// Reads Nr from the current row of m_dm.Projekte, so that dataset must already stand on the chosen
// project.
void TimeList::enter() {
    const int nr = m_dm.Projekte.fieldByName(QStringLiteral("Nr")).asInteger();
    // The open tasks of the project are what the time entry editor offers.
    Dataset& tasks = m_dm.Aufgaben;
    // The dataset is closed before its SQL changes and reopened afterwards, so the new statement
    // takes effect. "aerledigt is null" keeps only tasks without a completion value.
    tasks.close();
    tasks.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") + QString::number(nr) +
                 QStringLiteral(" and aerledigt is null"));
    tasks.open();
    setProject(nr);
    showtimes();
    grid()->setFocus();
}

void TimeList::toggleSearchBar() {
    panel()->toggleSearchBar();
}

// A recNo below zero counts as no current row, just like an inactive dataset.
bool TimeList::hasEntry() const {
    return dataset().active() && dataset().recNo() >= 0;
}

// Returns without effect when there is no editor, the project dataset is closed, or it stands on
// no row.
void TimeList::BTN_AddTimeClick() {
    Dataset& projects = m_dm.Projekte;
    if (!m_editor || !projects.active() || projects.recNo() < 0)
        return;
    // Opened on another page, the project's entries may not be loaded yet.
    if (!dataset().active()) {
        setProject(projects.fieldByName(QStringLiteral("Nr")).asInteger());
        showtimes();
    }
    m_editor->newEntry();
}

void TimeList::BTN_EditTimeClick() {
    if (!m_editor || !hasEntry())
        return;
    m_editor->editEntry();
}

// Also does nothing without an editor, for the same reason as editing.
void TimeList::BTN_DelTimeClick() {
    if (!m_editor || !hasEntry())
        return;
    Connection& connection = m_dm.ADOConnection1;
    const int id = dataset().fieldByName(QStringLiteral("ID")).asInteger();
    // This first check comes before the question, so the user is not asked about an entry that is
    // already billed.
    BilledLock::refuseEntryChange(connection, id);
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        QStringLiteral("Zeiterfassung löschen?"),
        QStringLiteral("Soll die ausgewählte Zeiterfassung wirklich gelöscht werden?"));
    if (answer != MessageDialogs::Answer::Yes)
        return;
    Dataset& times = dataset();
    Field task = times.fieldByName(QStringLiteral("AID"));
    // An entry without a task passes 0 as its task number to the totals store.
    const int anr = task.isNull() ? 0 : task.asInteger();
    const int project = times.fieldByName(QStringLiteral("PRID")).asInteger();
    // A deletion that fails on the way leaves the entry stored and listed, totals unchanged.
    const QString warning = BudgetWatch::watch(connection, project, [&] {
        m_editor->effortTotals().store(
            [&] {
                // Billed by another user while the question stood: the entry stays.
                BilledLock::refuseEntryChange(connection, id);
                times.deleteRecord();
            },
            {anr}, project);
    });
    if (!warning.isEmpty())
        MessageDialogs::instance().message(warning);
}

// Entries get fixed object names so other code can find them through findChild. Task, file and
// close-project entries only emit signals for the main window to act on.
void TimeList::buildMenu() {
    QMenu* m = m_contextMenu = new QMenu(panel());
    m->setObjectName(QStringLiteral("PMenu_Time"));
    addMenuEntry(m, "Zeiterfassunghinzufgen3", QStringLiteral("Zeiterfassung hinzufügen"), this,
                 [this] { BTN_AddTimeClick(); });
    addMenuEntry(m, "Zeiterfassungbearbeiten1", QStringLiteral("Zeiterfassung bearbeiten"), this,
                 [this] { BTN_EditTimeClick(); });
    addMenuEntry(m, "Zeiterfassunglschen1", QStringLiteral("Zeiterfassung löschen"), this,
                 [this] { BTN_DelTimeClick(); });
    addMenuSeparator(m, "N7");
    addMenuEntry(m, "Aufgabehinzufgen3", QStringLiteral("Aufgabe hinzufügen"), this,
                 [this] { Q_EMIT addTaskRequested(); });
    addMenuEntry(m, "Aufgabenffnen3", QStringLiteral("Aufgaben öffnen"), this,
                 [this] { Q_EMIT openTasksRequested(); });
    addMenuSeparator(m, "N8");
    addMenuEntry(m, "MenuItem16", QStringLiteral("Datei hinzufügen"), this,
                 [this] { Q_EMIT addFilesRequested(); });
    addMenuEntry(m, "MenuItem17", QStringLiteral("Dateiübersicht öffnen"), this,
                 [this] { Q_EMIT openFilesRequested(); });
    addMenuSeparator(m, "N9");
    addMenuEntry(m, "Projektschlieen2", QStringLiteral("Projekt schließen"), this,
                 [this] { Q_EMIT closeProjectRequested(); });
    addMenuSeparator(m, "N10");

    // The print submenu takes the same object name on both the menu and its menuAction. It is
    // added after the last separator, followed by the layout entries.
    QMenu* p = m_printMenu = new QMenu(QStringLiteral("Drucken"), m);
    p->setObjectName(QStringLiteral("Drucken2"));
    p->menuAction()->setObjectName(QStringLiteral("Drucken2"));
    addPrintEntry(p, "Zeiterfassungsliste1", QStringLiteral("Zeiterfassungsliste"),
                  Report::TimeList);
    addPrintEntry(p, "Einzelzeiterfassung3", QStringLiteral("Einzelzeiterfassung"),
                  Report::SingleTimeEntry);
    m->addMenu(p);

    addLayoutEntries(m, "TimeGridcustomize", "TimeGridexport");
}
