/*
 * Runs the task list of the open project over Aufgaben: the constructor adds the done check box,
 * the grid's hooks, the popup menu and a timeline that can take the grid's place. Base texts from
 * openTasksOf or allTasksOf pick the rows, and showaufgaben runs them and moves to the first row.
 * Every reset, insert, removal or change of Aufgaben marks the timeline stale, and it is rebuilt
 * at once only while it is shown. Add and edit hand the current project to the editor given by
 * setEditor and do nothing before that call; delete asks first and leaves the write to
 * TaskDeletion.
 */
#include "tasks/tasklist.h"

#include "billing/billedlock.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/menuentries.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "platform/settingsstore.h"
#include "tasks/taskdeletion.h"
#include "tasks/taskeditor.h"
#include "timeline/timelineview.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>

namespace {

const QString DoneField = QStringLiteral("AErledigt");
// The zoom of the task timeline, per user.
const QString TimelineKey = OrbentaKey + QStringLiteral("\\Zeitplan");
// The value under TimelineKey holds the zoom's name as zoomName writes it, so zoomFromName can
// read it back.
const QString ZoomValue = QStringLiteral("Zoom");

// Gives an invalid QDate for a row or column index below zero or a null cell, so callers can pass
// a recNo or fieldIndex that found nothing. Other cells are read as doubles and turned into dates
// by DateTimeValue.
QDate dateIn(const Dataset& data, int row, int field) {
    if (row < 0 || field < 0 || data.isNull(row, field))
        return {};
    return DateTimeValue::toDate(data.value(row, field).toDouble());
}

} // namespace

TaskList::TaskList(Tdm& dm, QWidget* parentWidget, QObject* parent)
    : DatasetList(dm.Aufgaben,
                  new ListPanel(QStringLiteral("Aufgabenliste"), QStringLiteral("ToDoGrid"),
                                QStringLiteral("AdvGlowButton2"), QStringLiteral("Close"),
                                parentWidget),
                  parent),
      m_dm(dm) {
    // Its toggle runs AdvOfficeCheckBox1Click through runGuarded; enter blocks this signal while
    // it resets the box.
    m_showDone = new QCheckBox(QStringLiteral("erledigte Aufgaben anzeigen"), panel());
    m_showDone->setObjectName(QStringLiteral("AdvOfficeCheckBox1"));
    panel()->addTitleBarWidget(m_showDone);
    connect(m_showDone, &QCheckBox::toggled, this,
            [this] { runGuarded([this] { AdvOfficeCheckBox1Click(); }); });

    grid()->setColumnLayout(designLayout());
    grid()->setSortHandler([this](int column, bool& allow) { ToDoGridCanSort(column, allow); });
    grid()->setStrikeOutHook([this](int row) { return ToDoGridGetCellColor(row); });
    // An open request on the grid edits the current task, as the menu entry does.
    connect(grid(), &ListGrid::openRequested, this,
            [this] { runGuarded([this] { BTN_EditTodoClick(); }); });
    buildMenu();
    grid()->setContextMenu(m_contextMenu);
    // Built after buildMenu, because the timeline reuses m_contextMenu as its own popup.
    buildTimeline();
}

void TaskList::buildTimeline() {
    m_timeline = new TimelineView;
    m_timeline->setObjectName(QStringLiteral("TaskTimeline"));
    panel()->addGridAlternative(m_timeline);
    // The zoom saved for the user is applied only when it names a known zoom; a missing or unknown
    // value leaves the view's own zoom.
    if (const auto zoom = TimelineScale::zoomFromName(SettingsStore(SettingsStore::Scope::User)
                                                          .readString(TimelineKey, ZoomValue)
                                                          .value_or(QString())))
        m_timeline->setZoom(*zoom);
    // Each zoom change writes the new zoom's name back, so the next start opens on it.
    connect(m_timeline, &TimelineView::zoomChanged, this, guarded([this] {
                SettingsStore(SettingsStore::Scope::User)
                    .writeString(TimelineKey, ZoomValue,
                                 TimelineScale::zoomName(m_timeline->zoom()));
            }));
    // A click makes the task the list's current one, a double click or Enter opens it as
    // "Bearbeiten" does.
    connect(m_timeline, &TimelineView::rowSelected, this,
            guarded([this] { dataset().moveTo(m_timeline->currentRow()); }));
    // The row is made current first, because BTN_EditTodoClick edits the dataset's current row.
    connect(m_timeline, &TimelineView::openRequested, this, [this](int row) {
        runGuarded([this, row] {
            dataset().moveTo(row);
            BTN_EditTodoClick();
        });
    });
    // The timeline gets the same popup menu as the grid, placed at the click.
    m_timeline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_timeline, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_contextMenu->popup(m_timeline->mapToGlobal(pos)); });

    // It follows the rows the grid shows: every new result, row and change, and the cursor.
    Dataset& tasks = dataset();
    // These handlers only mark the timeline stale and rebuild it when it is shown, so a hidden
    // timeline costs nothing per change.
    for (auto signal : {&Dataset::rowsReset, &Dataset::afterClose})
        connect(&tasks, signal, this, [this] { timelineRowsChanged(); });
    for (auto signal : {&Dataset::rowInserted, &Dataset::rowRemoved, &Dataset::rowChanged})
        connect(&tasks, signal, this, [this] { timelineRowsChanged(); });
    // A cursor move alone keeps the items and only moves the timeline's current row.
    connect(&tasks, &Dataset::afterScroll, this, [this] { followCursorInTimeline(); });
}

