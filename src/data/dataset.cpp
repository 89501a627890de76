/*
 * Runs a query or a whole table through the Connection and reads every row into a Snapshot at
 * once. It builds the field definitions from the column origins the engine reports, and picks the
 * first counter column as the key that makes the result writable. It then moves a cursor over the
 * rows held and answers reads of any cell, taking the current row from the edit buffer while it is
 * edited. Text or table is set while closed; open() must come before navigation and reads, and
 * each move first settles a pending edit through checkBrowseMode(). refresh() re-reads the stored
 * values of the rows held.
 */
#include "data/dataset.h"
#include "data/datasetprivate.h"

#include "data/dataerror.h"
#include "data/datetimevalue.h"
#include "data/snapshot.h"
#include "data/transaction.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// The first stored value that is none of its column's kind (another tool wrote it: an amount of
// 1e300, a text in a date column), as a German text naming field and value; empty when there
// is none. Such a value is reported rather than read as some other number.
QString foreignValue(const QVector<FieldDef>& fields, const Snapshot& rows) {
    // Only currency, date and integer columns are checked; a text or float column takes any stored
    // value.
    std::vector<int> checked;
    for (int c = 0; c < rows.columns() && c < fields.size(); ++c) {
        const FieldType type = fields[c].type;
        if (type == FieldType::Currency || type == FieldType::DateTime ||
            type == FieldType::Integer)
            checked.push_back(c);
    }
    // Rows are scanned in order and each row's checked columns left to right, so the first bad
    // cell found is the one reported; with no checked column nothing is scanned.
    for (int r = 0; r < rows.rowCount() && !checked.empty(); ++r) {
        for (const int c : checked) {
            const Cell& cell = rows.cell(r, c);
            const Cell::Tag tag = cell.tag();
            if (tag == Cell::Null)
                continue;
            bool sound = true;
            const char* kind = "keine gültige Zahl";
            switch (fields[c].type) {
            case FieldType::Currency:
                kind = "kein gültiger Betrag";
                // An integer cell, a real cell and a text cell each go through their own Currency
                // conversion; any of them returning no value makes the cell unsound.
                sound = tag == Cell::Int
                            ? Currency::fromStoredInteger(rows.integer(cell)).has_value()
                        : tag == Cell::Real ? Currency::fromStoredReal(cell.real()).has_value()
                                            : Currency::fromText(rows.text(cell)).has_value();
                break;
            case FieldType::DateTime: {
                kind = "kein gültiges Datum";
                // Whatever the cell holds is brought to a double first (text parsed as a number);
                // a text that does not parse fails like a number out of the date range.
                const std::optional<double> value = tag == Cell::Int ? double(rows.integer(cell))
                                                    : tag == Cell::Real
                                                        ? cell.real()
                                                        : FieldValue::parseNumber(rows.text(cell));
                sound = value && DateTimeValue::isInRange(*value);
                break;
            }
            default:
                // The remaining checked type is Integer: an integer cell must survive the round
                // trip through int, e.g. 3000000000 does not; a real must round into the int
                // range, hence the bounds half a unit outside it; a text must parse as an integer.
                sound = tag == Cell::Int ? rows.integer(cell) == int(rows.integer(cell))
                        : tag == Cell::Real
                            ? cell.real() > -2147483648.5 && cell.real() < 2147483647.5
                            : FieldValue::parseInteger(rows.text(cell)).has_value();
                break;
            }
            if (sound)
                continue;
            // The value is shown as it was stored; a real uses the shortest form that reads back
            // to it, so 1e300 shows as "1e+300".
            const QString value =
                tag == Cell::Int ? QString::number(rows.integer(cell))
                : tag == Cell::Real
                    ? QString::number(cell.real(), 'g', QLocale::FloatingPointShortest)
                    : rows.text(cell);
            return QStringLiteral("Der Wert »%1« im Feld »%2« ist %3.")
                .arg(shownValue(value), fields[c].name, QString::fromUtf8(kind));
        }
    }
    return {};
}

} // namespace

// --- Dataset -----------------------------------------------------------------------------

