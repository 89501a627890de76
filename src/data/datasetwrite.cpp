/*
 * Carries the row edits of a Dataset from its buffer to the base table and back. edit or append
 * fills the buffer and enters Edit or Insert, which setBufferValue requires; postRow then lets
 * bound controls write their texts, sends only the changed base-table columns through updateRow or
 * insertRow, and copies the posted values into the snapshot. cancel drops the buffer, and an
 * appended row with it. Inside an outer write, post and delete register a callback that undoes
 * their snapshot change on rollback. The generation counter lets that callback tell whether its
 * row number still means the same row.
 */
#include "data/dataset.h"
#include "data/datasetprivate.h"

#include "data/dataerror.h"
#include "data/transaction.h"

#include <QPointer>

// The write path of Dataset: the edit buffer, posting rows, deleting them, and taking back
// what a rolled-back write did.

namespace {

QString saveContext() {
    return QStringLiteral("Fehler beim Speichern");
}

} // namespace

// Gives a null QVariant for any index outside the buffer, and so for every field while nothing is
// being edited, since clearBuffer leaves the buffer empty.
QVariant Dataset::bufferValue(int field) const {
    const Private& s = *d;
    return field >= 0 && field < s.buffer.size() ? s.buffer.at(field) : QVariant();
}

void Dataset::setBufferValue(int field, const QVariant& input) {
    checkEditing();
    if (field < 0 || field >= m_fields.size())
        throw DataError(
            QStringLiteral("Das Feld Nr. %1 gibt es in »%2« nicht.").arg(field).arg(name()));
    // The value is brought into the form the field stores before the comparison below, so the
    // comparison sees what would be written.
    const QVariant value = FieldValue::forWriting(m_fields[field], input);

    Private& s = *d;
    // Bound controls write back every text at a post; an unchanged value stays unwritten.
    if (s.buffer[field].isNull() == value.isNull() && s.buffer[field] == value)
        return;
    s.buffer[field] = value;
    // Only columns marked here are sent by postRow; the signals go both to the dataset's own
    // listeners and to the data source's.
    s.changed[field] = true;
    emit fieldChanged(field);
    emit m_source->fieldChanged(field);
    emit rowChanged(m_current);
}

// Does nothing while already editing; on an empty dataset it appends a row instead, so the state
// becomes Insert, not Edit.
void Dataset::edit() {
    checkActive();
    if (editing())
        return;
    if (recordCount() == 0) {
        append();
        return;
    }
    checkWritable();
    Private& s = *d;
    const int columns = s.snapshot.columns();
    s.buffer.resize(columns);
    s.changed.fill(false, columns);
    // The buffer starts as the current row's stored values with nothing marked changed, so a post
    // without changes writes nothing.
    for (int f = 0; f < columns; ++f)
        s.buffer[f] = s.snapshot.value(s.snapshot.cell(m_current, f), m_fields[f].type);
    // Remembered so that takeBackPost knows whether a rolled-back edit also began inside the
    // rolled-back write.
    s.editBegunInWrite = m_connection.inWrite();
    setState(State::Edit);
}

void Dataset::editWatching(const QStringList& shownColumns) {
    edit();
    // When edit appended instead (empty dataset), the state is Insert and watched stays empty: an
    // insert has nothing to conflict with.
    if (m_state != State::Edit)
        return;
    Private& s = *d;
    s.watched.fill(false, s.snapshot.columns());
    for (const QString& column : shownColumns) {
        const int f = fieldIndex(column);
        // Names that fieldIndex does not know are skipped without error.
        if (f >= 0 && f < s.watched.size())
            s.watched[f] = true;
    }
}

void Dataset::append() {
    checkActive();
    checkBrowseMode();
    checkWritable();
    Private& s = *d;
    // cancel returns to this row if the append is dropped.
    s.returnRow = m_current;
    // The new row is always the snapshot's last; cancel relies on that when it removes the last
    // row.
    s.snapshot.appendEmpty();
    // A fresh buffer of null values, one per column.
    s.buffer = QVector<QVariant>(s.snapshot.columns());
    s.changed.fill(false, s.snapshot.columns());
    s.editBegunInWrite = m_connection.inWrite();
    m_current = recordCount() - 1;
    m_bof = m_eof = false;
    m_state = State::Insert;
    emit rowInserted(m_current);
    emit stateChanged();
    scrolled();
}

void Dataset::post() {
    postRow(false);
}

void Dataset::postOverChanges() {
    postRow(true);
}