bool TaskList::timelineShown() const {
    return !m_timeline->isHidden();
}

void TaskList::setTimelineShown(bool shown) {
    // No work and no signal when the state stays the same.
    if (shown == timelineShown())
        return;
    // Read before anything is hidden, since hiding the focused widget moves the focus elsewhere.
    const bool hadFocus = grid()->hasFocus() || m_timeline->hasFocus();
    if (shown) {
        // The timeline takes the grid's default row height, so both views show their rows at the
        // same height.
        m_timeline->setRowHeight(grid()->verticalHeader()->defaultSectionSize());
        grid()->hide();
        m_timeline->show();
        // Forced stale so the rebuild runs even when no change came while the timeline was hidden;
        // the rebuild also re-reads the project's period, which no Aufgaben signal reports.
        m_timelineStale = true;
        rebuildTimeline();
        if (m_timeline->currentRow() >= 0)
            m_timeline->ensureVisible(m_timeline->currentRow());
    } else {
        m_timeline->hide();
        grid()->show();
    }
    // Showing always gives the timeline the focus; hiding passes it to the grid only when one of
    // the two had it.
    if (hadFocus || shown)
        (shown ? static_cast<QWidget*>(m_timeline) : grid())->setFocus();
    Q_EMIT timelineShownChanged(shown);
}

void TaskList::timelineRowsChanged() {
    m_timelineStale = true;
    if (timelineShown())
        rebuildTimeline();
}

void TaskList::rebuildTimeline() {
    // Nothing has changed since the last build; otherwise the flag is cleared before the items are
    // read.
    if (!m_timelineStale)
        return;
    m_timelineStale = false;
    const Dataset& tasks = dataset();
    QList<TimelineItem> items;
    // A closed dataset gives an empty timeline. A column missing from the result has index -1,
    // which leaves the label empty, the date invalid and the percentage 0.
    if (tasks.active()) {
        const int title = tasks.fieldIndex(QStringLiteral("ABezeichnung"));
        const int start = tasks.fieldIndex(QStringLiteral("AVon"));
        const int end = tasks.fieldIndex(QStringLiteral("ABis"));
        const int followUp = tasks.fieldIndex(QStringLiteral("AWV"));
        const int done = tasks.fieldIndex(DoneField);
        const int percent = tasks.fieldIndex(QStringLiteral("AErledigtP"));
        const int rows = tasks.recordCount();
        items.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            TimelineItem item;
            if (title >= 0)
                item.label = tasks.value(row, title).toString();
            item.start = dateIn(tasks, row, start);
            item.end = dateIn(tasks, row, end);
            item.followUp = dateIn(tasks, row, followUp);
            // Done means a date in AErledigt, whatever the percentage says.
            item.done = done >= 0 && !tasks.isNull(row, done);
            item.donePercent = percent >= 0 ? tasks.value(row, percent).toInt() : 0;
            items.append(std::move(item));
        }
    }
    m_timeline->setItems(std::move(items));
    // The project's own period as the band behind.
    const Dataset& projects = m_dm.Projekte;
    // Without a current project the row is -1, so both period dates come out invalid.
    const int project = hasCurrentProject() ? projects.recNo() : -1;
    m_timeline->setPeriod(dateIn(projects, project, projects.fieldIndex(QStringLiteral("Von"))),
                          dateIn(projects, project, projects.fieldIndex(QStringLiteral("Bis"))));
    // The current row is set again from the dataset's cursor once the items are replaced.
    followCursorInTimeline();
}