Dataset::Dataset(Connection& connection, const QString& name, QObject* parent)
    : QObject(parent), m_connection(connection), d(std::make_unique<Private>()) {
    // The data source is named after the dataset with "DS" appended, as controls look it up.
    setObjectName(name);
    m_source = std::make_unique<DataSource>(this, name + QStringLiteral("DS"), this);
}

Dataset::~Dataset() = default;

// Setting a query text clears the table, so that queryText() and execSql() use the query again.
void Dataset::setSql(const QStringList& lines) {
    if (active())
        throw DataError(QStringLiteral("Die Abfrage »%1« ist geöffnet; ihr Text kann nur geändert "
                                       "werden, während sie geschlossen ist.")
                            .arg(name()));
    m_sql = lines;
    m_table.clear();
}

// The table and the query text exclude each other: setting the table clears the lines.
void Dataset::setTable(const QString& table, bool onlyNotDeleted) {
    if (active())
        throw DataError(QStringLiteral("Die Tabelle »%1« ist geöffnet; sie kann nur gewechselt "
                                       "werden, während sie geschlossen ist.")
                            .arg(name()));
    m_table = table;
    m_onlyNotDeleted = onlyNotDeleted;
    m_sql.clear();
}

// Calculated fields live in the private list across reopenings, and open() appends them after the
// stored columns. While open the field is appended at once, so its index is the number of stored
// columns plus its place in that list, which is the mapping value() relies on.
void Dataset::addCalculatedField(const QString& name, int size, const QString& sourceField,
                                 std::function<QVariant(const QVariant& source)> compute) {
    CalculatedField field;
    field.def.name = name;
    field.def.type = FieldType::Calculated;
    field.def.size = size;
    field.def.sourceField = sourceField;
    field.compute = std::move(compute);
    if (active()) {
        field.source = fieldIndex(sourceField);
        m_fields.append(field.def);
    }
    d->calculated.push_back(field);
}

// The format is kept under the lower-case name, so a later open finds it whatever case the
// result's column has. The cached date texts are dropped so grids format again, and an open field
// takes the format at once.
void Dataset::setDisplayFormat(const QString& field, const QString& format) {
    d->displayFormats.insert(field.toLower(), format);
    d->snapshot.clearDateTexts();
    const int index = fieldIndex(field);
    if (index >= 0)
        m_fields[index].displayFormat = format;
}

// A table becomes SELECT * over the quoted name, with "WHERE NOT del" when only undeleted rows are
// wanted; query lines are joined and passed through the connection's translate.
QString Dataset::queryText() const {
    if (!m_table.isEmpty())
        return QStringLiteral("SELECT * FROM ") + m_connection.quoted(m_table) +
               (m_onlyNotDeleted ? QStringLiteral(" WHERE NOT del") : QString());
    return m_connection.translate(m_sql.join(QLatin1Char('\n')));
}

