#pragma once

#include "projects/projectplan.h"

#include <QDialog>

class ProjectList;
class Tdm;
class TimelineView;
class QHBoxLayout;
class QWidget;

// "Projektplan": the projects the overview lists, in its order, on a timeline, each a bar over
// its period in the colour of its state (with a legend), its done percentage inside and the
// earliest follow-up of its open tasks as a marker. It follows the list while it is shown: a
// re-run, a post, another current project. A click makes the project the list's current one;
// a double click (or Enter) closes the plan and opens the project as "Projekt öffnen" does.
// Shown window-modal, so the overview stays as the plan shows it; its size and zoom are kept
// per user.
class ProjectPlanDialog : public QDialog {
    Q_OBJECT
public:
    ProjectPlanDialog(Tdm& dm, ProjectList& projects, QWidget* parent = nullptr);

    // Shows the plan, read afresh, with the current project selected and in sight.
    void showPlan();

    TimelineView* timeline() const { return m_timeline; }
    const ProjectPlanData& plan() const { return m_plan; }
    // The legend's state texts, as shown.
    QStringList legendTexts() const;

    // Where the size and zoom are kept.
    static inline const QString SettingsKey =
        QStringLiteral("SOFTWARE\\Selvaner\\Orbenta\\Projektplan");

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    void reloadLater();
    void followCurrentProject();
    void selectProject(int row);
    void openProject(int row);
    void fillLegend();
    void readSettings();
    void writeSettings() const;

    Tdm& m_dm;
    ProjectList& m_projects;
    ProjectPlanData m_plan;
    TimelineView* m_timeline = nullptr;
    QWidget* m_legend = nullptr;
    QHBoxLayout* m_legendLayout = nullptr;
    bool m_reloadPending = false;
};
