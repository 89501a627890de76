/*
 * Tests how the stopwatch handles absence. A fake screen saver on a private session bus reports
 * activity and locking, the absence watcher detects the absence, and AbsenceQuestion asks through
 * scripted message dialogs whether to keep the time, subtract it or stop at the beginning. Running
 * wires these pieces directly around one seeded project, while Program runs the whole program on
 * the fixture. Time is driven through FixedClock and Clock::setNow, and settle must follow every
 * screen-saver change or poll so the bus round trip and the idle answer are processed before
 * anything is checked.
 */
#include "app/absencequestion.h"
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "fakescreensaver.h"
#include "seed.h"
#include "sessionbus.h"
#include "stopwatch/absenceoption.h"
#include "stopwatch/absencewatcher.h"
#include "stopwatch/stopwatch.h"
#include "tasks/tasklist.h"
#include "testsupport.h"
#include "timerec/timeentryeditor.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// This is the date of every moment in the Running tests; only Program uses a different date.
const QDate Day(2026, 3, 2);

QDateTime moment(const QTime& time) {
    return QDateTime(Day, time);
}

void at(const QTime& time) {
    Clock::setNow(moment(time));
}

// The stopwatch of "anna" on a project, with the absence watcher on a session bus of the
// test's own and the question wired to both, as the main window does; the clock at 12:00.
struct Running {
    TestEnvironment env;
    // The clock starts at 12:00 on Day, so start() begins the stopwatch at 12:00 in every test
    // built on Running.
    FixedClock clock{moment(QTime(12, 0))};
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    int project = 0;
    PrivateSessionBus bus;
    FakeScreenSaver saver;
    std::unique_ptr<Stopwatch> stopwatch;
    std::unique_ptr<AbsenceWatcher> watcher;
    std::unique_ptr<AbsenceQuestion> question;

    // With withScreenSaver false, no service is registered on the bus, which is the case
    // noScreenSaverAsksNothing covers.
    explicit Running(bool withScreenSaver = true) {
        env.connectDataModule(dm);
        dm.Projekte.setSql(QStringLiteral("Select * From Projects"));
        dm.Projekte.open();
        project = Seed::project(dm.Projekte, {{"Bezeichnung", "Haus Süd"}, {"Archiv", 0}});
        // Projekte is closed again after seeding because the stopwatch works on the connection
        // itself.
        dm.Projekte.close();
        if (withScreenSaver)
            bus.registerService(FakeScreenSaver::Service, FakeScreenSaver::Path, &saver);
        stopwatch = std::make_unique<Stopwatch>(dm.ADOConnection1, QStringLiteral("anna"));
        watcher = std::make_unique<AbsenceWatcher>(bus.connection());
        question = std::make_unique<AbsenceQuestion>(*stopwatch, *watcher);
    }
    // Flushes the bus messages to the fake screen saver, takes the watcher's pending idle answer,
    // then waits until the watcher expects no further answer.
    void settle() {
        PrivateSessionBus::roundTrip(bus.connection(), FakeScreenSaver::Service);
        watcher->takeIdleAnswer();
        PrivateSessionBus::waitUntil([this] { return !watcher->awaitingAnswer(); });
    }
    void start() {
        stopwatch->start(project, 0);
        settle();
    }
    // Away with the screen locked from `from` to `to`.
    void lockedAway(const QTime& from, const QTime& to) {
        at(from);
        // Activity right before the lock makes the idle time start exactly at `from`.
        saver.activity();
        saver.lock();
        settle();
        at(to);
        saver.unlock();
        settle();
    }
    std::chrono::seconds storedAbzug() {
        // A second Stopwatch for the same user restores its state from the database; -1s marks a
        // failed restore, which keeps it distinct from a stored 0.
        Stopwatch again(dm.ADOConnection1, QStringLiteral("anna"));
        return again.restore() ? again.subtracted() : -1s;
    }
};

// The program on the fixture, on the process's session bus with the desktop's screen saver.
struct Program : StartedProgram {
    // The program runs on 23.06.2009 at 09:15:30, which is the period start inTheProgram expects
    // in the editor.
    FixedClock clock{QDateTime(QDate(2009, 6, 23), QTime(9, 15, 30))};
    PrivateSessionBus& bus;
    FakeScreenSaver saver;

