#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class DatasetList;
class DesktopNotifications;
class ReminderClock;
class BackupDialog;
class BackupService;
struct BackupCopy;
struct BackupOutcome;
class FollowUpList;
class HelpKey;
class KeyboardShortcuts;
class LiveLists;
class Navigation;
class PageToolBar;
class ProjectDetailsPage;
class ProjectFilesPage;
class ProjectList;
class QSplitter;
class ReportEngine;
class RemarksPanel;
class ServerDialog;
class ClientDialog;
class AbsenceQuestion;
class AbsenceWatcher;
class Stopwatch;
class StopwatchControl;
class TaskList;
class Tdm;
class ProjectDeletion;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm12;
class TForm7;
class TForm11;
class TimeList;
class TrayIcon;
class TPRDelete;
class WindowPlacement;

// The dialogs of the program, created once at start and hidden until used; the main window
// wires them to the pages. One left out (nullptr) is not wired.
struct Dialogs {
    TForm3* projectEditor = nullptr;
    TForm5* taskEditor = nullptr;
    TForm6* timeEditor = nullptr;
    TForm4* newFolderDialog = nullptr;
    TPRDelete* deletionWindow = nullptr;
    TForm12* optionsDialog = nullptr;
    TForm7* columnChooser = nullptr;
    TForm11* masterTablesEditor = nullptr;
};

