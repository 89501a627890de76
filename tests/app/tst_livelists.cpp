// Two users on one server: the lists of one follow what the other stores, without disturbing an
// editor; a connection that broke is offered to be made again, and the editor saves afterwards.
#include "app/livelists.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "projects/projecteditor.h"
#include "projects/projectlist.h"
#include "tasks/tasklist.h"
#include "testserver.h"
#include "timerec/timeentryeditor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Kind = MessageDialogs::Kind;

namespace {

const QString LostText = QStringLiteral("Die Verbindung zum Datenbankserver wurde unterbrochen.");

// Anna's copy of the program, and Bernd's data module on the same server database.
struct TwoUsers : StartedProgram {
    std::unique_ptr<Tdm> bernd;

    bool start(int moreProjects = 0) {
        keys = writeFixture(env);
        if (moreProjects > 0) {
            Connection connection;
            connection.setConnectionString(env.connectionString());
            connection.open();
            connection.execute(QStringLiteral("INSERT INTO Projects (Bezeichnung, Archiv) SELECT "
                                              "'Projekt ' || g, 0 FROM generate_series(1, %1) g")
                                   .arg(moreProjects));
        }
        bernd = std::make_unique<Tdm>(env.rootFolder() + QStringLiteral("/"));
        bernd->ADOConnection1.setConnectionString(env.connectionString());
        bernd->ADOConnection1.open();
        return launch();
    }
    // Bernd adds a project in his copy.
    void berndAdds(const QString& title) {
        Dataset& projects = bernd->Projekte;
        if (!projects.active())
            projects.open();
        projects.append();
        projects.fieldByName(QStringLiteral("Bezeichnung")).setAsString(title);
        projects.post();
    }

    ListGrid* grid() { return window().projectList()->grid(); }
    int listRows() { return grid()->model()->rowCount(); }
    bool listShows(const QString& title) {
        for (int row = 0; row < listRows(); ++row) {
            if (grid()->showsTextIn(row, QStringLiteral("Bezeichnung")) &&
                dm().Projekte.text(row, dm().Projekte.fieldIndex(QStringLiteral("Bezeichnung"))) ==
                    title)
                return true;
        }
        return false;
    }
    QString currentTitle() {
        return dm().Projekte.fieldByName(QStringLiteral("Bezeichnung")).asString();
    }

    // The project editor on the current project, from the list's menu.
    TForm3& editCurrentProject() {
        window().findChild<QAction*>(QStringLiteral("Projektbearbeiten1"))->trigger();
        return program->editor();
    }
    static void typeInto(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    // A column of the rows stored, read afresh.
    QStringList stored(const QString& sql) {
        Connection connection;
        connection.setConnectionString(env.connectionString());
        connection.open();
        Dataset check(connection, QStringLiteral("check"));
        check.setSql(sql);
        check.open();
        QStringList values;
        for (int row = 0; row < check.recordCount(); ++row)
            values << check.text(row, 0);
        return values;
    }
    QStringList storedTitles() {
        return stored(QStringLiteral("Select Bezeichnung From Projects order by Nr"));
    }
    // Moves the current row of the dataset to the row whose field has the text.
    static bool select(Dataset& data, const char* column, const QString& text) {
        const int index = data.fieldIndex(QLatin1String(column));
        for (int row = 0; row < data.recordCount(); ++row) {
            if (data.text(row, index) == text) {
                data.moveTo(row);
                return true;
            }
        }
        return false;
    }
};

} // namespace

class TestLiveLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void othersProjectAppearsWhereTheUserStands();
    void editorHoldingChangesIsLeftAlone();
    void lostConnectionIsMadeAgainAndTheEditorSaves();
    void timeEntrySavedAfterReconnectingStoresItsTotalsOnce();
};

