/*
 * Tests the archive entry found in both the overview's functions menu and its context menu. The
 * entry flips the current project's Archiv flag in the database, archived projects leave the list
 * unless the show-archived box is ticked, and both captions follow the current project's flag.
 * Overview builds a filled data module and shows a ProjectList in a window. Its helpers pick a row
 * by title, read the listed titles, read the stored flags through a separate dataset, and tick the
 * box. Each test builds its own Overview, so nothing carries over between rows.
 */
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "projects/projectlist.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <memory>

namespace {

// Both entries read Archive while the current project is active and Reactivate while it is
// archived; captions() compares them as a pair.
const QString Archive = QStringLiteral("Projekt archivieren");
const QString Reactivate = QStringLiteral("Projekt reaktivieren");

// The overview's project list after the first showing, on "Alpha" and "Beta" (active) and
// "Alt" (archived).
struct Overview {
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget window;
    std::unique_ptr<ProjectList> list;

    // withProjects false leaves the table empty, giving a list with no current project.
    explicit Overview(bool withProjects = true) {
        env.connectDataModule(dm);
        Dataset& p = dm.Projekte;
        // The rows are written through the list's own dataset on the all-projects query, which is
        // closed again before the list is built; after showprojecte it holds only Alpha and Beta,
        // as the first test checks.
        p.setSql(ProjectList::AllProjects);
        p.open();
        if (withProjects) {
            add("Alpha", 0);
            add("Beta", 0);
            add("Alt", 1);
        }
        p.close();
        dm.setFirstShow(false);
        window.resize(1000, 400);
        list = std::make_unique<ProjectList>(dm, &window);
        list->panel()->setGeometry(0, 0, 1000, 400);
        env.dialogs().setMainWindow(&window);
        window.show();
        list->showprojecte();
    }
    // Archiv is stored as an integer: 0 for the active projects, 1 for Alt.
    void add(const QString& title, int archived) {
        Dataset& p = dm.Projekte;
        p.append();
        p.fieldByName("Bezeichnung").setAsString(title);
        p.fieldByName("Archiv").setAsInteger(archived);
        p.post();
    }
    // Qt's findChild returns null when no child below the window has that object name.
    QAction* entry(const char* name) { return window.findChild<QAction*>(name); }
    // Functions-menu entry first, context-menu entry second.
    QStringList captions() {
        return {entry("Projektarchivieren1")->text(), entry("Projektarchivieren2")->text()};
    }
    // Moves to the last row whose title matches; if none does, the current title differs and the
    // QCOMPARE marks the test failed.
    void select(const QString& title) {
        Dataset& p = dm.Projekte;
        for (int row = 0; row < p.recordCount(); ++row) {
            if (p.text(row, p.fieldIndex("Bezeichnung")) == title)
                p.moveTo(row);
        }
        QCOMPARE(p.fieldByName("Bezeichnung").asString(), title);
    }
    QStringList listed() {
        QStringList titles;
        Dataset& p = dm.Projekte;
        for (int row = 0; row < p.recordCount(); ++row)
            titles << p.text(row, p.fieldIndex("Bezeichnung"));
        return titles;
    }
    // Archiv as stored, by title.
    QStringList stored() {
        // A second dataset on the same connection reads every row ordered by Nr, whatever the
        // list's filter; rows come out as "title=flag", e.g. "Beta=1", in the order the projects
        // were added.
        Dataset check(dm.ADOConnection1, "check");
        check.setSql("Select * From Projects order by Nr");
        check.open();
        QStringList rows;
        for (int row = 0; row < check.recordCount(); ++row)
            rows << check.text(row, check.fieldIndex("Bezeichnung")) + '=' +
                        check.text(row, check.fieldIndex("Archiv"));
        return rows;
    }
    // Clicking toggles the box, so a second call would hide the archived projects again.
    void showArchived() { list->AdvOfficeCheckBox4()->click(); }
};

} // namespace

class TestProjectArchive : public QObject {
    Q_OBJECT

private slots:
    void archivingFromEitherMenu_data();
    void archivingFromEitherMenu();
    void reactivatingFromTheFullList_data();
    void reactivatingFromTheFullList();
    void captionsFollowTheCurrentProject();
    void noCurrentProjectDoesNothing();
    void failedPostIsShownAndNotRerun();
};

void TestProjectArchive::archivingFromEitherMenu_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("functions menu") << "Projektarchivieren1";
    QTest::newRow("context menu") << "Projektarchivieren2";
}

