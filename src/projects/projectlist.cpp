/*
 * Builds the project overview: a ListPanel over the dataset Projekte, with a check box in its
 * title bar that switches between the active-only and the full query, the grid's column layout,
 * and two menus whose entries mostly emit signals. The computed column BudgetShareField is drawn
 * as a bar by budgetBar. While the grid shows that column, selectText wraps the base query with
 * withBudgetShare so the query computes the share, and followColumns re-runs the query when the
 * column is shown or hidden. The archive command flips Archiv of the current row and re-runs the
 * list, and updateArchiveCaptions keeps both archive entries' captions in step, finding them by
 * fixed positions in their menus.
 */
#include "projects/projectlist.h"

#include "billing/budgetshare.h"
#include "data/tdm.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/menuentries.h"
#include "platform/guarded.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <algorithm>

namespace {

// An empty amount yields nullopt, not zero.
std::optional<Currency> amountAt(const Dataset& projects, int row, const QString& field) {
    const QVariant value = projects.value(row, projects.fieldIndex(field));
    if (value.isNull())
        return std::nullopt;
    return value.value<Currency>();
}

// Green below 75 %, yellow from 75 %, red from 100 %; beyond 100 % the bar stays full and the
// text tells the real share.
std::optional<CellBar> budgetBar(const Dataset& projects, int row) {
    const std::optional<BudgetShare> share =
        budgetShare(amountAt(projects, row, QStringLiteral("Leistungswert")),
                    amountAt(projects, row, QStringLiteral("Budget")),
                    amountAt(projects, row, QStringLiteral("Pauschalpreis")));
    // Without a share, the cell gets no bar.
    if (!share)
        return std::nullopt;
    CellBar bar;
    // Rounded down, the whole percent reaches 75 exactly when the share does.
    const int percent = share->percent();
    // Example: a share of 130 % gives a full red bar with the text "130 %"; a negative share draws
    // an empty bar.
    bar.percent = std::clamp(percent, 0, 100);
    bar.text = QString::number(percent) + QStringLiteral(" %");
    bar.fill = percent >= 100  ? QColor(0xFF, 0x40, 0x40)
               : percent >= 75 ? QColor(0xFF, 0xE0, 0x00)
                               : QColor(0x00, 0xFF, 0x00);
    return bar;
}

} // namespace

ProjectList::ProjectList(Tdm& dm, QWidget* parentWidget, QObject* parent)
    : DatasetList(dm.Projekte,
                  new ListPanel(QStringLiteral("Projektliste"), QStringLiteral("UebersichtGrid"),
                                QStringLiteral("AdvGlowButton1"), QStringLiteral("Suche schließen"),
                                parentWidget),
                  parent),
      m_dm(dm) {
    // Parented to the panel, which owns it.
    m_showArchived = new QCheckBox(QStringLiteral("archivierte Projekte anzeigen"), panel());
    m_showArchived->setObjectName(QStringLiteral("AdvOfficeCheckBox4"));
    panel()->addTitleBarWidget(m_showArchived);
    connect(m_showArchived, &QCheckBox::toggled, this,
            [this] { runGuarded([this] { AdvOfficeCheckBox4Click(); }); });

    grid()->setColumnLayout(designLayout());
    // The hook receives a row and reads the amounts from the dataset as it stands, so the bars
    // follow whatever query ran last.
    grid()->setBarHook(BudgetShareField, [this](int row) { return budgetBar(dataset(), row); });
    connect(grid(), &ListGrid::columnsChanged, this,
            [this] { runGuarded([this] { followColumns(); }); });
    grid()->setSortHandler(
        [this](int column, bool& allow) { UebersichtGridCanSort(column, allow); });
    // Opening a row from the grid asks for page 1, like "Projekt öffnen".
    connect(grid(), &ListGrid::openRequested, this, [this] { Q_EMIT openProjectRequested(1); });

    // The base text is set before any query runs, and selectText builds on it.
    setBaseText(ActiveProjects);
    buildMenus();
    // Only after buildMenus, since m_contextMenu is null until then.
    grid()->setContextMenu(m_contextMenu);

    // Keeps the archive captions in step with the current project of the dataset.
    connect(&dm, &Tdm::projectRowChanged, this,
            [this] { runGuarded([this] { updateArchiveCaptions(); }); });
    // Both archive entries only emit archiveRequested, and the command itself runs here.
    connect(this, &ProjectList::archiveRequested, this,
            [this] { runGuarded([this] { Projektarchivieren1Click(); }); });
}

