#pragma once

#include "lists/columnlayout.h"
#include "lists/datasetrowsmodel.h"

#include <QVector>

// The rows of a dataset as a table: column 0 is the indicator column, columns 1 to N the
// display texts of the layout's bound fields. Cells are read from the dataset's own rows when
// they are drawn; nothing is copied and nothing is done per row when the result changes.
class DatasetModel : public DatasetRowsModel {
    Q_OBJECT
public:
    // The stored value of a cell (a null QVariant when empty), for progress bars.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DatasetModel(QObject* parent = nullptr);

    void setDataset(Dataset* dataset);

    void setColumnLayout(const ColumnLayout& layout);
    const ColumnLayout& columnLayout() const { return m_layout; }
    // The column of a section (1..N); nullptr for the indicator column or out of range.
    const GridColumn* column(int section) const;
    // The dataset's index of a section's bound field; -1 when it has none.
    int fieldIndexOf(int section) const;

    // Cells of columns bound to the field are drawn as the bar the hook computes for their
    // row, showing its text; no bar leaves the cell empty.
    void setBarHook(const QString& field, BarHook hook);
    // The bar of a cell; nullopt for a cell of no such column, or one without a bar.
    std::optional<CellBar> barAt(const QModelIndex& index) const;
    bool drawsBar(int section) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    void readFields() override;

private:
    ColumnLayout m_layout;
    QVector<int> m_fieldIndexes; // by section; -1 for none
    QString m_barField;
    BarHook m_barHook;
};