// post and postOverChanges differ only in overChanges, which lets updateRow skip its conflict
// comparison.
void Dataset::postRow(bool overChanges) {
    checkActive();
    if (!editing())
        return;
    // Bound controls write their texts first; one that cannot throws, and nothing is stored.
    m_source->updateRecord();

    // Every value in the buffer was checked when it was written (text sizes included).
    Private& s = *d;
    // Only base-table columns can be written, and never the key, which the engine numbers itself.
    // For example, with base fields 0 to 3, key 0 and changes in 0 and 2, only field 2 is sent.
    std::vector<int> written;
    for (const int f : s.baseFields) {
        if (s.changed[f] && f != s.keyField)
            written.push_back(f);
    }
    const bool inserting = m_state == State::Insert;
    std::optional<PostedRow> posted;
    // The undo record is taken only inside an outer write and before anything is stored, so it
    // holds the row's cells as they were.
    if (m_connection.inWrite()) {
        const Cell* cells = s.snapshot.row(m_current);
        posted = PostedRow{m_current,
                           std::vector<Cell>(cells, cells + s.snapshot.columns()),
                           m_state,
                           s.buffer,
                           s.changed,
                           s.returnRow,
                           s.editBegunInWrite,
                           s.generation};
    }
    std::vector<Cell> returned;
    std::vector<Cell> before;
    // An insert always runs, even with no written column (it then uses DEFAULT VALUES); an update
    // runs only when a column changed.
    if (inserting)
        returned = insertRow(written);
    else if (!written.empty())
        before = updateRow(written, overChanges);

    // The snapshot takes the posted values; nothing else of the database comes in.
    Cell* cells = s.snapshot.row(m_current);
    // On an insert every column takes its buffer value, changed or not, since the new row has no
    // earlier values.
    for (int f = 0; f < s.snapshot.columns(); ++f) {
        if (s.changed[f] || inserting)
            s.snapshot.store(cells[f], m_fields[f].type, s.buffer[f]);
    }
    // The i-th returned cell belongs to baseFields[i], because insertRow lists the base fields in
    // that order after RETURNING.
    for (size_t i = 0; i < returned.size(); ++i)
        cells[s.baseFields[i]] = returned[i];
    // What other sessions stored in the columns this one left alone shows from now on.
    for (size_t i = 0; i < before.size(); ++i) {
        // before is filled only by a watched edit; columns this session changed keep the posted
        // values.
        if (!s.changed[s.baseFields[i]])
            cells[s.baseFields[i]] = before[i];
    }

    // Taken before clearing, because the signals below and the rollback callback need the row
    // number.
    const int row = m_current;
    s.clearBuffer();
    s.returnRow = -1;
    m_state = State::Browse;
    if (posted)
        m_connection.whenRolledBack([self = QPointer<Dataset>(this), row = std::move(*posted)] {
            if (self)
                self->takeBackPost(row);
        });
    emit rowChanged(row);
    emit afterPost();
    emit stateChanged();
    emit m_source->dataChanged();
}

void Dataset::takeBackPost(const PostedRow& posted) {
    Private& s = *d;
    // A changed generation means the result was reopened or rows were inserted or removed since,
    // so the row number may mean another row; then nothing is put back.
    if (!active() || s.generation != posted.generation || posted.row >= recordCount())
        return;
    Cell* cells = s.snapshot.row(posted.row);
    std::copy(posted.cells.begin(), posted.cells.end(), cells);
    // When another row is current or an edit is under way, only the cells return; the buffer and
    // state would belong to another edit.
    if (m_current != posted.row || m_state != State::Browse) {
        emit rowChanged(posted.row);
        emit m_source->dataChanged();
        return;
    }
    // Here the dataset goes back to the edit it had before the post, so the user can post it again
    // once the write is redone.
    s.buffer = posted.buffer;
    s.changed = posted.changed;
    s.returnRow = posted.returnRow;
    s.editBegunInWrite = posted.editBegunInWrite;
    m_state = posted.state;
    emit rowChanged(posted.row);
    emit stateChanged();
    emit m_source->dataChanged();
    // The edit was the write's own: nothing of it is stored, so nothing of it stays.
    if (posted.editBegunInWrite)
        cancel();
}

