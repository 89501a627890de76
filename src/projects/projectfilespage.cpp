/*
 * Shows a project's documents folder as a folder tree beside a file list and carries out the
 * list's commands on disk. The tree's QFileSystemModel holds folders only and sits behind
 * DocumentTreeFilter; it is rooted at the project folder's parent, so the project folder appears
 * as the single top node. Choosing a tree node calls showFolder, which roots the list's own
 * QFileSystemModel, behind DocumentListModel, at that folder. The state shared by every method is
 * m_root and m_folder: rootAt sets both, release clears both, and each command that changes the
 * disk first passes checkInside against m_root. After copying, deleting or F5, refreshList swaps
 * in a fresh list model so that the folder is read again.
 */
#include "projects/projectfilespage.h"

#include "data/tdm.h"
#include "lists/menuentries.h"
#include "platform/filedialogs.h"
#include "platform/germanfilecolumns.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "platform/orbentaerror.h"
#include "platform/shellservices.h"
#include "projects/documentpaths.h"
#include "projects/filecopy.h"
#include "projects/newfolderdialog.h"
#include "projects/projectfolder.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace {

// Starting width of the tree pane in the splitter; the list starts at 600 and takes all later
// growth.
constexpr int TreeWidth = 193;
// The four columns a QFileSystemModel gives (name, size, type, date). The tree hides the last
// three, and the list's widths are saved and restored for all four.
constexpr int ColumnCount = 4;

// Used only for paths shown in messages; the models and m_root keep '/' separators.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Builds both the tree's and the list's model. refreshList calls it again with the list's filters
// to get a model that has not cached the folder.
QFileSystemModel* newFileModel(QDir::Filters filter, QObject* parent) {
    auto* model = new QFileSystemModel(parent);
    model->setFilter(filter);
    // Renaming goes through the page, which checks the name first.
    model->setReadOnly(true);
    return model;
}

} // namespace

// The tree shows the project folder as its single top node and never a link out of it. The
// folders above it stay in the model only as the way down to it.
class DocumentTreeFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // An empty root gives an empty parent, and filterAcceptsRow then rejects every row. Example:
    // root "D:/Docs/A-1" stores parent "D:/Docs". invalidateFilter re-runs the filter over rows
    // already loaded.
    void setRoot(const QString& root) {
        m_root = root;
        m_parent = root.isEmpty() ? QString() : QFileInfo(root).path();
        invalidateFilter();
    }

protected:
    // Three kinds of row pass. The root itself passes. A row below the root passes unless it is a
    // link that leads out of the root. Any other row passes only if it is an ancestor on the way
    // down to the root. Example with parent "D:/Docs": "D:/" and "D:/Docs" pass, while the sibling
    // "D:/Docs/B-2" and "D:/Doc" fail, because "D:/Doc/" is not a prefix of "D:/Docs".
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (m_root.isEmpty())
            return false;
        // The cast holds because the constructor gives this filter only the tree's
        // QFileSystemModel as source.
        const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex index = files->index(row, 0, parent);
        const QString path = files->filePath(index);
        if (path == m_root)
            return true;
        // Appending '/' keeps "D:/Docs/A-10" from counting as lying under the root "D:/Docs/A-1".
        if (path.startsWith(m_root + u'/'))
            return !files->fileInfo(index).isSymLink() || DocumentPaths::liesInside(m_root, path);
        // Drive roots such as "D:/" or "/" already end in a separator, so no second one is added
        // before the prefix test.
        return path == m_parent || m_parent.startsWith(path.endsWith(u'/') ? path : path + u'/');
    }

private:
    QString m_root;
    QString m_parent;
};

// The file list's columns in German; a name edited in place is renamed by the page.
class DocumentListModel : public GermanFileColumns {
public:
    DocumentListModel(ProjectFilesPage* page) : GermanFileColumns(page), m_page(page) {}

    // The file model is read-only, so column 0 has to be made editable here before F2 or a second
    // click can open an editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = GermanFileColumns::flags(index);
        if (index.isValid() && index.column() == 0)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // A name edit never reaches the read-only file model. The page renames the entry on disk, and
    // its result is returned; false leaves the old name in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != 0)
            return false;
        const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
        return m_page->renameEntry(files->filePath(mapToSource(index)), value.toString());
    }

    // Only the horizontal display labels are replaced; every other section and role falls through
    // to GermanFileColumns.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0:
                return QStringLiteral("Name");
            case 1:
                return QStringLiteral("Größe");
            case 2:
                return QStringLiteral("Typ");
            case 3:
                return QStringLiteral("Änderungsdatum");
            default:
                break;
            }
        }
        return GermanFileColumns::headerData(section, orientation, role);
    }