// A project Bernd adds appears in Anna's list within two seconds, with no refresh timer running;
// her current row and her scroll position stay.
void TestLiveLists::othersProjectAppearsWhereTheUserStands() {
    TwoUsers u;
    QVERIFY(u.start(60));
    QVERIFY(!u.window().Timer1()->isActive());
    const int rows = u.listRows();
    QCOMPARE(rows, 62);

    ListGrid* grid = u.grid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(grid, Qt::Key_Up);
    const QString current = u.currentTitle();
    const int nr = u.dm().Projekte.fieldByName(QStringLiteral("Nr")).asInteger();
    QCOMPARE(current, QStringLiteral("Projekt 40"));
    grid->verticalScrollBar()->setValue(30);
    const int top = grid->verticalScrollBar()->value();
    QCOMPARE(top, 30);

    u.berndAdds(QStringLiteral("Neu von Bernd"));
    QTRY_VERIFY_WITH_TIMEOUT(u.listShows(QStringLiteral("Neu von Bernd")), 2000);
    QCOMPARE(u.listRows(), rows + 1);
    QCOMPARE(u.dm().Projekte.fieldByName(QStringLiteral("Nr")).asInteger(), nr);
    QCOMPARE(u.currentTitle(), current);
    QCOMPARE(grid->currentIndex().row(), u.dm().Projekte.recNo());
    QCOMPARE(grid->verticalScrollBar()->value(), top);
    QCOMPARE(u.env.dialogs().shown().size(), 0);
}

// While Anna's project editor holds changes, Bernd's project waits: her list is not re-run, her
// typed title and her row stay. Once she has saved, the list shows both.
void TestLiveLists::editorHoldingChangesIsLeftAlone() {
    TwoUsers u;
    QVERIFY(u.start());
    QCOMPARE(u.currentTitle(), QStringLiteral("Webseite Relaunch"));
    const int row = u.dm().Projekte.recNo();
    TForm3& editor = u.editCurrentProject();
    QVERIFY(editor.isVisible());
    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("PRBezeichnung"));
    TwoUsers::typeInto(title, QStringLiteral("Webseite Neu"));

    QSignalSpy told(&u.dm().ADOConnection1, &Connection::othersChanged);
    u.berndAdds(QStringLiteral("Neu von Bernd"));
    QTRY_COMPARE(told.count(), 1);
    QCoreApplication::processEvents();

    QVERIFY(editor.isVisible());
    QCOMPARE(title->text(), QStringLiteral("Webseite Neu"));
    QCOMPARE(u.dm().Projekte.state(), Dataset::State::Edit);
    QCOMPARE(u.dm().Projekte.recNo(), row);
    QCOMPARE(u.dm().Projekte.fieldByName(QStringLiteral("Nr")).asInteger(), u.keys.webProject);
    QVERIFY(!u.listShows(QStringLiteral("Neu von Bernd")));
    QCOMPARE(u.window().liveLists()->pending(), QStringList{QStringLiteral("Projects")});

    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("AdvGlowButton2")),
                      Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    QTRY_VERIFY(u.listShows(QStringLiteral("Neu von Bernd")));
    QVERIFY(u.listShows(QStringLiteral("Webseite Neu")));
    QVERIFY(u.window().liveLists()->pending().isEmpty());
    QCOMPARE(u.storedTitles(),
             (QStringList{"Webseite Neu", "Jahresabschluss", "Altprojekt", "Neu von Bernd"}));
}

