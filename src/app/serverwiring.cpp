// The main window's share of working with others on one server: the lists follow the others'
// changes, and a connection that broke is offered to be made again.
#include "app/livelists.h"
#include "app/mainwindow.h"
#include "data/tdm.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "printing/reportoutput.h"

#include <QApplication>

namespace {
const QString LostText = QStringLiteral("Die Verbindung zum Datenbankserver wurde unterbrochen.");
constexpr int StatementTimeout = 5000; // milliseconds
} // namespace

void TTMSForm1::wireServerSessions() {
    // On a server, the connection hears of the other users' commits from its opening on, and
    // no statement keeps the window waiting longer than a few seconds.
    m_dm->ADOConnection1.setFollowingOthers(true);
    m_dm->ADOConnection1.setStatementTimeout(StatementTimeout);
    LiveLists::Parts parts;
    parts.dm = m_dm;
    parts.navigation = m_navigation;
    parts.projects = m_projects;
    parts.followUps = m_followUps;
    parts.tasks = m_tasks;
    parts.times = m_times;
    // As the refresh timer: never beneath an editor, a question or a report reading the rows.
    parts.mayRerun = [this] {
        return !m_firstShow && isEnabled() && !editorHoldsChanges() &&
               !ReportOutput::instance().readingRows() && !QApplication::activeModalWidget() &&
               !QApplication::activePopupWidget();
    };
    m_liveLists = new LiveLists(parts, this);

    setErrorResponder([this](const std::exception& error) { return answerLostConnection(error); });
}

bool TTMSForm1::answerLostConnection(const std::exception& error) {
    if (!dynamic_cast<const ConnectionLost*>(&error) || !m_dm || m_answeringLoss)
        return false;
    m_answeringLoss = true;
    QString text = LostText;
    for (;;) {
        const int chosen = MessageDialogs::instance().choice(
            QStringLiteral("Orbenta"), text,
            {QStringLiteral("Erneut verbinden"), QStringLiteral("Schließen")});
        if (chosen != 0)
            break;
        try {
            m_dm->ADOConnection1.reconnect();
            break;
        } catch (const DataError& failed) {
            text = LostText + QStringLiteral("\n\n") + failed.message();
        }
    }
    m_answeringLoss = false;
    return true;
}
