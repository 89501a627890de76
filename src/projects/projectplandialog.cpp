/*
 * Shows the plan of the listed projects as a window-modal dialog, with a TimelineView below a row
 * of colour swatches. The plan is read from the project list's dataset and kept in step in both
 * directions. Resets, posts, deletes and cancels queue one reload, and scrolling moves the
 * timeline's current row. Selecting a bar moves the dataset, and opening a bar closes the dialog
 * and has the list open that project. Size and zoom are read from the user settings on
 * construction and written each time the dialog hides.
 */
#include "projects/projectplandialog.h"

#include "data/tdm.h"
#include "platform/guarded.h"
#include "platform/settingsstore.h"
#include "projects/projectlist.h"
#include "timeline/timelineview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The border is drawn at size-1, because a rectangle outlined with a one-pixel pen covers one
// pixel more than its size.
QPixmap swatch(const QColor& colour, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(colour.darker(140));
    painter.drawRect(0, 0, size - 1, size - 1);
    return pixmap;
}

TimelineItem itemOf(const PlannedProject& project) {
    TimelineItem item;
    item.label = project.label;
    item.start = project.from;
    item.end = project.to;
    item.donePercent = project.donePercent;
    item.followUp = project.followUp;
    // Only the state's colour comes from here; the done share and the follow-up date are passed on
    // as values.
    item.colour = StatePalette::colour(project.stateIndex);
    return item;
}

} // namespace

