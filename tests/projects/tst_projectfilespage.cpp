/*
 * A Qt Test suite that drives the project files page through the Files fixture and checks what
 * reaches the disk, the list view, the tree and the scripted dialogs. Each test builds its own
 * Files, adds project rows (addProject, then optionally select) and only then calls enter(), which
 * roots the page at that project's folder below the database folder. It then acts through the
 * page's click slots, keys and mouse clicks. Because the file-system model fills the views in the
 * background, view contents are awaited with QTRY_COMPARE, while disk state is checked at once.
 */
#include "data/tdm.h"
#include "disksnapshot.h"
#include "projects/newfolderdialog.h"
#include "projects/projectfilespage.h"
#include "projects/projectfolder.h"
#include "projects/projectlist.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

using Answer = MessageDialogs::Answer;

namespace {

// The files page in a shown window over a database of projects; the desktop's trash lies in
// the test's own folder.
struct Files {
    // Declared first, so it is read before the constructor body overwrites HOME; the destructor
    // puts this value back.
    QByteArray home = qgetenv("HOME");
    // Must be declared before dm and outside, because their initialisers call into env and members
    // are built in declaration order.
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget window;
    // Owned by window through its Qt parent, so this raw pointer is never deleted here.
    ProjectFilesPage* page = nullptr;
    // Declared after window, so it is destroyed first: the unique_ptr deletes the dialog, which
    // leaves window's children before window itself goes.
    std::unique_ptr<TForm4> newFolder;
    QString outside = env.rootFolder() + "/draussen";
    // Set in the constructor only after HOME has been redirected.
    QString trash;

    Files() {
        // The trash in home is used for files on home's volume: both lie in the test's folder.
        // In Qt's test mode the data folder, and with it the trash, lies below HOME.
        qputenv("HOME", QFile::encodeName(env.rootFolder()));
        // Read after qputenv, so under Qt's test mode this location, and the trash below it, lies
        // inside the test's root folder.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(data);
        trash = data + "/Trash";
        // The data module is connected before any dataset is opened on it.
        env.connectDataModule(dm);
        dm.setFirstShow(false);
        // Every project row is in this open dataset, so addProject and select work directly on its
        // records.
        dm.Projekte.setSql(ProjectList::AllProjects);
        dm.Projekte.open();
        window.resize(900, 500);
        auto* layout = new QVBoxLayout(&window);
        // The page asks this callback for the database folder; folder() joins names onto the same
        // value, so expected paths match what rootFolder() reports.
        page = new ProjectFilesPage(
            dm, [this] { return env.databaseFolder(); }, &window);
        layout->addWidget(page);
        newFolder = std::make_unique<TForm4>(&window);
        // Without this the new-folder button has no dialog to show, and the tests reach its
        // widgets through newFolder by object name.
        page->setNewFolderDialog(newFolder.get());
        env.dialogs().setMainWindow(&window);
        // A folder beside the database folder whose contents must survive every test; diskSnapshot
        // of it is compared before and after.
        QDir().mkpath(outside + "/Archiv");
        writeFile(outside + "/wichtig.txt", "bleibt");
        writeFile(outside + "/Archiv/alt.txt", "alt");
        // The window must be shown so that visualRect gives real positions for the mouse clicks in
        // pick and doubleClick.
        window.show();
    }
    // Restores HOME so later tests see the original environment.
    ~Files() { qputenv("HOME", home); }

    // Appends and posts a row, then returns its Nr field read after post. With an empty number the
    // tests expect the folder to be named by this Nr, e.g. "7" for Nr 7.
    int addProject(const QString& number, const QString& title = "Projekt") {
        Dataset& p = dm.Projekte;
        p.append();
        p.fieldByName("Pojektnummer").setAsString(number);
        p.fieldByName("Bezeichnung").setAsString(title);
        p.post();
        return p.fieldByName("Nr").asInteger();
    }
    // Scans all rows and moves to each match, so the last row with that Nr wins; with no match the
    // current row stays.
    void select(int nr) {
        Dataset& p = dm.Projekte;
        for (int row = 0; row < p.recordCount(); ++row) {
            if (p.value(row, p.fieldIndex("Nr")).toInt() == nr)
                p.moveTo(row);
        }
    }
    // Joins the name directly, with no separator added, to build the path the page should use for
    // it.
    QString folder(const QString& name) { return env.databaseFolder() + name; }