// The server stops while Anna edits. Saving then tells her the connection broke; she has it
// made again (a first try while the server is still away says why it failed), her editor still
// holds everything typed, and the next save stores it, once.
void TestLiveLists::lostConnectionIsMadeAgainAndTheEditorSaves() {
    TwoUsers u;
    QVERIFY(u.start());
    TForm3& editor = u.editCurrentProject();
    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("PRBezeichnung"));
    TwoUsers::typeInto(title, QStringLiteral("Webseite Neu"));
    auto* save = editor.findChild<QPushButton*>(QStringLiteral("AdvGlowButton2"));

    TestServer::stop();
    u.env.dialogs().scriptChoice(QStringLiteral("Erneut verbinden"));
    u.env.dialogs().scriptChoice(QStringLiteral("Erneut verbinden"), [] { TestServer::start(); });
    QTest::mouseClick(save, Qt::LeftButton);

    const QList<MessageDialogs::Shown> shown = u.env.dialogs().shown();
    QCOMPARE(shown.size(), 2);
    for (const MessageDialogs::Shown& box : shown) {
        QCOMPARE(box.kind, Kind::Choice);
        QCOMPARE(box.title, QStringLiteral("Orbenta"));
        QCOMPARE(box.buttons,
                 (QStringList{QStringLiteral("Erneut verbinden"), QStringLiteral("Schließen")}));
    }
    QCOMPARE(shown.at(0).text, LostText);
    QVERIFY2(shown.at(1).text.startsWith(LostText + QStringLiteral("\n\n")) &&
                 shown.at(1).text.contains(QStringLiteral("Der Server läuft nicht.")),
             qPrintable(shown.at(1).text));
    QCOMPARE(u.env.dialogs().unexpectedQuestions(), 0);
    QVERIFY(!u.dm().ADOConnection1.lost());

    // Nothing was stored; the editor holds what was typed.
    QVERIFY(editor.isVisible());
    QCOMPARE(title->text(), QStringLiteral("Webseite Neu"));
    QCOMPARE(u.storedTitles().first(), QStringLiteral("Webseite Relaunch"));

    u.env.dialogs().clearShown();
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    QCOMPARE(u.env.dialogs().shown().size(), 0);
    QCOMPARE(u.storedTitles(), (QStringList{"Webseite Neu", "Jahresabschluss", "Altprojekt"}));
    QTRY_VERIFY(u.listShows(QStringLiteral("Webseite Neu")));
    QVERIFY(!u.listShows(QStringLiteral("Webseite Relaunch")));
}

// A time entry saved while the server is away: after reconnecting the editor still holds the
// period, and the next save stores the entry once with its task's and project's totals.
void TestLiveLists::timeEntrySavedAfterReconnectingStoresItsTotalsOnce() {
    TwoUsers u;
    QVERIFY(u.start());
    QVERIFY(TwoUsers::select(u.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    u.window().navigation()->openAt(PageToolBar::Todos);
    QVERIFY(TwoUsers::select(u.dm().Aufgaben, "ABezeichnung", QStringLiteral("Umsetzung")));
    QAction* add =
        menuEntry(u.window().taskList()->PMenu_ToDos(), QStringLiteral("Zeiterfassung hinzufügen"));
    QVERIFY(add);
    add->trigger();
    TForm6& editor = u.program->timeEditor();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &editor; }));
    auto* from = editor.findChild<QLineEdit*>(QStringLiteral("DatumVon"));
    TwoUsers::typeInto(from, QStringLiteral("05.03.2009"));
    TwoUsers::typeInto(editor.findChild<QWidget*>(QStringLiteral("DatumBis")),
                       QStringLiteral("05.03.2009"));
    QWidget* endTime = editor.findChild<QWidget*>(QStringLiteral("AdvDateTimePicker2"));
    endTime->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(endTime, QStringLiteral("020000"));
    auto* save = editor.findChild<QPushButton*>(QStringLiteral("AdvGlowButton2"));
    const QString entries =
        QStringLiteral("Select Aufwand From PRZeiten where AID in (Select ANr From Aufgaben "
                       "where ABezeichnung='Umsetzung')");

    TestServer::stop();
    u.env.dialogs().scriptChoice(QStringLiteral("Erneut verbinden"), [] { TestServer::start(); });
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(u.env.dialogs().shown().size(), 1);
    QCOMPARE(u.env.dialogs().shown().at(0).text, LostText);
    QVERIFY(editor.isVisible());
    QCOMPARE(from->text(), QStringLiteral("05.03.2009"));
    QVERIFY(u.stored(entries).isEmpty());

    u.env.dialogs().clearShown();
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!editor.isVisible());
    QCOMPARE(u.env.dialogs().shown().size(), 0);
    QCOMPARE(u.stored(entries).size(), 1);
    QCOMPARE(u.stored(QStringLiteral("Select AGesamtZeit From Aufgaben where "
                                     "ABezeichnung='Umsetzung'")),
             QStringList{u.stored(entries).first()});
    QCOMPARE(
        u.stored(
            QStringLiteral("Select GesamtZeit From Projects where Nr=%1").arg(u.keys.webProject)),
        QStringList{QStringLiteral("02:00")});
}

ORBENTA_TEST_MAIN(TestLiveLists)
#include "tst_livelists.moc"
