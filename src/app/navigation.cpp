/*
 * Switches the main window between the overview, shown while no project is open, and the project
 * pages from Projekt to Files. It keeps the toolbar's tabs, the visible panels and the window
 * caption in step. Every page change goes through AdvToolBarPager1Change: it runs the old page's
 * leave, sets the bar's active page, and then runs enterPage, which shows the new page's panels
 * and calls its enter. projectOpen compares the bar's active page with 0, so openproject,
 * BTN_PRClosePRClick and closeIfProjectDeleted switch tab visibility to match that page. Page
 * changes and refreshes first check that the open project's row still exists.
 */
#include "app/navigation.h"

#include "app/projectdetailspage.h"
#include "app/remarkspanel.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "lists/page.h"
#include "platform/messagedialogs.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"

#include <QLayout>
#include <QWidget>

namespace {
// The project pages are the index range from Projekt to Files; the tab loops and the wrap-around
// in nextPage and previousPage depend on that order.
constexpr int FirstProjectPage = PageToolBar::Projekt;
constexpr int LastProjectPage = PageToolBar::Files;
} // namespace

Navigation::Navigation(const Parts& parts, QObject* parent) : QObject(parent), p(parts) {}

int Navigation::activePage() const {
    return p.bar->activePage();
}

Page* Navigation::page(int index) const {
    // An index outside the page table gives nullptr instead of reading past the array, so callers
    // that may pass any page test the result.
    return index >= 0 && index < PageToolBar::PageCount ? p.pages[size_t(index)].page : nullptr;
}

void Navigation::showPanels(const QList<QWidget*>& shown) {
    // Gathers every page's panels, so that each panel not in shown is hidden, whichever page it
    // belongs to.
    QList<QWidget*> all;
    for (const PageParts& parts : p.pages)
        all += parts.panels;
    // Show before hiding, so the focus does not wander through the panels on its way. The
    // layout waits meanwhile: showing a panel lays out the window at once, and the old and
    // new panels together would make it grow by itself.
    QLayout* layout = p.PN_Uebersicht->parentWidget()->layout();
    layout->setEnabled(false);
    for (QWidget* panel : std::as_const(all))
        if (shown.contains(panel))
            panel->show();
    for (QWidget* panel : std::as_const(all))
        if (!shown.contains(panel))
            panel->hide();
    // The detail panels share one page widget, which stands only while one of them does.
    p.details->setVisible(!p.details->PN_PRData1()->isHidden() ||
                          !p.details->PN_PRData2()->isHidden() ||
                          !p.details->PN_PRBemerkungen()->isHidden());
    // Re-enabling and activating once lays the window out with only the final set of panels.
    layout->setEnabled(true);
    layout->activate();
}

// Sets the overview directly through the bar, without AdvToolBarPager1Change, so no page's leave
// or enter runs.
void Navigation::showOverview() {
    p.bar->setActivePage(PageToolBar::Uebersicht);
    p.bar->setTabVisible(PageToolBar::Uebersicht, true);
    for (int page = FirstProjectPage; page <= LastProjectPage; ++page)
        p.bar->setTabVisible(page, false);
    showPanels(p.pages[PageToolBar::Uebersicht].panels);
}

void Navigation::openproject() {
    // Read first: a project list that cannot be read leaves the window as it was.
    const QString title = p.dm->Projekte.fieldByName(QStringLiteral("Bezeichnung")).asString();
    // The project tabs are shown before the overview tab is hidden, so the bar has visible tabs to
    // move its selection to.
    for (int page = FirstProjectPage; page <= LastProjectPage; ++page)
        p.bar->setTabVisible(page, true);
    p.bar->setTabVisible(PageToolBar::Uebersicht, false);
    p.window->setWindowTitle(QStringLiteral("Orbenta - ") + title);
    // The active page is left unchanged here; openAt picks the page afterwards.
    p.PN_Uebersicht->hide();
}

void Navigation::openAt(int page) {
    openproject();
    // When the target is already active, AdvToolBarPager1Change would return at once, so the entry
    // actions are run directly.
    if (page != activePage())
        AdvToolBarPager1Change(page);
    else
        enterPage(page);
}

