/*
 * A QTableView over a DatasetModel that shows one dataset and keeps the grid's current row and the
 * dataset's cursor following each other. The syncing flag stops that from looping: a cursor move
 * (afterScroll, reset, row insert or removal) selects the row in the grid, and a user move of the
 * grid's row calls moveTo on the dataset. An event filter on the header viewport turns plain left
 * clicks into sort requests and keeps the indicator column fixed. A delegate paints each cell
 * using one application-wide GridLook plus per-grid highlight, found-cell and strike-out state.
 * The grid also provides search over visual positions, cut-text tooltips, one-row wheel steps, and
 * Enter and double-click signals for opening.
 */
#include "lists/listgrid.h"

#include "data/dataset.h"
#include "lists/datasetmodel.h"
#include "lists/donebar.h"
#include "platform/guarded.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// Fill of cells whose text contains the highlight text.
const QColor HighlightColor(0xFF, 0xFF, 0xA0);
// Colour of the frame around the cell the last search found.
const QColor FoundFrameColor(0x20, 0x20, 0x20);

// What the cells are drawn with besides their texts.
struct CellLook {
    // Asked per painted cell with its row; left unset, no row is struck out.
    std::function<bool(int row)> strikeOut;
    QString highlight; // empty: no highlighting
    bool highlightCase = false;
    // A persistent index moves with its row when rows come and go, and becomes invalid when its
    // row is removed or the model is reset.
    QPersistentModelIndex found; // the cell the search went to last
};

bool matches(const QString& cell, const QString& text, bool matchCase) {
    // An empty search text never matches, so an empty highlight marks no cell.
    return !text.isEmpty() &&
           cell.contains(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

class EventFilter : public QObject {
public:
    EventFilter(std::function<bool(QEvent*)> handler, QObject* parent)
        : QObject(parent), m_handler(std::move(handler)) {}
    // The handler's result is returned as is: true swallows the event before the watched object
    // sees it.
    bool eventFilter(QObject*, QEvent* event) override { return m_handler(event); }

private:
    std::function<bool(QEvent*)> m_handler;
};

// Draws the cells: the current-row mark, the selected row in orange, highlighted matches, the
// cell found by the search framed, progress bars and struck-out rows.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(ListGrid* grid, DatasetModel* model, const CellLook* look)
        : QStyledItemDelegate(grid), m_grid(grid), m_model(model), m_look(look) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->setClipRect(r);

        // The indicator column gets a button-coloured fill and a triangle on the dataset's current
        // row, read from recNo rather than from the grid's selection.
        if (index.column() == 0) {
            p->fillRect(r, option.palette.button());
            Dataset* ds = m_model->dataset();
            if (ds && ds->recNo() == index.row()) {
                // With a 22-pixel row and a 20-pixel column, h = min(18, 9) = 9, x = left +
                // (20-4)/2 - 1 = left+7 and y = top+6. The triangle points are then (x,y),
                // (x+5,y+4) and (x,y+8).
                const int h = qMin(r.height() - 4, 9);
                const int x = r.left() + (r.width() - h / 2) / 2 - 1;
                const int y = r.top() + (r.height() - h) / 2;
                QPolygon triangle(
                    {QPoint(x, y), QPoint(x + h / 2 + 1, y + h / 2), QPoint(x, y + h - 1)});
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(Qt::NoPen);
                p->setBrush(Qt::black);
                p->drawPolygon(triangle);
            }
            p->restore();
            return;
        }

        const QString text = index.data(Qt::DisplayRole).toString();
        const GridLook& look = ListGrid::applicationLook();
        // The selection gradient covers a highlight match, and a match replaces the base fill.
        if (selected) {
            look.paintSelected(p, r);
        } else if (matches(text, m_look->highlight, m_look->highlightCase)) {
            p->fillRect(r, HighlightColor);
        } else {
            p->fillRect(r, option.palette.base());
        }

        // The frame is drawn over whichever fill was chosen, so a found cell stays visible in the
        // selected row.
        if (m_look->found == index) {
            p->setPen(FoundFrameColor);
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }

        QFont font = option.font;
        // The font is set on the painter before the bar branches, so a struck-out row applies to
        // bar cells as well as text cells.
        if (m_look->strikeOut && m_look->strikeOut(index.row()))
            font.setStrikeOut(true);
        p->setFont(font);
        const QColor textColor = selected ? look.selectedText : option.palette.text().color();

        // A hook bar takes precedence over the column's own progressBar flag.
        if (m_model->drawsBar(index.column())) {
            if (const std::optional<CellBar> bar = m_model->barAt(index))
                DoneBar::paint(p, r.adjusted(2, 2, -3, -3), bar->percent, bar->text, bar->fill);
            p->restore();
            return;
        }
        const GridColumn* column = m_model->column(index.column());
        if (column && column->progressBar) {
            const QVariant value = index.data(DatasetModel::ValueRole);
            // The percentage comes from the stored value; a null value passes no percentage and
            // the display text is still handed over.
            DoneBar::paint(p, r.adjusted(2, 2, -3, -3),
                           value.isNull() ? std::nullopt : std::optional<int>(value.toInt()), text,
                           look.doneBar);
            p->restore();
            return;
        }

        const int margin = GridLook::textMargin(m_grid);
        const QRect textRect = r.adjusted(margin, 0, -margin, 0);
        p->setPen(textColor);
        // Text that does not fit between the margins is cut with an ellipsis; textCut uses the
        // same width to decide on a tooltip.
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
        p->restore();
    }

private:
    ListGrid* m_grid;
    DatasetModel* m_model;
    const CellLook* m_look;
};

} // namespace

