/*
 * Connects the main window's tool bar buttons, menu actions and the lists' request signals to the
 * lists, pages, dialogs and command objects that carry them out. wireCommands is the entry point:
 * it wires navigation and the project buttons, creates the report commands, then calls each wire
 * step in turn, and wireBilling takes the report engine from those report commands. Commands on
 * the open project's pages go through projectCommand, which first lets Navigation close a project
 * that another user has deleted. Connections that call into an optional dialog are made only when
 * that dialog exists.
 */
#include "app/mainwindow.h"

#include "analysis/effortanalysisdialog.h"
#include "app/navigation.h"
#include "app/optionsdialog.h"
#include "app/pagetoolbar.h"
#include "app/projectdetailspage.h"
#include "app/remarkspanel.h"
#include "billing/billingcommands.h"
#include "data/tdm.h"
#include "export/exportcommands.h"
#include "lists/boundcontrols.h"
#include "lists/columnchooser.h"
#include "lists/listgrid.h"
#include "masterdata/clientdialog.h"
#include "masterdata/mastertableseditor.h"
#include "platform/guarded.h"
#include "printing/reportcommands.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projectdeletion.h"
#include "projects/projecteditor.h"
#include "projects/projectfilespage.h"
#include "projects/projectlist.h"
#include "projects/projectplandialog.h"
#include "tasks/followuplist.h"
#include "tasks/linkhighlighter.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"
#include "timerec/timeentryeditor.h"
#include "timerec/timelist.h"

#include <QHash>
#include <QMenu>
#include <QToolButton>

// How the main window joins the parts of the program: which list, page or dialog carries out
// each button, menu entry and request of another.

namespace {

// A command of the open project's pages: a project another user deleted meanwhile closes
// instead.
template <typename F> auto projectCommand(Navigation* nav, F command) {
    // The check runs on every click: when closeIfProjectDeleted returns true the project has been
    // closed and the command is dropped, and when it returns false the command runs. The whole
    // lambda is wrapped by guarded like the other commands.
    return guarded([nav, command] {
        if (!nav->closeIfProjectDeleted())
            command();
    });
}

using Report = DatasetList::Report;
using ReportCommand = void (ReportCommands::*)();

// Which command of the report commands prints each report.
ReportCommand commandFor(Report report) {
    // The table is built once, on the first call. For a report with no entry, value() returns a
    // null member pointer and the print lambda below then does nothing. Example:
    // Report::SingleTask maps to EinzelaufgabeClick, and Report::TaskList is reached from both the
    // project print menu and the task print menu.
    static const QHash<Report, ReportCommand> commands = {
        {Report::ProjectList, &ReportCommands::Projektliste1Click},
        {Report::SingleProject, &ReportCommands::EinzelProjekt1Click},
        {Report::TaskList, &ReportCommands::Aufgabenliste1Click},
        {Report::SingleTask, &ReportCommands::EinzelaufgabeClick},
        {Report::TimeList, &ReportCommands::Listedrucken1Click},
        {Report::SingleTimeEntry, &ReportCommands::Einzelzeiterfassung1Click},
        {Report::FollowUpList, &ReportCommands::Wiedervorlagenliste1Click},
        {Report::SingleFollowUp, &ReportCommands::Einzelaufgabe2Click},
    };
    return commands.value(report);
}

// The print entries of the tool bar, of the page "Projekt" and of the lists' menus.
void wirePrintCommands(TTMSForm1* window, ReportCommands* reports) {
    PageToolBar* bar = window->AdvToolBarPager1();
    Navigation* nav = window->navigation();
    TaskList* tasks = window->taskList();
    ReportCommands::Hooks hooks;
    // The report commands ask through these hooks rather than holding the navigation, task list or
    // window. Each lambda captures a raw pointer, so those objects have to live for as long as the
    // hooks are used.
    hooks.overviewActive = [nav] { return nav->activePage() == PageToolBar::Uebersicht; };
    // The tasks of the project selected in the overview, all or the open ones as the task
    // page's box says; the order chosen stays.
    hooks.rerunTaskList = [tasks] { tasks->AdvOfficeCheckBox1Click(); };
    hooks.window = [window] { return window; };
    reports->setHooks(hooks);

    // Looks up the command when it is called and invokes it as a member of reports, so a report
    // missing from the table prints nothing.
    const auto print = [reports](Report report) {
        if (ReportCommand command = commandFor(report))
            (reports->*command)();
    };
    // Actions are found by object name, and a name with no matching action leaves that entry
    // unconnected without any error. reports is the context object, so each connection ends when
    // the report commands are destroyed.
    const auto entry = [reports, print](QMenu* menu, const char* name, Report report) {
        if (QAction* action = menu->findChild<QAction*>(QLatin1String(name)))
            QObject::connect(action, &QAction::triggered, reports,
                             guarded([print, report] { print(report); }));
    };
    entry(bar->PMenu_PRPrint, "Projektliste1", Report::ProjectList);
    entry(bar->PMenu_PRPrint, "EinzelProjekt1", Report::SingleProject);
    entry(bar->PMenu_PRPrint, "Aufgabenliste1", Report::TaskList);
    entry(bar->PMenu_PRPrint, "Listedrucken1", Report::TimeList);
    entry(bar->PMenu_ToDoPrint, "Aufgabenliste2", Report::TaskList);
    entry(bar->PMenu_ToDoPrint, "Einzelaufgabe", Report::SingleTask);
    entry(bar->PMenu_TimePrint, "Listedrucken2", Report::TimeList);
    entry(bar->PMenu_TimePrint, "Einzelzeiterfassung1", Report::SingleTimeEntry);
    // Printing the open project's details goes through projectCommand, so a project deleted in the
    // meantime is closed instead of printed.
    QObject::connect(bar->BTN_PRPrintDetails, &QToolButton::clicked, reports,
                     projectCommand(nav, [print] { print(Report::SingleProject); }));
    // Each list names the report it wants in the signal. Throughout this file, a slot that needs
    // the signal's argument calls runGuarded itself, while slots that take no argument are wrapped
    // with guarded.
    for (DatasetList* list : window->lists())
        QObject::connect(list, &DatasetList::printRequested, reports,
                         [print](Report report) { runGuarded([&] { print(report); }); });
}

} // namespace

