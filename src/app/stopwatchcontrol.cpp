/*
 * Ties the stopwatch to the main window. A task menu action, the two page buttons and two tray
 * actions start, stop or discard it, and its signals refresh the captions, the tray and the window
 * title. Stopping goes through the time editor: stopRequested opens a new entry over the measured
 * period. Only the editor's saved signal finishes the stopwatch and begins a start that waited on
 * it, while closing the editor cancels both. m_stopping and m_pendingStart carry that state
 * between the calls.
 */
#include "app/stopwatchcontrol.h"

#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "app/trayicon.h"
#include "data/tdm.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "stopwatch/stopwatch.h"
#include "tasks/tasklist.h"
#include "timerec/timeentryeditor.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

// Captions of the toggle action and of both page buttons, for running and for idle.
const QString StopCaption = QStringLiteral("&Anhalten");
const QString StartCaption = QStringLiteral("&Stoppuhr");

// Key of the current row, or 0 when the dataset is closed or has no current row. Every caller
// treats 0 as nothing selected.
int currentKey(Dataset& data, const QString& column) {
    if (!data.active() || data.recNo() < 0)
        return 0;
    return data.fieldByName(column).asInteger();
}

} // namespace

// m_baseTitle starts from the window's title at construction; the event filter keeps it current
// afterwards.
StopwatchControl::StopwatchControl(TTMSForm1& window, Tdm& dm, Stopwatch& stopwatch, TrayIcon& tray)
    : QObject(&window), m_window(window), m_dm(dm), m_stopwatch(stopwatch), m_tray(tray),
      m_startAction(new QAction(QStringLiteral("Zeit starten"), this)),
      m_toggleAction(new QAction(StartCaption, this)),
      m_trayStop(new QAction(QStringLiteral("Anhalten"), this)),
      m_trayDiscard(new QAction(QStringLiteral("Verwerfen"), this)),
      m_baseTitle(window.windowTitle()) {
    setObjectName(QStringLiteral("StopwatchControl"));
    m_startAction->setObjectName(QStringLiteral("Zeitstarten1"));
    m_toggleAction->setObjectName(QStringLiteral("StopwatchToggle"));
    m_trayStop->setObjectName(QStringLiteral("TrayStop"));
    m_trayDiscard->setObjectName(QStringLiteral("TrayDiscard"));

    // "Zeit starten" beside the task list's other time entries.
    QMenu* taskMenu = window.taskList()->PMenu_ToDos();
    // Inserted before the action named N18. When no such action is found, the null result makes
    // insertAction append at the end.
    taskMenu->insertAction(taskMenu->findChild<QAction*>(QStringLiteral("N18")), m_startAction);
    PageToolBar* bar = window.AdvToolBarPager1();
    // The buttons keep captions of their own: a button showing an action drops its mnemonic.
    for (QToolButton* button : {bar->BTN_StopwatchTodo, bar->BTN_StopwatchTime})
        connect(button, &QToolButton::clicked, m_toggleAction, &QAction::trigger);
    m_tray.menu()->addAction(m_trayStop);
    m_tray.menu()->addAction(m_trayDiscard);

    connect(m_startAction, &QAction::triggered, this, guarded([this] { startOnSelectedTask(); }));
    connect(m_toggleAction, &QAction::triggered, this, guarded([this] { toggleFromPage(); }));
    connect(m_trayStop, &QAction::triggered, this, guarded([this] { stop(); }));
    connect(m_trayDiscard, &QAction::triggered, this, guarded([this] { discard(); }));
    // A click on the tray icon restores the window and brings it to the front.
    connect(&m_tray, &TrayIcon::clicked, this, [this] {
        m_window.showNormal();
        m_window.raise();
        m_window.activateWindow();
    });

    // Each start, restart, stop and tick redraws the captions, the title and the tray tooltip.
    connect(&m_stopwatch, &Stopwatch::started, this, &StopwatchControl::showState);
    connect(&m_stopwatch, &Stopwatch::startedAgain, this, &StopwatchControl::showState);
    connect(&m_stopwatch, &Stopwatch::stopped, this, &StopwatchControl::showState);
    connect(&m_stopwatch, &Stopwatch::tick, this, &StopwatchControl::showState);
    // The period from stopRequested is what the new time entry covers.
    connect(&m_stopwatch, &Stopwatch::stopRequested, this,
            [this](const StopwatchPeriod& period) { runGuarded([&] { openEditor(period); }); });
    connect(&m_stopwatch, &Stopwatch::tenHoursReached, this,
            [this] { tell(QStringLiteral("Die Stoppuhr läuft seit 10 Stunden.")); });
    connect(&m_stopwatch, &Stopwatch::midnightPassed, this,
            [this] { tell(QStringLiteral("Die Stoppuhr läuft über Mitternacht.")); });

    // Without a time editor these connections are missing, and openEditor returns early too, so
    // the stopwatch is never finished here.
    if (TForm6* editor = window.dialogs().timeEditor) {
        connect(editor, &TForm6::saved, this, guarded([this] { entrySaved(); }));
        connect(editor, &TForm6::closed, this, [this] { editorClosed(); });
    }
    // Watches the window's title, show, hide and state events.
    window.installEventFilter(this);
    // Sets the shown flag and the captions before any stopwatch signal arrives.
    updateShown();
    showState();
}

