#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QObject>

// The desktop's screen saver service as the program sees it on the session bus: the idle time
// runs on the program's clock from the user's last activity, and locking or unlocking the
// screen is announced by ActiveChanged. Counts the questions about the idle time.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    static constexpr const char* Service = "org.freedesktop.ScreenSaver";
    static constexpr const char* Path = "/org/freedesktop/ScreenSaver";

    int idleQuestions = 0;

    // The user presses a key or moves the mouse now.
    void activity() { m_lastActivity = Clock::now(); }
    void lock() {
        m_active = true;
        Q_EMIT ActiveChanged(true);
    }
    // Typing the password is activity too.
    void unlock() {
        activity();
        m_active = false;
        Q_EMIT ActiveChanged(false);
    }

public Q_SLOTS:
    uint GetSessionIdleTime() {
        ++idleQuestions;
        return uint(qMax<qint64>(0, m_lastActivity.msecsTo(Clock::now())));
    }
    bool GetActive() { return m_active; }

Q_SIGNALS:
    void ActiveChanged(bool active);

private:
    QDateTime m_lastActivity = Clock::now();
    bool m_active = false;
};