// The four lists in a fixed order, used when wiring printing, column choosing and exports. attach
// builds the pages before wireCommands runs, so none of these pointers is null by then.
QList<DatasetList*> TTMSForm1::lists() const {
    return {m_projects, m_tasks, m_times, m_followUps};
}

namespace {

// "Auswertung…" in the menu "Funktionen": the dialog, made at its first use, shows where the
// recorded time went, beside the main window.
void wireAnalysis(QWidget* window, const Connection& connection, QMenu* functions) {
    // The action is owned by the functions menu and appended at its end. wireCommands calls this
    // step last, after wireBilling has added its own entries to the same menu.
    auto* action = new QAction(QStringLiteral("Auswertung…"), functions);
    action->setObjectName(QStringLiteral("EffortAnalysisAction"));
    functions->addAction(action);
    // The connection is held by reference, so it has to outlive the action; main destroys the
    // window before the data module that owns it.
    QObject::connect(action, &QAction::triggered, window, guarded([window, &connection] {
                         // Only a direct child with this object name is reused. The dialog is
                         // therefore built on the first trigger and kept as the window's child
                         // afterwards; if it lacked that name, every trigger would build another
                         // dialog.
                         auto* dialog = window->findChild<EffortAnalysisDialog*>(
                             QStringLiteral("EffortAnalysisDialog"), Qt::FindDirectChildrenOnly);
                         if (!dialog)
                             dialog = new EffortAnalysisDialog(connection, window);
                         dialog->showAnalysis();
                     }));
}

} // namespace

