#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QAction;
class QWidget;
class Stopwatch;
struct StopwatchPeriod;
class TrayIcon;
class TTMSForm1;
class Tdm;

// What the windows make of the stopwatch: the commands "Zeit starten" (the task list's menu)
// and "&Stoppuhr"/"&Anhalten" (the tool bars of the pages "Aufgaben" and "Zeitnahme"), the
// running time at the end of the window title and in the tray's tool tip, the tray's
// "Anhalten" and "Verwerfen", and the time entry editor that stopping opens. The stopwatch
// ends only once that entry is stored: cancelling the editor leaves it running.
class StopwatchControl : public QObject {
    Q_OBJECT
public:
    StopwatchControl(TTMSForm1& window, Tdm& dm, Stopwatch& stopwatch, TrayIcon& tray);

    // "Zeit starten": the task selected in the task list.
    QAction* startAction() const { return m_startAction; }
    // "&Stoppuhr" while nothing runs, "&Anhalten" while it runs; both tool-bar buttons show it.
    QAction* toggleAction() const { return m_toggleAction; }
    QAction* trayStopAction() const { return m_trayStop; }
    QAction* trayDiscardAction() const { return m_trayDiscard; }

    // After the database opened: a stopwatch left running is found again and goes on.
    void restore();
    // Starts for the project and the task (0: the project alone); while another runs, asks
    // first whether to stop it (the editor opens; the new one starts once its entry is stored).
    void startFor(int project, int task);
    // Opens the editor on the time measured so far.
    void stop();
    // Asks, then drops the time measured.
    void discard();

    // The window title as the pages set it, without the running time.
    QString baseTitle() const { return m_baseTitle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startOnSelectedTask();
    void toggleFromPage();
    void openEditor(const StopwatchPeriod& period);
    bool makeProjectCurrent(int project);
    void entrySaved();
    void editorClosed();
    void showState();
    void updateShown();
    void tell(const QString& text);

    TTMSForm1& m_window;
    Tdm& m_dm;
    Stopwatch& m_stopwatch;
    TrayIcon& m_tray;
    QAction* m_startAction;
    QAction* m_toggleAction;
    QAction* m_trayStop;
    QAction* m_trayDiscard;
    QString m_baseTitle;
    bool m_settingTitle = false;
    // The editor is open on the stopwatch's time.
    bool m_stopping = false;
    struct Start {
        int project;
        int task;
    };
    // To start once the running one's entry is stored.
    std::optional<Start> m_pendingStart;
};
