/*
 * Support for the benchmark cases, which run the same work two ways: through the program's own
 * Connection, Dataset, Statement and data module, and through the raw SQLite C API (Raw) or libpq
 * (PgRaw). Raw prepares its statement in the constructor, takes 1-based bindings, is stepped by
 * run or number, and is finalized by its destructor. PgRaw only collects parameters as text until
 * execute sends them with the statement in one PQexecParams call. Every PGresult that execute
 * returns is cleared by the method that called it.
 */
#include "casesupport.h"
#include "generator.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/sqliteengine.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "platform/orbentaerror.h"

#include <sqlite3.h>

#include <charconv>
#include <libpq-fe.h>

namespace CaseSupport {

// Opens a dataset named "Key" over the given SQL and reads the first field of the record it stands
// on after opening; an empty result gives 0, so 0 cannot be told apart from a stored key of 0.
int firstKey(Connection& connection, const QString& sql) {
    Dataset data(connection, QStringLiteral("Key"));
    data.setSql(sql);
    data.open();
    return data.isEmpty() ? 0 : data.field(0).asInteger();
}

// The first step must yield a row, or the insert counts as failed and throws. The key is taken
// from column 0 of that row.
qint64 insertReturningKey(Statement& insert) {
    if (!insert.step())
        throw OrbentaError(QStringLiteral("the insert returned no key"));
    const qint64 key = insert.integer(0);
    // Steps any further rows until the statement reports no more, so none is left pending when the
    // caller reuses or drops the statement.
    while (insert.step()) {
    }
    return key;
}

int addProject(Connection& connection, const QString& title, double from) {
    Statement project(connection,
                      QStringLiteral("INSERT INTO Projects (Bezeichnung, Archiv, Von, Bis) "
                                     "VALUES (?, 0, ?, ?) RETURNING Nr"),
                      QStringLiteral("bench"));
    project.bind(1, FieldType::Text, title);
    project.bind(2, FieldType::DateTime, from);
    // Dates are day numbers, so adding 365 moves Bis one year on: a start of 45000 gives 45365.
    project.bind(3, FieldType::DateTime, from + 365);
    return int(insertReturningKey(project));
}

std::unique_ptr<Tdm> openDataModule(const Connection& connection) {
    // The caller owns the returned module; its connection is opened with the same connection
    // string as the given connection.
    auto dm = std::make_unique<Tdm>(QStringLiteral("./"));
    dm->ADOConnection1.setConnectionString(connection.connectionString());
    dm->ADOConnection1.open();
    return dm;
}

qint64 readAll(Dataset& data) {
    qint64 chars = 0;
    const int fields = data.fieldCount();
    // Asks for the display text of every field of every row, so the conversion the grid would do
    // is included in the timing.
    for (int row = 0; row < data.recordCount(); ++row) {
        for (int field = 0; field < fields; ++field)
            chars += data.displayText(row, field).size();
    }
    // The sum can never be negative; the test keeps the computed lengths in use so the reading is
    // not dropped. The result is the row count, not the character count.
    if (chars < 0)
        throw OrbentaError(QString());
    return data.recordCount();
}

void check(sqlite3* db, int rc) {
    checkSqlite(db, rc);
}

Raw::Raw(sqlite3* db, const char* sql) : db(db) {
    check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
}

Raw::~Raw() {
    sqlite3_finalize(st);
}

Raw& Raw::bind(int index, qint64 value) {
    sqlite3_bind_int64(st, index, value);
    return *this;
}

Raw& Raw::bind(int index, double value) {
    sqlite3_bind_double(st, index, value);
    return *this;
}

Raw& Raw::bind(int index, const char* text) {
    // SQLITE_STATIC does not copy, so the text must stay valid until the statement has been
    // stepped for the last time.
    sqlite3_bind_text(st, index, text, -1, SQLITE_STATIC);
    return *this;
}

qint64 Raw::run() {
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
        ++rows;
    }
    // The loop ends on the first code other than SQLITE_ROW; SQLITE_DONE passes check, and any
    // error throws.
    check(db, rc);
    return rows;
}