// wireBilling prints through the report engine, so the report commands are created before it.
void TTMSForm1::wireCommands() {
    PageToolBar* bar = m_bar;
    Navigation* nav = m_navigation;
    connect(bar, &PageToolBar::AdvToolBarPager1Change, this,
            [nav](int page) { runGuarded([&] { nav->AdvToolBarPager1Change(page); }); });
    ProjectList* projects = m_projects;
    ProjectDetailsPage* details = m_details;
    connect(bar->BTN_NewPR, &QToolButton::clicked, projects,
            guarded([projects] { projects->BTN_NewPRClick(); }));
    connect(bar->BTN_OpenPR, &QToolButton::clicked, projects,
            guarded([projects] { projects->BTN_OpenPRClick(); }));
    // Editing the open project first checks that no other user has deleted it, whereas new and
    // open above act on the project list without that check.
    connect(bar->BTN_PREdit, &QToolButton::clicked, details,
            projectCommand(nav, [details] { details->BTN_PREditClick(); }));
    for (QToolButton* close : bar->closeButtons())
        connect(close, &QToolButton::clicked, this, guarded([nav] { nav->BTN_PRClosePRClick(); }));
    connect(bar->AdvGlowButton9, &QToolButton::clicked, this,
            guarded([this] { AdvGlowButton9Click(); }));
    connect(bar->PM_DBPFad, &QAction::triggered, this, guarded([this] { PM_DBPFadClick(); }));
    connect(bar->PM_DBServer, &QAction::triggered, this, guarded([this] { PM_DBServerClick(); }));
    // The tool bar shows the project list's own functions menu, and wireBilling and wireAnalysis
    // later add entries to that same menu object.
    bar->setFunctionsMenu(m_projects->PMenu_Functions());

    connect(m_projects, &ProjectList::openProjectRequested, this,
            [nav](int page) { runGuarded([&] { nav->openAt(page); }); });
    FollowUpList* followUps = m_followUps;
    connect(m_projects, &ProjectList::updateFollowUps, followUps,
            guarded([followUps] { followUps->UpdateWV(); }));

    if (TForm3* editor = m_dialogs.projectEditor) {
        connect(projects, &ProjectList::newProjectRequested, editor,
                guarded([editor] { editor->newProject(); }));
        connect(projects, &ProjectList::editProjectRequested, editor,
                guarded([editor] { editor->editProject(); }));
        connect(details, &ProjectDetailsPage::editProjectRequested, editor,
                guarded([editor] { editor->editProject(); }));
        // Connected slot to slot, so the saved signal's arguments reach setDonePercentage
        // unchanged.
        connect(editor, &TForm3::saved, details, &ProjectDetailsPage::setDonePercentage);
    }

    auto* reports = new ReportCommands(*m_dm, this);
    reports->setObjectName(QStringLiteral("ReportCommands"));
    wirePrintCommands(this, reports);
    wireTasks();
    wireTimeRecording();
    wireDocuments();
    wireOptions();
    wireColumnLayouts();
    wireMasterTables();
    wireExports();
    wireClients();
    wireProjectPlan();
    wireBilling(reports->engine());
    wireAnalysis(this, m_dm->ADOConnection1, m_projects->PMenu_Functions());
}

void TTMSForm1::wireBilling(ReportEngine& engine) {
    auto* billing = new BillingCommands(*m_dm, engine, this, this);
    billing->setObjectName(QStringLiteral("BillingCommands"));
    // One command, in the project list's menu and on the project page's tool bar.
    QMenu* menu = m_projects->PMenue_Uebersicht();
    // The separator and the billing entry go in just before the action named N4. If no such action
    // exists, insertAction with a null before-action appends them at the end of the menu.
    QAction* printEntries = menu->findChild<QAction*>(QStringLiteral("N4"));
    QAction* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setObjectName(QStringLiteral("N22"));
    menu->insertAction(printEntries, separator);
    // The same QAction serves both the menu and the tool bar button, so its text, enabled state
    // and trigger are shared.
    menu->insertAction(printEntries, billing->billingAction());
    m_bar->addActionButton(PageToolBar::Projekt, billing->billingAction(),
                           QStringLiteral("BTN_PRAbrechnung"), m_bar->BTN_PRClosePR);
    QMenu* functions = m_projects->PMenu_Functions();
    functions->addSeparator()->setObjectName(QStringLiteral("N23"));
    functions->addAction(billing->billingsAction());

    // The time list shows whether its entries are billed.
    TimeList* times = m_times;
    Navigation* nav = m_navigation;
    // The time list is re-run only while the time page is active; on any other page this signal
    // does not refresh it.
    connect(billing, &BillingCommands::entriesChanged, times, guarded([times, nav] {
                if (nav->activePage() == PageToolBar::Time)
                    times->showtimes();
            }));
}