    explicit Program(PrivateSessionBus& sessionBus) : bus(sessionBus) {
        // Registers on the process's session bus; the destructor unregisters again, so the next
        // data row can register once more.
        bus.registerService(FakeScreenSaver::Service, FakeScreenSaver::Path, &saver);
    }
    ~Program() { bus.unregisterService(FakeScreenSaver::Service); }
    static void at(const QTime& time) { Clock::setNow(QDateTime(QDate(2009, 6, 23), time)); }
    void settle() {
        PrivateSessionBus::roundTrip(QDBusConnection::sessionBus(), FakeScreenSaver::Service);
        window().absenceWatcher()->takeIdleAnswer();
        PrivateSessionBus::waitUntil(
            [this] { return !window().absenceWatcher()->awaitingAnswer(); });
    }
    TForm6& editor() { return program->timeEditor(); }
    bool editorShown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }
    template <typename W = QWidget> W* field(const char* name) {
        return editor().findChild<W*>(QLatin1String(name));
    }
    bool select(Dataset& data, const char* column, const QString& text) {
        const int index = data.fieldIndex(QLatin1String(column));
        // Moves the dataset to the first row whose column text matches exactly; returns false when
        // no row does.
        for (int row = 0; row < data.recordCount(); ++row) {
            if (data.text(row, index) == text) {
                data.moveTo(row);
                return true;
            }
        }
        return false;
    }
    QToolButton* stopwatchButton() { return window().AdvToolBarPager1()->BTN_StopwatchTodo; }
};

} // namespace

class TestAbsence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void inTheProgram_data();
    void inTheProgram();
    void answers_data();
    void answers();
    void shortAbsenceAsksNothing();
    void onlyTheCountedTimeIsAsked_data();
    void onlyTheCountedTimeIsAsked();
    void noScreenSaverAsksNothing();
    void stoppedWhileAsked();
    void questionText_data();
    void questionText();

private:
    // The process's session bus: Qt keeps the first one it connects to.
    std::unique_ptr<PrivateSessionBus> m_sessionBus;
};

void TestAbsence::initTestCase() {
    // The private bus is created once for the whole test case, because Qt keeps the first session
    // bus it connects to.
    m_sessionBus = std::make_unique<PrivateSessionBus>();
    QVERIFY2(m_sessionBus->isValid(), qPrintable(m_sessionBus->errorText()));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestAbsence::inTheProgram_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("editorAtOnce");
    QTest::addColumn<QString>("from"); // the entry's period, in the editor
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("effort");
    // Stopped at the lock: 09:15:30 to 09:30:00 is 14 minutes 30 seconds, which the effort label
    // shows as 00:14.
    QTest::newRow("stop at the beginning")
        << "Bei Beginn der Abwesenheit anhalten" << true << "09:15:30"
        << "09:30:00"
        << "00:14";
    // The 40 minutes of absence are subtracted from a stop at 10:38:05, so the start moves from
    // 09:15:30 to 09:55:30 and the effort is 42 minutes 35 seconds, shown as 00:42.
    QTest::newRow("subtract, stopped later") << "Abwesenheit abziehen" << false << "09:55:30"
                                             << "10:38:05"
                                             << "00:42";
    // The whole span is kept: 09:15:30 to 10:38:05 is 1 hour 22 minutes 35 seconds, shown as
    // 01:22.
    QTest::newRow("keep, stopped later") << "Zeit behalten" << false << "09:15:30"
                                         << "10:38:05"
                                         << "01:22";
}

// A task's stopwatch in the program, the screen locked from 9:30 to 10:10.
void TestAbsence::inTheProgram() {
    QFETCH(QString, button);
    QFETCH(bool, editorAtOnce);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, effort);
    Program p(*m_sessionBus);
    p.keys = writeFixture(p.env);
    QVERIFY(p.launch());
    QVERIFY(p.select(p.dm().Projekte, "Bezeichnung", QStringLiteral("Webseite Relaunch")));
    p.window().navigation()->openAt(PageToolBar::Todos);
    QVERIFY(p.select(p.dm().Aufgaben, "ABezeichnung", QStringLiteral("Entwurf")));
    QTest::mouseClick(p.stopwatchButton(), Qt::LeftButton);
    QVERIFY(p.window().stopwatch()->running());
    p.settle();

    Program::at(QTime(9, 30));
    p.saver.activity();
    p.saver.lock();
    p.settle();
    Program::at(QTime(10, 10));
    // The answer is scripted before the unlock, so the question that the unlock triggers finds it.
    p.env.dialogs().scriptChoice(button);
    p.saver.unlock();
    p.settle();
    QCOMPARE(p.env.dialogs().shown().size(), 1);
    QCOMPARE(p.env.dialogs().shown().first().text,
             QString("Sie waren von 09:30 bis 10:10 abwesend."));

    // In the keep and subtract rows the editor stays hidden until the stopwatch button is clicked
    // again at 10:38:05.
    if (!editorAtOnce) {
        QVERIFY(!p.editor().isVisible());
        Program::at(QTime(10, 38, 5));
        QTest::mouseClick(p.stopwatchButton(), Qt::LeftButton);
    }
    QVERIFY(p.editorShown());
    QCOMPARE(p.field<QLineEdit>("DatumVon")->text(), QStringLiteral("23.06.2009"));
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker1")->text(), from);
    QCOMPARE(p.field<QTimeEdit>("AdvDateTimePicker2")->text(), to);
    QCOMPARE(p.field<QLabel>("Label3")->text(), effort);
    QWidget* text = p.field("DBLUEdit1");
    text->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(text, QStringLiteral("Entwurf zeichnen"));
    // Ctrl+S stores the entry; the checks below expect that to close the editor and end both the
    // stopwatch and the watcher without showing a second dialog.
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!p.editor().isVisible());
    QVERIFY(!p.window().stopwatch()->running());
    QVERIFY(!p.window().absenceWatcher()->watching());
    QCOMPARE(p.env.dialogs().shown().size(), 1);
}