// Order matters: leave runs while the old page is still active, then the bar switches, then the
// new page enters. If the project was deleted elsewhere, closeIfProjectDeleted has already gone
// back to the overview, and the requested page is dropped.
void Navigation::AdvToolBarPager1Change(int page) {
    if (page < 0 || page >= PageToolBar::PageCount || page == activePage())
        return;
    if (page != PageToolBar::Uebersicht && closeIfProjectDeleted())
        return;
    if (Page* left = this->page(activePage()))
        left->leave();
    p.bar->setActivePage(page);
    enterPage(page);
}

void Navigation::enterPage(int index) {
    showPanels(p.pages[size_t(index)].panels);
    page(index)->enter();
}

void Navigation::BTN_PRClosePRClick() {
    // The overview tab is made visible before switching to it, and the project tabs are hidden
    // only after the switch.
    p.bar->setTabVisible(PageToolBar::Uebersicht, true);
    AdvToolBarPager1Change(PageToolBar::Uebersicht);
    for (int page = FirstProjectPage; page <= LastProjectPage; ++page)
        p.bar->setTabVisible(page, false);

    // Repeated because the switch above returns early when the overview was already active, which
    // would leave the project panels standing.
    showPanels(p.pages[PageToolBar::Uebersicht].panels);
    p.PN_Uebersicht->raise();
    p.projects->grid()->setFocus();

    p.window->setWindowTitle(QStringLiteral("Orbenta"));

    // The closed project's task and time datasets are closed, and an unposted edit or insert of
    // the project row is dropped.
    p.dm->Aufgaben.close();
    p.dm->Time.close();
    Dataset& projects = p.dm->Projekte;
    if (projects.state() == Dataset::State::Edit || projects.state() == Dataset::State::Insert)
        projects.cancel();

    p.followUps->UpdateWV();
}

void Navigation::nextPage() {
    const int page = activePage();
    if (page == PageToolBar::Uebersicht)
        return;
    // Wraps from the last project page to the first; on the overview, nothing happens.
    AdvToolBarPager1Change(page == LastProjectPage ? FirstProjectPage : page + 1);
}

void Navigation::previousPage() {
    const int page = activePage();
    if (page == PageToolBar::Uebersicht)
        return;
    AdvToolBarPager1Change(page == FirstProjectPage ? LastProjectPage : page - 1);
}

void Navigation::showProjectPage(int page) {
    // Ignored on the overview and for indexes outside the project range.
    if (projectOpen() && page >= FirstProjectPage && page <= LastProjectPage)
        AdvToolBarPager1Change(page);
}

void Navigation::refreshActivePage() {
    if (closeIfProjectDeleted())
        return;
    if (Page* active = page(activePage()))
        active->refresh();
}

bool Navigation::closeIfProjectDeleted() {
    Dataset& projects = p.dm->Projekte;
    // Checks only an open project positioned on a row in browse state; while the row is being
    // edited or inserted, or the dataset is closed, the answer is false.
    if (!projectOpen() || !projects.active() || projects.recNo() < 0 ||
        projects.state() != Dataset::State::Browse)
        return false;
    // One look at the key: cheap enough for every action on the project's pages.
    Dataset stored(p.dm->ADOConnection1, QStringLiteral("OffenesProjekt"));
    // Looks up the current project's Nr; an empty result means the row is gone.
    stored.setSql(QStringLiteral("Select Nr from Projects where Nr=") +
                  QString::number(projects.fieldByName(QStringLiteral("Nr")).asInteger()));
    stored.open();
    if (!stored.isEmpty())
        return false;
    MessageDialogs::instance().message(
        QStringLiteral("Das Projekt wurde inzwischen von einem anderen Benutzer gelöscht."));
    // Returns to the overview and re-runs the project list; true tells the caller to drop its
    // action.
    BTN_PRClosePRClick();
    p.projects->showprojecte();
    return true;
}

Dataset* Navigation::activeListDataset() const {
    const Page* active = page(activePage());
    return active ? active->listDataset() : nullptr;
}

void Navigation::toggleSearchBar() {
    if (Page* active = page(activePage()))
        active->toggleSearchBar();
}