private:
    ProjectFilesPage* m_page;
};

namespace {

// The list's own keys, handed to the page.
class FileListView : public QTreeView {
public:
    FileListView(ProjectFilesPage* page, QWidget* parent) : QTreeView(parent), m_page(page) {}

protected:
    // Backspace counts only with none of Shift, Ctrl or Alt, and Enter only with Alt alone. F5
    // counts with any modifiers. Masking drops other modifiers, so the keypad's Enter, which
    // carries the keypad modifier, still works with Alt. Keys not handled here return before
    // accept, leaving acceptance to QTreeView.
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers held =
            event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (event->key() == Qt::Key_Backspace && held == Qt::NoModifier) {
            runGuarded([this] { m_page->showParentFolder(); });
        } else if (event->key() == Qt::Key_F5) {
            runGuarded([this] { m_page->refreshList(); });
        } else if (enter && held == Qt::AltModifier) {
            runGuarded([this] { m_page->showProperties(); });
        } else {
            QTreeView::keyPressEvent(event);
            return;
        }
        event->accept();
    }

private:
    ProjectFilesPage* m_page;
};

} // namespace

// The trash defaults to QFile::moveToTrash until setTrash replaces it.
ProjectFilesPage::ProjectFilesPage(Tdm& dm, std::function<std::optional<QString>()> documentsRoot,
                                   QWidget* parent)
    : QWidget(parent), m_dm(dm), m_documentsRoot(std::move(documentsRoot)),
      m_moveToTrash([](const QString& path) { return QFile::moveToTrash(path); }) {
    setObjectName(QStringLiteral("PN_Files"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Dateien"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    m_area = new QSplitter(Qt::Horizontal, this);
    m_area->setObjectName(QStringLiteral("FilesSplitter"));
    m_area->setHandleWidth(8);
    m_area->setChildrenCollapsible(false);
    layout->addWidget(m_area, 1);
    // Takes the same place as the splitter. It is shown only by rootAtCurrentProject when there is
    // no documents root, and rootAt hides it again.
    m_noRoot = new QLabel(ProjectFolder::noDocumentsRootText(), this);
    m_noRoot->setObjectName(QStringLiteral("noDocumentsRoot"));
    m_noRoot->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_noRoot->hide();
    layout->addWidget(m_noRoot, 1);

    m_treeModel = newFileModel(QDir::AllDirs | QDir::NoDotAndDotDot, this);
    m_treeFilter = new DocumentTreeFilter(this);
    m_treeFilter->setSourceModel(m_treeModel);
    m_tree = new QTreeView(m_area);
    m_tree->setObjectName(QStringLiteral("ShellTreeView1"));
    m_tree->setModel(m_treeFilter);
    m_tree->setHeaderHidden(true);
    // Only the folder name is shown in the tree.
    for (int column = 1; column < ColumnCount; ++column)
        m_tree->hideColumn(column);
    m_tree->setRootIsDecorated(false);
    m_tree->setContextMenuPolicy(Qt::NoContextMenu);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list follows each change of the tree's current node. An invalid current index is
    // ignored, so the list then keeps the folder it already shows.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    showFolder(m_treeModel->filePath(m_treeFilter->mapToSource(current)));
            });

    // buildList creates m_list, which the splitter needs just below; the context-menu handler
    // reads m_listMenu only later, when it is requested.
    buildList();
    buildMenu();
    m_area->addWidget(m_tree);
    m_area->addWidget(m_list);
    m_area->setStretchFactor(0, 0);
    m_area->setStretchFactor(1, 1);
    m_area->setSizes({TreeWidth, 600});
    m_area->hide(); // until a project folder is rooted
}

ProjectFilesPage::~ProjectFilesPage() = default;