void TestProjectArchive::archivingFromEitherMenu() {
    QFETCH(QString, entry);
    Overview o;
    QCOMPARE(o.listed(), QStringList({"Alpha", "Beta"}));
    o.select("Beta");
    // Beta is active, so both entries offer archiving.
    QCOMPARE(o.captions(), QStringList({Archive, Archive}));
    // Position 9 of the functions menu and 14 of the context menu carry the entry.
    QCOMPARE(o.list->PMenu_Functions()->actions().at(9), o.entry("Projektarchivieren1"));
    QCOMPARE(o.list->PMenue_Uebersicht()->actions().at(14), o.entry("Projektarchivieren2"));

    o.entry(entry.toLatin1())->trigger();

    // Only Beta's flag changed, and no message was shown.
    QCOMPARE(o.stored(), QStringList({"Alpha=0", "Beta=1", "Alt=1"}));
    // Beta left the list at once; the current row is now Alpha, still active, so the captions
    // stay.
    QCOMPARE(o.listed(), QStringList{"Alpha"});
    QCOMPARE(o.captions(), QStringList({Archive, Archive}));
    QVERIFY(o.env.dialogs().shown().isEmpty());

    // With the box ticked the archived project is listed, its entries reading "reaktivieren".
    o.showArchived();
    o.select("Beta");
    QCOMPARE(o.captions(), QStringList({Reactivate, Reactivate}));
}

void TestProjectArchive::reactivatingFromTheFullList_data() {
    archivingFromEitherMenu_data();
}

void TestProjectArchive::reactivatingFromTheFullList() {
    QFETCH(QString, entry);
    Overview o;
    o.showArchived();
    QCOMPARE(o.listed(), QStringList({"Alpha", "Beta", "Alt"}));
    o.select("Alt");
    QCOMPARE(o.captions(), QStringList({Reactivate, Reactivate}));

    o.entry(entry.toLatin1())->trigger();

    // Alt is active again; the other flags were 0 already.
    QCOMPARE(o.stored(), QStringList({"Alpha=0", "Beta=0", "Alt=0"}));
    QCOMPARE(o.listed(), QStringList({"Alpha", "Beta", "Alt"}));
    o.select("Alt");
    QCOMPARE(o.captions(), QStringList({Archive, Archive}));

    // Archiving with the box ticked keeps the project listed.
    o.entry(entry.toLatin1())->trigger();
    // Alt stays listed because the box is still ticked, and its flag is 1 again.
    QCOMPARE(o.listed(), QStringList({"Alpha", "Beta", "Alt"}));
    o.select("Alt");
    QCOMPARE(o.captions(), QStringList({Reactivate, Reactivate}));
}

void TestProjectArchive::captionsFollowTheCurrentProject() {
    Overview o;
    // Another program left an empty value: it counts as active.
    o.dm.ADOConnection1.execute("INSERT INTO Projects (Bezeichnung, Archiv) VALUES ('Leer', NULL)");
    // A value of 2 reads as archived, like 1.
    o.dm.ADOConnection1.execute("INSERT INTO Projects (Bezeichnung, Archiv) VALUES ('Zwei', 2)");
    o.showArchived();
    const QList<QPair<QString, QString>> expected{
        {"Alt", Reactivate}, {"Leer", Archive}, {"Zwei", Reactivate}, {"Alpha", Archive}};
    for (const auto& [title, caption] : expected) {
        o.select(title);
        QCOMPARE(o.captions(), QStringList({caption, caption}));
    }
}

void TestProjectArchive::noCurrentProjectDoesNothing() {
    // Without rows there is no current project: both entries are triggered, nothing is written and
    // no message appears.
    Overview o(false);
    QCOMPARE(o.listed(), QStringList());
    o.entry("Projektarchivieren1")->trigger();
    o.entry("Projektarchivieren2")->trigger();
    QCOMPARE(o.stored(), QStringList());
    QVERIFY(o.env.dialogs().shown().isEmpty());
}

void TestProjectArchive::failedPostIsShownAndNotRerun() {
    Overview o;
    o.select("Beta");
    // From here every UPDATE on Projects fails in the engine.
    OrbentaTest::blockChanges(o.dm.ADOConnection1, "Projects", "UPDATE");
    // The list's dataset emits afterOpen when it is reopened, so the spy counts reruns of its
    // query.
    QSignalSpy reruns(&o.dm.Projekte, &Dataset::afterOpen);

    o.entry("Projektarchivieren1")->trigger();

    const auto shown = o.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, "Orbenta");
    QVERIFY2(shown[0].text.contains("gesperrt"), qPrintable(shown[0].text));
    QCOMPARE(o.stored(), QStringList({"Alpha=0", "Beta=0", "Alt=1"}));
    // The list was not rerun, its dataset is back in Browse state rather than left editing, and
    // the current row still reads 0.
    QCOMPARE(reruns.size(), 0);
    QCOMPARE(o.dm.Projekte.state(), Dataset::State::Browse);
    QCOMPARE(o.dm.Projekte.fieldByName("Archiv").asInteger(), 0);
}

ORBENTA_TEST_MAIN(TestProjectArchive)
#include "tst_projectarchive.moc"
