/*
 * Keeps one QSystemTrayIcon, made only when first needed, whose visibility follows three reasons
 * at once: the icon is wanted, a plain message is on show, or a message's click callback still
 * waits. setWanted(), showMessage() and takeClick() each change one reason and then call
 * updateVisibility(), which makes the icon if it must show and shows or hides it. A click on the
 * message, or on the icon while a callback waits, ends in takeClick().
 */
#include "app/trayicon.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <utility>

namespace {
// Set by assumeTray(); while it holds a value, available() returns it and showMessage() skips Qt's
// check for message support.
std::optional<bool> assumedTray;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_menu(new QMenu) {
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
}

TrayIcon::~TrayIcon() {
    delete m_icon;
    // The menu is made without a Qt parent, so only this delete frees it.
    delete m_menu;
}

bool TrayIcon::available() {
    if (assumedTray)
        return *assumedTray;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::assumeTray(std::optional<bool> present) {
    assumedTray = present;
}

QSystemTrayIcon* TrayIcon::icon() {
    // Made only where a tray exists: elsewhere Qt would warn at every use.
    if (!m_icon && available()) {
        QIcon picture = QApplication::windowIcon();
        if (picture.isNull())
            picture = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        m_icon = new QSystemTrayIcon(picture, this);
        m_icon->setObjectName(QStringLiteral("TrayIcon"));
        m_icon->setContextMenu(m_menu);
        m_icon->setToolTip(m_toolTip);
        connect(m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
            // Clicking the message ends the plain message's claim on the icon.
            m_plainMessageShown = false;
            Q_EMIT messageClicked();
            takeClick();
        });
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason != QSystemTrayIcon::Trigger &&
                        reason != QSystemTrayIcon::DoubleClick)
                        return;
                    // Once the message has gone from the screen, the icon stands for it.
                    if (m_onClick)
                        takeClick();
                    else
                        Q_EMIT clicked();
                });
    }
    return m_icon;
}

void TrayIcon::takeClick() {
    // The callback is cleared before it runs, so updateVisibility() already drops its claim, and a
    // callback that shows a new message keeps that message's callback.
    const std::function<void()> open = std::exchange(m_onClick, {});
    updateVisibility();
    if (open)
        open();
}

void TrayIcon::setToolTip(const QString& text) {
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    if (m_icon)
        m_icon->setToolTip(text);
}

void TrayIcon::setWanted(bool wanted) {
    m_wanted = wanted;
    if (wanted)
        m_plainMessageShown = false; // from now on it stands for the one who wants it
    updateVisibility();
}

bool TrayIcon::isVisible() const {
    return m_icon && m_icon->isVisible();
}

void TrayIcon::updateVisibility() {
    const bool show = m_wanted || m_plainMessageShown || m_onClick;
    // Hiding never creates the icon; only a reason to show calls icon().
    if (QSystemTrayIcon* tray = show ? icon() : m_icon)
        tray->setVisible(show);
}

bool TrayIcon::showMessage(const QString& title, const QString& text,
                           std::function<void()> onClick) {
    QSystemTrayIcon* tray = icon();
    // A null icon means no tray, including a tray assumed absent.
    if (!tray || !(assumedTray || QSystemTrayIcon::supportsMessages()))
        return false;
    m_onClick = std::move(onClick);
    // A plain message holds the icon only when nothing else does: with a callback, m_onClick holds
    // it, and while wanted, m_wanted does.
    m_plainMessageShown = !m_onClick && !m_wanted;
    updateVisibility();
    tray->showMessage(title, text, QSystemTrayIcon::Information);
    return true;
}