void ProjectFilesPage::buildList() {
    m_listModel = newFileModel(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot, this);
    m_listColumns = new DocumentListModel(this);
    m_listColumns->setSourceModel(m_listModel);
    m_list = new FileListView(this, m_area);
    m_list->setObjectName(QStringLiteral("ShellListView1"));
    m_list->setModel(m_listColumns);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // F2 and a click on a row that is already selected start a rename. Double-click is left free,
    // because activation opens the entry.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    // Without a stretching last section, the remembered widths are applied exactly as saved.
    m_list->header()->setStretchLastSection(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Activation opens a folder in the tree or a file with its program, run through runGuarded
    // like the key handlers. The index is taken by reference, which holds because the lambda runs
    // at once.
    connect(m_list, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { runGuarded([&] { openEntry(index); }); });
    // Right-clicking empty space still shows the menu, with every entry disabled, because there is
    // no current entry.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool entry = !currentEntry().isEmpty();
        for (QAction* action : m_listMenu->actions())
            action->setEnabled(entry);
        m_listMenu->popup(m_list->viewport()->mapToGlobal(at));
    });
    // Gives the list its default widths from m_widths before the page is first entered.
    applyWidths();
}

void ProjectFilesPage::buildMenu() {
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("PMenu_Files"));
    const auto add = [this](const char* name, const QString& caption, auto handler) {
        addMenuEntry(m_listMenu, name, caption, this, handler);
    };
    // The menu works on currentEntry, a path, so it is mapped back to a list index before opening.
    add("MenFilesOpen", QStringLiteral("Ö&ffnen"), [this] {
        const QString entry = currentEntry();
        if (!entry.isEmpty())
            openEntry(listIndex(entry));
    });
    add("MenFilesRename", QStringLiteral("&Umbenennen"), [this] { renameSelected(); });
    // Delete shares the button's handler and acts on every selected entry, not only the current
    // one.
    add("MenFilesDelete", QStringLiteral("&Löschen"), [this] { AdvGlowButton7Click(); });
    m_listMenu->addSeparator();
    add("MenFilesProperties", QStringLiteral("&Eigenschaften"), [this] { showProperties(); });
}

// m_newFolder is a QPointer and clears itself if the dialog is destroyed. A created folder
// repaints the tree's viewport.
void ProjectFilesPage::setNewFolderDialog(TForm4* dialog) {
    m_newFolder = dialog;
    if (dialog)
        connect(dialog, &TForm4::created, this, [this] { m_tree->viewport()->update(); });
}

void ProjectFilesPage::setTrash(std::function<bool(const QString&)> moveToTrash) {
    m_moveToTrash = std::move(moveToTrash);
}

// Rooting comes first, so the widths are applied to the list of the folder now shown.
void ProjectFilesPage::enter() {
    rootAtCurrentProject();
    applyWidths();
}

void ProjectFilesPage::leave() {
    for (int column = 0; column < ColumnCount; ++column)
        m_widths[column] = m_list->header()->sectionSize(column);
}

// Uses at(), so m_widths must hold ColumnCount entries; its initialiser gives four and leave()
// writes all four.
void ProjectFilesPage::applyWidths() {
    for (int column = 0; column < ColumnCount; ++column)
        m_list->header()->resizeSection(column, m_widths.at(column));
}

// A closed Projekte dataset releases the area. A missing documents root also releases it and shows
// the notice label. Otherwise ProjectFolder::create builds the folder from the project number and
// Nr and creates it when missing, and rootAt then shows it.
void ProjectFilesPage::rootAtCurrentProject() {
    Dataset& projects = m_dm.Projekte;
    if (!projects.active()) {
        release();
        return;
    }
    const std::optional<QString> documentsRoot = m_documentsRoot();
    if (!documentsRoot) {
        release();
        m_noRoot->show();
        return;
    }
    // A project's folder comes into being when it is first needed, not with the project.
    rootAt(ProjectFolder::create(*documentsRoot,
                                 projects.fieldByName(QStringLiteral("Pojektnummer")).asString(),
                                 projects.fieldByName(QStringLiteral("Nr")).asInteger()));
}

// The early return keeps the user's tree selection when the same project is entered again. After
// release, m_root is empty, so the folder is rooted afresh.
void ProjectFilesPage::rootAt(const QString& folder) {
    // Letter case counts: on this file system "a-1" and "A-1" are two projects' folders.
    if (folder == m_root && m_tree->currentIndex().isValid())
        return;
    m_root = folder;
    const QString parent = QFileInfo(folder).path();
    // The model is rooted one level up so the project folder loads as a visible child; the filter
    // hides its siblings.
    m_treeModel->setRootPath(parent);
    m_treeFilter->setRoot(folder);
    m_tree->setRootIndex(m_treeFilter->mapFromSource(m_treeModel->index(parent)));
    const QModelIndex top = m_treeFilter->mapFromSource(m_treeModel->index(folder));
    // setCurrentIndex triggers showFolder through currentChanged. The direct call covers a current
    // index that did not change or is not valid yet, and a second call returns early once the list
    // is rooted.
    m_tree->expand(top);
    m_tree->setCurrentIndex(top);
    showFolder(folder);
    m_noRoot->hide();
    m_area->show();
}