// Opening an open dataset does nothing; it does not re-read.
void Dataset::open() {
    if (active())
        return;
    if (!m_connection.connected())
        throw DataError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    const QString sql = queryText();
    if (sql.trimmed().isEmpty())
        throw DataError(QStringLiteral("Die Abfrage »%1« hat keinen Text.").arg(name()));

    Statement statement(m_connection, sql, QStringLiteral("Fehler in der Abfrage"));
    EngineStatement& st = statement.get();
    // A statement with no result columns is no query, so it is refused before anything is cleared.
    const int columns = st.columnCount();
    if (columns == 0)
        throw DataError(
            QStringLiteral("Die Anweisung von »%1« liefert keine Datensätze.").arg(name()));

    Private& s = *d;
    // The rows and key data of any earlier result are dropped before the new fields are built.
    s.clearResult();
    QVector<FieldDef> fields;
    fields.reserve(columns + int(s.calculated.size()));
    std::vector<int> computed; // result columns of no stored table: typed by their values
    // A column traced to a known table column takes that column's type and size; any other column
    // (an expression) starts as Float and is typed by its values below.
    for (int c = 0; c < columns; ++c) {
        FieldDef field;
        const ColumnOrigin origin = st.origin(c);
        field.name = origin.name;
        const TableInfo* info = origin.table.isEmpty() ? nullptr : m_connection.table(origin.table);
        const int index = info ? info->columnIndex(origin.column) : -1;
        if (index >= 0) {
            const ColumnInfo& column = info->columns.at(index);
            field.table = info->name;
            field.column = column.name;
            field.type = column.type;
            field.size = column.size;
        } else {
            field.type = FieldType::Float;
            computed.push_back(c);
        }
        field.displayFormat = s.displayFormats.value(field.name.toLower());
        fields.append(field);
    }

    Snapshot& rows = s.snapshot;
    // Every row is read before the dataset becomes active. If reading throws, the partial rows are
    // discarded and the state stays Inactive.
    rows.reset(columns);
    try {
        while (st.step())
            st.readRow(rows, rows.appendUnfilled());
    } catch (const DataError&) {
        s.clearResult();
        throw;
    }
    // A foreign stored value makes the open fail as a whole, so no caller sees a number read as
    // something else.
    if (const QString foreign = foreignValue(fields, rows); !foreign.isEmpty()) {
        s.clearResult();
        throw DataError(foreign);
    }

    // An expression yields texts or numbers; its first value tells which.
    for (const int c : computed) {
        for (int r = 0; r < rows.rowCount(); ++r) {
            const Cell::Tag tag = rows.cell(r, c).tag();
            if (tag != Cell::Null) {
                if (tag == Cell::Text)
                    fields[c].type = FieldType::Memo;
                break;
            }
        }
    }

    // Post and delete write the table whose counter the result holds.
    for (int c = 0; c < columns; ++c) {
        if (fields[c].type == FieldType::Counter) {
            s.baseTable = fields[c].table;
            s.keyField = c;
            break;
        }
    }
    if (s.keyField >= 0) {
        for (int c = 0; c < columns; ++c) {
            if (fields[c].table.compare(s.baseTable, Qt::CaseInsensitive) == 0)
                s.baseFields.push_back(c);
        }
    }

    // The calculated definitions follow the stored ones, so every index at or above the snapshot's
    // column count is a calculated field.
    m_fields = fields;
    // A grid reads a calculated field in every row: its source is looked up once here.
    for (CalculatedField& calculated : s.calculated) {
        calculated.source = fieldIndex(calculated.def.sourceField);
        m_fields.append(calculated.def);
    }

    // The cursor stands on row 0 with bof set; eof is set only for an empty result, where
    // afterScroll is not emitted because no row became current.
    m_current = rows.rowCount() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = rows.rowCount() == 0;
    setState(State::Browse);
    emit rowsReset();
    emit afterOpen();
    if (m_current >= 0)
        emit afterScroll();
    emit m_source->dataChanged();
}

// The calculated definitions stay in the private list and come back with the next open; only the
// field list is emptied.
void Dataset::close() {
    if (!active())
        return;
    d->clearResult();
    m_fields = {};
    m_current = -1;
    m_bof = m_eof = true;
    setState(State::Inactive);
    emit rowsReset();
    emit afterClose();
    emit m_source->dataChanged();
}

// Query lines go to execute as joined, without the translate step open() applies; with a table
// set, the SELECT text of queryText() is run.
void Dataset::execSql() {
    if (!m_connection.connected())
        throw DataError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    const QString sql = m_table.isEmpty() ? m_sql.join(QLatin1Char('\n')) : queryText();
    if (sql.trimmed().isEmpty())
        throw DataError(QStringLiteral("Die Abfrage »%1« hat keinen Text.").arg(name()));
    m_connection.execute(sql);
}

int Dataset::recordCount() const {
    return active() ? d->snapshot.rowCount() : 0;
}

// Signals go out only on a real change of state.
void Dataset::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    emit m_source->dataChanged();
}

void Dataset::scrolled() {
    emit afterScroll();
    emit m_source->dataChanged();
}

void Dataset::checkActive() const {
    if (!active())
        throw DataError(QStringLiteral("Die Datenmenge »%1« ist nicht geöffnet.").arg(name()));
}

// Writing needs both an open result and the key column found by open().
void Dataset::checkWritable() const {
    checkActive();
    if (d->keyField < 0)
        throw DataError(QStringLiteral("Die Datenmenge »%1« kann nicht geändert werden: ihr "
                                       "Ergebnis enthält keinen Schlüssel einer Tabelle.")
                            .arg(name()));
}