double Raw::number() {
    // One step only; check lets both SQLITE_ROW and SQLITE_DONE through, and column 0 is read
    // afterwards.
    check(db, sqlite3_step(st));
    return sqlite3_column_double(st, 0);
}

// Type OIDs of the server's built-in types (pg_type.dat).
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

PgRaw::PgRaw(PGconn* conn, const char* sql) : conn(conn), sql(sql) {}

PgRaw& PgRaw::bind(int index, qint64 value) {
    // Indexes are 1-based. The list grows to the highest index bound so far, and gaps stay empty
    // and are sent as SQL null: bind(3, ...) on an empty list gives three slots, of which the
    // first two are null.
    parameters.resize(std::max(parameters.size(), size_t(index)));
    parameters[size_t(index - 1)] = QByteArray::number(value);
    return *this;
}

PgRaw& PgRaw::bind(int index, double value) {
    parameters.resize(std::max(parameters.size(), size_t(index)));
    // Seventeen significant digits are enough for any double to read back as exactly the same
    // value.
    parameters[size_t(index - 1)] = QByteArray::number(value, 'g', 17);
    return *this;
}

PgRaw& PgRaw::bind(int index, const char* text) {
    parameters.resize(std::max(parameters.size(), size_t(index)));
    parameters[size_t(index - 1)] = QByteArray(text);
    return *this;
}

PGresult* PgRaw::execute() {
    std::vector<const char*> values;
    for (const std::optional<QByteArray>& p : parameters)
        values.push_back(p ? p->constData() : nullptr);
    // Passing null parameter types lets the server infer each type; a result format of 0 asks for
    // every value as text.
    PGresult* result = PQexecParams(conn, sql.constData(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    // On failure the result is cleared before the throw, so callers only ever receive a successful
    // result and must clear it themselves.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        PQclear(result);
        throw OrbentaError(QString::fromUtf8(sql) + QStringLiteral(": ") +
                           QString::fromUtf8(PQerrorMessage(conn)));
    }
    return result;
}

qint64 PgRaw::run(bool typed) {
    PGresult* result = execute();
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    std::vector<Oid> types(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        types[size_t(c)] = PQftype(result, c);
    qint64 sum = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result, r, c))
                continue;
            const char* value = PQgetvalue(result, r, c);
            const int length = PQgetlength(result, r, c);
            if (!typed) {
                sum += length;
                continue;
            }
            // Each value is parsed from its text according to the column's type OID. A failed
            // parse leaves the number at 0, and a float is truncated toward zero before it is
            // added.
            switch (types[size_t(c)]) {
            case BoolOid:
                sum += value[0] == 't';
                break;
            case Int2Oid:
            case Int4Oid:
            case Int8Oid: {
                qint64 number = 0;
                std::from_chars(value, value + length, number);
                sum += number;
                break;
            }
            case Float4Oid:
            case Float8Oid:
            case NumericOid: {
                double number = 0;
                std::from_chars(value, value + length, number);
                sum += qint64(number);
                break;
            }
            default:
                // For any other type, the first byte and the length are added; touching the first
                // byte makes the value actually read.
                sum += *value + length;
            }
        }
    }
    PQclear(result);
    [[maybe_unused]] static volatile qint64 sink;
    sink = sum; // keeps the reading from being optimised away
    return rows;
}

double PgRaw::number() {
    PGresult* result = execute();
    double number = 0;
    // Yields 0 when there is no row or the first value is null.
    if (PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)) {
        const char* value = PQgetvalue(result, 0, 0);
        std::from_chars(value, value + PQgetlength(result, 0, 0), number);
    }
    PQclear(result);
    return number;
}

void PgRaw::exec(PGconn* conn, const char* sql) {
    // The temporary statement is run and its result cleared at once, so nothing is returned.
    PQclear(PgRaw(conn, sql).execute());
}

} // namespace CaseSupport