// Returns the stored row read before the update, or nothing when the edit was not watched.
std::vector<Cell> Dataset::updateRow(const std::vector<int>& written, bool overChanges) {
    Private& s = *d;
    const Cell keyCell = s.snapshot.cell(m_current, s.keyField);
    // A row whose key cell holds no integer cannot be found in the table, so the post is refused
    // before any SQL runs.
    if (keyCell.tag() != Cell::Int)
        throw DataError(QStringLiteral("Der Datensatz hat keinen Schlüssel und kann nicht "
                                       "gespeichert werden."));
    const qint64 key = s.snapshot.integer(keyCell);
    QStringList assignments;
    for (const int f : written)
        assignments << m_connection.quoted(m_fields[f].column) + QStringLiteral("=?");
    WriteTransaction write(m_connection);
    std::vector<Cell> before;
    // A refused save writes nothing; committing that nothing lets an outer write the post
    // joined go on.
    const auto refuse = [&write](RowConflict::Reason reason) {
        write.commit();
        throw RowConflict(reason);
    };
    // Only a watched edit reads the stored row first; storedRow reports a vanished row as a
    // RowConflict, which is refused like any other.
    if (!s.watched.isEmpty()) {
        try {
            before = storedRow(key);
        } catch (const RowConflict& gone) {
            refuse(gone.reason());
        }
        const Cell* read = s.snapshot.row(m_current);
        // The snapshot holds the row as it was read, so a difference means another session saved
        // in between. For example, the user changed Name while another session changed a shown
        // Status: Changed is thrown; had Status not been shown, the update goes ahead. overChanges
        // skips only this comparison; before is still returned.
        for (size_t i = 0; i < before.size() && !overChanges; ++i) {
            const int f = s.baseFields[i];
            if (!s.watched[f] && !s.changed[f])
                continue;
            const FieldType type = m_fields[f].type;
            const QVariant then = s.snapshot.value(read[f], type);
            const QVariant now = s.snapshot.value(before[i], type);
            if (then.isNull() != now.isNull() || then != now)
                refuse(RowConflict::Reason::Changed);
        }
    }
    Statement update(m_connection,
                     QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                         .arg(m_connection.quoted(s.baseTable), assignments.join(QLatin1Char(',')),
                              m_connection.quoted(m_fields[s.keyField].column)),
                     saveContext());
    // The assignments take indexes 1 to n in the order of written; the key binds last, at n + 1,
    // for the WHERE.
    int index = 1;
    for (const int f : written)
        update.bind(index++, m_fields[f].type, s.buffer[f]);
    update.bind(index, key);
    update.step();
    // No changed row means the key no longer exists, so the save counts as a deletion by someone
    // else.
    if (update.changes() == 0)
        refuse(RowConflict::Reason::Deleted);
    write.commit();
    return before;
}

// Reads the base-table columns of the row with this key, in the order of baseFields, so stored[i]
// matches baseFields[i] just as in the RETURNING of insertRow.
std::vector<Cell> Dataset::storedRow(qint64 key) {
    Private& s = *d;
    QStringList names;
    for (const int f : s.baseFields)
        names << m_connection.quoted(m_fields[f].column);
    // On a server the row stays locked until the write ends, so no save slips in between the
    // comparison and the update; the file's write lock does the same for SQLite.
    Statement select(m_connection,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3=?%4")
                         .arg(names.join(QLatin1Char(',')), m_connection.quoted(s.baseTable),
                              m_connection.quoted(m_fields[s.keyField].column),
                              m_connection.onServer() ? QStringLiteral(" FOR UPDATE") : QString()),
                     saveContext());
    select.bind(1, key);
    // No row means the key is gone; the caller refuses the save with Deleted.
    if (!select.step())
        throw RowConflict(RowConflict::Reason::Deleted);
    std::vector<Cell> stored(s.baseFields.size(), Cell{});
    for (size_t i = 0; i < s.baseFields.size(); ++i)
        select.get().read(s.snapshot, stored[i], int(i));
    while (select.step()) {
    }
    return stored;
}

// Returns the base-table columns of the new row as the engine stored them, in baseFields order.
std::vector<Cell> Dataset::insertRow(const std::vector<int>& written) {
    Private& s = *d;
    QStringList names, marks, stored;
    // Each written column gets one placeholder, bound below in the same order.
    for (const int f : written) {
        names << m_connection.quoted(m_fields[f].column);
        marks << QStringLiteral("?");
    }
    for (const int f : s.baseFields)
        stored << m_connection.quoted(m_fields[f].column);
    const QString table = m_connection.quoted(s.baseTable);
    // The counter and the defaults (Archiv, del) come back with the insert and are readable
    // right after the post.
    const QString sql =
        (names.isEmpty()
             ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))) +
        QStringLiteral(" RETURNING ") + stored.join(QLatin1Char(','));
    std::vector<Cell> returned(s.baseFields.size(), Cell{});
    {
        WriteTransaction write(m_connection);
        Statement insert(m_connection, sql, saveContext());
        int index = 1;
        for (const int f : written)
            insert.bind(index++, m_fields[f].type, s.buffer[f]);
        // When the insert returns no row, every returned cell stays the empty Cell it was made as.
        if (insert.step()) {
            for (size_t i = 0; i < s.baseFields.size(); ++i)
                insert.get().read(s.snapshot, returned[i], int(i));
            while (insert.step()) {
            }
        }
        write.commit();
    }
    return returned;
}

