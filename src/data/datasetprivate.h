#pragma once

// What the parts of Dataset share: the open result, the edit buffer and the calculated fields.
// Not for use outside the data layer.

#include "data/dataset.h"
#include "data/snapshot.h"

#include <QHash>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

struct CalculatedField {
    FieldDef def;
    std::function<QVariant(const QVariant& source)> compute;
    int source = -1; // the source field's index in the open result
};

struct Dataset::Private {
    // Kept across openings.
    std::vector<CalculatedField> calculated;
    QHash<QString, QString> displayFormats; // by lower-case field name

    // The open result.
    Snapshot snapshot;
    QString baseTable; // the table post and delete write
    int keyField = -1; // its counter among the fields
    std::vector<int> baseFields;

    // The edit buffer of the current row.
    QVector<QVariant> buffer;
    QVector<bool> changed;
    // A watched edit (editWatching): the columns whose change by another session is a conflict.
    QVector<bool> watched;
    int returnRow = -1; // the row that was current before an append
    bool editBegunInWrite = false;

    // Counts the changes after which a row number may mean another row, or a cell another
    // value: what a rolled-back write puts back is put back only into the rows it came from.
    quint64 generation = 0;

    // Forgets the open result and gives its memory back.
    void clearResult() {
        ++generation;
        snapshot.reset(0);
        baseTable.clear();
        keyField = -1;
        baseFields.clear();
        clearBuffer();
        returnRow = -1;
    }
    void clearBuffer() {
        buffer = {};
        changed = {};
        watched = {};
    }
};

// A row as it was before a post inside a write, to be put back should the write be rolled back.
struct Dataset::PostedRow {
    int row;
    std::vector<Cell> cells;
    State state;
    QVector<QVariant> buffer;
    QVector<bool> changed;
    int returnRow;
    bool editBegunInWrite;
    quint64 generation;
};
