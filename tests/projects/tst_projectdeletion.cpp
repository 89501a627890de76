/*
 * Drives ProjectDeletion on its own, outside the started program. The tests cover its confirmation
 * and the order in which it removes files, time entries, tasks and the project row. They also
 * cover the documents-folder rules: a folder named by the number text or by the key, a folder
 * shared with another project kept, and links removed as links. A delete the engine refuses midway
 * must leave everything. The Deletion fixture wires ProjectDeletion to a data module, a TPRDelete
 * window over a shown main window, and callbacks that give the documents root, count file releases
 * and rerun the list. Each progress-bar change is recorded with the label beside it, so a test
 * compares the whole step sequence. Two tests check TPRDelete itself: its look, and that a close
 * is refused mid-deletion but ends the lingering afterwards.
 */
#include "data/tdm.h"
#include "disksnapshot.h"
#include "platform/guarded.h"
#include "projects/deletionwindow.h"
#include "projects/projectdeletion.h"
#include "projects/projectlist.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>

using Answer = MessageDialogs::Answer;

namespace {

// Compared literally, the double space included.
const QString Question =
    QStringLiteral("Soll das  Projekt mit all seinen Daten und Dateien wirklich gelöscht werden?");

// A database with projects, their tasks and time entries, the project list open on all
// projects, and the deletion with its window over a shown main window.
struct Deletion {
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    std::unique_ptr<TPRDelete> window;
    std::unique_ptr<ProjectDeletion> deletion;
    // Counts releaseFiles calls; a finished deletion makes one.
    int released = 0;
    QList<QPair<int, QString>> steps; // bar value with the text standing beside it

    Deletion() {
        env.connectDataModule(dm);
        dm.setFirstShow(false);
        dm.Projekte.setSql(ProjectList::AllProjects);
        dm.Projekte.open();
        mainWindow.resize(800, 600);
        mainWindow.show();
        env.dialogs().setMainWindow(&mainWindow);
        window = std::make_unique<TPRDelete>(&mainWindow);
        // Each bar change records the label's text at that moment, so a step reads {25, "Lösche
        // Dateien..."} when the label was set before the bar moved.
        QObject::connect(window->DelProgress(), &QProgressBar::valueChanged, window.get(),
                         [this](int value) {
                             steps.append({value, window->Label1()->text()});
                         });
        ProjectDeletion::Parts parts;
        parts.dm = &dm;
        parts.window = window.get();
        // Project folders are looked up directly below the database folder.
        parts.documentsRoot = [this] { return env.databaseFolder(); };
        parts.releaseFiles = [this] { ++released; };
        // Closing and reopening the list on its all-projects query drops the deleted rows.
        parts.rerunList = [this] {
            dm.Projekte.close();
            dm.Projekte.open();
        };
        deletion = std::make_unique<ProjectDeletion>(parts);
    }