    QTreeView* tree() { return page->ShellTreeView1(); }
    QTreeView* list() { return page->ShellListView1(); }
    // The names the list shows, in its order.
    QStringList listed() {
        QStringList names;
        const QModelIndex root = list()->rootIndex();
        for (int row = 0; row < list()->model()->rowCount(root); ++row)
            names << list()->model()->index(row, 0, root).data().toString();
        return names;
    }
    // Returns the first entry whose shown name matches exactly, or an invalid index when none
    // does.
    QModelIndex row(const QString& name) {
        const QModelIndex root = list()->rootIndex();
        for (int row = 0; row < list()->model()->rowCount(root); ++row) {
            const QModelIndex index = list()->model()->index(row, 0, root);
            if (index.data().toString() == name)
                return index;
        }
        return {};
    }
    // Selects the entries as a click and Ctrl+clicks on them would.
    void pick(const QStringList& names) {
        list()->clearSelection();
        for (const QString& name : names) {
            const QModelIndex index = row(name);
            QVERIFY2(index.isValid(), qPrintable(name));
            // The first name is clicked plainly, which replaces the selection; each later one is
            // Ctrl+clicked and added.
            QTest::mouseClick(list()->viewport(), Qt::LeftButton,
                              name == names.first() ? Qt::NoModifier : Qt::ControlModifier,
                              list()->visualRect(index).center());
        }
    }
    // The press, release and double-click of a real double-click.
    void doubleClick(const QString& name) {
        const QPoint at = list()->visualRect(row(name)).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Sorted by name and including hidden entries, so unlike listed() folders are not placed
    // before files, and stray dot files would show up.
    QStringList onDisk(const QString& path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name);
    }
};

} // namespace

// Each slot builds a fresh Files, so no state carries between tests; a slot ending in _data
// supplies the rows for the slot of the same name.
class TestProjectFilesPage : public QObject {
    Q_OBJECT

private slots:
    void enteringCreatesTheFolder_data();
    void enteringCreatesTheFolder();
    void changedNumberGivesANewFolder();
    void sameRootKeepsTheSelection();
    void addingFiles();
    void addingFilesFromAListMenu();
    void openingEntries();
    void fileNoProgramOpensIsNamed();
    void listKeys();
    void columnWidthsAreRemembered();
    void newFolder();
    void deletingToTheTrash();
    void withoutTrashAskBeforeDeletingForGood_data();
    void withoutTrashAskBeforeDeletingForGood();
    void renamingInPlace();
    void namesNeverLeadOutside_data();
    void namesNeverLeadOutside();
    void linkPointingOut();
    void releasedAreaShowsNothing();
};

void TestProjectFilesPage::enteringCreatesTheFolder_data() {
    QTest::addColumn<QString>("number");
    // An empty number makes the expected folder name fall back to the project's Nr.
    QTest::newRow("by the number text") << "P-100";
    QTest::newRow("by the key") << "";
}

void TestProjectFilesPage::enteringCreatesTheFolder() {
    QFETCH(QString, number);
    Files f;
    // A second project that must not get a folder: only the current one is created on enter.
    f.addProject("A-1");
    const int nr = f.addProject(number);
    // No select() call follows, so the last added project is current; its folder name is either
    // the number text or its Nr.
    const QString name = number.isEmpty() ? QString::number(nr) : number;
    QVERIFY(!QFileInfo::exists(f.folder(name)));

    // Nothing exists before this call; enter() itself creates the project folder.
    f.page->enter();

    QVERIFY(QFileInfo(f.folder(name)).isDir());
    QVERIFY(!QFileInfo::exists(f.folder("A-1")));
    QCOMPARE(f.page->rootFolder(), f.folder(name));
    QCOMPARE(f.page->selectedFolder(), f.folder(name));
    // The tree: the project folder as its single top node, selected.
    const QModelIndex top = f.tree()->model()->index(0, 0, f.tree()->rootIndex());
    // The tree shows the project folder as its only top node, not the database folder above it.
    QCOMPARE(f.tree()->model()->rowCount(f.tree()->rootIndex()), 1);
    QCOMPARE(top.data().toString(), name);
    QCOMPARE(f.tree()->currentIndex(), top);
    // The new folder is empty, but the list fills in the background, hence the retry.
    QTRY_COMPARE(f.listed(), QStringList());
    QVERIFY(f.page->findChild<QSplitter*>()->isVisible());
}