// Only hides the area and leaves m_noRoot as it is. Clearing m_folder makes the next showFolder
// root the list again, and the empty filter root rejects every tree row.
void ProjectFilesPage::release() {
    m_root.clear();
    m_folder.clear();
    m_treeFilter->setRoot(QString());
    m_area->hide();
}

// refreshList clears m_folder beforehand to get past this early return with a new model.
void ProjectFilesPage::showFolder(const QString& folder) {
    if (folder == m_folder && m_list->rootIndex().isValid())
        return;
    m_folder = folder;
    m_listModel->setRootPath(folder);
    m_list->setRootIndex(m_listColumns->mapFromSource(m_listModel->index(folder)));
    // Selections from the previous folder would otherwise stay attached to rows that are no longer
    // shown.
    m_list->clearSelection();
}

// A folder the filtered tree does not hold, for instance one not yet loaded, is still shown in the
// list. Otherwise each ancestor up to the tree's root is expanded so the node is visible before it
// becomes current.
void ProjectFilesPage::selectFolderInTree(const QString& folder) {
    const QModelIndex index = m_treeFilter->mapFromSource(m_treeModel->index(folder));
    if (!index.isValid()) {
        showFolder(folder);
        return;
    }
    for (QModelIndex above = index.parent(); above.isValid() && above != m_tree->rootIndex();
         above = above.parent())
        m_tree->expand(above);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    showFolder(folder);
}

QModelIndex ProjectFilesPage::listIndex(const QString& path) const {
    return m_listColumns->mapFromSource(m_listModel->index(path));
}

// Returns an empty list while nothing is rooted. Rows are sorted by row number, which is the
// list's displayed order, and only rows directly under the list's root are kept.
QStringList ProjectFilesPage::selectedEntries() const {
    if (m_root.isEmpty())
        return {};
    QModelIndexList rows = m_list->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& row : rows) {
        if (row.parent() == m_list->rootIndex())
            paths.append(m_listModel->filePath(m_listColumns->mapToSource(row)));
    }
    return paths;
}

// The entry the single-entry commands act on: the current one when it is selected.
QString ProjectFilesPage::currentEntry() const {
    const QStringList selected = selectedEntries();
    if (selected.isEmpty())
        return QString();
    // If the current row is not selected, the first selected entry in list order is used. Example:
    // rows 2 and 5 selected, current on the unselected row 7, gives row 2's path.
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid() &&
        m_list->selectionModel()->isRowSelected(current.row(), current.parent()))
        return m_listModel->filePath(m_listColumns->mapToSource(current.siblingAtColumn(0)));
    return selected.first();
}

// An empty root rejects every path, so no command changes the disk while nothing is rooted.
void ProjectFilesPage::checkInside(const QString& path) const {
    if (m_root.isEmpty() || !DocumentPaths::liesInside(m_root, path))
        throw OrbentaError(
            QStringLiteral("»%1« liegt nicht im Projektordner »%2«; hier wird nichts verändert.")
                .arg(native(path), native(m_root)));
}

void ProjectFilesPage::openEntry(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const QString path = m_listModel->filePath(m_listColumns->mapToSource(index));
    if (QFileInfo(path).isDir()) {
        // A link to a folder elsewhere is not entered.
        checkInside(path);
        selectFolderInTree(path);
        return;
    }
    openFile(path);
}

// The desktop's reason for not opening a file is shown in a message rather than thrown.
void ProjectFilesPage::openFile(const QString& path) {
    ShellServices::instance().openDocument(
        path, [](const QString& why) { MessageDialogs::instance().message(why); });
}

// Stops at the project folder. Example: "D:/Docs/A-1/Plans" goes to "D:/Docs/A-1", and Backspace
// there does nothing.
void ProjectFilesPage::showParentFolder() {
    if (m_folder.isEmpty() || m_folder == m_root)
        return;
    selectFolderInTree(QFileInfo(m_folder).path());
}

