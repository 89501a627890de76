#include "casesupport.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/sqliteengine.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "platform/orbentaerror.h"

#include <sqlite3.h>

namespace CaseSupport {

int firstKey(Connection& connection, const QString& sql) {
    Dataset data(connection, QStringLiteral("Key"));
    data.setSql(sql);
    data.open();
    return data.isEmpty() ? 0 : data.field(0).asInteger();
}

int addProject(Connection& connection, const QString& title, double from) {
    {
        Statement project(connection,
                          QStringLiteral("INSERT INTO Projects (Bezeichnung, Archiv, Von, Bis) "
                                         "VALUES (?, 0, ?, ?)"),
                          QStringLiteral("bench"));
        project.bind(1, FieldType::Text, title);
        project.bind(2, FieldType::DateTime, from);
        project.bind(3, FieldType::DateTime, from + 365);
        project.step();
    }
    return int(sqlite3_last_insert_rowid(sqliteHandle(connection)));
}

std::unique_ptr<Tdm> openDataModule(const Connection& connection) {
    auto dm = std::make_unique<Tdm>(QStringLiteral("./"));
    dm->ADOConnection1.setConnectionString(connection.connectionString());
    dm->ADOConnection1.open();
    return dm;
}

qint64 readAll(Dataset& data) {
    qint64 chars = 0;
    const int fields = data.fieldCount();
    for (int row = 0; row < data.recordCount(); ++row) {
        for (int field = 0; field < fields; ++field)
            chars += data.displayText(row, field).size();
    }
    if (chars < 0)
        throw OrbentaError(QString());
    return data.recordCount();
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw OrbentaError(QString::fromUtf8(sqlite3_errmsg(db)));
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
    check(db, rc);
    return rows;
}

double Raw::number() {
    check(db, sqlite3_step(st));
    return sqlite3_column_double(st, 0);
}

} // namespace CaseSupport
