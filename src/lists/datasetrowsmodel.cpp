/*
 * Keeps a table model's row count in step with a dataset by turning the dataset's signals into
 * model signals: a single insert, removal or change becomes the same row operation, and a new
 * result becomes a full reset with readFields. m_changingRows is set across each of these, so a
 * view's own current-row shuffle during them can be told apart from a move by the user.
 */
#include "lists/datasetrowsmodel.h"

#include "data/dataset.h"

int DatasetRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

void DatasetRowsModel::bind(Dataset* dataset) {
    // The old dataset's connections are dropped so its later signals no longer change this model.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (m_dataset) {
        connect(m_dataset, &Dataset::rowsReset, this, &DatasetRowsModel::resetFromDataset);
        connect(m_dataset, &Dataset::rowInserted, this, &DatasetRowsModel::onRowInserted);
        connect(m_dataset, &Dataset::rowRemoved, this, &DatasetRowsModel::onRowRemoved);
        connect(m_dataset, &Dataset::rowChanged, this, &DatasetRowsModel::onRowChanged);
    }
    // An inactive dataset counts as zero rows.
    m_rowCount = m_dataset && m_dataset->active() ? m_dataset->recordCount() : 0;
}

void DatasetRowsModel::resetFromDataset() {
    resetModel([this] {
        m_rowCount = m_dataset && m_dataset->active() ? m_dataset->recordCount() : 0;
        readFields();
    });
}

void DatasetRowsModel::onRowInserted(int row) {
    // The row is clamped into 0..m_rowCount: an insert reported at row 10 while 4 rows are known
    // appends at row 4.
    row = qBound(0, row, m_rowCount);
    QScopedValueRollback<bool> changing(m_changingRows, true);
    beginInsertRows(QModelIndex(), row, row);
    ++m_rowCount;
    endInsertRows();
}

void DatasetRowsModel::onRowRemoved(int row) {
    // A removal the model cannot place falls back to a full reset instead of a row removal.
    if (row < 0 || row >= m_rowCount) {
        resetFromDataset();
        return;
    }
    QScopedValueRollback<bool> changing(m_changingRows, true);
    beginRemoveRows(QModelIndex(), row, row);
    --m_rowCount;
    endRemoveRows();
}

void DatasetRowsModel::onRowChanged(int row) {
    if (row < 0 || row >= m_rowCount)
        return;
    // The whole row is reported changed, indicator column included, so its triangle is redrawn
    // too.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}