void TTMSForm1::wireDocuments() {
    ProjectFilesPage* files = m_files;
    files->setNewFolderDialog(m_dialogs.newFolderDialog);
    PageToolBar* bar = m_bar;
    Navigation* nav = m_navigation;
    // All four document buttons act on the open project, so each first closes a project that
    // another user has deleted.
    connect(bar->AdvGlowButton12, &QToolButton::clicked, files,
            projectCommand(nav, [files] { files->AdvGlowButton12Click(); }));
    connect(bar->AdvGlowButton13, &QToolButton::clicked, files,
            projectCommand(nav, [files] { files->AdvGlowButton13Click(); }));
    connect(bar->AdvGlowButton6, &QToolButton::clicked, files,
            projectCommand(nav, [files] { files->AdvGlowButton6Click(); }));
    connect(bar->AdvGlowButton7, &QToolButton::clicked, files,
            projectCommand(nav, [files] { files->AdvGlowButton7Click(); }));
    connect(m_projects, &ProjectList::addFilesRequested, files,
            guarded([files] { files->Dateihinzufgen1Click(); }));

    // The deletion is built only when its window exists. Without it m_deletion stays null, and
    // both delete commands below do nothing.
    if (m_dialogs.deletionWindow) {
        ProjectDeletion::Parts parts;
        parts.dm = m_dm;
        parts.window = m_dialogs.deletionWindow;
        // These parts are callbacks, so the documents root is computed when a deletion runs, not
        // now.
        parts.documentsRoot = [this] { return documentsRoot(); };
        parts.releaseFiles = [files] { files->release(); };
        ProjectList* projects = m_projects;
        parts.rerunList = [projects] { projects->showprojecte(); };
        FollowUpList* followUps = m_followUps;
        parts.rerunFollowUps = [followUps] { followUps->UpdateWV(); };
        m_deletion = std::make_unique<ProjectDeletion>(parts);
    }
    // The tool bar's delete checks for a project deleted in the meantime, while the project list's
    // request goes straight to the deletion.
    connect(bar->BTN_PRDel, &QToolButton::clicked, this,
            projectCommand(nav, [this] { BTN_PRDelClick(); }));
    connect(m_projects, &ProjectList::deleteProjectRequested, this,
            guarded([this] { BTN_PRDelClick(); }));
}

void TTMSForm1::BTN_PRDelClick() {
    if (m_deletion)
        m_deletion->run();
}

void TTMSForm1::wireTimeRecording() {
    TimeList* times = m_times;
    TaskList* tasks = m_tasks;
    Navigation* nav = m_navigation;
    TForm6* editor = m_dialogs.timeEditor;
    times->setEditor(editor);
    if (editor) {
        // After a task total: the task list of the current project as its check box "erledigte
        // Aufgaben anzeigen" asks for, its order kept.
        editor->effortTotals().setTaskListRerun([tasks] { tasks->AdvOfficeCheckBox1Click(); });
    }

    PageToolBar* bar = m_bar;
    // Adding, editing and deleting time entries work on the open project, so each first checks
    // that it still exists.
    connect(bar->BTN_AddTime, &QToolButton::clicked, times,
            projectCommand(nav, [times] { times->BTN_AddTimeClick(); }));
    connect(bar->BTN_EditTime, &QToolButton::clicked, times,
            projectCommand(nav, [times] { times->BTN_EditTimeClick(); }));
    connect(bar->BTN_DelTime, &QToolButton::clicked, times,
            projectCommand(nav, [times] { times->BTN_DelTimeClick(); }));

    connect(m_projects, &ProjectList::addTimeEntryRequested, this,
            guarded([this] { Zeiterfassunghinzufgen1Click(); }));
    connect(times, &TimeList::openTasksRequested, this,
            guarded([nav] { nav->AdvToolBarPager1Change(PageToolBar::Todos); }));
    connect(times, &TimeList::openFilesRequested, this,
            guarded([nav] { nav->AdvToolBarPager1Change(PageToolBar::Files); }));
    ProjectFilesPage* files = m_files;
    connect(times, &TimeList::addFilesRequested, files,
            guarded([files] { files->Dateihinzufgen1Click(); }));
    connect(times, &TimeList::closeProjectRequested, this,
            guarded([nav] { nav->BTN_PRClosePRClick(); }));
}

