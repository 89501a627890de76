#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/optionsdialog.h"
#include "app/pagetoolbar.h"
#include "app/stopwatchcontrol.h"
#include "app/trayicon.h"
#include "appfixture.h"
#include "data/tdm.h"
#include "fakenotificationserver.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "reminders/desktopnotifications.h"
#include "reminders/reminderclock.h"
#include "seed.h"
#include "sessionbus.h"
#include "stopwatch/stopwatch.h"
#include "tasks/followuplist.h"
#include "tasks/taskeditor.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSystemTrayIcon>

#include <memory>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QDate Today(2024, 5, 15);

// Set before the first use of the process's session bus, which the program's window makes.
std::unique_ptr<PrivateSessionBus> sessionBus;

// The program on the fixture with follow-ups of "Webseite Relaunch" added, the clock fixed
// before it starts, and the fake notification service on the session bus while it lives.
struct Started : StartedProgram {
    explicit Started(const QDateTime& now, bool offerService = true) : clock(now) {
        if (offerService)
            offered = sessionBus->registerService(Service, Path, &server);
    }
    ~Started() {
        program.reset();
        if (offered)
            sessionBus->unregisterService(Service);
    }
    // Tasks by title and follow-up date, then the start.
    bool start(const QList<QPair<QString, QDate>>& followUps) {
        keys = writeFixture(env);
        {
            Connection connection;
            connection.setConnectionString(env.connectionString());
            connection.open();
            Dataset tasks(connection, QStringLiteral("add"));
            tasks.setSql(QStringLiteral("Select * From Aufgaben"));
            tasks.open();
            for (const auto& [title, date] : followUps)
                added << Seed::task(tasks, keys.webProject,
                                    {{"ABezeichnung", title}, {"AWV", date}, {"AVon", Today}});
        }
        return launch();
    }
    // Lets the start's first check run and its notification arrive: the clock starts once the
    // window stands.
    void settle() {
        PrivateSessionBus::waitUntil([this] { return window().reminderClock()->running(); });
        waitForAnswers();
    }
    void waitForAnswers() {
        PrivateSessionBus::waitUntil(
            [this] { return window().desktopNotifications()->pendingAnnouncements() == 0; });
    }
    // The timer's check at a later moment, and every notification it asks for delivered.
    void checkAt(const QDateTime& moment) {
        Clock::setNow(moment);
        window().reminderClock()->check();
        waitForAnswers();
    }
    QStringList summaries() const {
        QStringList texts;
        for (const auto& shown : server.shown)
            texts << shown.summary;
        return texts;
    }
    TForm5& editor() { return program->taskEditor(); }
    bool editorShown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &editor(); });
    }

    FixedClock clock;
    FakeNotificationServer server;
    bool offered = false;
    QList<int> added;
};

} // namespace

class ReminderProgramTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void dueAtMidnightClickOpensEditor();
    void severalAtOnceOneNotification();
    void clickWhileProjectOpen();
    void optionOffShowsNothing();
    void optionTurnedOnInDialog();
    void withoutServiceTheFallback();
    void withoutServiceTheOneTrayIcon();
};

void ReminderProgramTest::initTestCase() {
    sessionBus = std::make_unique<PrivateSessionBus>();
    QVERIFY2(sessionBus->isValid(), qPrintable(sessionBus->errorText()));
}

void ReminderProgramTest::cleanupTestCase() {
    sessionBus.reset();
}