void TestProjectFilesPage::changedNumberGivesANewFolder() {
    Files f;
    const int nr = f.addProject("P-100");
    f.select(nr);
    f.page->enter();
    QVERIFY(writeFile(f.folder("P-100/Plan.txt"), "Plan"));

    // Edits the current project record in place, so the next enter() sees the new number.
    Dataset& p = f.dm.Projekte;
    p.edit();
    p.fieldByName("Pojektnummer").setAsString("P-200");
    p.post();
    f.page->enter();

    QCOMPARE(f.page->rootFolder(), f.folder("P-200"));
    // The changed number yields a new, empty folder; Plan.txt stays behind in P-100 and is not
    // moved along.
    QCOMPARE(f.onDisk(f.folder("P-200")), QStringList());
    QCOMPARE(f.onDisk(f.folder("P-100")), QStringList{"Plan.txt"});
    QTRY_COMPARE(f.listed(), QStringList());
}

// Entering the page again for the same project leaves the user where he was; adding files
// then copies into that sub-folder.
void TestProjectFilesPage::sameRootKeepsTheSelection() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Angebote")));
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList{"Angebote"});
    f.pick({"Angebote"});
    // Return on a selected folder makes it the shown folder, in the tree as well.
    QTest::keyClick(f.list(), Qt::Key_Return);
    QCOMPARE(f.page->selectedFolder(), f.folder("P-100/Angebote"));
    QCOMPARE(f.tree()->currentIndex().data().toString(), "Angebote");

    // Leaving and entering again with the same root keeps the sub-folder instead of going back to
    // the project folder.
    f.page->leave();
    f.page->enter();
    QCOMPARE(f.page->selectedFolder(), f.folder("P-100/Angebote"));

    QVERIFY(writeFile(f.outside + "/Angebot.pdf", "PDF"));
    // One scripted answer to the file dialog, here a single file.
    f.env.fileDialogs().scriptFileLists({{f.outside + "/Angebot.pdf"}});
    f.page->Dateihinzufgen1Click();
    QCOMPARE(readFile(f.folder("P-100/Angebote/Angebot.pdf")), QByteArray("PDF"));
}

void TestProjectFilesPage::addingFiles() {
    Files f;
    f.addProject("P-100");
    f.page->enter();
    QVERIFY(writeFile(f.outside + "/Angebot.pdf", "PDF"));
    QVERIFY(writeFile(f.outside + "/Notiz.txt", "Notiz"));
    QVERIFY(writeFile(f.folder("P-100/Notiz.txt"), "alte Notiz"));
    const QStringList before = diskSnapshot(f.outside);

    // Cancelled: nothing.
    f.page->AdvGlowButton12Click();
    QCOMPARE(f.onDisk(f.folder("P-100")), QStringList{"Notiz.txt"});

    f.env.fileDialogs().scriptFileLists({{f.outside + "/Angebot.pdf", f.outside + "/Notiz.txt"}});
    // The only scripted answer goes to the replace question for Notiz.txt; No keeps the old file.
    f.env.dialogs().scriptAnswers({Answer::No});
    f.page->AdvGlowButton12Click();

    // Two requests: the cancelled one above and this one.
    QCOMPARE(f.env.fileDialogs().requests().size(), 2);
    // Only Notiz.txt already exists, so Angebot.pdf is copied without a question.
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QCOMPARE(f.env.dialogs().shown()[0].title, "Datei ersetzen?");
    QCOMPARE(readFile(f.folder("P-100/Angebot.pdf")), QByteArray("PDF"));
    QCOMPARE(readFile(f.folder("P-100/Notiz.txt")), QByteArray("alte Notiz"));
    // The sources are copied, not moved, so the outside folder is unchanged.
    QCOMPARE(diskSnapshot(f.outside), before);
    QTRY_COMPARE(f.listed(), QStringList({"Angebot.pdf", "Notiz.txt"}));
}

