/*
 * Stores a result's cells in chunks of 256 rows times the column count, with m_rows mapping
 * logical rows to physical ones. Texts and large integers go as bytes into text chunks that a
 * handle addresses. Cells fill from an SQLite statement (read) or from a QVariant (store), and
 * value turns them back by the field's type. compact rebuilds everything from the rows still
 * mapped. Plain date texts are cached by day, and other date texts by column and value.
 */
#include "data/snapshot.h"

#include "data/datetimevalue.h"

#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace {

// Releases a vector's memory, not just its elements.
template <typename T> void release(std::vector<T>& v) {
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<T>().swap(v);
}

} // namespace

// With m_filling at SIZE_MAX no text chunk is being filled. The empty m_dayTexts makes dayText set
// m_firstDay again, so it needs no reset here.
void Snapshot::reset(int columns) {
    m_columns = columns;
    release(m_chunks);
    m_physicalRows = 0;
    release(m_rows);
    release(m_texts);
    m_filling = SIZE_MAX;
    release(m_dateTexts);
    release(m_dayTexts);
}

Cell* Snapshot::newPhysicalRow() {
    // A chunk is added when every existing one is full. For example, physical row 256 with one
    // chunk gives 256>>8 == 1, so a second chunk starts.
    if ((m_physicalRows >> ChunkRowsShift) == m_chunks.size()) {
        // Every cell of a new row is written before it is read: no need to clear the chunk.
        m_chunks.push_back(
            std::make_unique_for_overwrite<Cell[]>(size_t(ChunkRows) * size_t(m_columns)));
    }
    return physicalRow(m_physicalRows++);
}

void Snapshot::appendRead(sqlite3_stmt* statement) {
    Cell* cells = newPhysicalRow();
    for (int c = 0; c < m_columns; ++c)
        read(cells[c], statement, c);
    m_rows.push_back(m_physicalRows - 1);
}

void Snapshot::appendEmpty() {
    Cell* cells = newPhysicalRow();
    for (int c = 0; c < m_columns; ++c)
        cells[c] = Cell{};
    m_rows.push_back(m_physicalRows - 1);
}

void Snapshot::removeLast() {
    if (m_rows.empty())
        return;
    // The physical row is reclaimed only when it is the last one; otherwise only the map entry
    // goes. Bytes it stored stay until compact.
    if (m_rows.back() + 1 == m_physicalRows)
        --m_physicalRows;
    m_rows.pop_back();
}

// Only the map entry goes; the cells stay, so restore can put the row back.
void Snapshot::remove(int row) {
    m_rows.erase(m_rows.begin() + row);
}

// The XOR makes 0.0 come out as bits equal to Flip, not zero, so a real zero never reads as empty.
Cell Cell::fromReal(double value) {
    Cell cell{};
    if (std::isnan(value))
        return cell;
    std::memcpy(&cell.m_bits, &value, sizeof value);
    cell.m_bits ^= Flip;
    return cell;
}

