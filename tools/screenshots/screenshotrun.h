#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QAction;
class QWidget;
class Tdm;
class TTMSForm1;

// Takes the pictures of the manual from the running program, one after the other on the event
// loop: the main window at its pages, and the dialogs, each opened through its real button or
// menu entry, taken as soon as it stands and closed again without saving. A command another
// build may not have yet is looked for by its name; when it is missing, its picture is skipped.
class ScreenshotRun : public QObject {
    Q_OBJECT
public:
    // The size the main window is taken at.
    static constexpr QSize WindowSize{1100, 700};
    // The project the pages and editors show, chosen by its title from the demo data.
    static const QString ProjectTitle;

    // `only`: the one picture to take (its file name), or empty for all.
    ScreenshotRun(TTMSForm1& window, Tdm& dm, const QString& outFolder, const QString& only);

    // Begins on the event loop; finished() follows when every picture is taken or failed.
    void start();

    const QStringList& written() const { return m_written; }
    const QStringList& skipped() const { return m_skipped; }
    const QStringList& failures() const { return m_failures; }

Q_SIGNALS:
    void finished();

private:
    using Step = std::function<void()>;
    // What is done in a dialog once it stands, before it is taken.
    using DialogStep = std::function<void(QWidget*)>;

    void buildSteps();
    void next();
    void fail(const QString& why);
    bool wanted(const QString& name) const;
    void skip(const QString& name, const QString& missing);

    // Polls until `ready` holds, lets the window settle, then runs `then`; after a while without
    // it the step fails with `what`.
    void waitUntil(const std::function<bool()>& ready, const QString& what, const Step& then);

    // Steps.
    void mainWindowShot(const QString& name, const Step& prepare);
    void dialogShot(const QString& name, const QString& dialogName, const Step& open);
    void actionDialogShot(const QString& name, const QString& actionName, const QString& dialogName,
                          const DialogStep& prepare = {});
    void timelineShot(const QString& name, const QString& buttonName, const QString& timelineName);
    void openProject(int page);
    void closeProject();
    void showPage(int page);
    void selectRow(const QString& dataset, const QString& column, const QString& text);
    void clickButton(const QString& name);

    // Within a step: the main window once it stands at its size (and `ready` holds), then
    // `then`; a dialog opened by `open`, taken and closed, then the next step.
    void shootMainWindow(const QString& name, const std::function<bool()>& ready, const Step& then);
    void shootDialog(const QString& name, const QString& dialogName, const Step& open,
                     const DialogStep& prepare = {});

    QWidget* visibleWindow(const QString& objectName) const;
    QAction* findAction(const QString& name) const;
    bool save(QWidget* widget, const QString& name);
    void closeWindow(QWidget* window);
    void addDocuments();

    TTMSForm1& m_window;
    Tdm& m_dm;
    QString m_outFolder;
    QString m_only;
    QList<Step> m_steps;
    int m_next = 0;
    QStringList m_written;
    QStringList m_skipped;
    QStringList m_failures;
    QTimer m_poll;
};
