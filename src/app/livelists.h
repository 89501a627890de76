#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class FollowUpList;
class Navigation;
class ProjectList;
class TaskList;
class Tdm;
class TimeList;

// The lists of the main window follow what other users store on the same server: their commits
// re-run the lists of the active page that show a table written, the current row and the scroll
// position kept, as pressing F5 would without losing one's place. Nothing is re-run beneath an
// editor holding changes (its typed values would go) or an open question; the re-run waits
// until that is done. Changes to the projects made while a project is open show when the
// overview stands again. After the connection was made again, the lists are read anew.
class LiveLists : public QObject {
    Q_OBJECT
public:
    struct Parts {
        Tdm* dm = nullptr;
        Navigation* navigation = nullptr;
        ProjectList* projects = nullptr;
        FollowUpList* followUps = nullptr;
        TaskList* tasks = nullptr;
        TimeList* times = nullptr;
        // False while a re-run would disturb the user (an editor holds changes, a question or
        // a report is open).
        std::function<bool()> mayRerun;
    };

    explicit LiveLists(const Parts& parts, QObject* parent = nullptr);

    // The tables others wrote that the lists do not show yet.
    QStringList pending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void othersChanged(const QStringList& tables);
    void rerunWhenPossible();
    void rerun();

    Parts p;
    QSet<QString> m_pending;
    QTimer m_retry; // while a re-run has to wait
};
