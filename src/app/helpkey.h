#pragma once

#include <QObject>
#include <functional>

class QWidget;

// F1 in a window other than the main window (an editor, a dialog, the print preview) opens the
// manual's chapter of that window; the main window's own F1 is the keyboard shortcuts'. It
// watches the whole application, as a modal dialog runs outside the main window's reach.
class HelpKey : public QObject {
    Q_OBJECT
public:
    // openChapter opens a chapter file of the manual; pageChapter is the chapter of the main
    // window's current page, for windows that belong to it (its menus).
    HelpKey(QWidget* mainWindow, std::function<void(const QString&)> openChapter,
            std::function<QString()> pageChapter, QObject* parent = nullptr);
    ~HelpKey() override;

    // The chapter of the window a key typed into `receiver` reaches: the first window, going
    // from it to its parents, that the manual describes; the page's chapter when that is the
    // main window; else the table of contents.
    QString chapterFor(QWidget* receiver) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_mainWindow;
    std::function<void(const QString&)> m_openChapter;
    std::function<QString()> m_pageChapter;
};
