#include "app/livelists.h"

#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "data/tdm.h"
#include "lists/listpanel.h"
#include "platform/guarded.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"
#include "timerec/timelist.h"

#include <QEvent>

#include <utility>

namespace {

const QString Projects = QStringLiteral("Projects");
const QString Tasks = QStringLiteral("Aufgaben");
const QString TimeEntries = QStringLiteral("PRZeiten");

// A wait for an editor or a question to close is looked at again after this time, besides at
// every change of an editing state.
constexpr int RetryMilliseconds = 1000;

// Runs the list's re-run with the user's place in both lists kept.
void rerunKeepingPlace(DatasetList& list, DatasetList* alsoRerun,
                       const std::function<void()>& run) {
    const DatasetList::Place place = list.place();
    const DatasetList::Place alsoPlace = alsoRerun ? alsoRerun->place() : DatasetList::Place{};
    run();
    list.restorePlace(place);
    if (alsoRerun)
        alsoRerun->restorePlace(alsoPlace);
}

} // namespace

LiveLists::LiveLists(const Parts& parts, QObject* parent) : QObject(parent), p(parts) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { rerunWhenPossible(); });

    Connection& connection = p.dm->ADOConnection1;
    connect(&connection, &Connection::othersChanged, this,
            [this](const QStringList& tables) { othersChanged(tables); });
    // What was read before the connection broke may be out of date.
    connect(
        &connection, &Connection::reconnected, this,
        [this] {
            othersChanged({Projects, Tasks, TimeEntries});
        },
        Qt::QueuedConnection);
    // An editor that closes, or a dataset that leaves its editing state, lets a waiting re-run
    // go (once the state change is done).
    for (Dataset* shared : {&p.dm->Projekte, &p.dm->Aufgaben, &p.dm->Time, &p.dm->AWV}) {
        connect(
            shared, &Dataset::stateChanged, this, [this] { rerunWhenPossible(); },
            Qt::QueuedConnection);
    }
    // The overview standing again shows the projects changed while a project was open.
    p.projects->panel()->installEventFilter(this);
}

QStringList LiveLists::pending() const {
    QStringList tables(m_pending.cbegin(), m_pending.cend());
    tables.sort();
    return tables;
}

bool LiveLists::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && !m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &LiveLists::rerunWhenPossible, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void LiveLists::othersChanged(const QStringList& tables) {
    for (const QString& table : tables)
        m_pending.insert(table);
    rerunWhenPossible();
}

void LiveLists::rerunWhenPossible() {
    if (m_pending.isEmpty())
        return;
    if (p.mayRerun && !p.mayRerun()) {
        m_retry.start(RetryMilliseconds);
        return;
    }
    m_retry.stop();
    runGuarded([this] { rerun(); });
}

void LiveLists::rerun() {
    const QSet<QString> tables = std::exchange(m_pending, {});
    switch (p.navigation->activePage()) {
    case PageToolBar::Uebersicht:
        // The project list re-runs the follow-ups along with it.
        if (tables.contains(Projects))
            rerunKeepingPlace(*p.projects, p.followUps, [this] { p.projects->showprojecte(); });
        else if (tables.contains(Tasks))
            rerunKeepingPlace(*p.followUps, nullptr, [this] { p.followUps->UpdateWV(); });
        break;
    case PageToolBar::Todos:
        if (tables.contains(Tasks))
            rerunKeepingPlace(*p.tasks, nullptr, [this] { p.tasks->showaufgaben(); });
        break;
    case PageToolBar::Time:
        if (tables.contains(TimeEntries))
            rerunKeepingPlace(*p.times, nullptr, [this] { p.times->showtimes(); });
        break;
    default:
        break;
    }
    // The project list stands on the overview only; it is re-run once the overview is back.
    if (p.navigation->activePage() != PageToolBar::Uebersicht && tables.contains(Projects))
        m_pending.insert(Projects);
}