// Does nothing when there is no time editor or no current project row (the dataset is closed or
// recNo is negative). Example: for project Nr 42, the task list is set to the open tasks of 42,
// its order is cleared and it is re-run; the time list is set to 42 and re-run; only then is an
// entry added, so the add works on that project's lists.
void TTMSForm1::Zeiterfassunghinzufgen1Click() {
    Dataset& projects = m_dm->Projekte;
    if (!m_dialogs.timeEditor || !projects.active() || projects.recNo() < 0)
        return;
    const int nr = projects.fieldByName(QStringLiteral("Nr")).asInteger();
    m_tasks->setBaseText(TaskList::openTasksOf(nr));
    m_tasks->clearOrderText();
    m_tasks->showaufgaben();
    m_times->setProject(nr);
    m_times->showtimes();
    m_times->BTN_AddTimeClick();
}

void TTMSForm1::Zeiterfassunghinzufgen2Click() {
    Dataset& tasks = m_dm->Aufgaben;
    // The task is read before adding; 0 stands for no current task, as when the task dataset is
    // closed or has no row.
    const int anr = tasks.active() && tasks.recNo() >= 0
                        ? tasks.fieldByName(QStringLiteral("Anr")).asInteger()
                        : 0;
    m_times->BTN_AddTimeClick();
    // Adding reloads the task choice; the task noted before is chosen all the same.
    Dataset& times = m_dm->Time;
    // AID is written only if the add left the time dataset inserting. Example: with task Anr 17
    // current, the new entry's AID becomes 17.
    if (anr != 0 && times.state() == Dataset::State::Insert)
        times.fieldByName(QStringLiteral("AID")).setAsInteger(anr);
}

void TTMSForm1::wireTasks() {
    TaskList* tasks = m_tasks;
    FollowUpList* followUps = m_followUps;
    Navigation* nav = m_navigation;
    PageToolBar* bar = m_bar;
    TForm5* editor = m_dialogs.taskEditor;
    tasks->setEditor(editor);
    followUps->setEditor(editor);
    // The task remarks below the list look as they do in the editor.
    applyRemarksLook(PN_ToDoBem->memo());

    connect(bar->BTN_AddTodo, &QToolButton::clicked, tasks,
            projectCommand(nav, [tasks] { tasks->BTN_AddTodoClick(); }));
    connect(bar->BTN_EditTodo, &QToolButton::clicked, tasks,
            projectCommand(nav, [tasks] { tasks->BTN_EditTodoClick(); }));
    connect(bar->BTN_DelToDo, &QToolButton::clicked, tasks,
            projectCommand(nav, [tasks] { tasks->BTN_DelToDoClick(); }));
    // "Zeitplan" switches the list to its timeline and back; the button shows which is up.
    QToolButton* timelineButton = bar->BTN_TodoTimeline;
    connect(timelineButton, &QToolButton::clicked, tasks, [tasks](bool checked) {
        runGuarded([tasks, checked] { tasks->setTimelineShown(checked); });
    });
    // The list reports its own changes back to keep the button in step. setChecked does not emit
    // clicked, so this does not loop back into setTimelineShown.
    connect(tasks, &TaskList::timelineShownChanged, timelineButton, &QToolButton::setChecked);
    connect(m_projects, &ProjectList::addTaskRequested, tasks,
            guarded([tasks] { tasks->Aufgabehinzufgen1Click(); }));
    connect(m_times, &TimeList::addTaskRequested, tasks,
            guarded([tasks] { tasks->BTN_AddTodoClick(); }));
    connect(tasks, &TaskList::addTimeEntryRequested, this,
            guarded([this] { Zeiterfassunghinzufgen2Click(); }));
    connect(tasks, &TaskList::openTimeEntriesRequested, this,
            guarded([nav] { nav->openAt(PageToolBar::Time); }));
    connect(tasks, &TaskList::openFilesRequested, this,
            guarded([nav] { nav->openAt(PageToolBar::Files); }));
    ProjectFilesPage* files = m_files;
    connect(tasks, &TaskList::addFilesRequested, files,
            guarded([files] { files->Dateihinzufgen1Click(); }));
    connect(tasks, &TaskList::closeProjectRequested, this,
            guarded([nav] { nav->BTN_PRClosePRClick(); }));

    if (editor) {
        // A changed percentage rebuilds the follow-ups; otherwise the rows shown are read again
        // while the panel stands, also behind an open project.
        connect(editor, &TForm5::saved, followUps, [this, followUps](bool percentageChanged) {
            // The second argument tells the follow-up list whether its panel is shown at this
            // moment.
            runGuarded([&] { followUps->taskSaved(percentageChanged, !PN_WV->isHidden()); });
        });
        // The next task of a recurring one marked done shows in the open project's task list,
        // its order and the check box kept.
        connect(editor, &TForm5::renewed, tasks, guarded([tasks, nav] {
                    if (nav->projectOpen())
                        tasks->AdvOfficeCheckBox1Click();
                }));
    }
}