ProjectPlanDialog::ProjectPlanDialog(Tdm& dm, ProjectList& projects, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_projects(projects) {
    setObjectName(QStringLiteral("ProjectPlanDialog"));
    setWindowTitle(QStringLiteral("Projektplan"));
    // Window-modal, but showPlan opens it with show(), so the call returns at once.
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    resize(900, 500);

    m_legend = new QWidget(this);
    m_legend->setObjectName(QStringLiteral("ProjectPlanLegend"));
    m_legendLayout = new QHBoxLayout(m_legend);
    m_legendLayout->setContentsMargins(0, 0, 0, 0);

    m_timeline = new TimelineView(this);
    m_timeline->setObjectName(QStringLiteral("ProjectTimeline"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BTN_ClosePlan"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_legend);
    layout->addWidget(m_timeline, 1);
    layout->addWidget(buttons);

    connect(m_timeline, &TimelineView::rowSelected, this,
            [this](int row) { runGuarded([&] { selectProject(row); }); });
    connect(m_timeline, &TimelineView::openRequested, this,
            [this](int row) { runGuarded([&] { openProject(row); }); });

    Dataset& list = m_projects.dataset();
    // These four only queue a reload; afterScroll below just moves the current row without reading
    // anything.
    for (auto signal :
         {&Dataset::rowsReset, &Dataset::afterPost, &Dataset::afterDelete, &Dataset::afterCancel})
        connect(&list, signal, this, [this] { reloadLater(); });
    connect(&list, &Dataset::afterScroll, this,
            [this] { runGuarded([this] { followCurrentProject(); }); });

    readSettings();
}

void ProjectPlanDialog::showPlan() {
    reload();
    show();
    raise();
    activateWindow();
    // After show, so the timeline has its size before it scrolls.
    if (m_timeline->currentRow() >= 0)
        m_timeline->ensureVisible(m_timeline->currentRow());
}

QStringList ProjectPlanDialog::legendTexts() const {
    QStringList texts;
    for (const ProjectPlanData::LegendEntry& entry : m_plan.legend)
        texts << entry.state;
    return texts;
}

void ProjectPlanDialog::reload() {
    // Cleared first, so a reload already queued finds nothing left to do.
    m_reloadPending = false;
    m_plan = ProjectPlanData::read(m_projects.dataset(), m_dm.ADOConnection1);
    QList<TimelineItem> items;
    items.reserve(m_plan.projects.size());
    for (const PlannedProject& project : std::as_const(m_plan.projects))
        items << itemOf(project);
    m_timeline->setItems(std::move(items));
    fillLegend();
    followCurrentProject();
}

// Changes come in runs (a re-run opens and moves; a post changes a row): the plan is read once
// after them, and only while it is shown.
void ProjectPlanDialog::reloadLater() {
    // A hidden dialog queues nothing, because showPlan reloads anyway.
    if (!isVisible() || m_reloadPending)
        return;
    m_reloadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again when it runs, since the dialog may have been hidden or reloaded in the
            // meantime.
            if (m_reloadPending && isVisible())
                runGuarded([this] { reload(); });
            m_reloadPending = false;
        },
        Qt::QueuedConnection);
}

void ProjectPlanDialog::followCurrentProject() {
    const Dataset& list = m_projects.dataset();
    const int row = list.active() ? list.recNo() : -1;
    // Row -1 passes, so no bar is current. A row beyond the timeline's count, as can happen before
    // a queued reload, is left alone.
    if (row < m_timeline->rowCount())
        m_timeline->setCurrentRow(row);
}

void ProjectPlanDialog::selectProject(int row) {
    Dataset& list = m_projects.dataset();
    // A project being edited stays current until its editor is done.
    if (!list.active() || list.state() != Dataset::State::Browse)
        return;
    // Only rows the dataset has are moved to.
    if (row >= 0 && row < list.recordCount())
        list.moveTo(row);
}

void ProjectPlanDialog::openProject(int row) {
    selectProject(row);
    const Dataset& list = m_projects.dataset();
    // Opens only when the move took place; while the dataset is not browsing, or for a row out of
    // range, nothing happens.
    if (list.recNo() != row)
        return;
    close();
    m_projects.BTN_OpenPRClick();
}

void ProjectPlanDialog::fillLegend() {
    // Removes the swatches, texts, spacings and stretch of the previous fill; spacer items have no
    // widget, and deleting the resulting null pointer does nothing.
    while (QLayoutItem* item = m_legendLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The swatch is a little smaller than a line of text.
    const int size = fontMetrics().height() - 2;
    for (const ProjectPlanData::LegendEntry& entry : std::as_const(m_plan.legend)) {
        auto* colour = new QLabel(m_legend);
        colour->setPixmap(swatch(StatePalette::colour(entry.stateIndex), size));
        auto* text = new QLabel(entry.state, m_legend);
        m_legendLayout->addWidget(colour);
        m_legendLayout->addWidget(text);
        m_legendLayout->addSpacing(12);
    }
    m_legendLayout->addStretch(1);
}

void ProjectPlanDialog::readSettings() {
    const SettingsStore user(SettingsStore::Scope::User);
    const int width = user.readInteger(SettingsKey, QStringLiteral("WIDTH")).value_or(0);
    const int height = user.readInteger(SettingsKey, QStringLiteral("HEIGHT")).value_or(0);
    if (width > 0 && height > 0)
        resize(width, height);
    const int zoom = user.readInteger(SettingsKey, QStringLiteral("Zoom")).value_or(-1);
    // The stored value is used as the chooser's index, only within Day to Month; the default of -1
    // is ignored.
    if (zoom >= int(TimelineZoom::Day) && zoom <= int(TimelineZoom::Month))
        m_timeline->zoomChooser()->setCurrentIndex(zoom);
}

void ProjectPlanDialog::writeSettings() const {
    SettingsStore user(SettingsStore::Scope::User);
    // The three values are written as one batch.
    user.batch([&] {
        user.writeInteger(SettingsKey, QStringLiteral("WIDTH"), width());
        user.writeInteger(SettingsKey, QStringLiteral("HEIGHT"), height());
        user.writeInteger(SettingsKey, QStringLiteral("Zoom"), int(m_timeline->zoom()));
    });
}

void ProjectPlanDialog::hideEvent(QHideEvent* event) {
    // Written on every hide, including the close in openProject.
    runGuarded([this] { writeSettings(); });
    QDialog::hideEvent(event);
}