    // Appends the project through the list's dataset, reads the Nr the post assigned, then adds
    // tasks and time entries tied to it by AProjectnr and PRID; with the defaults rowsOf gives {1,
    // 2, 3}.
    int addProject(const QString& number, const QString& title, int tasks = 2, int times = 3) {
        Dataset& p = dm.Projekte;
        p.append();
        p.fieldByName("Pojektnummer").setAsString(number);
        p.fieldByName("Bezeichnung").setAsString(title);
        p.post();
        const int nr = p.fieldByName("Nr").asInteger();
        Dataset& a = dm.Aufgaben;
        // Aufgaben is reopened on every task before rows are appended to it.
        a.close();
        a.setSql("Select * From Aufgaben");
        a.open();
        for (int i = 0; i < tasks; ++i) {
            a.append();
            a.fieldByName("AProjectnr").setAsInteger(nr);
            a.fieldByName("ABezeichnung").setAsString(title + " Aufgabe");
            a.post();
        }
        Dataset& t = dm.Time;
        t.close();
        t.open();
        for (int i = 0; i < times; ++i) {
            t.append();
            t.fieldByName("PRID").setAsInteger(nr);
            t.fieldByName("Bezeichnung").setAsString(title + " Zeit");
            t.post();
        }
        return nr;
    }
    // Moves to the row with key nr; the QCOMPARE fails the test when no row has it.
    void select(int nr) {
        Dataset& p = dm.Projekte;
        for (int row = 0; row < p.recordCount(); ++row) {
            if (p.value(row, p.fieldIndex("Nr")).toInt() == nr)
                p.moveTo(row);
        }
        QCOMPARE(p.fieldByName("Nr").asInteger(), nr);
    }
    // Counts through a fresh dataset, so the result reflects the table as stored rather than the
    // open datasets.
    int stored(const QString& table, const QString& column, int nr) {
        Dataset check(dm.ADOConnection1, "check");
        check.setSql(QStringLiteral("Select * From %1 where %2=%3").arg(table, column).arg(nr));
        check.open();
        return check.recordCount();
    }
    // Project row, tasks and time entries as stored.
    QList<int> rowsOf(int nr) {
        // A fresh addProject with defaults gives {1, 2, 3}; a deleted one {0, 0, 0}.
        return {stored("Projects", "Nr", nr), stored("Aufgaben", "AProjectnr", nr),
                stored("PRZeiten", "PRID", nr)};
    }
    QString folder(const QString& name) { return env.databaseFolder() + name; }
    // A nested subfolder and two files, so removal has to recurse.
    void fillFolder(const QString& name) {
        QVERIFY(QDir().mkpath(folder(name) + "/Angebote/2026"));
        QVERIFY(writeFile(folder(name) + "/Vertrag.pdf", "Vertrag"));
        QVERIFY(writeFile(folder(name) + "/Angebote/2026/Angebot.txt", "Angebot"));
    }
    // What the database folder holds besides the database with its journals.
    QStringList entries() {
        QStringList names =
            QDir(env.databaseFolder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        // The database file and its journals all start with this name and are left out; the rest
        // come sorted by name.
        names.removeIf([](const QString& name) { return name.startsWith("ORBTData.mdb"); });
        return names;
    }
    // Every DELETE on that table fails in the engine from then on.
    void blockDeletesOn(const QString& table) {
        OrbentaTest::blockChanges(dm.ADOConnection1, table, "DELETE");
    }
};

} // namespace

class TestProjectDeletion : public QObject {
    Q_OBJECT

private slots:
    void window();
    void closeButtonEndsTheWindowWhenDone();
    void deletesTheProjectWithEverythingItOwns_data();
    void deletesTheProjectWithEverythingItOwns();
    void answeringNoChangesNothing();
    void noCurrentProjectDoesNothing();
    void sharedFolderIsKept_data();
    void sharedFolderIsKept();
    void linksLeadingOutAreRemovedAsLinks_data();
    void linksLeadingOutAreRemovedAsLinks();
    void engineErrorMidwayLeavesEverything_data();
    void engineErrorMidwayLeavesEverything();
};

void TestProjectDeletion::window() {
    QWidget mainWindow;
    TPRDelete window(&mainWindow);
    // Checks the look: title, 297×72, stays on top, no close-button hint, white background, a 0 to
    // 100 bar with its colour in the style sheet, and hidden until a deletion starts.
    QCOMPARE(window.windowTitle(), "Lösche Projekt!");
    QCOMPARE(window.size(), QSize(297, 72));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(window.findChild<QLabel*>("Label1"), window.Label1());
    QProgressBar* bar = window.findChild<QProgressBar*>("DelProgress");
    QVERIFY(bar);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(window.DelProgress()->styleSheet().contains("#32CD32"));
    QVERIFY(!window.isVisible());
}

// The close button a window manager draws in spite of the hints never stops a deletion halfway:
// the window goes once the deletion is done, or at once while it only lingers.
void TestProjectDeletion::closeButtonEndsTheWindowWhenDone() {
    QWidget mainWindow;
    TPRDelete window(&mainWindow);
    QWidget& asWindow = window; // the window manager's close
    // start shows the window and the step puts it mid-deletion.
    window.start();
    window.setStep("Lösche Aufgaben...");
    // Closing mid-deletion is refused and the window stays.
    QVERIFY(!asWindow.close());
    QVERIFY(window.isVisible());
    // After a refused close, finish hides the window at once with no lingering.
    window.finish();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.pauseTimer().isActive());