struct ListGrid::Private {
    ListGrid* q;
    DatasetModel* model = nullptr;
    QPointer<Dataset> dataset;
    SortHandler sortHandler;
    CellLook look;
    QPointer<QMenu> contextMenu;

    // header click
    int pressedSection = -1;
    bool pressCounts = false;
    QPoint pressPos;
    // Positions are visual, as the sort handler receives them; 0 means no column has been sorted
    // yet.
    int lastSortPosition = 0; // mirrors the list's remembered column
    bool ascending = true;

    bool syncing = false; // the grid and the dataset cursor follow each other, never in a loop
    // Set while the grid moves sections itself, so sectionMoved does not react to those moves.
    bool fixingMove = false;
    // Wheel angle left over from earlier events that did not add up to a full step.
    int wheelRest = 0;

    explicit Private(ListGrid* grid) : q(grid) {}

    QHeaderView* header() const { return q->horizontalHeader(); }

    // The found cell stays framed while its row is the current one.
    void dropFoundOffRow(int row) {
        // Runs whenever the current row is about to become row, so the frame goes away as soon as
        // another row is made current.
        if (look.found.isValid() && look.found.row() != row)
            look.found = QPersistentModelIndex();
    }

    // Direction from the dataset to the grid. syncing is set around setCurrentIndex so
    // currentRowChanged ignores the signal it causes and does not call moveTo again.
    void syncFromDataset() {
        if (!dataset || syncing)
            return;
        const int row = dataset->recNo();
        dropFoundOffRow(row);
        syncing = true;
        // A cursor outside the rows the model knows (none, or before the model caught up) clears
        // the selection instead of pointing at a wrong row.
        if (row < 0 || row >= model->rowCount()) {
            q->selectionModel()->clear();
        } else {
            int column = q->currentIndex().column();
            // With no current column yet, the section at visual position 1 is chosen, or position
            // 0 when the layout has no columns.
            if (column < 0)
                column = header()->logicalIndex(model->columnCount() > 1 ? 1 : 0);
            const QModelIndex index = model->index(row, column);
            q->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
            q->scrollTo(index);
        }
        syncing = false;
        // Repaints the indicator triangle, which follows recNo and not the selection.
        q->viewport()->update();
    }

    void currentRowChanged(const QModelIndex& current) {
        // Direction from the grid to the dataset. Moves the view makes by itself while the model
        // inserts, removes or resets rows are skipped, since the dataset placed its cursor
        // already.
        if (syncing || !dataset || !current.isValid() || model->changingRows())
            return;
        dropFoundOffRow(current.row());
        if (current.row() != dataset->recNo()) {
            // Leaving an edited row posts it; when that fails the user hears why, the cursor
            // stays on the row, and the grid goes back to it once the click is done.
            syncing = true;
            // runGuarded reports whether moveTo went through. On failure the grid is synced back
            // at once and again once queued events are handled, because the mouse click still in
            // progress would otherwise leave the selection on the clicked row.
            const bool moved = runGuarded([&] { dataset->moveTo(current.row()); });
            syncing = false;
            if (!moved) {
                syncFromDataset();
                QMetaObject::invokeMethod(
                    q, [this] { syncFromDataset(); }, Qt::QueuedConnection);
                return;
            }
        }
        q->viewport()->update();
    }

