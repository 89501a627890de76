#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "backup/backupdialog.h"
#include "backup/backupservice.h"
#include "backup/databaseusers.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "projects/projectlist.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <sqlite3.h>

namespace {

using Answer = MessageDialogs::Answer;

const QDateTime Morning(QDate(2026, 3, 5), QTime(8, 0));

struct Program : StartedProgram {
    bool start() {
        keys = writeFixture(env);
        return launch();
    }
    BackupService& backups() { return *window().backupService(); }
    BackupDialog& dialog() { return *window().backupDialog(); }
    QString folder() const { return env.databaseFolder() + "Sicherungen"; }
    void openDialog() { window().AdvToolBarPager1()->Datensicherung1->trigger(); }
    void click(const char* name) {
        QTest::mouseClick(dialog().findChild<QPushButton*>(name), Qt::LeftButton);
    }
    QStringList row(int index) {
        QStringList texts;
        const QTreeWidgetItem* item = dialog().list()->topLevelItem(index);
        for (int column = 0; item && column < 4; ++column)
            texts << item->text(column);
        return texts;
    }
    // The titles the overview's project list shows.
    QStringList overviewTitles() {
        QStringList titles;
        const QAbstractItemModel* model = window().projectList()->grid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c)
                titles << model->index(r, c).data().toString();
        }
        return titles;
    }
};

// Writes over the page of an index the start does not read.
void damage(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name='ZeitenAufgabe'", -1, &st,
                       nullptr);
    sqlite3_step(st);
    const int page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile out(file);
    QVERIFY(page > 1 && out.open(QIODevice::ReadWrite));
    QVERIFY(out.seek(qint64(page - 1) * 4096));
    out.write(QByteArray(64, '\x5a'));
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartOfTheDayLeavesACopy();
    void restoreRoundTrip();
    void restoreRefusedWhileAnotherProgramHasTheFile();
    void damagedDatabaseOffersTheNewestCopy();
    void failedAutomaticCopyIsToldOnce();
};

// The first start of the day copies the database once the overview stands; the entry after
// "Einstellungen" shows the copies and makes another.
void TestBackup::firstStartOfTheDayLeavesACopy() {
    FixedClock clock(Morning);
    Program p;
    QVERIFY(p.start());
    QVERIFY(p.backups().busy() || QFileInfo::exists(p.folder()));
    p.backups().waitForJob();
    QVERIFY(QFileInfo::exists(p.folder() + "/ORBTData-2026-03-05-0800.mdb"));

    const QList<QAction*> entries = p.window().AdvToolBarPager1()->PMenu_Conf->actions();
    const int settings = entries.indexOf(p.window().AdvToolBarPager1()->Optionen);
    QCOMPARE(entries.value(settings + 1)->text(), QString("Datensicherung…"));
    p.openDialog();
    QVERIFY(p.dialog().isVisible());
    QCOMPARE(p.dialog().windowTitle(), QString("Datensicherung"));
    QCOMPARE(p.dialog().list()->headerItem()->text(3), QString("Art"));
    QCOMPARE(p.dialog().list()->topLevelItemCount(), 1);
    // The first copy of the month is kept as the month's.
    QCOMPARE(p.row(0).mid(0, 2), QStringList({"05.03.2026", "08:00"}));
    QCOMPARE(p.row(0).at(3), QString("monatlich"));
    for (const auto& [name, text] : {std::pair{"BTN_JetztSichern", "&Jetzt sichern"},
                                     {"BTN_Wiederherstellen", "&Wiederherstellen…"},
                                     {"BTN_OrdnerOeffnen", "&Ordner öffnen"},
                                     {"BTN_Schliessen", "S&chließen"}})
        QCOMPARE(p.dialog().findChild<QPushButton*>(name)->text(), QString(text));

    Clock::setNow(Morning.addSecs(90 * 60));
    p.click("BTN_JetztSichern");
    p.backups().waitForJob();
    QCOMPARE(p.dialog().list()->topLevelItemCount(), 2);
    QCOMPARE(p.row(0).at(1), QString("09:30"));
    QCOMPARE(p.row(0).at(3), QString("von Hand"));
    QCOMPARE(p.dialog().statusLine()->text(),
             QString("Die Datenbank wurde gesichert: ORBTData-2026-03-05-0930.mdb"));
    p.click("BTN_OrdnerOeffnen");
    QCOMPARE(p.env.shell().openedDocuments(), QStringList{p.folder()});
    p.click("BTN_Schliessen");
    QVERIFY(!p.dialog().isVisible());
    QCOMPARE(p.env.dialogs().shown().size(), 0);
}

