/*
 * Catches F1 anywhere in the application outside the main window and opens the manual chapter
 * found by walking outward from the receiving widget's window. The filter is installed on the
 * application in the constructor and removed in the destructor.
 */
#include "app/helpkey.h"

#include "help/chapters.h"
#include "platform/guarded.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

HelpKey::HelpKey(QWidget* mainWindow, std::function<void(const QString&)> openChapter,
                 std::function<QString()> pageChapter, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_openChapter(std::move(openChapter)),
      m_pageChapter(std::move(pageChapter)) {
    qApp->installEventFilter(this);
}

HelpKey::~HelpKey() {
    // After the application object is destroyed, qApp is null and there is no filter left to
    // remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

QString HelpKey::chapterFor(QWidget* receiver) const {
    // Each step moves to the top-level window of the previous window's parent widget. Example: a
    // dialog owned by an editor is checked first, then the editor, and the main window, if
    // reached, answers with the page's chapter.
    for (QWidget* window = receiver ? receiver->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == m_mainWindow)
            return m_pageChapter();
        const QString chapter = Chapters::forWindow(
            window->objectName(), QLatin1String(window->metaObject()->className()));
        if (!chapter.isEmpty())
            return chapter;
    }
    return Chapters::index();
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 || receiver->window() == m_mainWindow)
        return false;
    // Taken here, so that it is not passed on to the parents and opened again.
    runGuarded([&] { m_openChapter(chapterFor(receiver)); });
    return true;
}