// "Datei hinzufügen" of a list menu copies into the folder of the current project, whichever
// project the page showed before.
void TestProjectFilesPage::addingFilesFromAListMenu() {
    Files f;
    const int first = f.addProject("P-100");
    // An empty number, so this project's folder is named by its Nr.
    const int second = f.addProject("");
    f.select(first);
    f.page->enter();
    // The current record changes without a new enter(); the page still shows P-100.
    f.select(second);
    QVERIFY(writeFile(f.outside + "/Angebot.pdf", "PDF"));
    f.env.fileDialogs().scriptFileLists({{f.outside + "/Angebot.pdf"}});

    // Adding re-roots at the current project first, so the copy lands in the second project's
    // folder and P-100 stays empty.
    f.page->Dateihinzufgen1Click();

    const QString folder = f.folder(QString::number(second));
    QCOMPARE(f.page->rootFolder(), folder);
    QCOMPARE(f.onDisk(folder), QStringList{"Angebot.pdf"});
    QCOMPARE(f.onDisk(f.folder("P-100")), QStringList());
}

// A file no program is set up for: the opener, started in the file's folder, says so, and the
// user reads the file's name in a message, by the button as by Enter.
void TestProjectFilesPage::fileNoProgramOpensIsNamed() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Pläne")));
    QVERIFY(writeFile(f.folder("P-100/Pläne/Grundriss.xyz"), "?"));
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList{"Pläne"});
    // The double-click on a folder enters it, so the list then shows its contents.
    f.doubleClick("Pläne");
    QTRY_COMPARE(f.listed(), QStringList{"Grundriss.xyz"});
    f.pick({"Grundriss.xyz"});
    // The message names the file by its full path, not only its name.
    const QString text = QStringLiteral("Für die Datei »%1« ist kein Programm eingerichtet, das "
                                        "sie öffnen kann.")
                             .arg(f.folder("P-100/Pläne/Grundriss.xyz"));
    {
        // Scoped so this opener is gone before the second one is built for the Enter case.
        StandInOpener opener(3);
        f.page->AdvGlowButton13Click();
        QTRY_COMPARE(f.env.dialogs().shown().size(), 1);
        QCOMPARE(f.env.dialogs().shown()[0].text, text);
        // The expected folder is resolved with canonicalFilePath, so links in the test's path do
        // not make the comparison fail.
        QCOMPARE(opener.startedIn(), QFileInfo(f.folder("P-100/Pläne")).canonicalFilePath());
    }
    StandInOpener opener(3);
    // Enter on a selected file takes the same open path as the button and yields the same message.
    QTest::keyClick(f.list(), Qt::Key_Return);
    QTRY_COMPARE(f.env.dialogs().shown().size(), 2);
    QCOMPARE(f.env.dialogs().shown()[1].text, text);
}

void TestProjectFilesPage::openingEntries() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Angebote")));
    QVERIFY(writeFile(f.folder("P-100/Plan.txt"), "Plan"));
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList({"Angebote", "Plan.txt"}));
    RecordingShell& shell = f.env.shell();

    // Nothing selected, a folder selected: "Datei Öffnen" does nothing.
    f.page->AdvGlowButton13Click();
    f.pick({"Angebote"});
    f.page->AdvGlowButton13Click();
    QCOMPARE(shell.openedDocuments(), QStringList());

    f.pick({"Plan.txt"});
    // The button and the double-click each open the file once, hence two identical entries below.
    f.page->AdvGlowButton13Click();
    f.doubleClick("Plan.txt");
    QCOMPARE(shell.openedDocuments(),
             QStringList({f.folder("P-100/Plan.txt"), f.folder("P-100/Plan.txt")}));

    // A double-click on a folder shows it, in the list and the tree.
    f.doubleClick("Angebote");
    QCOMPARE(f.page->selectedFolder(), f.folder("P-100/Angebote"));
    QCOMPARE(f.tree()->currentIndex().data().toString(), "Angebote");
    // Entering a folder by double-click opens no document, so the count stays at two.
    QCOMPARE(shell.openedDocuments().size(), 2);
}