void TestAbsence::answers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("elapsedAt13"); // minutes counted at 13:00
    QTest::addColumn<int>("subtracted");  // minutes
    QTest::addColumn<QTime>("stoppedAt"); // invalid: not stopped
    // Away from 12:10 to 12:45 is 35 minutes. Keeping leaves all 60 minutes counted by 13:00.
    // Subtracting counts 60 - 35 = 25. Stopping asks for a stop at 12:10 but still counts 60,
    // because the stopwatch keeps running until the entry is stored.
    QTest::newRow("keep") << "Zeit behalten" << 60 << 0 << QTime();
    QTest::newRow("subtract") << "Abwesenheit abziehen" << 25 << 35 << QTime();
    QTest::newRow("stop at the beginning")
        << "Bei Beginn der Abwesenheit anhalten" << 60 << 0 << QTime(12, 10);
}

void TestAbsence::answers() {
    QFETCH(QString, button);
    QFETCH(int, elapsedAt13);
    QFETCH(int, subtracted);
    QFETCH(QTime, stoppedAt);
    Running f;
    QVERIFY2(f.bus.isValid(), qPrintable(f.bus.errorText()));
    QSignalSpy stopRequests(f.stopwatch.get(), &Stopwatch::stopRequested);
    f.start();

    f.env.dialogs().scriptChoice(button);
    f.lockedAway(QTime(12, 10), QTime(12, 45));

    QCOMPARE(f.env.dialogs().shown().size(), 1);
    const MessageDialogs::Shown asked = f.env.dialogs().shown().first();
    QCOMPARE(asked.kind, MessageDialogs::Kind::Choice);
    QCOMPARE(asked.text, QString("Sie waren von 12:10 bis 12:45 abwesend."));
    QCOMPARE(asked.buttons, QStringList({"Zeit behalten", "Abwesenheit abziehen",
                                         "Bei Beginn der Abwesenheit anhalten"}));
    QCOMPARE(f.env.dialogs().pendingAnswers(), 0);
    QCOMPARE(f.env.dialogs().unexpectedQuestions(), 0);

    at(QTime(13, 0));
    QVERIFY(f.stopwatch->running()); // stopping ends it only once the entry is stored
    QCOMPARE(f.stopwatch->elapsed(), std::chrono::minutes(elapsedAt13));
    QCOMPARE(f.stopwatch->subtracted(), std::chrono::minutes(subtracted));
    QCOMPARE(f.storedAbzug(), std::chrono::minutes(subtracted)); // kept over a crash as well
    if (stoppedAt.isValid()) {
        QCOMPARE(stopRequests.size(), 1);
        // The stop request carries the period from the start up to the beginning of the absence.
        const auto period = stopRequests.first().first().value<StopwatchPeriod>();
        QCOMPARE(period.project, f.project);
        QCOMPARE(period.from, moment(QTime(12, 0)));
        QCOMPARE(period.to, moment(stoppedAt));
    } else {
        QCOMPARE(stopRequests.size(), 0);
        // The entry made now takes the period as counted: later by what was subtracted.
        const StopwatchPeriod period = f.stopwatch->periodUntil(Clock::now());
        QCOMPARE(period.from.secsTo(period.to), elapsedAt13 * 60);
    }
}

void TestAbsence::shortAbsenceAsksNothing() {
    Running f;
    QVERIFY2(f.bus.isValid(), qPrintable(f.bus.errorText()));
    // With the threshold at 20 minutes, the 15-minute lock below asks nothing and subtracts
    // nothing, so 12:00 to 12:30 counts 30 minutes.
    AbsenceOption::setMinutes(20);
    f.start();
    f.lockedAway(QTime(12, 10), QTime(12, 25)); // 15 minutes, less than the 20 of the option
    at(QTime(12, 30));
    f.watcher->poll();
    f.settle();
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    QCOMPARE(f.stopwatch->elapsed(), 30min);
}

