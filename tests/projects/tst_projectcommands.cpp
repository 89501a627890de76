/*
 * Starts the program on the fixture database and drives the project commands from the tool bar and
 * the menus. It checks that the new-folder and deletion dialogs stand hidden from start-up.
 * Deleting removes the project's rows, tasks, time entries and folder while the deletion window
 * lingers on a timer and the main window stays usable. The files page's tool bar creates folders,
 * copies files in, opens them and moves them to the trash. The add-files and files-overview
 * entries act on the current project's folder from every page. Program extends StartedProgram with
 * a start that writes the fixture, can mark every task due, and offers helpers for the tool bar,
 * the files page, actions by name and stored row counts.
 */
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/connection.h"
#include "data/tdm.h"
#include "disksnapshot.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projectfilespage.h"
#include "projects/projectlist.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>

using Answer = MessageDialogs::Answer;

namespace {

// The program as a user starts it, on the fixture's projects: "Webseite Relaunch" (P-100,
// current at start) and "Jahresabschluss" (no number text).
struct Program : StartedProgram {
    // The task change goes through its own connection before launch, so the program reads it at
    // start-up; launch()'s result tells whether the program came up.
    bool start(bool allDue = false) {
        keys = writeFixture(env);
        if (allDue) {
            // Every open task is due for follow-up.
            Connection connection;
            connection.setConnectionString(env.connectionString());
            connection.open();
            connection.execute(QStringLiteral("UPDATE Aufgaben SET AWV=1"));
        }
        return launch();
    }
    PageToolBar& bar() { return *window().AdvToolBarPager1(); }
    ProjectFilesPage& files() { return *window().filesPage(); }
    QAction* action(const char* name) { return window().findChild<QAction*>(name); }
    // databaseFolder() is joined straight to the name, so folder("P-100") is the project folder
    // beside the database.
    QString folder(const QString& name) { return env.databaseFolder() + name; }
    // Counts the rows whose column equals nr through a fresh dataset on the program's connection;
    // 0 means the rows are gone.
    int stored(const QString& table, const QString& column, int nr) {
        Dataset check(dm().ADOConnection1, "check");
        check.setSql(QStringLiteral("Select * From %1 where %2=%3").arg(table, column).arg(nr));
        check.open();
        return check.recordCount();
    }
};

} // namespace

class TestProjectCommands : public QObject {
    Q_OBJECT

private slots:
    void dialogsStandReadyAndHidden();
    void deletingFromTheToolBarAndTheMenu_data();
    void deletingFromTheToolBarAndTheMenu();
    void filesToolBar();
    void addingFilesFromEveryMenu_data();
    void addingFilesFromEveryMenu();
    void filesOverviewFromEveryMenu_data();
    void filesOverviewFromEveryMenu();
};

// Both dialogs exist as hidden children of the main window from start-up and are the very objects
// its dialogs() record holds.
void TestProjectCommands::dialogsStandReadyAndHidden() {
    Program p;
    QVERIFY(p.start());
    auto* newFolder = p.window().findChild<TForm4*>();
    auto* deletion = p.window().findChild<TPRDelete*>();
    QVERIFY(newFolder);
    QVERIFY(deletion);
    QVERIFY(!newFolder->isVisible());
    QVERIFY(!deletion->isVisible());
    QCOMPARE(p.window().dialogs().newFolderDialog, newFolder);
    QCOMPARE(p.window().dialogs().deletionWindow, deletion);
}

void TestProjectCommands::deletingFromTheToolBarAndTheMenu_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Projekt löschen") << false;
    QTest::newRow("context menu") << true;
}