    // Makes the row the current one; false when the dataset's cursor could not go there.
    bool moveToRow(const QModelIndex& index) {
        q->setCurrentIndex(index);
        // Success is read back from the cursor; with no dataset any row counts as reached.
        return !dataset || dataset->recNo() == index.row();
    }

    // Exactly where the header itself grabs a border for resizing (a margin of 4 pixels in the
    // program's style): such a press never sorts, and any other press on a cell can.
    bool nearBorder(int section, int x) const {
        const int grip =
            header()->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header());
        const int left = header()->sectionViewportPosition(section);
        const int right = left + header()->sectionSize(section);
        // With a grip of 4 and a section starting at 100 with width 80, presses at x below 104 or
        // above 176 count as near a border.
        return x < left + grip || x > right - grip;
    }

    bool headerEvent(QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                break;
            pressPos = e->position().toPoint();
            pressedSection = header()->logicalIndexAt(pressPos);
            // A press counts as a possible click only on a section and away from its borders.
            pressCounts = pressedSection >= 0 && !nearBorder(pressedSection, pressPos.x());
            // The indicator column neither moves nor resizes.
            if (pressedSection == 0 && pressCounts)
                return true;
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Moving at least the drag distance while pressed turns the press into a column move,
            // which no longer sorts.
            if (pressCounts && (e->position().toPoint() - pressPos).manhattanLength() >=
                                   QApplication::startDragDistance())
                pressCounts = false; // a column is being moved
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                break;
            const int section = header()->logicalIndexAt(e->position().toPoint());
            // A click needs the release on the section that was pressed; releasing elsewhere sorts
            // nothing.
            const bool click = pressCounts && section == pressedSection;
            const bool indicator = pressedSection == 0;
            pressCounts = false;
            pressedSection = -1;
            if (click)
                headerClicked(section);
            // The indicator's release is swallowed like its press so the header never sees half of
            // the gesture.
            if (indicator)
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }

    void headerClicked(int section) {
        // Without a handler, or with fewer than two rows, a click sorts nothing and leaves the
        // indicator as it is.
        if (!sortHandler || model->rowCount() < 2)
            return;
        // The handler gets the visual position, the same numbering DatasetList passes to fieldAt.
        const int position = header()->visualIndex(section);
        bool allow = false;
        // The click arrives through the header's event filter: a failed re-run is reported here
        // and the header still gets its release. The order text has changed although its query
        // failed, so the indicator shows what it says.
        runGuarded([&] { sortHandler(position, allow); });
        if (allow)
            applySortIndicator(position);
    }

    void applySortIndicator(int position) {
        // Clicking the same position again flips the direction; a new position starts ascending.
        // Clicking position 3, then 3, then 2 gives ascending, descending, ascending.
        ascending = position == lastSortPosition ? !ascending : true;
        lastSortPosition = position;
        header()->setSortIndicator(header()->logicalIndex(position),
                                   ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }

    bool textCut(const QModelIndex& index) const {
        const GridColumn* column = model->column(index.column());
        // Bar cells never count as cut, so they never get a text tooltip.
        if (!column || column->progressBar || model->drawsBar(index.column()))
            return false;
        const QString text = index.data().toString();
        // The width available to text is the cell width minus the margin on both sides, the same
        // width the delegate elides to.
        const int width = q->visualRect(index).width() - 2 * GridLook::textMargin(q);
        return QFontMetrics(q->font()).horizontalAdvance(text) > width;
    }

    // A column moved by dragging its header or by moveColumn takes all it has along (field,
    // title, width, bar): the header moves the section whole. Only the indicator column is
    // put back in front when something was dropped before it.
    void sectionMoved() {
        if (fixingMove)
            return;
        QHeaderView* h = header();
        // Nothing to do while the indicator column is still at visual position 0.
        if (h->visualIndex(0) == 0)
            return;
        fixingMove = true;
        // This move emits sectionMoved again; fixingMove keeps that nested call from moving
        // anything.
        h->moveSection(h->visualIndex(0), 0);
        fixingMove = false;
    }
};