double Cell::real() const {
    const quint64 bits = m_bits ^ Flip;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint64 Snapshot::storeBytes(const char* prefix, size_t prefixBytes, const char* bytes,
                             size_t size) {
    const size_t total = prefixBytes + size;
    TextChunk* chunk = nullptr;
    // The limit is 65536 bytes. A longer value gets a chunk of exactly its size, at offset 0.
    if (total > TextChunkBytes / 4) {
        // A long text gets a chunk of its own; the chunk being filled goes on being filled.
        m_texts.push_back({std::make_unique_for_overwrite<char[]>(total), 0});
        chunk = &m_texts.back();
    } else {
        // The SIZE_MAX test comes first, so m_texts is never indexed with it. A chunk whose free
        // space is below total is left unfilled.
        if (m_filling == SIZE_MAX || TextChunkBytes - m_texts[m_filling].used < total) {
            m_texts.push_back({std::make_unique_for_overwrite<char[]>(TextChunkBytes), 0});
            m_filling = m_texts.size() - 1;
        }
        chunk = &m_texts[m_filling];
    }
    // Taken before used advances, so the handle points at the prefix. For example, chunk 2 at
    // offset 100 gives (2<<18)|100 = 524388.
    const quint64 handle = (quint64(chunk - m_texts.data()) << 18) | quint64(chunk->used);
    std::memcpy(chunk->data.get() + chunk->used, prefix, prefixBytes);
    // makeInteger passes nullptr with size 0, so the copy is skipped.
    if (size > 0)
        std::memcpy(chunk->data.get() + chunk->used + prefixBytes, bytes, size);
    chunk->used += total;
    return handle;
}

Cell Snapshot::makeInteger(qint64 value) {
    // 48 bits hold every key and count; larger numbers go to the store.
    constexpr qint64 Limit = qint64(1) << 47;
    // The low 48 bits keep the two's complement. For example, -1 becomes payload 0xFFFFFFFFFFFF.
    if (value >= -Limit && value < Limit)
        return Cell::boxed(Cell::SmallInt, quint64(value));
    // Larger values are stored as their 8 raw bytes, passed as the prefix with no bytes after
    // them.
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    return Cell::boxed(Cell::StoredInt, storeBytes(bytes, sizeof bytes, nullptr, 0));
}

Cell Snapshot::makeText(const char* text, size_t bytes) {
    // An empty text uses no store, and text() gives an empty string for EmptyText.
    if (bytes == 0)
        return Cell::boxed(Cell::EmptyText, 0);
    // The length goes before the text.
    const quint32 length = quint32(bytes);
    char prefix[sizeof length];
    std::memcpy(prefix, &length, sizeof length);
    return Cell::boxed(Cell::StoredText, storeBytes(prefix, sizeof prefix, text, bytes));
}

// For a SmallInt the payload is shifted up 16 and arithmetically back down. 0xFFFFFFFFFFFF thus
// gives -1, and 5 stays 5.
qint64 Snapshot::integer(const Cell& cell) const {
    if (cell.kind() == Cell::StoredInt) {
        qint64 value;
        // memcpy because a handle may point at any byte offset, which may not be aligned.
        std::memcpy(&value, stored(cell.payload()), sizeof value);
        return value;
    }
    // The payload's top bit is the sign.
    return qint64(cell.payload() << 16) >> 16;
}

QString Snapshot::text(const Cell& cell) const {
    if (cell.kind() != Cell::StoredText)
        return QString::fromUtf8("", 0);
    const char* at = stored(cell.payload());
    quint32 length;
    std::memcpy(&length, at, sizeof length);
    return QString::fromUtf8(at + sizeof length, qsizetype(length));
}

void Snapshot::read(Cell& cell, sqlite3_stmt* statement, int column) {
    // One column call, then the value calls, which skip the per-call checks of the column API.
    sqlite3_value* value = sqlite3_column_value(statement, column);
    // SQLITE_TEXT and SQLITE_BLOB both reach the default branch and are kept as text bytes.
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        cell = Cell{};
        break;
    case SQLITE_INTEGER:
        cell = makeInteger(sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        cell = Cell::fromReal(sqlite3_value_double(value));
        break;
    default: {
        // The text is fetched before the byte count, so the count is that of the text form.
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        cell = makeText(text, size_t(sqlite3_value_bytes(value)));
        break;
    }
    }
}

void Snapshot::store(Cell& cell, FieldType type, const QVariant& value) {
    // Cleared first, so a null value leaves the cell empty.
    cell = Cell{};
    if (value.isNull())
        return;
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QByteArray utf8 = value.toString().toUtf8();
        cell = makeText(utf8.constData(), size_t(utf8.size()));
        break;
    }
    case FieldType::Counter:
    case FieldType::Integer:
    case FieldType::YesNo:
        cell = makeInteger(type == FieldType::YesNo ? qint64(value.toBool()) : value.toLongLong());
        break;
    case FieldType::Currency: {
        // As the file holds it (Statement::bind), so a posted row reads as a re-read one.
        const Currency amount = value.value<Currency>();
        // A whole amount is stored as an integer and any other as a real.
        cell = amount.isWhole() ? makeInteger(amount.wholeUnits())
                                : Cell::fromReal(amount.storedReal());
        break;
    }
    case FieldType::DateTime:
    case FieldType::Float:
    case FieldType::Calculated:
        cell = Cell::fromReal(value.toDouble());
        break;
    }
}

// Converts across tags. A Text field shows an Int 42 as "42", and an Integer field rounds a Real
// 2.5 with lround to 3. Text that does not parse gives 0, false or 0.0.
QVariant Snapshot::value(const Cell& cell, FieldType type) const {
    const Cell::Tag tag = cell.tag();
    if (tag == Cell::Null)
        return {};
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        if (tag == Cell::Text)
            return text(cell);
        return tag == Cell::Int ? QString::number(integer(cell))
                                : FieldValue::numberText(cell.real());
    case FieldType::Counter:
    case FieldType::Integer:
        // A Text cell here may be EmptyText, whose text is empty and gives the parse fallback.
        if (tag == Cell::Int)
            return int(integer(cell));
        if (tag == Cell::Real)
            return int(std::lround(cell.real()));
        return FieldValue::parseInteger(text(cell)).value_or(0);
    case FieldType::YesNo:
        if (tag == Cell::Text)
            return FieldValue::parseBoolean(text(cell)).value_or(false);
        return tag == Cell::Int ? integer(cell) != 0 : cell.real() != 0;
    case FieldType::Currency:
        // A number beyond the range is no amount at all.
        if (tag == Cell::Int || tag == Cell::Real) {
            const auto amount = tag == Cell::Int ? Currency::fromStoredInteger(integer(cell))
                                                 : Currency::fromStoredReal(cell.real());
            return amount ? QVariant::fromValue(*amount) : QVariant();
        }
        return QVariant::fromValue(Currency::fromText(text(cell)).value_or(Currency()));
    case FieldType::DateTime:
    case FieldType::Float:
    case FieldType::Calculated:
        if (tag == Cell::Int)
            return double(integer(cell));
        if (tag == Cell::Real)
            return cell.real();
        return FieldValue::parseNumber(text(cell)).value_or(0.0);
    }
    return {};
}