void TestProjectFilesPage::listKeys() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Angebote/2026")));
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList{"Angebote"});
    f.pick({"Angebote"});
    QTest::keyClick(f.list(), Qt::Key_Return);
    QTRY_COMPARE(f.listed(), QStringList{"2026"});

    // Backspace goes up, but never above the project folder.
    QTest::keyClick(f.list(), Qt::Key_Backspace);
    QCOMPARE(f.page->selectedFolder(), f.folder("P-100"));
    QTest::keyClick(f.list(), Qt::Key_Backspace);
    QCOMPARE(f.page->selectedFolder(), f.folder("P-100"));

    // F5 reads the folder again and keeps the selection.
    QTRY_COMPARE(f.listed(), QStringList{"Angebote"});
    f.pick({"Angebote"});
    QVERIFY(writeFile(f.folder("P-100/Neu.txt"), "neu"));
    // F5 re-reads the folder, so the file written behind the page's back appears, while the
    // selected folder stays selected.
    QTest::keyClick(f.list(), Qt::Key_F5);
    QTRY_COMPARE(f.listed(), QStringList({"Angebote", "Neu.txt"}));
    QCOMPARE(f.page->selectedEntries(), QStringList{f.folder("P-100/Angebote")});

    // Alt+Enter: the properties.
    f.pick({"Neu.txt"});
    // Alt+Return shows the properties as a message instead of opening the file.
    QTest::keyClick(f.list(), Qt::Key_Return, Qt::AltModifier);
    const auto shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageDialogs::Kind::Message);
    QVERIFY2(shown[0].text.startsWith("Name: Neu.txt\n"), qPrintable(shown[0].text));
    // "neu" is three bytes, so the size line reads 3 Bytes.
    QVERIFY2(shown[0].text.contains("\nGröße: 3 Bytes\n"), qPrintable(shown[0].text));
    QVERIFY(shown[0].text.contains("Ort: " + f.folder("P-100")));
    QCOMPARE(f.env.shell().openedDocuments(), QStringList());
}

void TestProjectFilesPage::columnWidthsAreRemembered() {
    Files f;
    f.addProject("P-100");
    f.page->enter();
    QHeaderView* header = f.list()->header();
    // Reads the four column widths, Name through Änderungsdatum, in column order.
    const auto widths = [header] {
        QList<int> result;
        for (int column = 0; column < 4; ++column)
            result << header->sectionSize(column);
        return result;
    };
    // The defaults applied on the first enter().
    QCOMPARE(widths(), QList<int>({250, 80, 120, 120}));
    QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    QCOMPARE(header->model()->headerData(1, Qt::Horizontal).toString(), "Größe");
    QCOMPARE(header->model()->headerData(3, Qt::Horizontal).toString(), "Änderungsdatum");

    header->resizeSection(0, 300);
    header->resizeSection(3, 90);
    // leave() records the widths as they are now, 300 and 90 for the changed columns.
    f.page->leave();
    // Whatever happens in between, the next entry applies the widths left with.
    header->resizeSection(0, 50);
    f.page->enter();
    QCOMPARE(widths(), QList<int>({300, 80, 120, 90}));
}

