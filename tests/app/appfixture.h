#pragma once

#include "testsupport.h"

#include <QString>
#include <memory>

class TForm3;
class TForm4;
class TPRDelete;
class TForm5;
class TForm6;
class TForm12;
class TForm7;
class TForm11;
class TTMSForm1;
class Tdm;

// The keys of the fixture's rows.
struct FixtureKeys {
    int webProject = 0;     // "P-100" "Webseite Relaunch", 40 %, two open tasks, one done
    int closingProject = 0; // no number text, "Jahresabschluss", 75 %, one open task
    int oldProject = 0;     // archived
    int openWebTasks = 2;
    int webTimeEntries = 2;
};

// Writes the fixture into a fresh database in the environment's database folder, through the
// datasets as the program writes them.
FixtureKeys writeFixture(TestEnvironment& env);
// The same data module's datasets on another connection: rows another session adds. dbPath
// is what DBPath holds (TestEnvironment::dbPath).
void addRowElsewhere(const QString& dbPath, const QString& table, const QString& column,
                     const QString& text, const QString& keyColumn = QString(), int key = 0);

// The program as main() puts it together, with the program folder inside the environment.
class RunningProgram {
public:
    explicit RunningProgram(TestEnvironment& env);
    ~RunningProgram();

    // Shows the window, which runs the first showing, and waits until it is exposed.
    bool show();

    TTMSForm1& window() { return *m_window; }
    Tdm& dm() { return *m_dm; }
    TForm3& editor() { return *m_editor; }
    TForm5& taskEditor() { return *m_taskEditor; }
    TForm6& timeEditor() { return *m_timeEditor; }
    TForm4& newFolderDialog() { return *m_newFolder; }
    TPRDelete& deletionWindow() { return *m_deletionWindow; }
    TForm12& optionsDialog() { return *m_optionsDialog; }
    TForm7& columnChooser() { return *m_columnChooser; }
    TForm11& masterTablesEditor() { return *m_masterTablesEditor; }
    QString programFolder() const { return m_programFolder; }

    template <typename W = QWidget> W* find(const QString& name);

private:
    QString m_programFolder;
    std::unique_ptr<TTMSForm1> m_window;
    std::unique_ptr<Tdm> m_dm;
    TForm3* m_editor = nullptr;
    TForm5* m_taskEditor = nullptr;
    TForm6* m_timeEditor = nullptr;
    TForm4* m_newFolder = nullptr;
    TPRDelete* m_deletionWindow = nullptr;
    TForm12* m_optionsDialog = nullptr;
    TForm7* m_columnChooser = nullptr;
    TForm11* m_masterTablesEditor = nullptr;
};

// Every chapter the program may open, as files of the manual in the program folder.
void placeManual(const QString& programFolder);

class QAction;
class QMenu;
// The menu's entry of that caption; nullptr when it has none.
QAction* menuEntry(const QMenu* menu, const QString& caption);

// The database folder or a server's URI as the machine scope's DBPath.
void storeDbPath(const QString& dbPath);
// The environment's database as DBPath; on a server the database folder serves as DocPath, so
// the documents folders lie where they lie beside a database file.
void storeDatabase(const TestEnvironment& env);

// The program as a user starts it on the environment's database folder. Tests write their rows
// first, then launch.
struct StartedProgram {
    TestEnvironment env;
    FixtureKeys keys;
    std::unique_ptr<RunningProgram> program;

    // Stores the database (storeDatabase), shows the window and waits until it is the active one.
    bool launch();
    TTMSForm1& window() { return program->window(); }
    Tdm& dm() { return program->dm(); }
};

#include "app/mainwindow.h"

template <typename W> W* RunningProgram::find(const QString& name) {
    return m_window->findChild<W*>(name);
}
