/*
 * Ties one dataset to the grid of a list panel and re-runs the dataset's query from a select text
 * and an order text. A header click on the grid comes back through the sort handler into
 * headerClicked. It checks the column's field, updates the sort state and order text, and calls
 * the subclass's rerun. place() and restorePlace() are meant to bracket a re-run: the first
 * records the current row (by its counter value when there is one) and the scroll bars, the second
 * finds that row again in the new result. The menu helpers create context-menu entries that only
 * emit signals for the main window to act on.
 */
#include "lists/datasetlist.h"

#include "data/dataset.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "lists/menuentries.h"

#include <QScrollBar>

DatasetList::DatasetList(Dataset& dataset, ListPanel* panel, QObject* parent)
    : QObject(parent), m_dataset(dataset), m_panel(panel) {
    // The grid's model reads its rows from this dataset and its selection follows the dataset's
    // cursor from here on.
    grid()->setDataset(&m_dataset);
    // The grid passes the clicked visual position and reads allow afterwards to decide whether to
    // flip its own sort indicator.
    grid()->setSortHandler([this](int column, bool& allow) { headerClicked(column, allow); });
    // A panel placed in no window belongs to the list.
    connect(this, &QObject::destroyed, panel, [panel] {
        // The panel is checked when the list is gone: a panel reparented into a window by then is
        // left to that window. The connection lives in the panel's context, so it is dropped if
        // the panel dies first.
        if (!panel->parent())
            delete panel;
    });
}

ListGrid* DatasetList::grid() const {
    return m_panel->grid();
}

void DatasetList::clearOrderText() {
    m_sort.orderText.clear();
    grid()->clearSortIndicator();
}

void DatasetList::runQuery() {
    // The text is always two lines; with an empty order text the second line is empty and the
    // engine's own order applies.
    m_dataset.close();
    m_dataset.setSql(QStringList{selectText(), m_sort.orderText});
    m_dataset.open();
}

namespace {

// The counter among the list's fields, which tells its rows apart; -1 when it has none.
int keyFieldOf(const Dataset& dataset) {
    // The first Counter field found is taken, so a dataset with several counters is keyed by the
    // one with the lowest index.
    for (int f = 0; f < dataset.fieldCount(); ++f) {
        if (dataset.fieldDef(f).type == FieldType::Counter)
            return f;
    }
    return -1;
}

} // namespace

DatasetList::Place DatasetList::place() const {
    Place place;
    // Scroll values are taken even for an inactive dataset, but restorePlace ignores them in that
    // case.
    place.top = grid()->verticalScrollBar()->value();
    place.left = grid()->horizontalScrollBar()->value();
    if (!m_dataset.active())
        return place;
    place.row = m_dataset.recNo();
    const int key = keyFieldOf(m_dataset);
    // A key is recorded only for a valid row with a non-null counter; otherwise hasKey stays false
    // and restorePlace falls back to the row number.
    if (place.row >= 0 && key >= 0 && !m_dataset.isNull(place.row, key)) {
        place.hasKey = true;
        place.key = m_dataset.value(place.row, key).toLongLong();
    }
    return place;
}

void DatasetList::restorePlace(const Place& place) {
    if (!m_dataset.active())
        return;
    const int count = m_dataset.recordCount();
    int row = -1;
    const int key = keyFieldOf(m_dataset);
    // Linear scan of the new result; the first row holding the same counter value wins.
    if (place.hasKey && key >= 0) {
        for (int r = 0; r < count; ++r) {
            if (!m_dataset.isNull(r, key) && m_dataset.value(r, key).toLongLong() == place.key) {
                row = r;
                break;
            }
        }
    }
    // Fallback to the old row number, clamped to the last row: with place.row 12 and 5 rows after
    // the re-run, row 4 becomes current. An empty result moves nothing.
    if (row < 0 && place.row >= 0 && count > 0)
        row = qMin(place.row, count - 1);
    // Skipping a move to the row already current avoids a needless cursor move and its afterScroll
    // repaint.
    if (row >= 0 && row != m_dataset.recNo())
        m_dataset.moveTo(row);
    // The scroll range follows the new rows only once the grid has laid them out.
    ListGrid* view = grid();
    // Without this layout pass, setValue would be clamped to the range of the previous rows and a
    // list scrolled far down would land short.
    view->doItemsLayout();
    view->verticalScrollBar()->setValue(place.top);
    view->horizontalScrollBar()->setValue(place.left);
}

void DatasetList::headerClicked(int column, bool& allow) {
    // Starts refused, so each early return below leaves the grid's indicator untouched.
    allow = false;
    // column is the visual position the grid passes, and position 0 is the indicator column.
    if (column <= 0)
        return;
    // Only a field of this list's own result ever reaches the query text.
    const QString field = grid()->fieldAt(column);
    const int index = field.isEmpty() ? -1 : m_dataset.fieldIndex(field);
    if (index < 0)
        return;
    FieldDef def = m_dataset.fieldDef(index);
    // A field with a sourceField is redirected even when its type is not Calculated; a source that
    // is missing or itself calculated refuses the click.
    if (def.type == FieldType::Calculated || !def.sourceField.isEmpty()) {
        // Not stored: sort by the stored field it is computed from.
        const int source = def.sourceField.isEmpty() ? -1 : m_dataset.fieldIndex(def.sourceField);
        if (source < 0 || m_dataset.fieldDef(source).type == FieldType::Calculated)
            return;
        def = m_dataset.fieldDef(source);
    }
    allow = true;
    // The sort state changes only after the field has passed all checks, so a refused click leaves
    // the remembered column and direction as they were.
    const QString direction = m_sort.click(column);
    // The name of the stored field (the source for a calculated one) goes into the order text, not
    // the column's own field name.
    m_sort.orderText = orderTextFor(def.name, direction);
    rerun();
}

QString DatasetList::orderTextFor(const QString& field, const QString& direction) const {
    // For field Name and direction D the text is "order by Name D", with single spaces.
    return QStringLiteral("order by ") + field + QLatin1Char(' ') + direction;
}

QAction* DatasetList::addPrintEntry(QMenu* menu, const char* name, const QString& caption,
                                    Report report) {
    // Each entry captures its report by value, so one handler per entry emits the report it was
    // made with.
    return addMenuEntry(menu, name, caption, this,
                        [this, report] { Q_EMIT printRequested(report); });
}

void DatasetList::addLayoutEntries(QMenu* menu, const char* customizeName, const char* exportName) {
    addMenuEntry(menu, customizeName, QStringLiteral("Tabelle anpassen"), this,
                 [this] { Q_EMIT customizeRequested(); });
    // The export action is kept so exportAction() can hand it out, e.g. to enable or disable it.
    m_exportAction = addMenuEntry(menu, exportName, QStringLiteral("Exportieren…"), this,
                                  [this] { Q_EMIT exportRequested(); });
}