void TTMSForm1::wireOptions() {
    // The menu entry is connected even without an options dialog; OptionenClick then does nothing.
    connect(m_bar->Optionen, &QAction::triggered, this, guarded([this] { OptionenClick(); }));
    TForm12* options = m_dialogs.optionsDialog;
    if (!options)
        return;
    TForm12::Hooks hooks;
    // Each hook stores the new value in the window before calling the setter that reads it, so
    // setarefresh and settabstops see the new number. schemeChanged only stores the number;
    // applyScheme is what applies a scheme.
    hooks.applyScheme = [this](int scheme) { setfarbschema(scheme); };
    hooks.refreshChanged = [this](int minutes) {
        m_refreshMinutes = minutes;
        setarefresh();
    };
    hooks.tabStopChanged = [this](int chars) {
        m_tabStop = chars;
        settabstops();
    };
    hooks.schemeChanged = [this](int scheme) { m_scheme = scheme; };
    hooks.remindersChanged = [this](bool shown) {
        m_showReminders = shown;
        startReminders();
    };
    options->setHooks(std::move(hooks));
}

void TTMSForm1::OptionenClick() {
    // The dialog is filled with the window's current values, in the order refresh minutes, tab
    // stop, scheme and reminders.
    if (m_dialogs.optionsDialog)
        m_dialogs.optionsDialog->showOptions(
            {m_refreshMinutes, m_tabStop, m_scheme, m_showReminders});
}

void TTMSForm1::wireColumnLayouts() {
    TForm7* chooser = m_dialogs.columnChooser;
    if (!chooser)
        return;
    // "Tabelle anpassen" of every list opens the chooser on that list.
    for (DatasetList* list : lists()) {
        // The grid is taken once here, and the chooser opens on that grid each time the list asks.
        ListGrid* grid = list->grid();
        connect(list, &DatasetList::customizeRequested, chooser,
                guarded([chooser, grid] { chooser->showFor(grid); }));
    }
}

void TTMSForm1::wireMasterTables() {
    connect(m_bar->Stammtabellenbearbeiten1, &QAction::triggered, this,
            guarded([this] { Stammtabellenbearbeiten1Click(); }));
}

void TTMSForm1::Stammtabellenbearbeiten1Click() {
    if (m_dialogs.masterTablesEditor)
        m_dialogs.masterTablesEditor->showModal();
}

void TTMSForm1::wireExports() {
    auto* exports = new ExportCommands(*m_dm, this, this);
    exports->setObjectName(QStringLiteral("ExportCommands"));
    for (DatasetList* list : lists())
        connect(list, &DatasetList::exportRequested, exports,
                guarded([exports, list] { exports->exportList(*list); }));
    connect(m_projects, &ProjectList::exportTimesRequested, exports,
            guarded([exports] { exports->exportTimes(); }));
}

void TTMSForm1::wireProjectPlan() {
    // Built at once, unlike the client and analysis dialogs, which are built on first use.
    auto* plan = new ProjectPlanDialog(*m_dm, *m_projects, this);
    connect(m_projects, &ProjectList::projectPlanRequested, plan,
            guarded([plan] { plan->showPlan(); }));
}

void TTMSForm1::wireClients() {
    connect(m_projects, &ProjectList::clientsRequested, this, guarded([this] {
                // Built on the first request and kept in m_clientDialog, so later requests reuse
                // the same dialog.
                if (!m_clientDialog) {
                    m_clientDialog = new ClientDialog(*m_dm, this);
                    m_clientDialog->setObjectName(QStringLiteral("FormAuftraggeber"));
                }
                m_clientDialog->showModal();
            }));
}