ListGrid::ListGrid(QWidget* parent) : QTableView(parent), d(std::make_unique<Private>(this)) {
    d->model = new DatasetModel(this);
    setModel(d->model);
    // The delegate keeps a pointer to d->look, which lives as long as the grid.
    setItemDelegate(new GridDelegate(this, d->model, &d->look));

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Per-item scrolling makes the vertical scroll value a row index, which the wheel handling and
    // DatasetList's place() rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);

    // Uniform rows: nothing is measured per row, however many there are.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the font height plus 6 pixels.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* h = horizontalHeader();
    setUpTitleRow(h);
    h->setSectionsMovable(true);
    h->setMinimumSectionSize(8);
    h->setSortIndicatorShown(true);
    // Section -1 starts with no sort indicator shown.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    // Mouse events of a header arrive at its viewport, so the filter is installed there and not on
    // the header itself.
    h->viewport()->installEventFilter(
        new EventFilter([this](QEvent* e) { return d->headerEvent(e); }, this));
    connect(h, &QHeaderView::sectionMoved, this, [this] { d->sectionMoved(); });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { d->currentRowChanged(current); });
    // A reset may leave the cursor on another row, so the grid selects the row the dataset now
    // stands on.
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        // A new result: the sections keep their widths and order.
        d->syncFromDataset();
    });
    connect(d->model, &QAbstractItemModel::rowsInserted, this, [this] { d->syncFromDataset(); });
    connect(d->model, &QAbstractItemModel::rowsRemoved, this, [this] { d->syncFromDataset(); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!d->contextMenu)
            return;
        // The menu works on the current row: make it the one under the mouse.
        const QModelIndex index = indexAt(pos);
        // When the cursor cannot move to the clicked row, no menu is shown, so the menu never acts
        // on a row other than the one shown as current.
        if (index.isValid() && !d->moveToRow(index))
            return;
        d->contextMenu->popup(viewport()->mapToGlobal(pos));
    });
}

ListGrid::~ListGrid() = default;

void ListGrid::setUpTitleRow(QHeaderView* header) {
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setFixedHeight(HeaderHeight);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Clicks are handled by the event filter; the header's own clicking and sorting stay off.
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
}

namespace {
// One look shared by every ListGrid in the process.
GridLook& lookOfAllGrids() {
    static GridLook look;
    return look;
}
} // namespace

void ListGrid::setApplicationLook(const GridLook& look) {
    // Setting an equal look triggers no repaint.
    if (lookOfAllGrids() == look)
        return;
    lookOfAllGrids() = look;
    // Every ListGrid in the application is repainted, whichever window it is in.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* grid = qobject_cast<ListGrid*>(widget))
            grid->viewport()->update();
}

const GridLook& ListGrid::applicationLook() {
    return lookOfAllGrids();
}

void ListGrid::setDataset(Dataset* dataset) {
    // Drops the previous dataset's connections (afterScroll) to this grid.
    if (d->dataset)
        disconnect(d->dataset, nullptr, this, nullptr);
    d->dataset = dataset;
    d->model->setDataset(dataset);
    if (dataset)
        connect(dataset, &Dataset::afterScroll, this, [this] { d->syncFromDataset(); });
    // The cursor's current row is selected right away, not only at the next afterScroll.
    d->syncFromDataset();
}

Dataset* ListGrid::dataset() const {
    return d->dataset;
}

void ListGrid::setColumnLayout(const ColumnLayout& layout) {
    QHeaderView* h = horizontalHeader();
    // The indicator's visual position is read before the reset. After the loop below, visual and
    // logical order are equal, so the same number can be passed back as a section.
    const int indicatorPosition = sortIndicatorColumn();
    d->model->setColumnLayout(layout);
    d->fixingMove = true;
    // Puts each section back to its logical place, so position n shows layout entry n again: a
    // section dragged to position 1 is moved back to where it belongs.
    for (int i = 0; i < h->count(); ++i)
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
    d->fixingMove = false;
    // Only the indicator column has a fixed size.
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    h->resizeSection(0, IndicatorColumnWidth);
    for (int i = 0; i < layout.size(); ++i) {
        h->resizeSection(i + 1, layout.at(i).width);
        h->setSectionHidden(i + 1, layout.at(i).hidden);
    }
    // A position that no longer exists in the new layout drops the indicator.
    h->setSortIndicator(indicatorPosition > 0 && indicatorPosition < h->count() ? indicatorPosition
                                                                                : -1,
                        h->sortIndicatorOrder());
    d->syncFromDataset();
    Q_EMIT columnsChanged();
}