void Dataset::checkEditing() const {
    if (!editing())
        throw DataError(
            QStringLiteral("Die Datenmenge »%1« ist nicht im Bearbeitungs- oder Einfügemodus.")
                .arg(name()));
}

// The writers put the controls' texts into the buffer first, so their changes count in the changed
// flags; a post that throws stops the move that called this.
void Dataset::checkBrowseMode() {
    if (!editing())
        return;
    m_source->updateRecord();
    if (d->changed.contains(true))
        post();
    else
        cancel();
}

// An inactive dataset ignores the move. The row is clamped, e.g. 10 with 4 rows becomes 3; bof and
// eof are cleared even when the row stays, and afterScroll comes only when it changed.
void Dataset::moveTo(int row) {
    if (!active())
        return;
    checkBrowseMode();
    const int count = recordCount();
    if (count == 0)
        return;
    row = qBound(0, row, count - 1);
    m_bof = m_eof = false;
    if (row != m_current) {
        m_current = row;
        scrolled();
    }
}

// bof is set even with rows, as after open; eof only when the result is empty.
void Dataset::first() {
    checkActive();
    checkBrowseMode();
    m_bof = true;
    m_eof = recordCount() == 0;
    if (recordCount() == 0)
        return;
    m_current = 0;
    scrolled();
}

void Dataset::last() {
    checkActive();
    checkBrowseMode();
    m_eof = true;
    m_bof = recordCount() == 0;
    if (recordCount() == 0)
        return;
    m_current = recordCount() - 1;
    scrolled();
}

// On the last row, or with no rows (current -1 against a limit of -1), only eof is set and nothing
// moves.
void Dataset::next() {
    checkActive();
    checkBrowseMode();
    if (m_current >= recordCount() - 1) {
        m_eof = true;
        return;
    }
    ++m_current;
    m_bof = m_eof = false;
    scrolled();
}

// On the first row or with none only bof is set; the cursor stays.
void Dataset::prior() {
    checkActive();
    checkBrowseMode();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    --m_current;
    m_bof = m_eof = false;
    scrolled();
}

// A linear search without case; with duplicate names the first field wins.
int Dataset::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Field Dataset::fieldByName(const QString& name) {
    const int index = fieldIndex(name);
    if (index < 0)
        throw DataError(
            QStringLiteral("Das Feld »%1« gibt es in »%2« nicht.").arg(name, this->name()));
    return Field(this, index);
}

// A stored cell of a row not being edited is read directly; the edited row and calculated fields
// go through value(), where FieldValue decides what counts as empty.
bool Dataset::isNull(int row, int field) const {
    const Snapshot& rows = d->snapshot;
    if (field >= 0 && field < rows.columns() && row >= 0 && row < recordCount() &&
        !(editing() && row == m_current))
        return rows.cell(row, field).isNull();
    return FieldValue::isEmpty(value(row, field));
}

// Any out-of-range row or field gives a null variant. A calculated field is computed on every read
// from value() of its source, so it follows the edit buffer; with no source found, compute gets a
// null variant.
QVariant Dataset::value(int row, int field) const {
    const Private& s = *d;
    if (field < 0 || field >= m_fields.size() || row < 0 || row >= recordCount())
        return {};
    if (field >= s.snapshot.columns()) {
        const CalculatedField& calculated = s.calculated[size_t(field - s.snapshot.columns())];
        if (!calculated.compute)
            return {};
        return calculated.compute(calculated.source >= 0 ? value(row, calculated.source)
                                                         : QVariant());
    }
    if (editing() && row == m_current)
        return bufferValue(field);
    return s.snapshot.value(s.snapshot.cell(row, field), m_fields[field].type);
}

