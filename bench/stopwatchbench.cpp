// orbenta-stopwatchbench [--seconds <n>]
//
// How often the program wakes while its stopwatch runs: the whole main window on a fresh
// database, the stopwatch started on a task, the wake-ups of the event loop (and the timer
// events among them) counted over a minute of real time (or n seconds), with the window shown
// and with it hidden. The floor is the same window over the same time without a stopwatch. A
// measurement, not a test: the exit code does not depend on the figures.
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/stopwatchcontrol.h"
#include "benchoutput.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "lists/columnchooser.h"
#include "masterdata/mastertableseditor.h"
#include "platform/messagedialogs.h"
#include "platform/orbentaapplication.h"
#include "platform/settingsstore.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projecteditor.h"
#include "stopwatch/stopwatch.h"
#include "tasks/taskeditor.h"
#include "timerec/timeentryeditor.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Counts the timer events delivered anywhere in the program.
class TimerEventCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

struct Counts {
    int wakeUps = 0;
    int timerEvents = 0;
};

// Runs the event loop for the time given and counts what woke it.
Counts measure(int seconds) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    TimerEventCounter timers;
    Counts counts;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
                                             [&counts] { ++counts.wakeUps; });
    qApp->installEventFilter(&timers);
    end.start(seconds * 1000);
    loop.exec();
    qApp->removeEventFilter(&timers);
    QObject::disconnect(connection);
    // The end timer's own wake-up belongs to the measurement, not to the program.
    counts.wakeUps = std::max(0, counts.wakeUps - 1);
    counts.timerEvents = std::max(0, timers.count - 1);
    return counts;
}

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Without a display of its own it measures on the off-screen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrbentaApplication app(argc, argv);
    int seconds = 60;
    const QStringList args = app.arguments();
    if (const int at = args.indexOf(QStringLiteral("--seconds")); at > 0 && at + 1 < args.size())
        seconds = std::max(1, args.at(at + 1).toInt());

    QTemporaryDir folder;
    QStandardPaths::setTestModeEnabled(true);
    SettingsStore::setLocations(folder.filePath(QStringLiteral("machine/Orbenta.json")),
                                folder.filePath(QStringLiteral("user/Orbenta.json")));
    MessageDialogs::instance().setScripted(true);
    const QString databaseFolder = folder.path() + QStringLiteral("/Daten/");
    QDir().mkpath(databaseFolder);
    createDatabase(databaseFolder + QStringLiteral("ORBTData.mdb"));
    SettingsStore(SettingsStore::Scope::Machine)
        .writeString(OrbentaKey, QStringLiteral("DBPath"), databaseFolder);

    auto window = std::make_unique<TTMSForm1>(folder.path() + QStringLiteral("/Programm/"));
    auto dm = std::make_unique<Tdm>(window->programFolder());
    Dialogs dialogs;
    dialogs.projectEditor = new TForm3(*dm, window.get());
    dialogs.taskEditor = new TForm5(*dm, window.get());
    dialogs.timeEditor = new TForm6(*dm, window.get());
    dialogs.newFolderDialog = new TForm4(window.get());
    dialogs.deletionWindow = new TPRDelete(window.get());
    dialogs.optionsDialog = new TForm12(*dm, window.get());
    dialogs.columnChooser = new TForm7(window.get());
    dialogs.masterTablesEditor = new TForm11(*dm, window.get());
    window->attach(*dm, dialogs);
    window->show();
    settle(3000);

    Dataset rows(dm->ADOConnection1, QStringLiteral("rows"));
    rows.setSql(QStringLiteral("Select * From Projects"));
    rows.open();
    rows.append();
    rows.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Messung"));
    rows.post();
    const int project = rows.fieldByName(QStringLiteral("Nr")).asInteger();
    rows.close();
    rows.setSql(QStringLiteral("Select * From Aufgaben"));
    rows.open();
    rows.append();
    rows.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(project);
    rows.fieldByName(QStringLiteral("ABezeichnung")).setAsString(QStringLiteral("Zählen"));
    rows.post();
    const int task = rows.fieldByName(QStringLiteral("Anr")).asInteger();
    rows.close();

    say(QStringLiteral("stopwatch wake-ups over %1 s of real time (offscreen: %2)")
            .arg(seconds)
            .arg(QGuiApplication::platformName()));
    const auto report = [seconds](const char* what, const Counts& counts, const Counts& floor) {
        say(QStringLiteral("  %1 wake-ups %2 (%3/s), timer events %4; over the floor %5 wake-ups")
                .arg(QLatin1String(what), -28)
                .arg(counts.wakeUps, 5)
                .arg(double(counts.wakeUps) / seconds, 0, 'f', 2)
                .arg(counts.timerEvents, 5)
                .arg(counts.wakeUps - floor.wakeUps));
    };
    const Counts floor = measure(seconds);
    report("floor: shown, no stopwatch", floor, floor);

    window->stopwatchControl()->startFor(project, task);
    settle(1000);
    const Counts shown = measure(seconds);
    report("running, window shown", shown, floor);

    window->hide();
    settle(1000);
    const Counts hidden = measure(seconds);
    report("running, window hidden", hidden, floor);

    window->stopwatch()->discard();
    window.reset();
    return 0;
}
