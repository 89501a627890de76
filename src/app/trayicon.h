#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;

// The program's one icon in the desktop's tray, where the desktop has one: it stands while
// something wants it (the running stopwatch), carries that one's tool tip and menu, and shows
// the messages of all (the stopwatch's notes, the reminders where the desktop has no
// notification service). A message that opens something when clicked keeps the icon until it is
// clicked (or the icon is); a plain message keeps it only while nothing else does, until it is
// clicked. Without a tray nothing shows and showMessage() says so, so that the caller can tell
// the user another way.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray now (one that shows messages, for showMessage()).
    static bool available();
    // Tests on a platform without a tray (offscreen) assume one, or none; nothing: ask Qt.
    static void assumeTray(std::optional<bool> present);

    // The menu of the icon (built by its users; it exists also without a tray).
    QMenu* menu() const { return m_menu; }
    void setToolTip(const QString& text);
    QString toolTip() const { return m_toolTip; }
    // The icon stands while it is wanted (or a message needs it).
    void setWanted(bool wanted);
    bool wanted() const { return m_wanted; }
    bool isVisible() const;

    // Shows a message at the icon; false (nothing shown) where the desktop has no tray. A click
    // on it, or on the icon while it waits, runs onClick; a later message takes its place.
    bool showMessage(const QString& title, const QString& text, std::function<void()> onClick = {});
    // Whether a message with something to open waits for its click.
    bool messageWaiting() const { return bool(m_onClick); }

Q_SIGNALS:
    // The user clicked the message shown last.
    void messageClicked();
    // The user clicked the icon itself (while no message waits for a click).
    void clicked();

private:
    QSystemTrayIcon* icon();
    void updateVisibility();
    void takeClick();

    QMenu* m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    QString m_toolTip;
    bool m_wanted = false;
    bool m_plainMessageShown = false;
    std::function<void()> m_onClick;
};