// The common case of a grid: a stored value of a row in browse state, read from its cell.
QString Dataset::storedText(int row, int field, bool inFormat, bool& done) const {
    done = false;
    Snapshot& rows = d->snapshot;
    if (field < 0 || field >= rows.columns() || row < 0 || row >= recordCount() ||
        (editing() && row == m_current))
        return {};
    const Cell& cell = rows.cell(row, field);
    const Cell::Tag tag = cell.tag();
    const FieldDef& def = m_fields[field];
    done = true;
    if (tag == Cell::Null && def.type != FieldType::YesNo)
        return {};
    switch (def.type) {
    case FieldType::Text:
    case FieldType::Memo:
        if (tag == Cell::Text)
            return rows.text(cell);
        break;
    case FieldType::Counter:
    case FieldType::Integer:
        if (tag == Cell::Int)
            return QString::number(rows.integer(cell));
        break;
    case FieldType::DateTime:
        if (tag == Cell::Int)
            return rows.dateText(field, def, double(rows.integer(cell)), inFormat);
        if (tag == Cell::Real)
            return rows.dateText(field, def, cell.real(), inFormat);
        break;
    default:
        break;
    }
    done = false;
    return {};
}

// What the fast path leaves goes through value() and FieldValue::text for the field's type.
QString Dataset::text(int row, int field) const {
    bool done = false;
    QString stored = storedText(row, field, false, done);
    if (done)
        return stored;
    if (field < 0 || field >= m_fields.size())
        return {};
    return FieldValue::text(m_fields[field].type, value(row, field));
}

// Dates outside the fast path use the field's display format, or the default display text when it
// has none; every other type shows as text().
QString Dataset::displayText(int row, int field) const {
    if (field < 0 || field >= m_fields.size())
        return {};
    bool done = false;
    QString stored = storedText(row, field, true, done);
    if (done)
        return stored;
    const FieldDef& def = m_fields[field];
    if (def.type == FieldType::DateTime) {
        const QVariant v = value(row, field);
        if (v.isNull())
            return {};
        return def.displayFormat.isEmpty()
                   ? DateTimeValue::displayText(v.toDouble())
                   : DateTimeValue::formatted(v.toDouble(), def.displayFormat);
    }
    return text(row, field);
}

// The generation is raised before the re-read. With no rows nothing is read, but the signals still
// go out.
void Dataset::refresh() {
    checkActive();
    checkBrowseMode();
    ++d->generation;
    if (recordCount() > 0) {
        if (d->keyField >= 0)
            refreshByKey();
        else
            refreshByPosition();
        d->snapshot.compact();
    }
    emit rowsReset();
    emit m_source->dataChanged();
    // The check comes after the signals, so views already show the re-read rows when the foreign
    // value is thrown.
    if (const QString foreign = foreignValue(m_fields, d->snapshot); !foreign.isEmpty())
        throw DataError(foreign);
}

// One statement is bound per row, reading the base columns of the key's row; the read transaction
// holds for all rows.
void Dataset::refreshByKey() {
    Private& s = *d;
    QStringList names;
    for (const int f : s.baseFields)
        names << m_connection.quoted(m_fields[f].column);
    Statement select(m_connection,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                         .arg(names.join(QLatin1Char(',')), m_connection.quoted(s.baseTable),
                              m_connection.quoted(m_fields[s.keyField].column)),
                     QStringLiteral("Fehler beim erneuten Lesen"));
    ReadTransaction transaction(m_connection);
    for (int row = 0; row < s.snapshot.rowCount(); ++row) {
        Cell* cells = s.snapshot.row(row);
        // A row whose key cell holds no integer is left as it is, as is a row the select no longer
        // finds.
        if (cells[s.keyField].tag() != Cell::Int)
            continue;
        select.bind(1, s.snapshot.integer(cells[s.keyField]));
        if (select.step()) {
            for (size_t i = 0; i < s.baseFields.size(); ++i)
                select.get().read(s.snapshot, cells[s.baseFields[i]], int(i));
        }
        // The statement is reset so it can be bound again for the next row.
        select.reset();
    }
}

void Dataset::refreshByPosition() {
    // Without a key a row is known only by its place: the first rows of a new reading replace
    // the rows held, as many as there are.
    Snapshot& rows = d->snapshot;
    Statement statement(m_connection, queryText(), QStringLiteral("Fehler beim erneuten Lesen"));
    EngineStatement& st = statement.get();
    // A reading with a different column count cannot be matched to the held columns, so nothing is
    // re-read.
    if (st.columnCount() != rows.columns())
        return;
    // Rows are replaced until the held rows or the new reading run out; extra new rows are ignored
    // and surplus held rows keep their values.
    for (int held = 0; held < rows.rowCount() && statement.step(); ++held)
        st.readRow(rows, rows.row(held));
}