bool ListGrid::showsField(const QString& field) const {
    for (int position = 1; position < horizontalHeader()->count(); ++position) {
        // Any shown position bound to the field (ignoring case) counts; hidden ones are skipped.
        if (fieldAt(position).compare(field, Qt::CaseInsensitive) == 0 && !isColumnHidden(position))
            return true;
    }
    return false;
}

void ListGrid::setBarHook(const QString& field, BarHook hook) {
    d->model->setBarHook(field, std::move(hook));
    viewport()->update();
}

ColumnLayout ListGrid::columnLayout() const {
    const QHeaderView* h = horizontalHeader();
    ColumnLayout result;
    for (int position = 1; position < h->count(); ++position) {
        const int section = h->logicalIndex(position);
        // Relies on sectionMoved keeping the indicator column at visual 0, so every position from
        // 1 maps to a layout column.
        GridColumn column = *d->model->column(section);
        column.hidden = h->isSectionHidden(section);
        // A hidden section has no size: it comes back with the width it had.
        if (!column.hidden)
            column.width = h->sectionSize(section);
        result.append(column);
    }
    return result;
}

QString ListGrid::fieldAt(int position) const {
    // Position 0, or one past the end, gives an empty field.
    const int section = horizontalHeader()->logicalIndex(position);
    const GridColumn* column = d->model->column(section);
    return column ? column->field : QString();
}

void ListGrid::moveColumn(int from, int to) {
    QHeaderView* h = horizontalHeader();
    // Positions are visual; the indicator column and no-op moves are refused.
    if (from < 1 || to < 1 || from >= h->count() || to >= h->count() || from == to)
        return;
    h->moveSection(from, to);
}

void ListGrid::setColumnHidden(int position, bool hidden) {
    QHeaderView* h = horizontalHeader();
    // Nothing happens when the state is already as asked, so columnsChanged only reports real
    // changes.
    if (position < 1 || position >= h->count() || isColumnHidden(position) == hidden)
        return;
    h->setSectionHidden(h->logicalIndex(position), hidden);
    Q_EMIT columnsChanged();
}

bool ListGrid::isColumnHidden(int position) const {
    const QHeaderView* h = horizontalHeader();
    if (position < 1 || position >= h->count())
        return false;
    return h->isSectionHidden(h->logicalIndex(position));
}

void ListGrid::setSortHandler(SortHandler handler) {
    d->sortHandler = std::move(handler);
}

int ListGrid::sortIndicatorColumn() const {
    const int section = horizontalHeader()->sortIndicatorSection();
    if (section < 0 || section >= horizontalHeader()->count())
        return -1;
    // Returns a visual position, -1 when no indicator is shown.
    return horizontalHeader()->visualIndex(section);
}

bool ListGrid::sortIndicatorAscending() const {
    return horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder;
}

void ListGrid::clearSortIndicator() {
    horizontalHeader()->setSortIndicator(-1, horizontalHeader()->sortIndicatorOrder());
}

void ListGrid::setStrikeOutHook(std::function<bool(int row)> hook) {
    d->look.strikeOut = std::move(hook);
    viewport()->update();
}

void ListGrid::setContextMenu(QMenu* menu) {
    d->contextMenu = menu;
}

QMenu* ListGrid::contextMenu() const {
    return d->contextMenu;
}

QString ListGrid::cellText(int row, int position) const {
    const int section = horizontalHeader()->logicalIndex(position);
    // A position out of range maps to logical index -1 and gives an empty text.
    if (section < 0)
        return {};
    return d->model->index(row, section).data().toString();
}

bool ListGrid::showsTextIn(int row, const QString& field) const {
    const int columns = horizontalHeader()->count();
    for (int position = 1; position < columns; ++position) {
        // Only the first position bound to the field is checked, whether shown or hidden.
        if (fieldAt(position).compare(field, Qt::CaseInsensitive) == 0)
            return !cellText(row, position).isEmpty();
    }
    return false;
}