void TestProjectCommands::deletingFromTheToolBarAndTheMenu() {
    QFETCH(bool, fromMenu);
    Program p;
    // With every task due, the follow-ups hold the web project's open tasks plus one from the
    // other project.
    QVERIFY(p.start(true));
    const int nr = p.keys.webProject;
    Dataset& followUps = p.dm().AWV;
    QCOMPARE(followUps.recordCount(), p.keys.openWebTasks + 1);
    QCOMPARE(p.dm().Projekte.fieldByName("Nr").asInteger(), nr);
    // A nested folder under P-100 makes the deletion remove a non-empty tree.
    QVERIFY(QDir().mkpath(p.folder("P-100/Angebote")));
    p.env.dialogs().scriptAnswers({Answer::Yes});

    if (fromMenu)
        p.action("Men_DelPR")->trigger();
    else
        QTest::mouseClick(p.bar().BTN_PRDel, Qt::LeftButton);

    // The single message is the confirmation, answered by the scripted Yes.
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown()[0].title, "Projekt löschen?");
    QCOMPARE(p.stored("Projects", "Nr", nr), 0);
    QCOMPARE(p.stored("Aufgaben", "AProjectnr", nr), 0);
    QCOMPARE(p.stored("PRZeiten", "PRID", nr), 0);
    QVERIFY(!QFileInfo::exists(p.folder("P-100")));
    // The other project keeps its row.
    QCOMPARE(p.stored("Projects", "Nr", p.keys.closingProject), 1);
    // The follow-ups offer none of the deleted project's tasks any more.
    QCOMPARE(followUps.recordCount(), 1);
    QCOMPARE(followUps.fieldByName("AProjectnr").asInteger(), p.keys.closingProject);
    // The deletion window stays visible after the run.
    auto& window = p.program->deletionWindow();
    QVERIFY(window.isVisible());
    QCOMPARE(window.Label1()->text(), "Lösche Projekt...");
    // The program goes on while the window stays with its last step: the user can already
    // open the project left.
    QVERIFY(window.pauseTimer().isActive());
    QCOMPARE(window.pauseTimer().interval(), TPRDelete::Pause);
    // The main window stays enabled while the timer runs for TPRDelete::Pause.
    QVERIFY(p.window().isEnabled());
    // The current project is now the one left, so the files-overview entry opens it and switches
    // to the Files page while the window still shows.
    QCOMPARE(p.dm().Projekte.fieldByName("Nr").asInteger(), p.keys.closingProject);
    p.action("Dateibersichtffnen1")->trigger();
    QCOMPARE(p.bar().activePage(), int(PageToolBar::Files));
    QVERIFY(window.isVisible());
    // The event loop ends the pause, shortened here.
    window.setPause(1);
    // QTRY_VERIFY runs the event loop until the window hides or its timeout passes.
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.pauseTimer().isActive());
}

void TestProjectCommands::filesToolBar() {
    Program p;
    // The desktop's trash lies in the test's folder.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(p.env.rootFolder()));
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    // In Qt's test mode the data folder, and with it the trash, lies below HOME.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // This check keeps the file deletion below away from the user's real trash.
    QVERIFY(data.startsWith(p.env.rootFolder()));
    QVERIFY(QDir().mkpath(data));
    // The program starts only now, so it sees the changed HOME.
    QVERIFY(p.start());
    p.action("Dateibersichtffnen1")->trigger();
    QCOMPARE(p.bar().activePage(), int(PageToolBar::Files));
    // The files page is rooted at the current project's folder, named by its number text.
    QCOMPARE(p.files().rootFolder(), p.folder("P-100"));

    // "&Neuer Ordner"
    QTest::mouseClick(p.bar().AdvGlowButton6, Qt::LeftButton);
    TForm4& dialog = p.program->newFolderDialog();
    QVERIFY(dialog.isVisible());
    // The slash in the name makes two nested folders, both checked below.
    dialog.findChild<QLineEdit*>("AdvEdit1")->setText("Verträge/2026");
    QTest::mouseClick(dialog.findChild<QPushButton*>("BTN_Erstellen"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QVERIFY(QFileInfo(p.folder("P-100/Verträge/2026")).isDir());

    // "Dat. &Hinzufügen"
    const QString source = p.env.rootFolder() + "/Angebot.pdf";
    QVERIFY(writeFile(source, "PDF"));
    // The scripted file dialog hands back the one source file, which the button copies into P-100
    // with its content.
    p.env.fileDialogs().scriptFileLists({{source}});
    QTest::mouseClick(p.bar().AdvGlowButton12, Qt::LeftButton);
    QCOMPARE(readFile(p.folder("P-100/Angebot.pdf")), QByteArray("PDF"));

    // "Datei Ö&ffnen" and "&Löschen" on the selected file.
    QTreeView* list = p.files().ShellListView1();
    // The view fills only as the event loop runs, so the row count is polled; the two rows are the
    // new folder and Angebot.pdf.
    QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) == 2);
    // Clicking the centre of the matching row selects the file for the next two buttons.
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        if (index.data().toString() == "Angebot.pdf")
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(index).center());
    }
    QTest::mouseClick(p.bar().AdvGlowButton13, Qt::LeftButton);
    // Opening goes through the environment's shell, which records the path.
    QCOMPARE(p.env.shell().openedDocuments(), QStringList{p.folder("P-100/Angebot.pdf")});
    p.env.dialogs().scriptAnswers({Answer::Yes});
    QTest::mouseClick(p.bar().AdvGlowButton7, Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(p.folder("P-100/Angebot.pdf")));
    // The file is gone from the project folder and sits in the trash's files subfolder, the
    // desktop trash layout.
    QVERIFY(QFileInfo::exists(data + "/Trash/files/Angebot.pdf"));
}