void StopwatchControl::restore() {
    // Only when restore reports a stopwatch brought back is the user told since when it runs, as
    // day.month.year hours:minutes.
    if (!m_stopwatch.restore())
        return;
    MessageDialogs::instance().message(
        QStringLiteral("Die Stoppuhr läuft seit %1 weiter.")
            .arg(m_stopwatch.begin().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
}

// Starts on the task list's current task, with the project taken from its AProjectnr. No current
// task means nothing happens.
void StopwatchControl::startOnSelectedTask() {
    Dataset& tasks = m_dm.Aufgaben;
    const int task = currentKey(tasks, QStringLiteral("Anr"));
    if (task == 0)
        return;
    startFor(tasks.fieldByName(QStringLiteral("AProjectnr")).asInteger(), task);
}

// While running, the button stops the stopwatch. Otherwise it starts only on an open project that
// has not been deleted meanwhile.
void StopwatchControl::toggleFromPage() {
    if (m_stopwatch.running()) {
        stop();
        return;
    }
    Navigation* nav = m_window.navigation();
    if (!nav->projectOpen() || nav->closeIfProjectDeleted())
        return;
    const int project = currentKey(m_dm.Projekte, QStringLiteral("Nr"));
    if (project == 0)
        return;
    // On the task page the selected task; on the time page the project alone.
    const int task = nav->activePage() == PageToolBar::Todos
                         ? currentKey(m_dm.Aufgaben, QStringLiteral("Anr"))
                         : 0;
    startFor(project, task);
}

// A start while running asks first. On yes the new start waits in m_pendingStart and the running
// one is stopped; the new one begins in entrySaved, once the old period's entry is saved.
void StopwatchControl::startFor(int project, int task) {
    if (project == 0)
        return;
    if (!m_stopwatch.running()) {
        m_stopwatch.start(project, task);
        return;
    }
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        QStringLiteral("Stoppuhr"),
        QStringLiteral("Die Stoppuhr läuft schon für '%1'. Anhalten und neu starten?")
            .arg(m_stopwatch.title()));
    if (answer != MessageDialogs::Answer::Yes)
        return;
    m_pendingStart = Start{project, task};
    stop();
}

// Stopping while idle also drops a start that was waiting.
void StopwatchControl::stop() {
    if (!m_stopwatch.running()) {
        m_pendingStart.reset();
        return;
    }
    m_stopwatch.stop();
}

// Asks before the measured time is thrown away; only a yes discards it.
void StopwatchControl::discard() {
    if (!m_stopwatch.running())
        return;
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        QStringLiteral("Stoppuhr"),
        QStringLiteral("Die Stoppuhr für '%1' verwerfen? Die gemessene Zeit geht verloren.")
            .arg(m_stopwatch.title()));
    if (answer == MessageDialogs::Answer::Yes)
        m_stopwatch.discard();
}

void StopwatchControl::openEditor(const StopwatchPeriod& period) {
    TForm6* editor = m_window.dialogs().timeEditor;
    if (!editor)
        return;
    // An editor already open drops the waiting start. If it is the stopwatch's own entry
    // (m_stopping), it comes to the front. Otherwise the user is asked to close it first, and the
    // stopwatch keeps running.
    if (editor->isVisible()) {
        m_pendingStart.reset();
        if (m_stopping) {
            editor->raise();
            editor->activateWindow();
        } else {
            MessageDialogs::instance().message(
                QStringLiteral("Die Stoppuhr läuft weiter: Bitte schließen Sie zuerst die "
                               "geöffnete Zeiterfassung."));
        }
        return;
    }
    // The new entry needs its project as the current row of Projekte; when it cannot be found, the
    // waiting start is dropped as well.
    if (!makeProjectCurrent(period.project)) {
        m_pendingStart.reset();
        return;
    }
    TimeList* times = m_window.timeList();
    if (!m_window.navigation()->projectOpen()) {
        // Over the overview, as "Zeiterfassung hinzufügen" there: both lists for the project.
        TaskList* tasks = m_window.taskList();
        tasks->setBaseText(TaskList::openTasksOf(period.project));
        tasks->clearOrderText();
        tasks->showaufgaben();
        times->setProject(period.project);
        times->showtimes();
    } else if (!m_dm.Time.active()) {
        times->setProject(period.project);
        times->showtimes();
    }
    editor->newEntryOver(period.task, period.from, period.to);
    // Marks the open editor as the stopwatch's own entry until it is saved or closed.
    m_stopping = true;
}