// Started late in the evening, the program announces nothing; at midnight the follow-up of the
// new day comes as one notification, and clicking it opens that task in the task editor, its
// project the current one.
void ReminderProgramTest::dueAtMidnightClickOpensEditor() {
    Started s(QDateTime(Today.addDays(-1), QTime(23, 59, 30)));
    QVERIFY(s.offered);
    QVERIFY(s.start({{"Rückruf Kunde", Today}, {"Nächste Woche", Today.addDays(7)}}));
    s.settle();
    QVERIFY(s.server.shown.isEmpty());
    QCOMPARE(s.window().reminderClock()->nextCheck(), QDateTime(Today, QTime(0, 0)));

    s.checkAt(QDateTime(Today, QTime(0, 0)));
    QCOMPARE(s.summaries(), QStringList{"Wiedervorlage: Rückruf Kunde (Webseite Relaunch)"});
    s.checkAt(QDateTime(Today, QTime(0, 1)));
    QCOMPARE(s.server.shown.size(), 1);

    s.server.click(s.server.shown.first().id);
    QVERIFY(s.editorShown());
    QCOMPARE(s.editor().windowTitle(), QStringLiteral("Aufgabe zu Projekt: 'Webseite Relaunch'"));
    QCOMPARE(s.editor().findChild<QLineEdit*>(QStringLiteral("ABezeichnung"))->text(),
             QStringLiteral("Rückruf Kunde"));
    QCOMPARE(s.dm().Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger(), s.added.first());
    QCOMPARE(s.dm().Projekte.fieldByName(QStringLiteral("Nr")).asInteger(), s.keys.webProject);
    QCOMPARE(s.dm().Aufgaben.state(), Dataset::State::Edit);
}

// Follow-ups due at the start come as one notification with their count; a click shows them in
// the follow-up list on the overview.
void ReminderProgramTest::severalAtOnceOneNotification() {
    Started s(QDateTime(Today, QTime(9, 0)));
    QVERIFY(s.start({{"Anruf", Today}, {"Angebot", Today.addDays(-2)}, {"Bericht", Today}}));
    s.settle();
    QCOMPARE(s.summaries(), QStringList{"3 Wiedervorlagen sind fällig"});
    QCOMPARE(s.server.shown.first().body.split('\n').size(), 3);

    s.window().navigation()->openAt(PageToolBar::Todos);
    s.server.click(s.server.shown.first().id);
    QVERIFY(QTest::qWaitFor([&] { return !s.window().navigation()->projectOpen(); }));
    QVERIFY(s.window().followUpList()->panel()->isVisible());
    QCOMPARE(s.dm().AWV.recordCount(), 3);
    QVERIFY(!s.editor().isVisible());
}

// A click while a project is open: the overview comes back and the editor opens on the task.
// While the editor holds another task, a click leaves it as it is.
void ReminderProgramTest::clickWhileProjectOpen() {
    Started s(QDateTime(Today, QTime(9, 0)));
    QVERIFY(s.start({{"Anruf", Today}}));
    s.settle();
    QCOMPARE(s.server.shown.size(), 1);
    s.window().navigation()->openAt(PageToolBar::Time);
    s.server.click(s.server.shown.first().id);
    QVERIFY(s.editorShown());
    QVERIFY(!s.window().navigation()->projectOpen());
    auto* title = s.editor().findChild<QLineEdit*>(QStringLiteral("ABezeichnung"));
    QCOMPARE(title->text(), QStringLiteral("Anruf"));

    QTest::keyClicks(title, " morgen");
    s.server.click(s.server.shown.first().id);
    PrivateSessionBus::roundTrip(QDBusConnection::sessionBus(), Service);
    QCoreApplication::processEvents();
    QCOMPARE(title->text(), QStringLiteral("Anruf morgen"));
    QVERIFY(s.editor().isVisible());
}

// With "Erinnerungen anzeigen" off, nothing is announced and the clock does not run.
void ReminderProgramTest::optionOffShowsNothing() {
    Started s(QDateTime(Today, QTime(9, 0)));
    SettingsStore(SettingsStore::Scope::User)
        .writeInteger(OrbentaKey, QStringLiteral("Erinnerungen"), 0);
    QVERIFY(s.start({{"Anruf", Today}}));
    s.waitForAnswers();
    QVERIFY(!s.window().remindersShown());
    QVERIFY(!s.window().reminderClock()->running());
    QVERIFY(!s.window().reminderClock()->timer().isActive());
    QVERIFY(s.server.shown.isEmpty());
}