void ProjectFilesPage::refreshList() {
    if (m_root.isEmpty())
        return;
    // The file model keeps what it once read; a fresh one reads the folder again.
    const QStringList selected = selectedEntries();
    const QString current = currentEntry();
    QList<int> widths;
    for (int column = 0; column < ColumnCount; ++column)
        widths.append(m_list->header()->sectionSize(column));
    const int sortColumn = m_list->header()->sortIndicatorSection();
    const Qt::SortOrder order = m_list->header()->sortIndicatorOrder();

    // The new source is set before the old model is deleted, so the proxy never points at a
    // deleted model.
    QFileSystemModel* old = m_listModel;
    m_listModel = newFileModel(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot, this);
    m_listColumns->setSourceModel(m_listModel);
    delete old;
    // Clearing m_folder forces showFolder to root the list on the new model instead of returning
    // early.
    const QString folder = m_folder;
    m_folder.clear();
    showFolder(folder);
    for (int column = 0; column < ColumnCount; ++column)
        m_list->header()->resizeSection(column, widths.at(column));
    m_list->sortByColumn(sortColumn, order);

    // Entries are selected again by path; those gone from disk get no valid index and are skipped.
    for (const QString& path : selected) {
        const QModelIndex index = listIndex(path);
        if (index.isValid())
            m_list->selectionModel()->select(index, QItemSelectionModel::Select |
                                                        QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current row back without changing the selection restored just above.
    if (const QModelIndex index = listIndex(current); index.isValid())
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void ProjectFilesPage::AdvGlowButton12Click() {
    addFiles();
}

// A negative recNo means the dataset has no current row. An m_root still empty after rooting means
// no folder could be shown, which is reported with the no-documents-root text.
void ProjectFilesPage::Dateihinzufgen1Click() {
    Dataset& projects = m_dm.Projekte;
    if (!projects.active() || projects.recNo() < 0)
        return;
    rootAtCurrentProject();
    if (m_root.isEmpty()) {
        MessageDialogs::instance().message(ProjectFolder::noDocumentsRootText());
        return;
    }
    addFiles();
}

// Files go into the folder the list shows, each under its own file name. The list is refreshed
// both after a failed copy, before the error is rethrown, and after success, so partly copied
// files appear.
void ProjectFilesPage::addFiles() {
    if (m_folder.isEmpty())
        return;
    const QStringList files = FileDialogs::instance().openFiles(
        window(), QString(), QStringLiteral("Alle Dateien|*"), QString());
    if (files.isEmpty())
        return;
    // Checked after the dialog, right before the copy writes into the folder.
    checkInside(m_folder);
    QList<FileCopy::Job> jobs;
    for (const QString& file : files)
        jobs.append({file, m_folder + u'/' + QFileInfo(file).fileName()});
    FileCopy copy(window());
    try {
        copy.run(jobs);
    } catch (...) {
        refreshList();
        throw;
    }
    refreshList();
}

// Folders are skipped here; only a file is opened with its program.
void ProjectFilesPage::AdvGlowButton13Click() {
    const QString entry = currentEntry();
    if (entry.isEmpty() || QFileInfo(entry).isDir())
        return;
    openFile(entry);
}

// The dialog gets both the project root and the folder the list shows.
void ProjectFilesPage::AdvGlowButton6Click() {
    if (m_folder.isEmpty() || !m_newFolder)
        return;
    checkInside(m_folder);
    m_newFolder->newFolder(m_root, m_folder);
}

void ProjectFilesPage::AdvGlowButton7Click() {
    const QStringList entries = selectedEntries();
    if (entries.isEmpty())
        return;
    // An entry goes, as a link if it is one; it must stand in the project folder.
    for (const QString& entry : entries)
        checkInside(QFileInfo(entry).path());
    MessageDialogs& dialogs = MessageDialogs::instance();
    // One entry is asked about by name; several by their count.
    const QString question =
        entries.size() == 1
            ? QStringLiteral("Soll »%1« in den Papierkorb verschoben werden?")
                  .arg(QFileInfo(entries.first()).fileName())
            : QStringLiteral("Sollen die %1 markierten Einträge in den Papierkorb verschoben "
                             "werden?")
                  .arg(entries.size());
    if (dialogs.yesNoQuestion(QStringLiteral("Löschen?"), question) != MessageDialogs::Answer::Yes)
        return;

    // Entries the trash refused are collected for a second question about deleting them for good.
    QStringList kept;
    for (const QString& entry : entries) {
        if (!m_moveToTrash(entry))
            kept.append(entry);
    }
    if (!kept.isEmpty()) {
        QStringList names;
        for (const QString& entry : kept)
            names.append(QFileInfo(entry).fileName());
        const auto answer = dialogs.yesNoQuestion(
            QStringLiteral("Kein Papierkorb"),
            QStringLiteral("Diese Einträge lassen sich nicht in den Papierkorb verschieben, etwa "
                           "weil das Laufwerk keinen Papierkorb hat:\n%1\n\nSollen sie endgültig "
                           "gelöscht werden? Das lässt sich nicht rückgängig machen.")
                .arg(names.join(QStringLiteral(", "))));
        QStringList failed;
        if (answer == MessageDialogs::Answer::Yes) {
            for (const QString& entry : kept) {
                // Links go as links; nothing they lead to is touched.
                std::error_code error;
                std::filesystem::remove_all(std::filesystem::path(entry.toStdU16String()), error);
                // The entry counts as failed if remove_all reported an error or anything still
                // stands at its path; isSymLink also catches a dangling link, which exists()
                // reports as absent.
                if (error || QFileInfo(entry).isSymLink() || QFileInfo::exists(entry))
                    failed.append(QFileInfo(entry).fileName());
            }
        }
        // failed is filled only after a Yes; answering No leaves the kept entries in place without
        // an error. The list is refreshed before the throw, so it shows what was deleted.
        if (!failed.isEmpty()) {
            refreshList();
            throw OrbentaError(QStringLiteral("Nicht gelöscht werden konnte: %1")
                                   .arg(failed.join(QStringLiteral(", "))));
        }
    }
    refreshList();
}

// Makes the entry current and opens its editor; committing the edit ends in
// DocumentListModel::setData, which calls renameEntry.
void ProjectFilesPage::renameSelected() {
    const QString entry = currentEntry();
    if (entry.isEmpty())
        return;
    const QModelIndex index = listIndex(entry);
    m_list->setCurrentIndex(index);
    m_list->edit(index);
}

// An unchanged name returns true without touching the disk. Otherwise the containing folder and
// the new name are checked, an existing entry or dangling link of that name is refused, and
// QDir::rename moves the entry. Errors are shown here and turned into false, because the caller is
// the model's setData.
bool ProjectFilesPage::renameEntry(const QString& path, const QString& newName) {
    const QFileInfo info(path);
    if (newName == info.fileName())
        return true;
    try {
        checkInside(info.path());
        DocumentPaths::checkEntryName(newName);
        const QString target = info.path() + u'/' + newName;
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink())
            throw OrbentaError(
                QStringLiteral("In diesem Ordner gibt es bereits »%1«.").arg(shownValue(newName)));
        if (!QDir().rename(path, target))
            throw OrbentaError(QStringLiteral("»%1« ließ sich nicht in »%2« umbenennen.")
                                   .arg(info.fileName(), newName));
    } catch (const OrbentaError& e) {
        MessageDialogs::instance().error(QStringLiteral("Umbenennen"), e.message());
        return false;
    }
    return true;
}

// Lists name, type, link target if any, size for files only, modification time and containing
// folder in one message. The type text comes from the list's file model, looked up by path.
void ProjectFilesPage::showProperties() {
    const QString entry = currentEntry();
    if (entry.isEmpty())
        return;
    const QFileInfo info(entry);
    const QLocale german;
    const QModelIndex index = m_listModel->index(entry);
    QStringList lines;
    lines << QStringLiteral("Name: ") + info.fileName();
    lines << QStringLiteral("Typ: ") + m_listModel->type(index);
    if (info.isSymLink())
        lines << QStringLiteral("Verknüpfung auf: ") + native(info.symLinkTarget());
    if (!info.isDir()) {
        // The exact count beside a rounded size, not twice the same.
        const QString size = german.formattedDataSize(info.size());
        const QString bytes = german.toString(info.size()) + QStringLiteral(" Bytes");
        lines << QStringLiteral("Größe: ") +
                     (size == bytes ? size : QStringLiteral("%1 (%2)").arg(size, bytes));
    }
    lines << QStringLiteral("Geändert: ") +
                 info.lastModified().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    lines << QStringLiteral("Ort: ") + native(info.path());
    MessageDialogs::instance().message(lines.join(u'\n'));
}