void TestProjectFilesPage::newFolder() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Angebote")));
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList{"Angebote"});
    f.pick({"Angebote"});
    QTest::keyClick(f.list(), Qt::Key_Return);

    f.page->AdvGlowButton6Click();
    QVERIFY(f.newFolder->isVisible());
    auto* name = f.newFolder->findChild<QLineEdit*>("AdvEdit1");
    // The backslash is taken as a separator, so this makes Mai inside a new 2026 folder.
    name->setText("2026\\Mai");
    QTest::mouseClick(f.newFolder->findChild<QPushButton*>("BTN_Erstellen"), Qt::LeftButton);

    // The dialog closes only when the folder was made; refused names leave it open.
    QVERIFY(!f.newFolder->isVisible());
    QVERIFY(QFileInfo(f.folder("P-100/Angebote/2026/Mai")).isDir());
    // Only the top new folder shows in the current folder Angebote.
    QTRY_COMPARE(f.listed(), QStringList{"2026"});
}

void TestProjectFilesPage::deletingToTheTrash() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Alt/Unterordner")));
    QVERIFY(writeFile(f.folder("P-100/Alt/Unterordner/x.txt"), "x"));
    QVERIFY(writeFile(f.folder("P-100/Plan.txt"), "Plan"));
    QVERIFY(writeFile(f.folder("P-100/Bleibt.txt"), "bleibt"));
    // A link to the outside folder; deleting it must move the link, never its target.
    QVERIFY(QFile::link(f.outside, f.folder("P-100/Verknüpfung")));
    const QStringList outside = diskSnapshot(f.outside);
    f.page->enter();
    // The list places folders, including the link to one, before files.
    QTRY_COMPARE(f.listed(), QStringList({"Alt", "Verknüpfung", "Bleibt.txt", "Plan.txt"}));

    // Nothing selected: nothing asked.
    f.page->AdvGlowButton7Click();
    QVERIFY(f.env.dialogs().shown().isEmpty());

    f.pick({"Plan.txt"});
    f.env.dialogs().scriptAnswers({Answer::No});
    f.page->AdvGlowButton7Click();
    QCOMPARE(f.env.dialogs().shown()[0].title, "Löschen?");
    // With one entry the question names it; with several it gives their count.
    QCOMPARE(f.env.dialogs().shown()[0].text,
             "Soll »Plan.txt« in den Papierkorb verschoben werden?");
    QVERIFY(QFileInfo::exists(f.folder("P-100/Plan.txt")));

    f.pick({"Alt", "Verknüpfung", "Plan.txt"});
    f.env.dialogs().scriptAnswers({Answer::Yes});
    f.page->AdvGlowButton7Click();
    QCOMPARE(f.env.dialogs().shown()[1].text,
             "Sollen die 3 markierten Einträge in den Papierkorb verschoben werden?");

    QCOMPARE(f.onDisk(f.folder("P-100")), QStringList{"Bleibt.txt"});
    // In the desktop's trash, restorable from the file manager.
    QCOMPARE(f.onDisk(f.trash + "/files"), QStringList({"Alt", "Plan.txt", "Verknüpfung"}));
    QCOMPARE(readFile(f.trash + "/files/Alt/Unterordner/x.txt"), QByteArray("x"));
    // The link arrives as a link, and the outside snapshot below shows its target was not touched.
    QVERIFY(QFileInfo(f.trash + "/files/Verknüpfung").isSymLink());
    // Each trashed entry gets its own .trashinfo record under info.
    const QByteArray info = readFile(f.trash + "/info/Plan.txt.trashinfo");
    QVERIFY2(info.contains("[Trash Info]"), info.constData());
    QCOMPARE(diskSnapshot(f.outside), outside);
    QTRY_COMPARE(f.listed(), QStringList{"Bleibt.txt"});
}

void TestProjectFilesPage::withoutTrashAskBeforeDeletingForGood_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("for good") << Answer::Yes;
    QTest::newRow("kept") << Answer::No;
}