// Turned on in the options dialog, the option is kept for the user and the follow-ups due are
// announced at once; turned off, the clock stops.
void ReminderProgramTest::optionTurnedOnInDialog() {
    Started s(QDateTime(Today, QTime(9, 0)));
    SettingsStore(SettingsStore::Scope::User)
        .writeInteger(OrbentaKey, QStringLiteral("Erinnerungen"), 0);
    QVERIFY(s.start({{"Anruf", Today}}));
    TForm12& dialog = s.program->optionsDialog();
    const auto setOption = [&](bool on) {
        s.window().AdvToolBarPager1()->Optionen->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("CB_Erinnerungen"));
        QCOMPARE(box->text(), QStringLiteral("Erinnerungen anzeigen"));
        QCOMPARE(box->isChecked(), !on);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(box->isChecked(), on);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BTN_Speichern")),
                          Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    };
    setOption(true);
    QCOMPARE(SettingsStore(SettingsStore::Scope::User)
                 .readInteger(OrbentaKey, QStringLiteral("Erinnerungen")),
             std::optional<int>(1));
    s.settle();
    QCOMPARE(s.summaries(), QStringList{"Wiedervorlage: Anruf (Webseite Relaunch)"});

    setOption(false);
    QVERIFY(!s.window().reminderClock()->running());
    QCOMPARE(SettingsStore(SettingsStore::Scope::User)
                 .readInteger(OrbentaKey, QStringLiteral("Erinnerungen")),
             std::optional<int>(0));
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

// Without a notification service the tray's message is asked for, and a click on it opens the
// task as the notification's would.
void ReminderProgramTest::withoutServiceTheFallback() {
    Started s(QDateTime(Today, QTime(9, 0)), false);
    QVERIFY(s.start({{"Anruf", Today.addDays(1)}}));
    s.settle();
    QStringList shown;
    s.window().desktopNotifications()->setFallback([&](const QString& title, const QString&) {
        shown << title;
        return true;
    });
    s.checkAt(QDateTime(Today.addDays(1), QTime(0, 0)));
    PrivateSessionBus::waitUntil([&] { return !shown.isEmpty(); });
    QCOMPARE(shown, QStringList{"Wiedervorlage: Anruf (Webseite Relaunch)"});
    s.window().desktopNotifications()->fallbackClicked();
    QVERIFY(s.editorShown());
    QCOMPARE(s.dm().Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger(), s.added.first());
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

// Without a notification service the reminder shows at the tray's one icon, beside the running
// stopwatch: the message keeps the icon after the stopwatch is gone, and a click on it opens the
// task; then nothing needs the icon any more. (The offscreen platform has no tray: one is assumed,
// and the desktop's click comes as the icon's signal.)
void ReminderProgramTest::withoutServiceTheOneTrayIcon() {
    TrayIcon::assumeTray(true);
    const auto noTray = qScopeGuard([] { TrayIcon::assumeTray(std::nullopt); });
    Started s(QDateTime(Today, QTime(9, 0)), false);
    QVERIFY(s.start({{"Anruf", Today.addDays(1)}}));
    s.settle();
    TrayIcon* tray = s.window().trayIcon();
    s.window().stopwatch()->start(s.keys.webProject, 0);
    QVERIFY(tray->isVisible());

    s.checkAt(QDateTime(Today.addDays(1), QTime(0, 0)));
    PrivateSessionBus::waitUntil([&] { return tray->messageWaiting(); });
    QVERIFY(tray->messageWaiting());
    const QList<QSystemTrayIcon*> icons = s.window().findChildren<QSystemTrayIcon*>();
    QCOMPARE(icons.size(), 1);
    QVERIFY(icons.first()->isVisible());

    s.env.dialogs().scriptAnswers({MessageDialogs::Answer::Yes});
    s.window().stopwatchControl()->trayDiscardAction()->trigger();
    QVERIFY(!s.window().stopwatch()->running());
    QVERIFY(tray->isVisible());

    Q_EMIT icons.first()->messageClicked();
    QVERIFY(s.editorShown());
    QCOMPARE(s.dm().Aufgaben.fieldByName(QStringLiteral("Anr")).asInteger(), s.added.first());
    QVERIFY(!tray->isVisible());
    QCOMPARE(s.window().findChildren<QSystemTrayIcon*>().size(), 1);
}

ORBENTA_TEST_MAIN(ReminderProgramTest)
#include "tst_reminderprogram.moc"