void TaskList::followCursorInTimeline() {
    if (!timelineShown())
        return;
    const Dataset& tasks = dataset();
    // -1 when Aufgaben is closed; otherwise the dataset's row number, which is also the timeline's
    // row, because both show the same rows in the same order.
    m_timeline->setCurrentRow(tasks.active() ? tasks.recNo() : -1);
}

// Each entry names the field, the column caption and its width; the done date's column uses
// DoneField so the strike-out test finds it by name.
ColumnLayout TaskList::designLayout() {
    return {
        {QStringLiteral("ABezeichnung"), QStringLiteral("Bezeichnung"), 168},
        {QStringLiteral("ADelegiert"), QStringLiteral("Delegiert"), 180},
        {QStringLiteral("AErledigtP"), QStringLiteral(" "), 64, true},
        {QStringLiteral("AVon"), QStringLiteral("Von"), 117},
        {QStringLiteral("ABis"), QStringLiteral("Bis"), 80},
        {QStringLiteral("AWV"), QStringLiteral("Wiedervorlage"), 80},
        {QStringLiteral("AVermerk"), QStringLiteral("Vermerk"), 80},
        {QStringLiteral("APrioBez"), QStringLiteral("Priorität"), 127},
        {DoneField, QStringLiteral("Erledigt"), 80},
        {QStringLiteral("AGZeitBez"), QStringLiteral("Zeitaufwand"), 100},
    };
}

void TaskList::buildMenu() {
    // The entries that belong to other parts of the program only emit signals, and whoever listens
    // carries them out.
    QMenu* m = m_contextMenu = new QMenu(panel());
    m->setObjectName(QStringLiteral("PMenu_ToDos"));
    addMenuEntry(m, "Aufgabehinzufgen2", QStringLiteral("Aufgabe hinzufügen"), this,
                 [this] { BTN_AddTodoClick(); });
    addMenuEntry(m, "Aufgabebearbeiten1", QStringLiteral("Aufgabe bearbeiten"), this,
                 [this] { BTN_EditTodoClick(); });
    addMenuEntry(m, "Aufgabelschen1", QStringLiteral("Aufgabe löschen"), this,
                 [this] { BTN_DelToDoClick(); });
    addMenuSeparator(m, "N17");
    addMenuEntry(m, "Zeiterfassunghinzufgen2", QStringLiteral("Zeiterfassung hinzufügen"), this,
                 [this] { Q_EMIT addTimeEntryRequested(); });
    addMenuEntry(m, "Zeiterfassungffnen2", QStringLiteral("Zeiterfassung öffnen"), this,
                 [this] { Q_EMIT openTimeEntriesRequested(); });
    addMenuSeparator(m, "N18");
    addMenuEntry(m, "objectDateihinzufgen1TMenuIt1", QStringLiteral("Datei hinzufügen"), this,
                 [this] { Q_EMIT addFilesRequested(); });
    addMenuEntry(m, "Dateibersichtffnen2", QStringLiteral("Dateiübersicht öffnen"), this,
                 [this] { Q_EMIT openFilesRequested(); });
    addMenuSeparator(m, "N19");
    addMenuEntry(m, "Projektschlieen1", QStringLiteral("Projekt schließen"), this,
                 [this] { Q_EMIT closeProjectRequested(); });
    addMenuSeparator(m, "N20");

    // The print submenu, reachable through printMenu; its action carries the same object name as
    // the menu.
    QMenu* p = m_printMenu = new QMenu(QStringLiteral("Drucken"), m);
    p->setObjectName(QStringLiteral("Drucken1"));
    p->menuAction()->setObjectName(QStringLiteral("Drucken1"));
    addPrintEntry(p, "Aufgabenliste4", QStringLiteral("Aufgabenliste"), Report::TaskList);
    addPrintEntry(p, "Einzelaufgabe1", QStringLiteral("Einzelaufgabe"), Report::SingleTask);
    m->addMenu(p);

    addLayoutEntries(m, "ToDoGridcustomize", "ToDoGridexport");
}

