/*
 * Presents a dataset's rows as a table whose sections follow a ColumnLayout: section 0 is the
 * indicator column and section n is layout position n. At each reset (new dataset, new layout, or
 * a new result signalled through the base class) readFields resolves each position's field name to
 * a dataset field index once and caches it in m_fieldIndexes. data() then reads cells straight
 * from the dataset by row and cached index. A bar hook registered for one field name replaces the
 * display text of every column bound to it and gives the delegate a bar to paint.
 */
#include "lists/datasetmodel.h"

#include "data/dataset.h"

DatasetModel::DatasetModel(QObject* parent) : DatasetRowsModel(parent) {}

void DatasetModel::setDataset(Dataset* dataset) {
    // Passing the dataset already bound does nothing, so views keep their state instead of being
    // reset.
    if (this->dataset() == dataset)
        return;
    // bind and readFields run inside one reset, so views never see the new row count with field
    // indexes of the old dataset.
    resetModel([&] {
        bind(dataset);
        readFields();
    });
}

void DatasetModel::setColumnLayout(const ColumnLayout& layout) {
    resetModel([&] {
        m_layout = layout;
        readFields();
    });
}

const GridColumn* DatasetModel::column(int section) const {
    // Section n maps to layout entry n-1; section 0 and anything past the layout give nullptr.
    if (section < 1 || section > m_layout.size())
        return nullptr;
    return &m_layout.at(section - 1);
}

int DatasetModel::fieldIndexOf(int section) const {
    return section >= 0 && section < m_fieldIndexes.size() ? m_fieldIndexes.at(section) : -1;
}

// Field names are looked up once per result, not once per cell.
void DatasetModel::readFields() {
    // Refilled with -1 for all N+1 sections before the early return, so an inactive or absent
    // dataset leaves every section unbound; slot 0 always stays -1.
    m_fieldIndexes.fill(-1, m_layout.size() + 1);
    const Dataset* ds = dataset();
    if (!ds || !ds->active())
        return;
    for (int i = 0; i < m_layout.size(); ++i) {
        const QString& name = m_layout.at(i).field;
        // An empty field name skips the lookup; an unknown name keeps whatever fieldIndex returns
        // for it.
        m_fieldIndexes[i + 1] = name.isEmpty() ? -1 : ds->fieldIndex(name);
    }
}

void DatasetModel::setBarHook(const QString& field, BarHook hook) {
    // Set once, before the grid shows rows: what is drawn follows at the next paint.
    m_barField = field;
    m_barHook = std::move(hook);
}

bool DatasetModel::drawsBar(int section) const {
    const GridColumn* c = column(section);
    // The field comparison ignores case, and a bar needs both a hook and a non-empty field.
    return c && m_barHook && !m_barField.isEmpty() &&
           c->field.compare(m_barField, Qt::CaseInsensitive) == 0;
}

std::optional<CellBar> DatasetModel::barAt(const QModelIndex& index) const {
    const Dataset* ds = dataset();
    // The row is checked against the dataset's record count, so the hook is only called for rows
    // the dataset has.
    if (!index.isValid() || !ds || !drawsBar(index.column()) || index.row() >= ds->recordCount())
        return std::nullopt;
    return m_barHook(index.row());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    // One more than the layout, for the indicator column in front.
    return parent.isValid() ? 0 : m_layout.size() + 1;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    const Dataset* ds = dataset();
    // The indicator column carries no data; the delegate draws it from the dataset's cursor.
    if (!index.isValid() || !ds || index.column() == 0)
        return {};
    if (role != Qt::DisplayRole && role != ValueRole)
        return {};
    const int field = fieldIndexOf(index.column());
    // Unbound or out-of-range cells show an empty text, and their ValueRole is a null QVariant,
    // which the delegate treats as no percentage.
    if (field < 0 || index.row() >= ds->recordCount())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == ValueRole)
        return ds->value(index.row(), field);
    // A bar column shows the hook's text instead of the field's display text; a row without a bar
    // shows nothing.
    if (drawsBar(index.column())) {
        const std::optional<CellBar> bar = barAt(index);
        return bar ? bar->text : QString();
    }
    return ds->displayText(index.row(), field);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const GridColumn* c = column(section);
    return c ? c->title : QString();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable: the grid only selects rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
