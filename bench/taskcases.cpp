#include "taskcases.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "data/transaction.h"
#include "platform/orbentaerror.h"
#include "tasks/followuplist.h"
#include "tasks/tasklist.h"

#include <QDate>
#include <sqlite3.h>

#include <memory>

namespace {

const QString ListProjectTitle = QStringLiteral("Aufgabenliste 1000");
constexpr int ListTasks = 1000;

struct State {
    std::unique_ptr<Tdm> dm;
    int listProject = 0; // the project with 1,000 tasks
};

State& state() {
    static State s;
    return s;
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw OrbentaError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Reads every field of every row as the grid shows it.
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

// Prepares the statement, binds the numbers given, steps every row and reads every column.
qint64 runSqlite(sqlite3* db, const QString& sql, std::initializer_list<QVariant> numbers = {}) {
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr));
    int index = 1;
    for (const QVariant& number : numbers) {
        if (number.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, index++, number.toDouble());
        else
            sqlite3_bind_int64(st, index++, number.toLongLong());
    }
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    check(db, rc);
    return rows;
}

} // namespace

namespace TaskCases {

void prepare(Connection& connection) {
    State& s = state();
    if (s.dm)
        return;
    {
        Dataset key(connection, QStringLiteral("Key"));
        key.setSql(QStringLiteral("Select Nr From Projects where Bezeichnung='") +
                   ListProjectTitle + QLatin1Char('\''));
        key.open();
        s.listProject = key.isEmpty() ? 0 : key.field(0).asInteger();
    }
    if (s.listProject == 0) {
        WriteTransaction write(connection);
        const double from = DateTimeValue::fromDate(QDate(2024, 1, 1));
        {
            Statement project(connection,
                              QStringLiteral("INSERT INTO Projects (Bezeichnung, Archiv, Von, Bis) "
                                             "VALUES (?, 0, ?, ?)"),
                              QStringLiteral("bench"));
            project.bind(1, FieldType::Text, ListProjectTitle);
            project.bind(2, FieldType::DateTime, from);
            project.bind(3, FieldType::DateTime, from + 365);
            project.step();
        }
        s.listProject = int(sqlite3_last_insert_rowid(connection.handle()));
        // Two in three open, one in ten due for follow-up.
        Statement task(connection,
                       QStringLiteral("INSERT INTO Aufgaben (AProjectnr, ABezeichnung, "
                                      "ADelegiert, APrioBez, AVon, ABis, AWV, AErledigt, "
                                      "AErledigtP, AVermerk, ABeschreibung, AGesamtZeit) "
                                      "VALUES (?, ?, 'Anna Schmidt', 'hoch', ?, ?, ?, ?, ?, "
                                      "'Vermerk', 'Bemerkungen zur Aufgabe', ?)"),
                       QStringLiteral("bench"));
        for (int t = 0; t < ListTasks; ++t) {
            const bool done = t % 3 == 0;
            task.reset();
            task.bind(1, s.listProject);
            task.bind(2, FieldType::Text, QStringLiteral("Arbeitspaket %1").arg(t + 1));
            task.bind(3, FieldType::DateTime, from + t % 300);
            task.bind(4, FieldType::DateTime, from + t % 300 + 30);
            task.bind(5, FieldType::DateTime,
                      t % 10 == 1 ? QVariant(from + t % 300 + 7) : QVariant());
            task.bind(6, FieldType::DateTime, done ? QVariant(from + t % 300 + 20) : QVariant());
            task.bind(7, FieldType::Integer, done ? 100 : (t % 10) * 10);
            task.bind(8, FieldType::DateTime, t % 4 == 0 ? QVariant(0.5 + t % 7) : QVariant());
            task.step();
        }
        write.commit();
    }
    s.dm = std::make_unique<Tdm>(QStringLiteral("./"));
    s.dm->ADOConnection1.setConnectionString(connection.connectionString());
    s.dm->ADOConnection1.open();
}

// UpdateWV: the follow-up query run anew in its default order, every row read.
qint64 rebuildFollowUps(Connection& connection) {
    prepare(connection);
    Dataset& followUps = state().dm->AWV;
    followUps.close();
    followUps.setSql(FollowUpList::queryFor(QString()));
    followUps.open();
    return readAll(followUps);
}

qint64 rebuildFollowUpsSqlite(sqlite3* db) {
    Connection::registerExtensions(db);
    return runSqlite(db,
                     QStringLiteral("SELECT Projects.Bezeichnung, Aufgaben.* FROM Projects "
                                    "INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr "
                                    "WHERE awv<=? AND aerledigt IS NULL "
                                    "ORDER BY Bezeichnung COLLATE GERMAN"),
                     {QVariant(DateTimeValue::now())});
}

// showaufgaben on entering the page: the open tasks of the project, every row read.
qint64 openTaskList(Connection& connection) {
    prepare(connection);
    State& s = state();
    Dataset& tasks = s.dm->Aufgaben;
    tasks.close();
    tasks.setSql(QStringList{TaskList::openTasksOf(s.listProject), QString()});
    tasks.open();
    tasks.first();
    return readAll(tasks);
}

qint64 openTaskListSqlite(sqlite3* db) {
    return runSqlite(db,
                     QStringLiteral("SELECT * FROM Aufgaben WHERE AProjectnr=? AND "
                                    "aerledigt IS NULL"),
                     {QVariant(state().listProject)});
}

} // namespace TaskCases