void TestProjectFilesPage::withoutTrashAskBeforeDeletingForGood() {
    QFETCH(Answer, answer);
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Alt")));
    // Links inside Alt, to the outside folder and to a file there, which deleting for good must
    // not follow.
    QVERIFY(QFile::link(f.outside, f.folder("P-100/Alt/Verknüpfung")));
    QVERIFY(QFile::link(f.outside + "/wichtig.txt", f.folder("P-100/Alt/wichtig.txt")));
    QVERIFY(writeFile(f.folder("P-100/Plan.txt"), "Plan"));
    const QStringList outside = diskSnapshot(f.outside);
    QStringList tried;
    // A trash callback that records each path it is given and reports failure for every one.
    f.page->setTrash([&](const QString& path) {
        tried << path;
        return false;
    });
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList({"Alt", "Plan.txt"}));
    f.pick({"Alt", "Plan.txt"});
    // The first Yes answers the trash question; the second answer goes to the "Kein Papierkorb"
    // question.
    f.env.dialogs().scriptAnswers({Answer::Yes, answer});

    f.page->AdvGlowButton7Click();

    // The trash is tried once for each selected top entry, in selection order, not for their
    // contents.
    QCOMPARE(tried, QStringList({f.folder("P-100/Alt"), f.folder("P-100/Plan.txt")}));
    const auto shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(shown[1].title, "Kein Papierkorb");
    // The names that could not be trashed are listed comma-separated in the question.
    QVERIFY(shown[1].text.contains("Alt, Plan.txt"));
    QCOMPARE(f.onDisk(f.folder("P-100")),
             answer == Answer::Yes ? QStringList() : QStringList({"Alt", "Plan.txt"}));
    QCOMPARE(diskSnapshot(f.outside), outside);
}

void TestProjectFilesPage::renamingInPlace() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100")));
    QVERIFY(writeFile(f.folder("P-100/Plan.txt"), "Plan"));
    QVERIFY(writeFile(f.folder("P-100/Vertrag.pdf"), "Vertrag"));
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList({"Plan.txt", "Vertrag.pdf"}));
    f.pick({"Plan.txt"});

    // F2 as the user renames: the editor in the list, Enter to finish.
    QTest::keyClick(f.list(), Qt::Key_F2);
    auto* editor = f.list()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), "Plan.txt");
    editor->setText("Plan 2026.txt");
    QTest::keyClick(editor, Qt::Key_Return); // the view takes the name once the key is through
    QTRY_COMPARE(f.onDisk(f.folder("P-100")), QStringList({"Plan 2026.txt", "Vertrag.pdf"}));

    // A name taken already is refused; nothing is overwritten.
    QVERIFY(!f.list()->model()->setData(f.row("Vertrag.pdf"), "Plan 2026.txt"));
    QCOMPARE(readFile(f.folder("P-100/Plan 2026.txt")), QByteArray("Plan"));
    // The refusal is shown to the user as a message naming the taken name.
    QCOMPARE(f.env.dialogs().shown().last().text,
             "In diesem Ordner gibt es bereits »Plan 2026.txt«.");
}

void TestProjectFilesPage::namesNeverLeadOutside_data() {
    // Each row is a path that would leave its folder if used as given.
    QTest::addColumn<QString>("name"); // <outside> is a folder beside the database folder
    QTest::newRow("two points") << "..";
    QTest::newRow("up and across") << "../x";
    QTest::newRow("absolute path") << "<outside>/neu";
    QTest::newRow("down and far up") << "a/../../b";
    QTest::newRow("backslashes up") << "..\\..\\x";
}