void TestAbsence::onlyTheCountedTimeIsAsked_data() {
    QTest::addColumn<QTime>("back");
    QTest::addColumn<QString>("question"); // empty: none
    // Idle since 11:30 but started at 12:00: returning at 12:20 counts 20 minutes of absence and
    // asks about them, while 8 minutes asks nothing.
    QTest::newRow("20 minutes of it counted")
        << QTime(12, 20) << "Sie waren von 12:00 bis 12:20 abwesend.";
    QTest::newRow("8 minutes of it counted") << QTime(12, 8) << "";
}

// Found running again at the start of the program with the desktop idle since 11:30: the time
// before the stopwatch's start was never counted.
void TestAbsence::onlyTheCountedTimeIsAsked() {
    QFETCH(QTime, back);
    QFETCH(QString, question);
    Running f;
    QVERIFY2(f.bus.isValid(), qPrintable(f.bus.errorText()));
    // Activity at 11:30 followed by none makes the desktop idle from 11:30; the poll at `back`
    // sees the idle time, and the activity 5 seconds later ends it before the next poll.
    at(QTime(11, 30));
    f.saver.activity();
    at(QTime(12, 0));
    f.start();
    at(back);
    f.watcher->poll();
    f.settle();
    at(back.addSecs(5));
    f.saver.activity();
    at(back.addSecs(30));
    f.env.dialogs().scriptChoice("Abwesenheit abziehen");
    f.watcher->poll();
    f.settle();
    if (question.isEmpty()) {
        QCOMPARE(f.env.dialogs().shown().size(), 0);
        QCOMPARE(f.stopwatch->subtracted(), 0s);
        // The scripted answer was never used, so it is removed here.
        f.env.dialogs().clearAnswers();
        return;
    }
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QCOMPARE(f.env.dialogs().shown().first().text, question);
    // Only the time after the start is subtracted, e.g. 1200 seconds for a return at 12:20 rather
    // than the 50 minutes since 11:30.
    QCOMPARE(f.stopwatch->subtracted(), std::chrono::seconds(QTime(12, 0).secsTo(back)));
}

void TestAbsence::noScreenSaverAsksNothing() {
    Running f(false);
    QVERIFY2(f.bus.isValid(), qPrintable(f.bus.errorText()));
    f.start();
    // Without a screen saver service, the display ticks at 12:30, 13:30 and 15:00 count the full 3
    // hours from 12:00.
    for (const QTime& time : {QTime(12, 30), QTime(13, 30), QTime(15, 0)}) {
        at(time);
        f.stopwatch->update(); // the display tick
        f.settle();
    }
    QCOMPARE(f.env.dialogs().shown().size(), 0); // no question and no error
    QCOMPARE(f.stopwatch->elapsed(), 3h);
}

void TestAbsence::stoppedWhileAsked() {
    Running f;
    QVERIFY2(f.bus.isValid(), qPrintable(f.bus.errorText()));
    QSignalSpy stopRequests(f.stopwatch.get(), &Stopwatch::stopRequested);
    f.start();
    // While the question stands, the stopwatch is discarded from the tray.
    f.env.dialogs().scriptChoice("Bei Beginn der Abwesenheit anhalten",
                                 [&f] { f.stopwatch->discard(); });
    f.lockedAway(QTime(12, 10), QTime(12, 45));
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QVERIFY(!f.stopwatch->running());
    QCOMPARE(stopRequests.size(), 0);
    QVERIFY(!f.watcher->watching());
}

void TestAbsence::questionText_data() {
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("same day") << moment(QTime(9, 5)) << moment(QTime(9, 40))
                              << "Sie waren von 09:05 bis 09:40 abwesend.";
    // When the absence spans two days, both moments carry their dates and not just times.
    QTest::newRow("over midnight")
        << QDateTime(Day.addDays(-1), QTime(23, 50)) << moment(QTime(0, 30))
        << "Sie waren von 01.03.2026 23:50 bis 02.03.2026 00:30 abwesend.";
}

void TestAbsence::questionText() {
    QFETCH(QDateTime, begin);
    QFETCH(QDateTime, end);
    QFETCH(QString, text);
    QCOMPARE(AbsenceQuestion::text(begin, end), text);
}

ORBENTA_TEST_MAIN(TestAbsence)
#include "tst_absence.moc"