    // The next deletion lingers as before; closing ends the lingering.
    window.start();
    QVERIFY(window.isVisible());
    // A deletion without a close attempt lingers on the pause timer when finished.
    window.finish();
    QVERIFY(window.isVisible());
    QVERIFY(window.pauseTimer().isActive());
    // Closing while it lingers is accepted and stops the timer.
    QVERIFY(asWindow.close());
    QVERIFY(!window.isVisible());
    QVERIFY(!window.pauseTimer().isActive());
}

void TestProjectDeletion::deletesTheProjectWithEverythingItOwns_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("withFolder");
    QTest::newRow("folder named by the number text") << "P-100" << true;
    QTest::newRow("folder named by the key") << "" << true;
    QTest::newRow("no documents folder") << "P-100" << false;
}

void TestProjectDeletion::deletesTheProjectWithEverythingItOwns() {
    QFETCH(QString, number);
    QFETCH(bool, withFolder);
    Deletion d;
    const int other = d.addProject("A-1", "Nachbar");
    const int nr = d.addProject(number, "Webseite");
    // The folder name is the number text, or the key when there is none: "" with Nr 7 gives "7".
    const QString name = number.isEmpty() ? QString::number(nr) : number;
    d.fillFolder("A-1");
    // The folder named by the key belongs to no one here while the number text names the
    // project's folder: it stays.
    QVERIFY(QDir().mkpath(d.folder(QString::number(nr))));
    if (withFolder)
        d.fillFolder(name);
    // The neighbour's folder is snapshotted to show the deletion leaves it alone.
    const QStringList neighbour = diskSnapshot(d.folder("A-1"));
    d.select(nr);
    d.env.dialogs().scriptAnswers({Answer::Yes});

    d.deletion->run();

    const auto shown = d.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(shown[0].title, "Projekt löschen?");
    QCOMPARE(shown[0].text, Question);

    // The project's rows are all gone; the neighbour keeps its row, 2 tasks and 3 time entries.
    QCOMPARE(d.rowsOf(nr), QList<int>({0, 0, 0}));
    QCOMPARE(d.rowsOf(other), QList<int>({1, 2, 3}));
    // A-1 always stays; the key-named folder stays only when a number text named the project's
    // folder, since with no number text the key-named folder was the project's own.
    QStringList left{"A-1"};
    if (!number.isEmpty())
        left << QString::number(nr);
    left.sort();
    QCOMPARE(d.entries(), left);
    QCOMPARE(diskSnapshot(d.folder("A-1")), neighbour);
    // The list dropped the row itself.
    QCOMPARE(d.dm.Projekte.recordCount(), 1);
    QCOMPARE(d.dm.Projekte.fieldByName("Nr").asInteger(), other);

    using Step = QPair<int, QString>;
    // Steps run files 25, time entries 50, tasks 75, project row 100; without a folder the 25 step
    // shows an empty label.
    const QString files = withFolder ? "Lösche Dateien..." : "";
    QCOMPARE(d.steps, QList<Step>({{0, ""},
                                   {25, files},
                                   {50, "Lösche Zeiterfassungen..."},
                                   {75, "Lösche Aufgaben..."},
                                   {100, "Lösche Projekt..."}}));
    QCOMPARE(d.released, 1);
    // The window stays a moment with its last step while the program goes on.
    QVERIFY(d.window->isVisible());
    QVERIFY(d.window->pauseTimer().isActive());
    // The pause is 3000 ms; calling pauseElapsed directly ends it without waiting.
    QCOMPARE(d.window->pauseTimer().interval(), 3000);
    d.window->pauseElapsed();
    QVERIFY(!d.window->isVisible());
}