ColumnLayout ProjectList::designLayout() {
    return {
        {QStringLiteral("Pojektnummer"), QStringLiteral("Pojektnummer"), 78},
        {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung"), 243},
        {QStringLiteral("Status"), QStringLiteral("Status"), 110},
        {QStringLiteral("ErledigtP"), QStringLiteral(" "), 64, true},
        {QStringLiteral("Auftraggeber"), QStringLiteral("Auftraggeber"), 175},
        {QStringLiteral("Von"), QStringLiteral("Von"), 80},
        {QStringLiteral("Bis"), QStringLiteral("Bis"), 80},
        {QStringLiteral("Erledigt"), QStringLiteral("Erledigt"), 80},
        {QStringLiteral("KatBez"), QStringLiteral("Kategorie"), 175},
        {QStringLiteral("PrioBez"), QStringLiteral("Priorität"), 175},
        {QStringLiteral("Verantw"), QStringLiteral("Verantwortlicher"), 175},
        {QStringLiteral("Budget"), QStringLiteral("Gen. Budget"), 100},
        {QStringLiteral("benBudget"), QStringLiteral("verbr. Budget"), 100},
        {QStringLiteral("GesamtZeit"), QStringLiteral("Aufwand"), 100},
        {QStringLiteral("Typ"), QStringLiteral("Typ"), 175},
        {QStringLiteral("Pauschalpreis"), QStringLiteral("Pauschalpreis"), 100},
        // Optional: the chooser shows it.
        {BudgetShareField, QStringLiteral("Budget %"), 90, false, true},
    };
}

// A text starting with "Select * from Projects" (in any case) gets the share inserted before
// "from"; any other text is returned unchanged. Example: "Select * from Projects where archiv=0"
// becomes "Select *, CASE … END AS BudgetP from Projects where archiv=0". The CASE has no ELSE, so
// a project with neither a positive flat price nor a positive budget gets NULL. Leistungswert 750
// with Budget 1000 and no flat price gives 75.0.
QString ProjectList::withBudgetShare(const QString& baseText) {
    static const QString SelectAll = QStringLiteral("Select * from Projects");
    if (!baseText.startsWith(SelectAll, Qt::CaseInsensitive))
        return baseText;
    // A flat price is what the project is measured against when it has one. No word of the
    // expression may be one that keeps the server from ordering it as the file does (sum, max).
    return QStringLiteral("Select *, CASE WHEN Pauschalpreis > 0 THEN "
                          "COALESCE(Leistungswert, 0) * 100.0 / Pauschalpreis "
                          "WHEN Budget > 0 THEN COALESCE(Leistungswert, 0) * 100.0 / Budget "
                          "END AS ") +
           BudgetShareField + QStringLiteral(" from Projects") + baseText.mid(SelectAll.size());
}

QString ProjectList::selectText() const {
    // The share is computed only while its column is visible.
    return grid()->showsField(BudgetShareField) ? withBudgetShare(baseText()) : baseText();
}

void ProjectList::followColumns() {
    Dataset& projects = dataset();
    // Not while the dataset is closed, or while a row is being edited or inserted.
    if (!projects.active() || projects.state() != Dataset::State::Browse)
        return;
    // The field exists exactly when the last query computed it. A re-run happens only when that
    // differs from the column's visibility, so showing or hiding other columns costs nothing.
    const bool computed = projects.fieldIndex(BudgetShareField) >= 0;
    if (computed == grid()->showsField(BudgetShareField))
        return;
    // The place is saved and restored so the current project survives the re-run.
    const Place where = place();
    showprojecte();
    restorePlace(where);
}

void ProjectList::showprojecte() {
    // The follow-up list is updated only after the project list has been re-run.
    runQuery();
    Q_EMIT updateFollowUps();
}

namespace {

const QString Archive = QStringLiteral("Projekt archivieren");
const QString Reactivate = QStringLiteral("Projekt reaktivieren");
// The archive entries stand at these places of their menus.
constexpr int FunctionsArchivePosition = 9;
// The positions count separators, since QMenu::actions lists them. In PMenu_Functions, four
// entries and three separators come first, so the archive entry is at index 9; in the context menu
// it is at index 14. Adding or removing an entry before them means changing these numbers.
constexpr int ContextArchivePosition = 14;

} // namespace

void ProjectList::updateArchiveCaptions() {
    Dataset& projects = m_dm.Projekte;
    // An empty value counts as active.
    const bool archived = projects.active() && projects.recNo() >= 0 &&
                          projects.fieldByName(QStringLiteral("Archiv")).asInteger() != 0;
    // The value of Archiv is read from Projekte, the dataset the list was built on.
    const QString caption = archived ? Reactivate : Archive;
    m_functionsMenu->actions().at(FunctionsArchivePosition)->setText(caption);
    m_contextMenu->actions().at(ContextArchivePosition)->setText(caption);
}

void ProjectList::Projektarchivieren1Click() {
    Dataset& projects = m_dm.Projekte;
    // Editing no row would start a new, empty one.
    if (!projects.active() || projects.recNo() < 0)
        return;
    // The direction comes from the caption, so it holds only if updateArchiveCaptions ran for the
    // current row: "Projekt archivieren" writes 1, and any other caption writes 0.
    const bool archive = m_functionsMenu->actions().at(FunctionsArchivePosition)->text() == Archive;
    projects.edit();
    try {
        projects.fieldByName(QStringLiteral("Archiv")).setAsInteger(archive ? 1 : 0);
        projects.post();
    } catch (...) {
        // The row does not stay in edit mode to be posted by the next move.
        projects.cancel();
        // The error is passed on once the edit has been cancelled.
        throw;
    }
    // With only active projects listed, a project that was just archived drops out of the list.
    showprojecte();
}

void ProjectList::AdvOfficeCheckBox4Click() {
    // The order chosen by header clicks stays in force.
    setBaseText(m_showArchived->isChecked() ? AllProjects : ActiveProjects);
    // The new base text takes effect only with this re-run.
    showprojecte();
}

void ProjectList::buildMenus() {
    // updateArchiveCaptions sets the captions of both archive entries by the current project.

    QMenu* m = m_contextMenu = new QMenu(panel());
    m->setObjectName(QStringLiteral("PMenue_Uebersicht"));
    addMenuEntry(m, "Projektbearbeiten1", QStringLiteral("Projekt bearbeiten"), this,
                 [this] { Q_EMIT editProjectRequested(); });
    addMenuEntry(m, "Projekthinzufgen1", QStringLiteral("Projekt hinzufügen"), this,
                 [this] { Q_EMIT newProjectRequested(); });
    addMenuEntry(m, "Men_OpenPR", QStringLiteral("Projekt öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(1); });
    addMenuEntry(m, "Men_DelPR", QStringLiteral("Projekt löschen"), this,
                 [this] { Q_EMIT deleteProjectRequested(); });
    addMenuSeparator(m, "N1");
    addMenuEntry(m, "Aufgabehinzufgen1", QStringLiteral("Aufgabe hinzufügen"), this,
                 [this] { Q_EMIT addTaskRequested(); });
    addMenuEntry(m, "Aufgabenffnen1", QStringLiteral("Aufgaben öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(2); });
    addMenuSeparator(m, "N2");
    addMenuEntry(m, "Zeiterfassunghinzufgen1", QStringLiteral("Zeiterfassung hinzufügen"), this,
                 [this] { Q_EMIT addTimeEntryRequested(); });
    addMenuEntry(m, "Zeiterfassungffnen1", QStringLiteral("Zeiterfassung öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(3); });
    addMenuSeparator(m, "N3");
    addMenuEntry(m, "Dateihinzufgen1", QStringLiteral("Datei hinzufügen"), this,
                 [this] { Q_EMIT addFilesRequested(); });
    addMenuEntry(m, "Dateibersichtffnen1", QStringLiteral("Dateiübersicht öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(4); });
    addMenuSeparator(m, "N16");
    // Context-menu index 14 (ContextArchivePosition); its caption is changed there.
    addMenuEntry(m, "Projektarchivieren2", Archive, this, [this] { Q_EMIT archiveRequested(); });
    addMenuSeparator(m, "N4");

    // The submenu and its entry in the context menu both carry the name Men_PrintPR.
    QMenu* p = m_printMenu = new QMenu(QStringLiteral("Drucken"), m);
    p->setObjectName(QStringLiteral("Men_PrintPR"));
    p->menuAction()->setObjectName(QStringLiteral("Men_PrintPR"));
    addPrintEntry(p, "Projektliste2", QStringLiteral("Projektliste"), Report::ProjectList);
    addPrintEntry(p, "EinzelProjekt2", QStringLiteral("Einzelprojekt"), Report::SingleProject);
    addMenuSeparator(p, "N12");
    addPrintEntry(p, "Aufgabenliste3", QStringLiteral("Aufgabenliste"), Report::TaskList);
    addMenuSeparator(p, "N13");
    addPrintEntry(p, "Zeitnahmen2", QStringLiteral("Zeitnahmen"), Report::TimeList);
    m->addMenu(p);

    // Added after the archive entry, so ContextArchivePosition is unaffected.
    addLayoutEntries(m, "MainGridcustomize", "MainGridexport");

    QMenu* f = m_functionsMenu = new QMenu(panel());
    f->setObjectName(QStringLiteral("PMenu_Functions"));
    addMenuEntry(f, "MenuItem5", QStringLiteral("Aufgabe hinzufügen"), this,
                 [this] { Q_EMIT addTaskRequested(); });
    addMenuEntry(f, "MenuItem6", QStringLiteral("Aufgaben öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(2); });
    addMenuSeparator(f, "MenuItem7");
    addMenuEntry(f, "MenuItem8", QStringLiteral("Zeiterfassung hinzufügen"), this,
                 [this] { Q_EMIT addTimeEntryRequested(); });
    addMenuEntry(f, "MenuItem9", QStringLiteral("Zeiterfassung öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(3); });
    addMenuSeparator(f, "MenuItem10");
    // The same operations as the context menu's entries of these captions.
    addMenuEntry(f, "MenuItem11", QStringLiteral("Datei hinzufügen"), this,
                 [this] { Q_EMIT addFilesRequested(); });
    addMenuEntry(f, "MenuItem12", QStringLiteral("Dateiübersicht öffnen"), this,
                 [this] { Q_EMIT openProjectRequested(4); });
    addMenuSeparator(f, "N15");
    // Functions-menu index 9 (FunctionsArchivePosition); Projektarchivieren1Click reads its
    // caption.
    addMenuEntry(f, "Projektarchivieren1", Archive, this, [this] { Q_EMIT archiveRequested(); });
    addMenuSeparator(f, "N21");
    addMenuEntry(f, "Zeitenexportieren1", QStringLiteral("Zeiten exportieren…"), this,
                 [this] { Q_EMIT exportTimesRequested(); });
    addMenuSeparator(f, "N22");
    addMenuEntry(f, "Auftraggeber1", QStringLiteral("Auftraggeber…"), this,
                 [this] { Q_EMIT clientsRequested(); });
    addMenuSeparator(f, "N_ProjectPlan");
    addMenuEntry(f, "ProjectPlanAction", QStringLiteral("Projektplan…"), this,
                 [this] { Q_EMIT projectPlanRequested(); });
}