bool ListGrid::findNext(const QString& text, bool forward, bool matchCase) {
    const QHeaderView* h = horizontalHeader();
    const int rows = d->model->rowCount();
    // Cells are numbered row by row over visual positions: cell = row * columns + (position - 1).
    // Hidden positions are counted here and skipped in the loop.
    const int columns = h->count() - 1; // positions 1..N
    if (text.isEmpty() || rows == 0 || columns <= 0)
        return false;
    const qint64 total = qint64(rows) * columns;
    const QModelIndex current = currentIndex();
    // The cell to start after; with none, the search starts at the first (or last) cell.
    qint64 start = forward ? total - 1 : 0;
    if (current.isValid() && h->visualIndex(current.column()) > 0)
        start = qint64(current.row()) * columns + h->visualIndex(current.column()) - 1;
    else if (current.isValid())
        start = forward ? qint64(current.row()) * columns - 1 : qint64(current.row()) * columns;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qint64 step = 1; step <= total; ++step) {
        // Adding total before the second modulo keeps backward steps non-negative. With 2 rows and
        // 3 positions (total 6), start 5 forward gives cell 0, i.e. row 0 at position 1; start 0
        // backward gives cell 5.
        const qint64 cell = ((start + (forward ? step : -step)) % total + total) % total;
        const int row = int(cell / columns);
        const int section = h->logicalIndex(int(cell % columns) + 1);
        if (h->isSectionHidden(section))
            continue;
        const QModelIndex index = d->model->index(row, section);
        // The displayed text is searched, so bar columns match on the hook's text.
        if (!index.data().toString().contains(text, cs))
            continue;
        // The cursor is moved before found is set: the afterScroll sync during moveTo clears any
        // found cell not on the new row.
        if (d->dataset && d->dataset->recNo() != row)
            d->dataset->moveTo(row);
        d->look.found = index;
        // syncing keeps currentRowChanged from calling moveTo a second time for the row just
        // reached.
        d->syncing = true;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        d->syncing = false;
        scrollTo(index);
        viewport()->update();
        return true;
    }
    return false;
}

void ListGrid::setHighlight(const QString& text, bool matchCase) {
    d->look.highlight = text;
    d->look.highlightCase = matchCase;
    viewport()->update();
}

QModelIndex ListGrid::foundCell() const {
    return d->look.found;
}

void ListGrid::clearFoundCell() {
    d->look.found = QPersistentModelIndex();
    viewport()->update();
}

void ListGrid::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter asks for the current row to be opened instead of the table view's own handling.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        Q_EMIT openRequested();
        return;
    }
    // The main window turns the pages with these.
    if ((event->modifiers() & Qt::ControlModifier) &&
        (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // Ignored so the key goes on to the parent widgets.
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ListGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        event->accept();
        // The row double-clicked is the one opened.
        if (d->moveToRow(index))
            Q_EMIT openRequested();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool ListGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* e = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(e->pos());
        // The event is consumed either way, so the table view's own tooltip never shows; a tooltip
        // appears only for a cut text.
        if (index.isValid() && d->textCut(index))
            QToolTip::showText(e->globalPos(), index.data().toString(), viewport(),
                               visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        // One row per wheel step, whatever the desktop's setting.
        auto* e = static_cast<QWheelEvent*>(event);
        const QPoint delta = e->angleDelta();
        // Horizontal wheel deltas and Alt with the wheel go to the default handling.
        if (delta.y() != 0 && !(e->modifiers() & Qt::AltModifier)) {
            d->wheelRest += delta.y();
            // Remainders carry over: touchpad deltas of 40, 40 and 40 give 0, 0 and 1 steps, and a
            // delta of 180 gives 1 step with 60 left. Division truncates toward zero, so a
            // negative rest stays negative.
            const int steps = d->wheelRest / 120;
            d->wheelRest -= steps * 120;
            QScrollBar* bar = verticalScrollBar();
            // A positive delta (wheel away from the user) lowers the value, moving up by one row
            // per step.
            bar->setValue(bar->value() - steps * bar->singleStep());
            e->accept();
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}
