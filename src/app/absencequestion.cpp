/*
 * Asks the user about an absence while the stopwatch runs, then changes the stopwatch according to
 * the answer. The constructor couples the watcher to the stopwatch's start, stop and tick signals.
 * It also routes the watcher's returned signal into ask(), which trims the absence to the running
 * time and lets only one question stand at a time.
 */
#include "app/absencequestion.h"

#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "stopwatch/absencewatcher.h"
#include "stopwatch/stopwatch.h"

#include <QScopeGuard>

const QString AbsenceQuestion::KeepButton = QStringLiteral("Zeit behalten");
const QString AbsenceQuestion::SubtractButton = QStringLiteral("Abwesenheit abziehen");
const QString AbsenceQuestion::StopButton = QStringLiteral("Bei Beginn der Abwesenheit anhalten");

AbsenceQuestion::AbsenceQuestion(Stopwatch& stopwatch, AbsenceWatcher& watcher, QObject* parent)
    : QObject(parent), m_stopwatch(stopwatch), m_watcher(watcher) {
    connect(&stopwatch, &Stopwatch::started, &watcher, &AbsenceWatcher::start);
    connect(&stopwatch, &Stopwatch::startedAgain, &watcher, &AbsenceWatcher::start);
    connect(&stopwatch, &Stopwatch::stopped, &watcher, &AbsenceWatcher::stop);
    connect(&stopwatch, &Stopwatch::tick, &watcher, &AbsenceWatcher::pollIfDue);
    connect(&watcher, &AbsenceWatcher::returned, this,
            [this](const QDateTime& begin, const QDateTime& end) {
                runGuarded([&] { ask(begin, end); });
            });
    // A stopwatch that is already running when this object is made sends no started signal, so the
    // watcher is started here.
    if (stopwatch.running())
        watcher.start();
}

QString AbsenceQuestion::text(const QDateTime& begin, const QDateTime& end) {
    const QString format = begin.date() == end.date() ? QStringLiteral("HH:mm")
                                                      : QStringLiteral("dd.MM.yyyy HH:mm");
    return QStringLiteral("Sie waren von %1 bis %2 abwesend.")
        .arg(begin.toString(format), end.toString(format));
}

void AbsenceQuestion::ask(const QDateTime& begin, const QDateTime& end) {
    // One question at a time: what comes while it stands was part of the same absence.
    if (m_asking || !m_stopwatch.running())
        return;
    // Time before the start was never counted.
    const QDateTime from = qMax(begin, m_stopwatch.begin());
    // If the absence ended before the stopwatch began, from is at or after end and nothing is
    // asked. Example: an absence from 12:00 to 12:45 with the stopwatch begun at 12:10 gives from
    // 12:10, and subtracting takes 2100 seconds.
    if (from >= end)
        return;
    int answer = 0;
    {
        m_asking = true;
        // The guard clears the flag however choice() returns, even through an exception.
        const auto done = qScopeGuard([this] { m_asking = false; });
        answer = MessageDialogs::instance().choice(QStringLiteral("Abwesenheit"), text(from, end),
                                                   {KeepButton, SubtractButton, StopButton});
    }
    // The stopwatch may have been stopped while the question stood.
    if (!m_stopwatch.running())
        return;
    // The answer is the index of the chosen button in the list passed above. 0 and any unlisted
    // value keep the time.
    switch (answer) {
    case 1:
        m_stopwatch.subtract(std::chrono::seconds(from.secsTo(end)));
        break;
    case 2:
        m_stopwatch.stopAt(from);
        break;
    default:
        break; // the time stays as counted
    }
}