// The main window and the composition root of the program: it creates the pages with their
// lists and wires them to the dialogs. Created once at start; the data module and the dialogs
// are handed to it before it is first shown.
class TTMSForm1 : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate. The program folder is the executable's unless given (tests).
    explicit TTMSForm1(const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~TTMSForm1() override;

    // Hands over the data module and the dialogs; builds the pages on them.
    void attach(Tdm& dm, const Dialogs& dialogs);
    const Dialogs& dialogs() const { return m_dialogs; }

    // Both end in "/"; the database folder may be empty (the current folder). For a database
    // on a server the database folder is the server's URI as DBPath holds it, and there is no
    // database file (empty).
    QString programFolder() const { return m_programFolder; }
    QString databaseFolder() const { return m_databaseFolder; }
    QString databaseFile() const;
    bool onServer() const { return m_onServer; }
    // The folder holding the projects' documents folders: the database folder, or DocPath for
    // a server; nothing when a server has none.
    std::optional<QString> documentsRoot() const;
    bool firstShow() const { return m_firstShow; }

    // The option values read at the first showing.
    int refreshMinutes() const { return m_refreshMinutes; }
    int tabStop() const { return m_tabStop; }
    int colourScheme() const { return m_scheme; }

    void FormShow();
    void PM_DBPFadClick();
    // "Datenbankserver verbinden…" of the options menu: the dialog "Datenbankserver", modal;
    // a server chosen there becomes DBPath, and the program ends for the restart.
    void PM_DBServerClick();
    ServerDialog* serverDialog() const { return m_serverDialog; }
    // "?" and F1: the manual's chapter of the current page.
    void AdvGlowButton9Click();
    // The chapter of the page shown (of the follow-ups while their list has the focus, of the
    // timeline while it stands in place of the task list).
    QString currentChapter() const;
    // "Zeiterfassung hinzufügen" of the overview: the task and time lists loaded for the
    // project selected there, then a new entry of it, the editor over the overview.
    void Zeiterfassunghinzufgen1Click();
    // "Zeiterfassung hinzufügen" of the task list: a new entry with the selected task chosen.
    void Zeiterfassunghinzufgen2Click();
    // "Projekt &löschen" and the list's "Projekt löschen": deletes the current project.
    void BTN_PRDelClick();
    // "Stammtabellen bearbeiten" of the options menu: the master tables editor, modal.
    void Stammtabellenbearbeiten1Click();

    // "Datensicherung…" of the options menu: the copies of the database.
    void Datensicherung1Click();
    BackupService* backupService() const { return m_backup; }
    BackupDialog* backupDialog() const { return m_backupDialog; }
    // Puts the copy in place of the database and returns to the overview on it.
    void restoreBackup(const BackupCopy& copy);

    // "Einstellungen" of the options menu: the options dialog with the values in memory.
    void OptionenClick();
    void setfarbschema(int number);
    void settabstops();
    void setarefresh();
    void Timer1Timer();

    // Ends the program at once, without the closing steps (after a change of the database
    // folder). Tests replace it.
    void setProgramEnd(std::function<void()> end) { m_endProgram = std::move(end); }

    PageToolBar* AdvToolBarPager1() const { return m_bar; }
    Navigation* navigation() const { return m_navigation; }
    ProjectList* projectList() const { return m_projects; }
    TaskList* taskList() const { return m_tasks; }
    TimeList* timeList() const { return m_times; }
    FollowUpList* followUpList() const { return m_followUps; }
    // The four lists: projects, tasks, time entries, follow-ups.
    QList<DatasetList*> lists() const;
    ProjectDetailsPage* detailsPage() const { return m_details; }
    ProjectFilesPage* filesPage() const { return m_files; }
    QTimer* Timer1() { return &m_timer; }
    // The lists following what other users store on a server.
    LiveLists* liveLists() const { return m_liveLists; }
    // The user's stopwatch, its commands and display, and the tray icon (made whether or not
    // the stopwatch runs; others may show messages through it).
    Stopwatch* stopwatch() const { return m_stopwatch; }
    StopwatchControl* stopwatchControl() const { return m_stopwatchControl; }
    TrayIcon* trayIcon() const { return m_tray; }
    // Watches the desktop for breaks while the stopwatch runs; the question it leads to.
    AbsenceWatcher* absenceWatcher() const { return m_absenceWatcher; }

    // The reminders of due follow-ups: the clock runs from the first showing on while the
    // option "Erinnerungen anzeigen" is on.
    ReminderClock* reminderClock() const { return m_reminderClock; }
    DesktopNotifications* desktopNotifications() const { return m_notifications; }
    bool remindersShown() const { return m_showReminders; }
    // A reminder clicked: the task in the task editor, its project the current one on the
    // overview, as the follow-up list edits it.
    void openRemindedTask(int task, int project);
    // A reminder of several clicked: the overview with the follow-up list.
    void showDueFollowUps();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void readDatabaseFolder();
    void readGeometry();
    void missingDatabase();
    // Opens the data module's connection. A server that cannot be reached is offered again
    // until it answers or the user ends the program (false).
    bool openDatabase();
    void startDbPath(const QString& folder);
    // Stores DBPath and ends the program, which takes it at its next start.
    void restartOn(const QString& dbPath);
    void FormClose();
    void loadListLayouts();
    void buildPages();
    void wireCommands();
    void wireTasks();
    void wireTimeRecording();
    void wireDocuments();
    void wireColumnLayouts();
    void wireMasterTables();
    void wireExports();
    void wireClients();
    // "Projektplan…" with its dialog.
    void wireProjectPlan();
    // "Abrechnung…" and "Abrechnungen…" with their dialogs.
    void wireBilling(ReportEngine& engine);
    void updateFollowUpPanel();
    void applyMinimumHeight();
    void readOptions();
    void wireOptions();
    void wireBackup();
    void wireReminders();
    void startReminders();
    // Brings the window up for a reminder; false while a dialog holds it (the dialog comes up
    // instead, and what was typed there stays).
    bool bringUpForReminder();
    // Working with others on a server: the lists follow their changes, and a broken
    // connection is offered to be made again.
    void wireServerSessions();
    bool answerLostConnection(const std::exception& error);
    // After the window stands filled: the day's automatic copy.
    void databaseOpened();
    void backupFinished(const BackupOutcome& outcome);
    void closeDatabase();
    void reopenDatabase();
    // True while an editor holds an unsaved row of a dataset that the lists share.
    bool editorHoldsChanges() const;
    QWidget* makeListPage(const QString& name, QWidget* list);

    QString m_programFolder;
    QString m_executableFolder;
    QString m_databaseFolder;
    bool m_onServer = false;
    QString m_docPath; // DocPath, for a server
    bool m_firstShow = true;
    bool m_runClosingSteps = true; // false once the program ends without them
    bool m_layoutsLoaded = false;  // the stored list layouts are saved at close only then
    std::function<void()> m_endProgram;

    // Puts the window at its stored outer geometry once the window manager has framed it.
    WindowPlacement* m_placement = nullptr;
    bool m_resizedSinceShown = false; // the minimum height holds from then on
    int m_wvHeight = 150;

    int m_refreshMinutes = 0;
    int m_tabStop = 0;
    int m_scheme = 0;
    QTimer m_timer;

    Tdm* m_dm = nullptr;
    Dialogs m_dialogs;

    PageToolBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    QWidget* PN_Uebersicht = nullptr;
    QSplitter* AdvSplitter1 = nullptr;
    QWidget* PN_WV = nullptr;
    QWidget* PN_Todos = nullptr;
    RemarksPanel* PN_ToDoBem = nullptr;
    QWidget* PN_Time = nullptr;
    RemarksPanel* PN_TimeBem = nullptr;
    ProjectDetailsPage* m_details = nullptr;
    ProjectFilesPage* m_files = nullptr;

    ProjectList* m_projects = nullptr;
    TaskList* m_tasks = nullptr;
    TimeList* m_times = nullptr;
    FollowUpList* m_followUps = nullptr;
    Navigation* m_navigation = nullptr;
    KeyboardShortcuts* m_keys = nullptr;
    HelpKey* m_helpKey = nullptr;
    std::unique_ptr<ProjectDeletion> m_deletion;
    BackupService* m_backup = nullptr;
    BackupDialog* m_backupDialog = nullptr;
    LiveLists* m_liveLists = nullptr;
    bool m_answeringLoss = false;
    ServerDialog* m_serverDialog = nullptr;
    ClientDialog* m_clientDialog = nullptr; // "Auftraggeber", made at its first use
    Stopwatch* m_stopwatch = nullptr;
    StopwatchControl* m_stopwatchControl = nullptr;
    TrayIcon* m_tray = nullptr;
    AbsenceWatcher* m_absenceWatcher = nullptr;
    AbsenceQuestion* m_absenceQuestion = nullptr;
    ReminderClock* m_reminderClock = nullptr;
    DesktopNotifications* m_notifications = nullptr;
    bool m_showReminders = true;
};
