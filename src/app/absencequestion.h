#pragma once

#include <QDateTime>
#include <QObject>

class AbsenceWatcher;
class Stopwatch;

// What the program does when the user comes back from an absence while the stopwatch runs: it
// asks "Sie waren von 12:10 bis 12:45 abwesend." and keeps the time, subtracts the absence,
// or stops the stopwatch at the absence's beginning (the time entry editor then opens as for
// "Anhalten"). Also switches the watcher on and off with the stopwatch and lets its display
// tick drive the watcher's questions to the desktop.
class AbsenceQuestion : public QObject {
    Q_OBJECT
public:
    // The buttons, in this order; the first is the default.
    static const QString KeepButton;
    static const QString SubtractButton;
    static const QString StopButton;

    AbsenceQuestion(Stopwatch& stopwatch, AbsenceWatcher& watcher, QObject* parent = nullptr);

    // "Sie waren von 12:10 bis 12:45 abwesend.", with the dates as well when the days differ.
    static QString text(const QDateTime& begin, const QDateTime& end);

    // Asks about the absence and does what the user chose.
    void ask(const QDateTime& begin, const QDateTime& end);

private:
    Stopwatch& m_stopwatch;
    AbsenceWatcher& m_watcher;
    bool m_asking = false;
};
