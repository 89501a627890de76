/*
 * Checks who keeps the tray icon visible. The stopwatch asks for it through setWanted and messages
 * through showMessage; each step is replayed from a table, and the icon's visibility is recorded
 * after it. Clicks are delivered by emitting the QSystemTrayIcon child's messageClicked or
 * activated signals. The test counts both the message callbacks that run and the TrayIcon::clicked
 * emissions. Each test starts with a tray assumed present and ends with the assumption reset to
 * std::nullopt.
 */
#include "app/trayicon.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>

// The offscreen platform has no tray: the tests assume one, and click the desktop's icon by its
// signals as the desktop would.
class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TrayIcon::assumeTray(true); }
    // Resetting to std::nullopt after every test keeps the forced answer of one test, including
    // the false set in withoutTrayNothingShows, from reaching the next.
    void cleanup() { TrayIcon::assumeTray(std::nullopt); }
    void whoKeepsTheIcon_data();
    void whoKeepsTheIcon();
    void withoutTrayNothingShows();
};

void TrayIconTest::whoKeepsTheIcon_data() {
    // Steps: want/unwant (the stopwatch), plain (a message with nothing to open), open (a message
    // that opens something), message/icon (a click on the message or on the icon).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shownAfterEach"); // 1: the icon stands after the step
    // opened counts runs of the callbacks passed with "open" messages; iconClicks counts emissions
    // of TrayIcon::clicked over the whole row.
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("iconClicks");

    QTest::newRow("a message to open stands until clicked")
        << QStringList{"open", "message"} << "10" << 1 << 0;
    QTest::newRow("it outlasts the stopwatch")
        << QStringList{"want", "open", "unwant", "message"} << "1110" << 1 << 0;
    QTest::newRow("the stopwatch outlasts it")
        << QStringList{"want", "open", "message", "unwant"} << "1110" << 1 << 0;
    QTest::newRow("the icon clicked instead of the message")
        << QStringList{"open", "icon", "icon"} << "100" << 1 << 1;
    QTest::newRow("a plain message goes with the stopwatch")
        << QStringList{"want", "plain", "unwant"} << "110" << 0 << 0;
    QTest::newRow("a plain message alone stands until clicked")
        << QStringList{"plain", "want", "unwant"} << "110" << 0 << 0;
    QTest::newRow("a plain message clicked") << QStringList{"plain", "message"} << "10" << 0 << 0;
    // The plain message takes the open one's place, so the later message click runs no callback
    // and opened stays 0.
    QTest::newRow("a later message takes the earlier one's place")
        << QStringList{"open", "plain", "message"} << "110" << 0 << 0;
    QTest::newRow("the stopwatch alone, its icon clicked")
        << QStringList{"want", "icon", "unwant"} << "110" << 0 << 1;
}

void TrayIconTest::whoKeepsTheIcon() {
    QFETCH(QStringList, steps);
    QFETCH(QString, shownAfterEach);
    QFETCH(int, opened);
    QFETCH(int, iconClicks);

    TrayIcon tray;
    QSignalSpy clicked(&tray, &TrayIcon::clicked);
    int opens = 0;
    QString shown;
    for (const QString& step : steps) {
        // Looked up afresh by object name at every step, since whether the child exists depends on
        // the steps before; the click steps require it to be there.
        auto* icon = tray.findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon"));
        if (step == QLatin1String("want") || step == QLatin1String("unwant")) {
            tray.setWanted(step == QLatin1String("want"));
        } else if (step == QLatin1String("plain")) {
            QVERIFY(tray.showMessage(QStringLiteral("Orbenta"), QStringLiteral("Hinweis")));
        } else if (step == QLatin1String("open")) {
            QVERIFY(tray.showMessage(QStringLiteral("Wiedervorlage: Anruf (Projekt)"),
                                     QStringLiteral("Wiedervorlage: Anruf (Projekt)"),
                                     [&] { ++opens; }));
        } else if (step == QLatin1String("message")) {
            QVERIFY(icon);
            Q_EMIT icon->messageClicked();
        } else {
            QVERIFY(icon);
            Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
        }
        // One character per step, so "1110" means visible after each of the first three steps and
        // hidden after the fourth.
        shown += tray.isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    }
    QCOMPARE(shown, shownAfterEach);
    QCOMPARE(opens, opened);
    QCOMPARE(clicked.size(), iconClicks);
    // However many asked for it, the program has one icon.
    QCOMPARE(tray.findChildren<QSystemTrayIcon*>().size(), 1);
}

void TrayIconTest::withoutTrayNothingShows() {
    // With no tray, showMessage reports failure and setWanted shows nothing. No message is kept
    // waiting, no QSystemTrayIcon child is created, and the callback never runs.
    TrayIcon::assumeTray(false);
    TrayIcon tray;
    bool opened = false;
    QVERIFY(!tray.showMessage(QStringLiteral("Orbenta"), QStringLiteral("Hinweis"),
                              [&] { opened = true; }));
    tray.setWanted(true);
    QVERIFY(!tray.isVisible());
    QVERIFY(!tray.messageWaiting());
    QVERIFY(tray.findChildren<QSystemTrayIcon*>().isEmpty());
    QVERIFY(!opened);
}

ORBENTA_TEST_MAIN(TrayIconTest)
#include "tst_trayicon.moc"