void TestProjectDeletion::answeringNoChangesNothing() {
    Deletion d;
    const int nr = d.addProject("P-100", "Webseite");
    d.fillFolder("P-100");
    const QStringList before = diskSnapshot(d.folder("P-100"));
    d.select(nr);
    // With No nothing is deleted, the bar never moves, the window never shows, no files are
    // released and the current project stays.
    d.env.dialogs().scriptAnswers({Answer::No});

    d.deletion->run();

    QCOMPARE(d.env.dialogs().shown().size(), 1);
    QCOMPARE(d.rowsOf(nr), QList<int>({1, 2, 3}));
    QCOMPARE(diskSnapshot(d.folder("P-100")), before);
    QCOMPARE(d.entries(), QStringList{"P-100"});
    QVERIFY(d.steps.isEmpty());
    QVERIFY(!d.window->isVisible());
    QCOMPARE(d.released, 0);
    QCOMPARE(d.dm.Projekte.fieldByName("Nr").asInteger(), nr);
}

void TestProjectDeletion::noCurrentProjectDoesNothing() {
    Deletion d;
    // The table is empty, so there is no current project; the folder "0" must still stand
    // afterwards.
    QVERIFY(QDir().mkpath(d.folder("0")));
    d.deletion->run();
    QVERIFY(d.env.dialogs().shown().isEmpty());
    QCOMPARE(d.entries(), QStringList{"0"});
    QVERIFY(!d.window->isVisible());
}

void TestProjectDeletion::sharedFolderIsKept_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("two equal number texts") << false;
    QTest::newRow("number text equal to the other's key") << true;
}

// The documents of a project that is not being deleted stay; the user is told.
void TestProjectDeletion::sharedFolderIsKept() {
    QFETCH(bool, byKey);
    Deletion d;
    // In the byKey row the other project has no number text, so its folder is named by its key,
    // and the deleted project's number text is that key.
    const int other = d.addProject(byKey ? "" : "Gemeinsam", "Bleibt");
    const QString shared = byKey ? QString::number(other) : "Gemeinsam";
    const int nr = d.addProject(shared, "Geht");
    d.fillFolder(shared);
    const QStringList before = diskSnapshot(d.folder(shared));
    d.select(nr);
    d.env.dialogs().scriptAnswers({Answer::Yes});

    d.deletion->run();

    // The project's rows go while the shared folder stays as it was, and a second dialog, a plain
    // message, names the folder and the other project.
    QCOMPARE(d.rowsOf(nr), QList<int>({0, 0, 0}));
    QCOMPARE(d.rowsOf(other), QList<int>({1, 2, 3}));
    QCOMPARE(d.entries(), QStringList{shared});
    QCOMPARE(diskSnapshot(d.folder(shared)), before);
    const auto shown = d.env.dialogs().shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, MessageDialogs::Kind::Message);
    QCOMPARE(shown[1].text, QStringLiteral("Der Dokumentenordner »%1« gehört auch zum Projekt "
                                           "»Bleibt«. Er wird deshalb nicht gelöscht.")
                                .arg(d.folder(shared)));
    // The files step still comes, with an empty label.
    QCOMPARE(d.steps.at(1), qMakePair(25, QString()));
}

// Links inside the folder go as links; the folders and files they lead to stay as they were.
void TestProjectDeletion::linksLeadingOutAreRemovedAsLinks_data() {
    QTest::addColumn<bool>("folderIsLink");
    QTest::newRow("links inside the folder") << false;
    QTest::newRow("the folder itself a link") << true;
}

