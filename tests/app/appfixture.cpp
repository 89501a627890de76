/*
 * Builds the test fixture and the program harness. writeFixture creates the database and seeds
 * three projects, four tasks and three time entries through the data module's own datasets, then
 * returns the generated keys. addRowElsewhere appends a row through a separate connection.
 * storeDbPath and storeDatabase write machine-scope settings, and placeManual writes one
 * placeholder file per help chapter. RunningProgram assembles the main window, the data module and
 * every dialog, then hands them to the window through attach; StartedProgram::launch stores the
 * database settings before it constructs RunningProgram.
 */
#include "appfixture.h"

#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "help/chapters.h"
#include "lists/columnchooser.h"
#include "masterdata/mastertableseditor.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projecteditor.h"
#include "seed.h"
#include "tasks/taskeditor.h"
#include "timerec/timeentryeditor.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMenu>

namespace {

// Every project gets the same fixed field values apart from the number, title, done percentage,
// archive flag and remarks; the key comes from Seed::project. Money and total fields are passed as
// text, with a decimal comma where one is used.
int addProject(Dataset& p, const QString& number, const QString& title, int done, int archived,
               const QString& remarks) {
    return Seed::project(p, {{"Pojektnummer", number},
                             {"Bezeichnung", title},
                             {"Typ", "Intern"},
                             {"Auftraggeber", "Müller GmbH"},
                             {"KatBez", "Entwicklung"},
                             {"PrioBez", "hoch"},
                             {"Status", "in Arbeit"},
                             {"Verantw", "Anna Schmidt"},
                             {"Von", QDate(2009, 3, 1)},
                             {"Bis", QDate(2009, 12, 31)},
                             {"ErledigtP", done},
                             {"Archiv", archived},
                             {"Budget", "1500,5"},
                             {"benBudget", "300"},
                             {"Pauschalpreis", "999,99"},
                             {"Gesamtkm", "120 km"},
                             {"GesamtZeit", "12:30"},
                             {"Beschreibung", remarks}});
}

// The description is the title followed by a colon, a newline and a tab-indented line. A done task
// gets a completion date, while an open one gets a null QVariant for that field.
void addTask(Dataset& a, int project, const QString& title, bool done) {
    Seed::task(a, project,
               {{"ABezeichnung", title},
                {"ABeschreibung", title + QStringLiteral(":\n\tDetails")},
                {"AVon", QDate(2009, 3, 2)},
                {"AErledigt", done ? QVariant(QDate(2009, 3, 20)) : QVariant()}});
}

// Each entry lies within a single day, and its description is the title with a suffix.
void addTime(Dataset& t, int project, const QString& title) {
    Seed::timeEntry(t, project,
                    {{"Bezeichnung", title},
                     {"Beschreibung", title + QStringLiteral(" erledigt")},
                     {"VonDatum", QDate(2009, 3, 5)},
                     {"BisDatum", QDate(2009, 3, 5)}});
}

} // namespace

FixtureKeys writeFixture(TestEnvironment& env) {
    // The database has to exist before the data module connects; the data module takes the root
    // folder with a trailing slash.
    env.createDatabase();
    Tdm fill(env.rootFolder() + QStringLiteral("/"));
    fill.ADOConnection1.setConnectionString(env.connectionString());
    fill.ADOConnection1.open();

    // openWebTasks and webTimeEntries keep their defaults of 2 and 2, which match the rows added
    // below: Entwurf and Umsetzung are open while Angebot is done, and two time entries belong to
    // the web project.
    FixtureKeys keys;
    Dataset& p = fill.Projekte;
    p.setSql(QStringLiteral("Select * from Projects"));
    p.open();
    keys.webProject = addProject(p, QStringLiteral("P-100"), QStringLiteral("Webseite Relaunch"),
                                 40, 0, QStringLiteral("Erste Zeile\n\tEingerückt"));
    // An empty QString leaves this project without any number text.
    keys.closingProject = addProject(p, QString(), QStringLiteral("Jahresabschluss"), 75, 0,
                                     QStringLiteral("Belege sammeln"));
    // This project is 100 % done, archived and has no remarks.
    keys.oldProject =
        addProject(p, QStringLiteral("A-1"), QStringLiteral("Altprojekt"), 100, 1, QString());

    Dataset& a = fill.Aufgaben;
    a.setSql(QStringLiteral("Select * From Aufgaben"));
    a.open();
    addTask(a, keys.webProject, QStringLiteral("Entwurf"), false);
    addTask(a, keys.webProject, QStringLiteral("Umsetzung"), false);
    addTask(a, keys.webProject, QStringLiteral("Angebot"), true);
    addTask(a, keys.closingProject, QStringLiteral("Belege"), false);

    // Unlike the two datasets above, Time is opened without setSql, so it keeps whatever SQL the
    // data module gave it.
    Dataset& t = fill.Time;
    t.open();
    addTime(t, keys.webProject, QStringLiteral("Besprechung"));
    addTime(t, keys.webProject, QStringLiteral("Programmierung"));
    addTime(t, keys.closingProject, QStringLiteral("Sichtung"));
    return keys;
}

