// The main window's share of the reminders of due follow-ups: the clock from the first showing
// on, the desktop's notifications (or the tray icon's message), and what a click on one opens.
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/trayicon.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "platform/guarded.h"
#include "reminders/desktopnotifications.h"
#include "reminders/reminderclock.h"
#include "reminders/reminderoption.h"
#include "tasks/followuplist.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

void TTMSForm1::wireReminders() {
    m_reminderClock = new ReminderClock(m_dm->ADOConnection1, this);
    m_reminderClock->setObjectName(QStringLiteral("ReminderClock"));
    m_reminderClock->setErrorHandler([](const std::exception& e) { reportUnhandledError(e); });
    m_notifications = new DesktopNotifications(QDBusConnection::sessionBus(), this);
    m_notifications->setObjectName(QStringLiteral("DesktopNotifications"));
    // Where the desktop has no notification service, the tray's one icon shows the message; a
    // click on it opens what it names.
    m_notifications->setFallback([this](const QString& title, const QString& body) {
        return m_tray && m_tray->showMessage(title, body.isEmpty() ? title : body,
                                             [this] { m_notifications->fallbackClicked(); });
    });
    connect(m_reminderClock, &ReminderClock::due, m_notifications, &DesktopNotifications::announce);
    connect(
        m_notifications, &DesktopNotifications::taskChosen, this,
        [this](int task, int project) { runGuarded([&] { openRemindedTask(task, project); }); });
    connect(m_notifications, &DesktopNotifications::followUpsChosen, this,
            guarded([this] { showDueFollowUps(); }));
}

void TTMSForm1::startReminders() {
    m_reminderClock->stop();
    if (m_firstShow || !m_dm->ADOConnection1.connected())
        return;
    m_showReminders = ReminderOption::shown();
    if (!m_showReminders)
        return;
    // Once the window stands, so a click on the first reminder finds it ready.
    QTimer::singleShot(0, m_reminderClock, [this] {
        if (m_showReminders && !m_reminderClock->running())
            runGuarded([this] { m_reminderClock->start(); });
    });
}

bool TTMSForm1::bringUpForReminder() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // An entry dialog or a modal window is open: it stays in front with what was typed.
    if (!isEnabled() || QApplication::activeModalWidget() || editorHoldsChanges()) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return false;
    }
    return true;
}

void TTMSForm1::openRemindedTask(int task, int project) {
    if (!bringUpForReminder())
        return;
    // The follow-up list, on the overview, edits the task.
    if (m_navigation->projectOpen())
        m_navigation->BTN_PRClosePRClick();
    else
        m_followUps->UpdateWV();
    m_followUps->editTask(task, project);
}

void TTMSForm1::showDueFollowUps() {
    if (!bringUpForReminder())
        return;
    if (m_navigation->projectOpen())
        m_navigation->BTN_PRClosePRClick();
    else
        m_followUps->UpdateWV();
    if (m_dm->AWV.active() && !m_dm->AWV.isEmpty()) {
        m_dm->AWV.first();
        m_followUps->grid()->setFocus();
    }
}
