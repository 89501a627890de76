#pragma once

#include "platform/guarded.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>

// Adds a named entry to a menu. The entry runs from a signal: an error shows the message box
// and the program goes on.
template <typename F>
QAction* addMenuEntry(QMenu* menu, const char* name, const QString& caption, QObject* context,
                      F f) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, context, [f] { runGuarded(f); });
    return action;
}

inline QAction* addMenuSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}