void addRowElsewhere(const QString& dbPath, const QString& table, const QString& column,
                     const QString& text, const QString& keyColumn, int key) {
    // The Connection and Dataset are built here rather than taken from a Tdm, so the row is
    // written outside the program's data module.
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(dbPath));
    connection.open();
    Dataset data(connection, QStringLiteral("elsewhere"));
    data.setSql(QStringLiteral("Select * From ") + table);
    data.open();
    data.append();
    data.fieldByName(column).setAsString(text);
    // An empty keyColumn skips setting any key, so only the text column is filled.
    if (!keyColumn.isEmpty())
        data.fieldByName(keyColumn).setAsInteger(key);
    data.post();
}

void storeDbPath(const QString& dbPath) {
    SettingsStore machine(SettingsStore::Scope::Machine);
    machine.writeString(OrbentaKey, QStringLiteral("DBPath"), dbPath);
}

void storeDatabase(const TestEnvironment& env) {
    storeDbPath(env.dbPath());
    // DocPath is written only when DBPath is something other than the database folder, for example
    // a server's URI.
    if (env.dbPath() != env.databaseFolder())
        SettingsStore(SettingsStore::Scope::Machine)
            .writeString(OrbentaKey, QStringLiteral("DocPath"), env.databaseFolder());
}

void placeManual(const QString& programFolder) {
    const QString folder = programFolder + QStringLiteral("help/");
    QDir().mkpath(folder);
    for (const QString& chapter : Chapters::named()) {
        QFile file(folder + chapter);
        // A chapter whose file cannot be opened is skipped without reporting an error.
        if (file.open(QIODevice::WriteOnly))
            file.write("<!DOCTYPE html>\n");
    }
}

QAction* menuEntry(const QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        // The match is exact and the first matching action wins, so a caption containing an
        // accelerator ampersand must be given with it.
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

bool StartedProgram::launch() {
    // The settings have to be stored before RunningProgram is constructed. The result is false if
    // the window is never exposed or never becomes active.
    storeDatabase(env);
    program = std::make_unique<RunningProgram>(env);
    return program->show() && QTest::qWaitForWindowActive(&window());
}

RunningProgram::RunningProgram(TestEnvironment& env)
    : m_programFolder(env.rootFolder() + QStringLiteral("/Programm/")) {
    m_window = std::make_unique<TTMSForm1>(m_programFolder);
    m_dm = std::make_unique<Tdm>(m_window->programFolder());
    // Every dialog is parented to the window, so the raw pointers below do not own them.
    m_editor = new TForm3(*m_dm, m_window.get());
    Dialogs dialogs;
    dialogs.projectEditor = m_editor;
    m_taskEditor = new TForm5(*m_dm, m_window.get());
    dialogs.taskEditor = m_taskEditor;
    m_timeEditor = new TForm6(*m_dm, m_window.get());
    dialogs.timeEditor = m_timeEditor;
    m_newFolder = new TForm4(m_window.get());
    dialogs.newFolderDialog = m_newFolder;
    m_deletionWindow = new TPRDelete(m_window.get());
    dialogs.deletionWindow = m_deletionWindow;
    m_optionsDialog = new TForm12(*m_dm, m_window.get());
    dialogs.optionsDialog = m_optionsDialog;
    m_columnChooser = new TForm7(m_window.get());
    dialogs.columnChooser = m_columnChooser;
    m_masterTablesEditor = new TForm11(*m_dm, m_window.get());
    dialogs.masterTablesEditor = m_masterTablesEditor;
    // attach runs last, once every dialog has been placed in the Dialogs struct.
    m_window->attach(*m_dm, dialogs);
}

RunningProgram::~RunningProgram() {
    // Members are destroyed in reverse order, which would destroy m_dm before m_window. Resetting
    // the window first also deletes its child dialogs while the data module they were given is
    // still alive.
    m_window.reset();
}

bool RunningProgram::show() {
    m_window->show();
    // Returns whether the window was exposed in time.
    return QTest::qWaitForWindowExposed(m_window.get());
}