void TestProjectDeletion::linksLeadingOutAreRemovedAsLinks() {
    QFETCH(bool, folderIsLink);
    Deletion d;
    const int nr = d.addProject("P-100", "Webseite");
    // The outside folder lies beside the database folder, under the test's root.
    const QString outside = d.env.rootFolder() + "/draussen";
    QVERIFY(QDir().mkpath(outside + "/Archiv"));
    QVERIFY(writeFile(outside + "/Archiv/wichtig.txt", "wichtig"));
    QVERIFY(writeFile(outside + "/Liste.txt", "Liste"));
    if (folderIsLink) {
        // Here the project folder itself is a symbolic link to the outside folder.
        QVERIFY(QFile::link(outside, d.folder("P-100")));
    } else {
        d.fillFolder("P-100");
        // Links inside the folder lead to the outside folder and to a file in it.
        QVERIFY(QFile::link(outside, d.folder("P-100") + "/Ordner draussen"));
        QVERIFY(QFile::link(outside + "/Liste.txt", d.folder("P-100") + "/Angebote/Liste.txt"));
    }
    // The outside file is made owner-read-only; the snapshot would show any change to it.
    QVERIFY(QFile::setPermissions(outside + "/Liste.txt", QFile::ReadOwner));
    const QStringList before = diskSnapshot(outside);
    d.select(nr);
    d.env.dialogs().scriptAnswers({Answer::Yes});

    d.deletion->run();

    // The database folder is empty, with folder and links gone, while the outside folder is
    // unchanged.
    QCOMPARE(d.entries(), QStringList());
    QCOMPARE(diskSnapshot(outside), before);
    QCOMPARE(d.rowsOf(nr), QList<int>({0, 0, 0}));
}

void TestProjectDeletion::engineErrorMidwayLeavesEverything_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("time entries") << "PRZeiten";
    // The rows block the first database step, a later one after the time entries, and the last
    // one.
    QTest::newRow("tasks, after the time entries") << "Aufgaben";
    QTest::newRow("the project row, last") << "Projects";
}

void TestProjectDeletion::engineErrorMidwayLeavesEverything() {
    QFETCH(QString, table);
    Deletion d;
    const int nr = d.addProject("P-100", "Webseite");
    d.fillFolder("P-100");
    const QStringList before = diskSnapshot(d.folder("P-100"));
    d.blockDeletesOn(table);
    d.select(nr);
    d.env.dialogs().scriptAnswers({Answer::Yes});

    // runGuarded returns false here, and the error reaches the user as a second dialog titled
    // "Orbenta" whose text contains "gesperrt".
    QVERIFY(!runGuarded([&] { d.deletion->run(); }));

    const auto shown = d.env.dialogs().shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, "Orbenta");
    QVERIFY2(shown[1].text.contains("gesperrt"), qPrintable(shown[1].text));
    // Whichever table blocks, every row is there, including the time entries deleted before a
    // later block on tasks or the project row; the folder is untouched too.
    QCOMPARE(d.rowsOf(nr), QList<int>({1, 2, 3}));
    QCOMPARE(diskSnapshot(d.folder("P-100")), before);
    QCOMPARE(d.entries(), QStringList{"P-100"});
    // The list keeps its row and current project, and the window is hidden with no pause running.
    QCOMPARE(d.dm.Projekte.recordCount(), 1);
    QCOMPARE(d.dm.Projekte.fieldByName("Nr").asInteger(), nr);
    QVERIFY(!d.window->isVisible());
    QVERIFY(!d.window->pauseTimer().isActive());

    // Once the engine lets it, the same project goes in full.
    OrbentaTest::allowChanges(d.dm.ADOConnection1, table);
    d.env.dialogs().scriptAnswers({Answer::Yes});
    d.deletion->run();
    // With the block lifted, the rerun removes the rows and the folder alike.
    QCOMPARE(d.rowsOf(nr), QList<int>({0, 0, 0}));
    QCOMPARE(d.entries(), QStringList());
}

ORBENTA_TEST_MAIN(TestProjectDeletion)
#include "tst_projectdeletion.moc"