void Snapshot::compact() {
    // Only mapped rows are copied, in logical order, so they become physical rows 0 to n-1. A
    // physical number kept for restore no longer fits afterwards.
    Snapshot packed;
    packed.m_columns = m_columns;
    packed.m_rows.reserve(m_rows.size());
    for (const quint32 physical : m_rows) {
        const Cell* source = physicalRow(physical);
        Cell* target = packed.newPhysicalRow();
        for (int c = 0; c < m_columns; ++c) {
            const Cell cell = source[c];
            switch (cell.kind()) {
            case Cell::StoredInt:
                target[c] = packed.makeInteger(integer(cell));
                break;
            case Cell::StoredText: {
                const char* at = stored(cell.payload());
                quint32 length;
                std::memcpy(&length, at, sizeof length);
                // Each text is stored again in the new chunks, so the bytes of dropped rows and of
                // replaced values are left behind.
                target[c] = packed.makeText(at + sizeof length, length);
                break;
            }
            default:
                // SmallInt, EmptyText, reals and empty cells carry no handle and are copied as
                // they are.
                target[c] = cell;
                break;
            }
        }
        packed.m_rows.push_back(packed.m_physicalRows - 1);
    }
    // The old storage ends up in packed and is freed when packed is destroyed. Date caches key on
    // values, not handles, and stay valid.
    m_chunks.swap(packed.m_chunks);
    m_physicalRows = packed.m_physicalRows;
    m_rows.swap(packed.m_rows);
    m_texts.swap(packed.m_texts);
    m_filling = packed.m_filling;
}

void Snapshot::clearDateTexts() {
    // The day texts are kept, since they depend on the day alone.
    release(m_dateTexts);
}

// Days index a vector that starts 1024 days before the first day asked for. For example, day 45000
// sets m_firstDay 43976 and index 1024, and the vector resizes to 2048. A later day 43000 prepends
// 2000 entries. Days that would grow the window beyond 2^17 entries are formatted each time
// without caching.
QString Snapshot::dayText(qint64 day) {
    constexpr qint64 Margin = 1024;
    constexpr qint64 Span = 1 << 17; // some 350 years held at most
    if (m_dayTexts.empty())
        m_firstDay = day - Margin;
    if (day < m_firstDay) {
        const qint64 newFirst = day - Margin;
        if (qint64(m_dayTexts.size()) + (m_firstDay - newFirst) > Span)
            return DateTimeValue::shortDateText(double(day));
        m_dayTexts.insert(m_dayTexts.begin(), size_t(m_firstDay - newFirst), QString());
        m_firstDay = newFirst;
    }
    const qint64 index = day - m_firstDay;
    if (index >= Span)
        return DateTimeValue::shortDateText(double(day));
    if (size_t(index) >= m_dayTexts.size())
        m_dayTexts.resize(size_t(index + Margin));
    QString& text = m_dayTexts[size_t(index)];
    // Null strings from resize and insert mark days not yet formatted.
    if (text.isNull())
        text = DateTimeValue::shortDateText(double(day)); // displayText of a midnight
    return text;
}

QString Snapshot::dateText(int column, const FieldDef& def, double value, bool inFormat) {
    if (inFormat && def.displayFormat.isEmpty())
        inFormat = false;
    // Whole values below 1e7 in size are taken as midnights and go to the day cache.
    if (!inFormat && value == std::floor(value) && std::fabs(value) < 1e7)
        return dayText(qint64(value));
    // Two slots per column, for example slot 7 for column 3 in its display format.
    const size_t slot = size_t(column) * 2 + (inFormat ? 1 : 0);
    if (slot >= m_dateTexts.size())
        m_dateTexts.resize(slot + 1);
    QHash<quint64, QString>& cache = m_dateTexts[slot];
    // The double's raw bits are the key, so equal values hit the same entry.
    quint64 key;
    std::memcpy(&key, &value, sizeof key);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    if (cache.size() >= 1 << 16)
        cache.clear();
    const QString text = inFormat ? DateTimeValue::formatted(value, def.displayFormat)
                                  : DateTimeValue::displayText(value);
    cache.insert(key, text);
    return text;
}