void TestProjectCommands::addingFilesFromEveryMenu_data() {
    QTest::addColumn<int>("page"); // where the entry is chosen
    QTest::addColumn<QString>("entry");
    // Page 0 is the project list, 2 the task list and 3 the time list; each row triggers an entry
    // reached from that page.
    QTest::newRow("project list") << 0 << "Dateihinzufgen1";
    QTest::newRow("functions menu") << 0 << "MenuItem11";
    QTest::newRow("task list") << 2 << "objectDateihinzufgen1TMenuIt1";
    QTest::newRow("time list") << 3 << "MenuItem16";
}

// The files go into the folder of the current project, whether it is open or only selected.
void TestProjectCommands::addingFilesFromEveryMenu() {
    QFETCH(int, page);
    QFETCH(QString, entry);
    Program p;
    QVERIFY(p.start());
    // Moves the current project to the one without number text, so its folder is named by its key.
    p.dm().Projekte.next();
    const QString folder = p.folder(QString::number(p.keys.closingProject));
    if (page != 0)
        p.window().navigation()->openAt(page);
    const QString source = p.env.rootFolder() + "/Beleg.pdf";
    QVERIFY(writeFile(source, "Beleg"));
    p.env.fileDialogs().scriptFileLists({{source}});

    QAction* action = p.action(entry.toLatin1());
    QVERIFY(action);
    action->trigger();

    QCOMPARE(readFile(folder + "/Beleg.pdf"), QByteArray("Beleg"));
    // The page stays where the entry was chosen, and no P-100 folder was made.
    QCOMPARE(p.bar().activePage(), page);
    QVERIFY(!QFileInfo::exists(p.folder("P-100")));
}

void TestProjectCommands::filesOverviewFromEveryMenu_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("entry");
    // The same four places, now with the files-overview entries.
    QTest::newRow("project list") << 0 << "Dateibersichtffnen1";
    QTest::newRow("functions menu") << 0 << "MenuItem12";
    QTest::newRow("task list") << 2 << "Dateibersichtffnen2";
    QTest::newRow("time list") << 3 << "MenuItem17";
}

void TestProjectCommands::filesOverviewFromEveryMenu() {
    QFETCH(int, page);
    QFETCH(QString, entry);
    Program p;
    QVERIFY(p.start());
    if (page != 0)
        p.window().navigation()->openAt(page);
    QAction* action = p.action(entry.toLatin1());
    QVERIFY(action);
    action->trigger();
    QCOMPARE(p.bar().activePage(), int(PageToolBar::Files));
    QCOMPARE(p.files().rootFolder(), p.folder("P-100"));
    // The fixture makes no P-100 folder, as the add-files test shows, so opening the overview
    // creates it.
    QVERIFY(QFileInfo(p.folder("P-100")).isDir());
}

ORBENTA_TEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