QString TaskList::openTasksOf(int nr) {
    // For nr 12 this is the text of allTasksOf(12) with the added condition that aerledigt is
    // null, so only tasks without a done date are listed.
    return allTasksOf(nr) + QStringLiteral(" and aerledigt is null");
}

QString TaskList::allTasksOf(int nr) {
    // The key is inserted as a number, so it needs no quoting.
    return QStringLiteral("Select * From Aufgaben where AProjectnr=") + QString::number(nr);
}

int TaskList::currentProjectNr() const {
    // Reads the key from Projekte's current row without checking that the dataset is open; callers
    // that need a project test hasCurrentProject first.
    return m_dm.Projekte.fieldByName(QStringLiteral("Nr")).asInteger();
}

void TaskList::setProject(int nr) {
    // The order text is cleared, so a sort chosen for another project does not carry over.
    setBaseText(openTasksOf(nr));
    clearOrderText();
}

void TaskList::showaufgaben() {
    runQuery();
    dataset().first();
}

void TaskList::enter() {
    // The page always opens on the open tasks, so the box says so too.
    const QSignalBlocker quiet(m_showDone);
    m_showDone->setChecked(false);
    setProject(currentProjectNr());
    showaufgaben();
    if (timelineShown())
        m_timeline->setFocus();
    else
        grid()->setFocus();
}

void TaskList::toggleSearchBar() {
    panel()->toggleSearchBar();
}

void TaskList::AdvOfficeCheckBox1Click() {
    const int nr = currentProjectNr();
    // Only the base text changes; the order text set by a header click is kept.
    setBaseText(m_showDone->isChecked() ? allTasksOf(nr) : openTasksOf(nr));
    showaufgaben();
}

bool TaskList::hasCurrentProject() const {
    const Dataset& projects = m_dm.Projekte;
    // A project is current when Projekte is open and stands on a row.
    return projects.active() && projects.recNo() >= 0;
}

// Does nothing until setEditor has been called.
void TaskList::BTN_AddTodoClick() {
    // Without a project the task would belong to none and no list would ever show it.
    if (m_editor && hasCurrentProject())
        m_editor->newTask(TaskProject::fromCurrentRow(m_dm.Projekte));
}

void TaskList::Aufgabehinzufgen1Click() {
    // Whatever rows Aufgaben holds, the new one belongs to the project selected. Closed, it
    // is opened on no rows: the overview shows none of them, and at start its text would read
    // every task of every project.
    Dataset& tasks = dataset();
    if (!hasCurrentProject())
        return;
    if (!tasks.active()) {
        tasks.setSql(QStringLiteral("Select * From Aufgaben where Anr is null"));
        tasks.open();
    }
    BTN_AddTodoClick();
}

void TaskList::BTN_EditTodoClick() {
    // With no task there is nothing to edit; an edit would start a row of no project.
    if (!m_editor || !dataset().active() || dataset().isEmpty())
        return;
    m_editor->editTask(TaskProject::fromCurrentRow(m_dm.Projekte));
}

void TaskList::BTN_DelToDoClick() {
    Dataset& tasks = dataset();
    Connection& connection = m_dm.ADOConnection1;
    // A row still being inserted has no saved key, so it counts as no task; the key is then 0 and
    // the title empty.
    const bool hasTask =
        tasks.active() && tasks.recNo() >= 0 && tasks.state() != Dataset::State::Insert;
    const int anr = hasTask ? tasks.fieldByName(QStringLiteral("Anr")).asInteger() : 0;
    const QString title =
        hasTask ? tasks.fieldByName(QStringLiteral("ABezeichnung")).asString() : QString();
    // A task with billed time is not even offered for deletion.
    if (hasTask)
        BilledLock::refuseTaskDeletion(connection, anr, title);
    // Asked in every case, and only Yes goes on.
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        QStringLiteral("Aufgabe löschen?"),
        QStringLiteral("Soll die ausgewählte Aufgabe wirklich gelöscht werden?"));
    if (answer != MessageDialogs::Answer::Yes)
        return;
    if (!hasTask) {
        tasks.deleteRecord(); // reports the empty list
        return;
    }
    // A billing by another user while the question stood is seen inside the write.
    TaskDeletion::deleteCurrent(connection, tasks);
}

bool TaskList::ToDoGridGetCellColor(int row) const {
    return grid()->showsTextIn(row, DoneField);
}