// A hostile name as the project's number, as a new folder and as a new name in place: the
// documents stay inside the database folder and every file outside stays as it was.
void TestProjectFilesPage::namesNeverLeadOutside() {
    QFETCH(QString, name);
    Files f;
    // Inserts the real outside path for the absolute-path row.
    name.replace("<outside>", f.outside);
    // Snapshot of everything in the test's root except the database folder, where changes are
    // expected.
    const QStringList before = diskSnapshot(f.env.rootFolder(), {f.env.databaseFolder()});
    f.addProject(name);

    f.page->enter();
    // The root is whatever ProjectFolder::name makes of the raw number, directly below the
    // database folder.
    QCOMPARE(f.page->rootFolder(), f.folder(ProjectFolder::name(name, 1)));
    QVERIFY(QFileInfo(f.page->rootFolder()).isDir());
    QVERIFY(writeFile(f.page->rootFolder() + "/Plan.txt", "Plan"));
    QTRY_COMPARE(f.listed(), QStringList{"Plan.txt"});

    f.page->AdvGlowButton6Click();
    f.newFolder->findChild<QLineEdit*>("AdvEdit1")->setText(name);
    QTest::mouseClick(f.newFolder->findChild<QPushButton*>("BTN_Erstellen"), Qt::LeftButton);
    // The dialog stays open, which shows the name was refused; Cancel then closes it.
    QVERIFY(f.newFolder->isVisible());
    QTest::mouseClick(f.newFolder->findChild<QPushButton*>("BTN_Abbrechen"), Qt::LeftButton);

    // The same name is refused as a new name in place.
    QVERIFY(!f.list()->model()->setData(f.row("Plan.txt"), name));

    QCOMPARE(f.onDisk(f.page->rootFolder()), QStringList{"Plan.txt"});
    QCOMPARE(diskSnapshot(f.env.rootFolder(), {f.env.databaseFolder()}), before);
    // Exactly two messages are expected across the whole sequence.
    QCOMPARE(f.env.dialogs().shown().size(), 2);
}

// A link in the project folder to a folder elsewhere is neither shown in the tree nor
// entered; new folders are not made through it.
void TestProjectFilesPage::linkPointingOut() {
    Files f;
    f.addProject("P-100");
    QVERIFY(QDir().mkpath(f.folder("P-100/Angebote")));
    QVERIFY(QFile::link(f.outside, f.folder("P-100/Verknüpfung")));
    const QStringList before = diskSnapshot(f.outside);
    f.page->enter();
    QTRY_COMPARE(f.listed(), QStringList({"Angebote", "Verknüpfung"}));

    // The file-system model fills the tree in the background: read it afresh each try.
    const auto firstSubfolder = [&f] {
        const QModelIndex top = f.tree()->model()->index(0, 0, f.tree()->rootIndex());
        // Returns empty until the top node has exactly one child; exactly one means the link was
        // left out of the tree.
        if (f.tree()->model()->rowCount(top) != 1)
            return QString();
        return f.tree()->model()->index(0, 0, top).data().toString();
    };
    QTRY_COMPARE(firstSubfolder(), QStringLiteral("Angebote"));

    f.pick({"Verknüpfung"});
    // Return on the link does not enter it; the shown folder stays P-100 and a message is given
    // instead.
    QTest::keyClick(f.list(), Qt::Key_Return);
    QCOMPARE(f.page->selectedFolder(), f.folder("P-100"));
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QCOMPARE(f.env.dialogs().shown()[0].kind, MessageDialogs::Kind::Message);

    f.page->AdvGlowButton6Click();
    f.newFolder->findChild<QLineEdit*>("AdvEdit1")->setText("Verknüpfung/neu");
    QTest::mouseClick(f.newFolder->findChild<QPushButton*>("BTN_Erstellen"), Qt::LeftButton);
    // A path through the link is refused, so the dialog stays open and nothing appears outside.
    QVERIFY(f.newFolder->isVisible());
    QTest::mouseClick(f.newFolder->findChild<QPushButton*>("BTN_Abbrechen"), Qt::LeftButton);
    QCOMPARE(diskSnapshot(f.outside), before);
}

void TestProjectFilesPage::releasedAreaShowsNothing() {
    Files f;
    f.addProject("P-100");
    f.page->enter();
    // release() clears the root and the selection and hides the splitter.
    f.page->release();
    QCOMPARE(f.page->rootFolder(), QString());
    QVERIFY(!f.page->findChild<QSplitter*>()->isVisible());
    QCOMPARE(f.page->selectedEntries(), QStringList());

    // The next entry roots afresh, even at the same folder.
    f.page->enter();
    QCOMPARE(f.page->rootFolder(), f.folder("P-100"));
    QVERIFY(f.page->findChild<QSplitter*>()->isVisible());
}

ORBENTA_TEST_MAIN(TestProjectFilesPage)
#include "tst_projectfilespage.moc"