// A project deleted by mistake, the morning's copy put back: the project is on the overview
// again, and the state before the restore is kept as a copy of its own.
void TestBackup::restoreRoundTrip() {
    FixedClock clock(Morning);
    Program p;
    QVERIFY(p.start());
    p.backups().waitForJob();
    const int projects = p.dm().Projekte.recordCount();
    QVERIFY(p.overviewTitles().contains("Webseite Relaunch"));

    Clock::setNow(Morning.addSecs(2 * 3600));
    p.env.dialogs().scriptAnswers({Answer::Yes});
    QTest::mouseClick(p.window().AdvToolBarPager1()->BTN_PRDel, Qt::LeftButton);
    QCOMPARE(p.dm().Projekte.recordCount(), projects - 1);
    QVERIFY(!p.overviewTitles().contains("Webseite Relaunch"));
    p.env.dialogs().clearShown();

    p.openDialog();
    QCOMPARE(p.row(0).mid(0, 2), QStringList({"05.03.2026", "08:00"}));
    p.env.dialogs().scriptAnswers({Answer::Yes});
    p.click("BTN_Wiederherstellen");
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown()[0].text,
             QString("Die Datenbank wird durch die Sicherung vom 05.03.2026 08:00 ersetzt. "
                     "Fortfahren?"));
    QCOMPARE(p.dm().Projekte.recordCount(), projects);
    QVERIFY(p.overviewTitles().contains("Webseite Relaunch"));
    QCOMPARE(p.window().navigation()->activePage(), 0);
    QVERIFY(p.dm().ADOConnection1.connected());
    // The file before the restore, kept until the user deletes it.
    QCOMPARE(p.row(0).mid(1), QStringList({"10:00", p.row(0).at(2), "vor Wiederherstellung"}));
    QVERIFY(QDir(p.env.databaseFolder())
                .entryList({"*.wiederherstellung"}, QDir::Files | QDir::Hidden)
                .isEmpty());
}

// Another program has the file open (a shared folder): the restore is refused and says so.
void TestBackup::restoreRefusedWhileAnotherProgramHasTheFile() {
    FixedClock clock(Morning);
    Program p;
    QVERIFY(p.start());
    p.backups().waitForJob();
    DatabaseUsers other;
    other.join(p.env.databaseFile());
    p.openDialog();
    p.env.dialogs().scriptAnswers({Answer::Yes});
    p.click("BTN_Wiederherstellen");
    const QList<MessageDialogs::Shown> shown = p.env.dialogs().shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QString("Orbenta"));
    QVERIFY2(shown[1].text.contains("noch in einem anderen Programm geöffnet"),
             qPrintable(shown[1].text));
    QCOMPARE(p.dialog().list()->topLevelItemCount(), 1);
    QVERIFY(p.dm().ADOConnection1.connected());

    // Once the other program has ended, the restore goes through; in the same minute as the
    // copy, the copy before it takes the next minute's name.
    other.leave();
    p.env.dialogs().scriptAnswers({Answer::Yes});
    p.click("BTN_Wiederherstellen");
    QCOMPARE(p.env.dialogs().shown().size(), 3);
    QCOMPARE(p.dialog().list()->topLevelItemCount(), 2);
    QCOMPARE(p.row(0).at(1), QString("08:01"));
    QCOMPARE(p.row(0).at(3), QString("vor Wiederherstellung"));
    QCOMPARE(p.row(1).at(1), QString("08:00"));
}

// A damaged page found at the day's first start: the user hears what the check found and is
// offered the newest copy; no copy is made of the damaged file.
void TestBackup::damagedDatabaseOffersTheNewestCopy() {
    FixedClock clock(Morning);
    Program p;
    QVERIFY(p.start());
    p.backups().waitForJob();
    p.program.reset();
    damage(p.env.databaseFile());

    Clock::setNow(Morning.addDays(1));
    p.env.dialogs().scriptAnswers({Answer::No});
    QVERIFY(p.launch());
    p.backups().waitForJob();
    const QList<MessageDialogs::Shown> shown = p.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(shown[0].title, QString("Datensicherung"));
    QVERIFY2(shown[0].text.startsWith("Die Datenbank ist beschädigt: "), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.endsWith(
                 "\n\nSoll die neueste Sicherung vom 05.03.2026 08:00 wiederhergestellt werden?"),
             qPrintable(shown[0].text));
    QCOMPARE(QDir(p.folder()).entryList(QDir::Files), QStringList{"ORBTData-2026-03-05-0800.mdb"});
}

// A backup folder that is gone (a drive not plugged in): the first start of the day says so;
// the next start of the day neither tries nor tells again.
void TestBackup::failedAutomaticCopyIsToldOnce() {
    FixedClock clock(Morning);
    Program p;
    BackupSettings settings;
    settings.folder = p.env.rootFolder() + "/USB-Stick/Sicherungen";
    settings.write();
    QVERIFY(p.start());
    p.backups().waitForJob();
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown()[0].kind, MessageDialogs::Kind::Error);
    QCOMPARE(p.env.dialogs().shown()[0].title, QString("Datensicherung"));
    QCOMPARE(p.env.dialogs().shown()[0].text,
             QString("Der Sicherungsordner »%1« ist nicht vorhanden.").arg(settings.folder));
    QVERIFY(!QFileInfo::exists(settings.folder));

    p.program.reset();
    p.env.dialogs().clearShown();
    Clock::setNow(Morning.addSecs(3600));
    QVERIFY(p.launch());
    QVERIFY(!p.backups().busy());
    QCOMPARE(p.env.dialogs().shown().size(), 0);
}

ORBENTA_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
