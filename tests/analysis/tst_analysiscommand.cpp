#include "analysis/effortanalysisdialog.h"
#include "analysisfixture.h"
#include "app/mainwindow.h"
#include "appfixture.h"
#include "data/connection.h"
#include "projects/projectlist.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTest>

// "Auswertung…" in the overview's menu "Funktionen" opens the dialog beside the main window,
// on the program's own database.
class TestAnalysisCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuEntryOpensTheDialog();
};

void TestAnalysisCommand::menuEntryOpensTheDialog() {
    FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    TestEnvironment env;
    env.createDatabase();
    {
        Connection c;
        c.setConnectionString(env.connectionString());
        c.open();
        AnalysisFixture::write(c);
    }
    storeDatabase(env);
    RunningProgram program(env);
    QVERIFY(program.show());

    QMenu* functions = program.window().projectList()->PMenu_Functions();
    QAction* entry = functions->findChild<QAction*>("EffortAnalysisAction");
    QVERIFY(entry);
    QCOMPARE(entry->text(), "Auswertung…");
    QVERIFY(functions->actions().contains(entry));
    // The archive entry keeps its place, which the list finds it by.
    QCOMPARE(functions->actions().at(9)->objectName(), "Projektarchivieren1");

    entry->trigger();
    auto* dialog = program.window().findChild<EffortAnalysisDialog*>("EffortAnalysisDialog");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), "Auswertung");
    QVERIFY(dialog->isEnabled());
    // Kunde Nord's November and Süd GmbH's December, by client since 01.10.2026.
    QAbstractItemModel* table = dialog->findChild<QTableView*>("TV_Auswertung")->model();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->index(0, 0).data().toString(), "Kunde Nord");
    QCOMPARE(table->index(2, 4).data().toString(), "17:00");

    // Again: the same window comes to the front, with the proposed period anew.
    dialog->close();
    entry->trigger();
    QCOMPARE(program.window().findChildren<EffortAnalysisDialog*>().size(), 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(env.dialogs().shown().size(), 0);
}

ORBENTA_TEST_MAIN(TestAnalysisCommand)
#include "tst_analysiscommand.moc"