// Does nothing outside Edit and Insert; a cancelled edit stores nothing, as no SQL ran yet.
void Dataset::cancel() {
    if (!editing())
        return;
    Private& s = *d;
    s.clearBuffer();
    if (m_state == State::Edit) {
        m_state = State::Browse;
        emit rowChanged(m_current);
        emit afterCancel();
        emit stateChanged();
        emit m_source->dataChanged();
        return;
    }
    // The appended row goes; the row that was current before comes back.
    const int removed = m_current;
    s.snapshot.removeLast();
    // The removed row's number may now be reused by another row, so pending rollback callbacks for
    // it are ignored.
    ++s.generation;
    const int count = recordCount();
    // Goes back to the row current before the append, kept inside the rows that remain: returnRow
    // 3 with 5 rows gives row 3; an empty dataset gives -1.
    m_current = count == 0 ? -1 : qBound(0, s.returnRow, count - 1);
    m_bof = m_eof = count == 0;
    s.returnRow = -1;
    m_state = State::Browse;
    emit rowRemoved(removed);
    emit afterCancel();
    emit stateChanged();
    if (m_current >= 0)
        emit afterScroll();
    emit m_source->dataChanged();
}

// While inserting, deleting means dropping the unsaved row, with nothing sent to the database.
void Dataset::deleteRecord() {
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending edit is dropped, not saved, before the stored row is deleted.
    cancel();
    if (recordCount() == 0)
        throw DataError(name() +
                        QStringLiteral(": Operation bei leerer Datenmenge nicht ausführbar"));
    checkWritable();
    Private& s = *d;
    const Cell keyCell = s.snapshot.cell(m_current, s.keyField);
    // Without an integer key the stored row cannot be named, so nothing is deleted.
    if (keyCell.tag() != Cell::Int)
        throw DataError(
            QStringLiteral("Der Datensatz hat keinen Schlüssel und kann nicht gelöscht werden."));
    {
        WriteTransaction write(m_connection);
        Statement remove(m_connection,
                         QStringLiteral("DELETE FROM %1 WHERE %2=?")
                             .arg(m_connection.quoted(s.baseTable),
                                  m_connection.quoted(m_fields[s.keyField].column)),
                         QStringLiteral("Fehler beim Löschen"));
        remove.bind(1, s.snapshot.integer(keyCell));
        remove.step();
        write.commit();
    }
    const int removed = m_current;
    // The physical position is kept so that a rollback can put the very same row back.
    const quint32 physical = s.snapshot.physicalRow(removed);
    s.snapshot.remove(removed);
    // The callback holds this generation; any later change of rows makes it stale and blocks the
    // restore.
    const quint64 generation = ++s.generation;
    m_connection.whenRolledBack([self = QPointer<Dataset>(this), removed, physical, generation] {
        if (self)
            self->takeBackDelete(removed, physical, generation);
    });
    const int count = recordCount();
    // The current row stays at the same number, which now holds the next row; after the last row,
    // the one before: deleting row 4 of 5 leaves 4 rows and current row 3.
    m_current = count == 0 ? -1 : qMin(removed, count - 1);
    m_bof = m_eof = count == 0;
    emit rowRemoved(removed);
    emit afterDelete();
    // Also when the last row went: whoever follows the current row learns there is none.
    emit afterScroll();
    emit m_source->dataChanged();
}

// Puts a deleted row back at its old position after a rolled-back write, unless rows changed since
// or an edit is under way.
void Dataset::takeBackDelete(int row, quint32 physical, quint64 generation) {
    Private& s = *d;
    // row may equal recordCount, which puts the row back at the end when the last row was deleted.
    if (!active() || s.generation != generation || editing() || row > recordCount())
        return;
    s.snapshot.restore(row, physical);
    ++s.generation;
    m_current = row;
    m_bof = m_eof = false;
    emit rowInserted(row);
    emit afterScroll();
    emit m_source->dataChanged();
}
