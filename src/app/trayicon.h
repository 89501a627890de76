#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// The program's icon in the desktop's tray, where the desktop has one: it stands while
// something wants it (the running stopwatch), carries that one's tool tip and menu, and shows
// messages (for which it stands as long as the message does). Without a tray nothing shows and
// showMessage() says so, so that the caller can tell the user another way.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray now.
    static bool available();

    // The menu of the icon (built by its users; it exists also without a tray).
    QMenu* menu() const { return m_menu; }
    void setToolTip(const QString& text);
    QString toolTip() const { return m_toolTip; }
    // The icon stands while it is wanted (or a message shows).
    void setWanted(bool wanted);
    bool wanted() const { return m_wanted; }
    bool isVisible() const;

    // Shows a message at the icon; false (nothing shown) where the desktop has no tray.
    bool showMessage(const QString& title, const QString& text);

Q_SIGNALS:
    // The user clicked the message shown last.
    void messageClicked();
    // The user clicked the icon itself.
    void clicked();

private:
    QSystemTrayIcon* icon();
    void updateVisibility();

    QMenu* m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    QString m_toolTip;
    bool m_wanted = false;
    bool m_messageShown = false;
};