// Returns at once when the project is already current. Otherwise it closes an open project and
// searches the rows of Projekte for a matching Nr, skipping null keys. When no row matches, it
// shows a message and returns false.
bool StopwatchControl::makeProjectCurrent(int project) {
    Dataset& projects = m_dm.Projekte;
    if (currentKey(projects, QStringLiteral("Nr")) == project)
        return true;
    Navigation* nav = m_window.navigation();
    if (nav->projectOpen())
        nav->BTN_PRClosePRClick();
    const int key = projects.active() ? projects.fieldIndex(QStringLiteral("Nr")) : -1;
    // key is -1 when Projekte is inactive or has no Nr column, which ends the loop before the
    // first row.
    for (int row = 0; key >= 0 && row < projects.recordCount(); ++row) {
        if (!projects.isNull(row, key) && projects.value(row, key).toInt() == project) {
            projects.moveTo(row);
            return true;
        }
    }
    MessageDialogs::instance().message(
        QStringLiteral("Das Projekt der Stoppuhr steht nicht in der Projektliste. Die Stoppuhr "
                       "läuft weiter."));
    return false;
}

// Ignores saves of entries that the stopwatch did not open. The waiting start is copied and
// cleared before finish, so the new measurement begins only after the old one has ended.
void StopwatchControl::entrySaved() {
    if (!m_stopping)
        return;
    m_stopping = false;
    const std::optional<Start> next = m_pendingStart;
    m_pendingStart.reset();
    m_stopwatch.finish();
    if (next)
        m_stopwatch.start(next->project, next->task);
}

void StopwatchControl::editorClosed() {
    // Cancelled: the stopwatch runs on, and nothing new starts.
    m_stopping = false;
    m_pendingStart.reset();
}

// The title is set while m_settingTitle is true, so the filter does not take the composed title as
// the new base. A base of "Orbenta" becomes "Orbenta – läuft: " followed by the stopwatch's title
// and elapsed time.
void StopwatchControl::showState() {
    const bool running = m_stopwatch.running();
    m_toggleAction->setText(running ? StopCaption : StartCaption);
    PageToolBar* bar = m_window.AdvToolBarPager1();
    for (QToolButton* button : {bar->BTN_StopwatchTodo, bar->BTN_StopwatchTime})
        button->setText(m_toggleAction->text());
    m_trayStop->setEnabled(running);
    m_trayDiscard->setEnabled(running);
    const QString shown =
        running ? m_stopwatch.title() + QLatin1Char(' ') + m_stopwatch.elapsedText() : QString();
    {
        const QScopedValueRollback<bool> setting(m_settingTitle, true);
        m_window.setWindowTitle(running ? m_baseTitle + QStringLiteral(" – läuft: ") + shown
                                        : m_baseTitle);
    }
    m_tray.setToolTip(running ? QStringLiteral("Stoppuhr: ") + shown : QString());
    m_tray.setWanted(running);
}

// Shown means the window is visible and not minimized.
void StopwatchControl::updateShown() {
    m_stopwatch.setShown(m_window.isVisible() && !m_window.isMinimized());
}

// Only observes: the base class result is returned, so no event is swallowed.
bool StopwatchControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            // The pages set the title; the running time goes on at its end.
            if (!m_settingTitle) {
                m_baseTitle = m_window.windowTitle();
                if (m_stopwatch.running())
                    showState();
            }
            break;
        case QEvent::Hide:
            m_stopwatch.setShown(false);
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            updateShown();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// When the tray cannot show the message, a message dialog shows it instead.
void StopwatchControl::tell(const QString& text) {
    if (!m_tray.showMessage(QStringLiteral("Orbenta"), text))
        MessageDialogs::instance().message(text);
}
