/*
 * Runs the program's statements on a database server through libpq and turns the server's answers
 * into the program's cells, column origins and German error texts. PgEngine holds one connection:
 * open connects (asking for a password at most once per URI per run), setUpSession sets the lock
 * and statement time-outs and, if asked, LISTENs on the changes channel. loadSchema fills three
 * maps (tables by lower-case name, table name by OID, column index by column number) that origin,
 * translate and the Currency reading rely on. A PgStatement binds its parameters as text, can be
 * described before it runs, and runs on its first step. Every failed result passes through check,
 * which records the error, sorts it into a conflict, a duplicate or a general fault, and throws;
 * notifications from other sessions are gathered each time a result arrives.
 */
#include "data/pgengine.h"

#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/fieldvalue.h"
#include "data/pgdialect.h"
#include "data/schema.h"
#include "data/serveraddress.h"
#include "data/snapshot.h"
#include "data/transaction.h"
#include "data/uniqueviolation.h"

#include <QRegularExpression>

#include <charconv>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

// The server keeps the program's tables under unquoted names, so that the program's own
// statements ("Select * from Projects where archiv=0") find them as written; the server gives
// them back in lower case, and the engine puts the program's spelling back from the schema.
//
// Type OIDs of the server's built-in types (stable, pg_type.dat).

namespace {

// read switches on these OIDs to choose an integer, a real or an exact amount; a column of any
// other type is kept as the server's text.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// The seconds a connection waits for the server.
const char* const ConnectSeconds = "5";

// Shared by germanServerText for a lock time-out, a deadlock and a serialization failure, so to
// the user all three read as the same busy message.
const char* const BusyText = "Die Datenbank wird gerade von einem anderen Benutzer bearbeitet. "
                             "Bitte versuchen Sie es später noch einmal.";

// One prompt for the whole process, so a prompt set once through setPasswordPrompt serves every
// PgEngine; while it is empty, open never asks and fails with the server's reason.
PgEngine::PasswordPrompt& passwordPrompt() {
    static PgEngine::PasswordPrompt prompt;
    return prompt;
}

// The passwords given this run, by URI: asked once per start.
QHash<QString, QString>& givenPasswords() {
    // open stores a password here only after a connection with it succeeded, so a wrong one is not
    // kept and is asked for again.
    static QHash<QString, QString> passwords;
    return passwords;
}

// The program's spelling of the tables and columns, from the file's schema: lower case to
// spelling.
const QHash<QString, QString>& spellings() {
    // Built once, on first use, from schemaSql(): a table is the word after CREATE TABLE, a column
    // the first word of an indented line followed by a word starting in upper case, e.g. "
    // RechnungNr TEXT" maps rechnungnr to RechnungNr. Columns are inserted after tables, so where
    // a table and a column share a lower-case name the column's spelling wins.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE (\w+))"));
        static const QRegularExpression column(QStringLiteral(R"(^\s+(\w+)\s+[A-Z])"),
                                               QRegularExpression::MultilineOption);
        const QString sql = schemaSql();
        for (auto it = table.globalMatch(sql); it.hasNext();) {
            const QString name = it.next().captured(1);
            map.insert(name.toLower(), name);
        }
        for (auto it = column.globalMatch(sql); it.hasNext();) {
            const QString name = it.next().captured(1);
            map.insert(name.toLower(), name);
        }
        return map;
    }();
    return names;
}

// A name the server gives back in lower case, in the program's spelling: the schema's, else
// the statement's own (an alias, a name the server did not find).
QString spelled(const QString& lower, const QByteArray& statement = {}) {
    // Example: lower "summe" not in the schema, with the statement "SELECT Sum(x) AS Summe", gives
    // "Summe" from the first word equal to it regardless of case; with no such word the lower-case
    // name comes back unchanged.
    if (const auto known = spellings().constFind(lower); known != spellings().constEnd())
        return known.value();
    static const QRegularExpression word(QStringLiteral(R"(\w+)"));
    for (auto it = word.globalMatch(QString::fromUtf8(statement)); it.hasNext();) {
        const QString written = it.next().captured();
        if (written.compare(lower, Qt::CaseInsensitive) == 0)
            return written;
    }
    return lower;
}

// The column an error names: its own field, or for a unique index the one key column its
// detail names ("Key (rechnungnr)=(R-7) already exists.", alike in the server's other
// languages) as Table.Column.
QString columnOfError(const PGresult* result) {
    // The server's column field is returned as it comes; germanServerText spells it later against
    // the statement.
    const QString column = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_COLUMN_NAME));
    if (!column.isEmpty())
        return column;
    // Only a single key column matches: for "Key (a, b)=(1, 2)" the comma and space stop \w+, so
    // there is no match and the result is empty.
    static const QRegularExpression key(QStringLiteral(R"(\((\w+)\)=\()"));
    const QRegularExpressionMatch match =
        key.match(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)));
    if (!match.hasMatch())
        return {};
    const QString table = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_TABLE_NAME));
    const QString name = spelled(match.captured(1));
    // Example: table field "rechnungen" and detail "Key (rechnungnr)=(R-7) already exists." give
    // "Rechnungen.RechnungNr" when both names are in the schema.
    return table.isEmpty() ? name : spelled(table) + QLatin1Char('.') + name;
}

// libpq's and the server's texts are English; the user reads them in German.
QString germanServerText(const char* state, const QString& message, const QString& column,
                         const QByteArray& statement = {}) {
    // libpq's own connection failures arrive without a state; the code is then empty and only the
    // message patterns below can apply.
    const QString code = QString::fromLatin1(state ? state : "");
    // Tried in order after the state codes; the first pattern that matches decides, and its first
    // capture, if there is one, is spelled and put in for %1.
    static const struct {
        QRegularExpression pattern;
        const char* text;
    } known[] = {
        {QRegularExpression(QStringLiteral(R"re(^column "?([^" ]+)"? does not exist)re")),
         "Das Feld »%1« gibt es nicht."},
        {QRegularExpression(QStringLiteral(R"re(^column (\S+) does not exist)re")),
         "Das Feld »%1« gibt es nicht."},
        {QRegularExpression(QStringLiteral(R"re(^relation "([^"]+)" does not exist)re")),
         "Die Tabelle »%1« gibt es nicht."},
        {QRegularExpression(QStringLiteral(R"re(^syntax error at or near "(.*)")re")),
         "Syntaxfehler bei »%1«."},
        {QRegularExpression(QStringLiteral(R"re(^syntax error at end of input)re")),
         "Die Anweisung ist unvollständig."},
        {QRegularExpression(QStringLiteral(R"re(^function (\w+)\(.*\) does not exist)re")),
         "Die Funktion »%1« gibt es nicht."},
        {QRegularExpression(QStringLiteral(R"re(^cannot insert multiple commands)re")),
         "Der Text enthält mehr als eine Anweisung."},
        {QRegularExpression(QStringLiteral(R"re(^column reference "([^"]+)" is ambiguous)re")),
         "Der Feldname »%1« ist nicht eindeutig."},
        {QRegularExpression(QStringLiteral(R"re(^invalid input syntax for type [^:]+: "(.*)")re")),
         "»%1« ist kein gültiger Wert für dieses Feld."},
        {QRegularExpression(QStringLiteral(R"re(^database "([^"]+)" does not exist)re")),
         "Die Datenbank »%1« gibt es auf dem Server nicht."},
        {QRegularExpression(QStringLiteral(R"re(password authentication failed)re")),
         "Das Kennwort oder der Benutzername ist falsch."},
        {QRegularExpression(QStringLiteral(R"re(no password supplied)re")),
         "Der Server verlangt ein Kennwort."},
        {QRegularExpression(QStringLiteral(R"re(Connection refused)re")),
         "Der Server nimmt keine Verbindung an (Verbindung abgelehnt)."},
        {QRegularExpression(QStringLiteral(R"re(No such file or directory)re")),
         "Der Server läuft nicht."},
        {QRegularExpression(QStringLiteral(R"re(could not translate host name "([^"]+)")re")),
         "Den Rechner »%1« gibt es nicht."},
        {QRegularExpression(QStringLiteral(R"re(timeout expired)re")),
         "Der Server antwortet nicht (Zeitüberschreitung)."},
        {QRegularExpression(QStringLiteral(R"re(role "([^"]+)" does not exist)re")),
         "Den Benutzer »%1« gibt es auf dem Server nicht."},
    };
    // State codes are checked before any message text, and each code handled here returns at once
    // without trying the patterns.
    if (code == QLatin1String("23502"))
        return QStringLiteral("Das Feld »%1« darf nicht leer sein.")
            .arg(spelled(column, statement));
    if (code == QLatin1String("23505"))
        return column.isEmpty() ? QStringLiteral("Diesen Wert gibt es schon.")
                                : QStringLiteral("Den Wert von »%1« gibt es schon.")
                                      .arg(spelled(column, statement));
    if (code == QLatin1String("22001"))
        return QStringLiteral("Der Text ist zu lang für das Feld.");
    if (code == QLatin1String("22003"))
        return QStringLiteral("Die Zahl ist zu groß für das Feld.");
    if (code == QLatin1String("42501"))
        return QStringLiteral("Der Zugriff auf die Datenbank ist nicht erlaubt.");
    if (code == QLatin1String("53100"))
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    // A lock time-out, a deadlock and a serialization failure all read as the same busy message.
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01") ||
        code == QLatin1String("40001"))
        return QString::fromUtf8(BusyText);
    // Whole classes by prefix; 57014 further down is still reached, because it does not start with
    // "57P".
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
        return QStringLiteral("Die Verbindung zum Datenbankserver wurde unterbrochen.");
    if (code == QLatin1String("57014"))
        return QStringLiteral("Der Datenbankserver hat die Anweisung abgebrochen, weil sie zu "
                              "lange dauerte.");
    for (const auto& entry : known) {
        const QRegularExpressionMatch match = entry.pattern.match(message);
        if (!match.hasMatch())
            continue;
        const QString text = QString::fromUtf8(entry.text);
        return match.lastCapturedIndex() >= 1 ? text.arg(spelled(match.captured(1), statement))
                                              : text;
    }
    // A message no pattern knows is shown in the server's own words.
    return message;
}

QString firstLine(const char* text) {
    // Later lines of the text are dropped. Example: "connection to server … failed: FATAL:
    // password authentication failed for user x" is left as "password authentication failed for
    // user x", which the pattern table then translates.
    QString line = QString::fromUtf8(text ? text : "").trimmed().section(QLatin1Char('\n'), 0, 0);
    // libpq puts where it tried before the server's own words.
    static const QRegularExpression where(
        QStringLiteral(R"(^connection to server .*? failed: (?:FATAL:\s+)?)"));
    return line.remove(where);
}

// An exact amount from the server's text ("-1234.5000") as a count of ten-thousandths.
std::optional<Currency> amountOf(const char* text, int length) {
    // Digits accumulate into one integer and the decimals are counted, then padded to four.
    // Example: "-1234.5" reads 12345 with one decimal, is multiplied by ten three times to
    // 12345000 and returns -12345000. "1.23456" keeps 12345, the fifth decimal is skipped, not
    // rounded. A sign alone or empty text gives 0.
    const char* end = text + length;
    bool negative = false;
    if (text < end && (*text == '-' || *text == '+'))
        negative = *text++ == '-';
    qint64 scaled = 0;
    int decimals = -1;
    for (; text < end; ++text) {
        if (*text == '.') {
            decimals = 0;
            continue;
        }
        // Any other character, such as an exponent or a word, makes the text no amount; read then
        // takes it as a double.
        if (*text < '0' || *text > '9')
            return std::nullopt;
        if (decimals >= 4)
            continue; // numeric(19,4) keeps no more
        // A value beyond qint64 returns nullopt instead of wrapping around.
        if (__builtin_mul_overflow(scaled, 10, &scaled) ||
            __builtin_add_overflow(scaled, *text - '0', &scaled))
            return std::nullopt;
        if (decimals >= 0)
            ++decimals;
    }
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
        if (__builtin_mul_overflow(scaled, 10, &scaled))
            return std::nullopt;
    }
    return Currency::fromScaled(negative ? -scaled : scaled);
}

QByteArray amountText(Currency amount) {
    const qint64 scaled = amount.scaled();
    // The magnitude is taken as -(scaled + 1) + 1 so that the most negative qint64 is not negated
    // directly. The remainder is zero-padded to four digits, so the text carries the four decimals
    // amountOf reads back, e.g. "-1234.5000".
    const quint64 magnitude = scaled < 0 ? quint64(-(scaled + 1)) + 1 : quint64(scaled);
    QByteArray text = QByteArray::number(magnitude / Currency::Scale) + '.' +
                      QByteArray::number(magnitude % Currency::Scale).rightJustified(4, '0');
    return scaled < 0 ? '-' + text : text;
}

} // namespace

// --- Statements ---------------------------------------------------------------------------

class PgStatement : public EngineStatement {
public:
    // Only placeholders and now() are rewritten here, not NULLS placement or key order. An
    // all-blank statement throws before any call to the server.
    PgStatement(PgEngine& engine, const QString& sql, const QString& context)
        : m_engine(engine), m_sql(PgDialect::withParametersAndNow(sql).toUtf8()),
          m_context(context) {
        if (QString::fromUtf8(m_sql).trimmed().isEmpty())
            throw DataError(context + QStringLiteral(": Der Text enthält keine Anweisung."));
    }
    // PQclear accepts null, so either result may be unset here.
    ~PgStatement() override {
        PQclear(m_result);
        PQclear(m_description);
    }

    // Every value goes as text with no type given, so the server infers each parameter's type from
    // the statement. A null QVariant empties the slot, which is sent as SQL NULL. DateTime and
    // Calculated go as numbers, just as loadSchema reads float columns as DateTime.
    void bind(int index, FieldType type, const QVariant& value) override {
        std::optional<QByteArray>& slot = parameter(index);
        if (value.isNull()) {
            slot.reset();
            return;
        }
        switch (type) {
        case FieldType::Text:
        case FieldType::Memo:
            slot = value.toString().toUtf8();
            break;
        case FieldType::Counter:
        case FieldType::Integer:
            slot = QByteArray::number(value.toLongLong());
            break;
        case FieldType::YesNo:
            slot = value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
            break;
        case FieldType::Currency:
            slot = amountText(value.value<Currency>());
            break;
        case FieldType::DateTime:
        case FieldType::Float:
        case FieldType::Calculated:
            slot = PgDialect::numberText(value.toDouble());
            break;
        }
    }
    void bind(int index, qint64 value) override { parameter(index) = QByteArray::number(value); }

    // The first step runs the statement; each call then moves one row on, and steps past the last
    // keep returning false. A statement without rows, such as an UPDATE, has run even though its
    // first step returns false.
    bool step() override {
        if (!m_result)
            execute();
        ++m_row;
        return m_row < PQntuples(m_result);
    }
    // The rows are dropped but the bound parameters stay, so the next step runs the statement
    // again with them or with values bound since.
    void reset() override {
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
    }
    // Rows counted by the server's command tag; an empty tag reads as 0, and so does a statement
    // not yet run.
    qint64 changes() const override { return m_result ? std::atoll(PQcmdTuples(m_result)) : 0; }

    // Before the statement has run this only describes it, so a statement that writes is not run
    // just to count its columns.
    int columnCount() override { return PQnfields(metadata()); }
    // The server's table OID and column number are mapped back through loadSchema's maps; a
    // computed column, or one of a table not loaded, gets only a name, spelled from the schema or
    // from the statement.
    ColumnOrigin origin(int column) override {
        const pg_result* meta = metadata();
        ColumnOrigin origin;
        const QString name = QString::fromUtf8(PQfname(meta, column));
        origin.name = name;
        const Oid table = PQftable(meta, column);
        const int number = PQftablecol(meta, column);
        const TableInfo* info = table == InvalidOid ? nullptr : m_engine.tableOf(table);
        const int index = info ? m_engine.columnOf(table, number) : -1;
        // Example: for "SELECT betrag AS b" the server names the column "b", which differs from
        // "betrag", so the alias stays as written while table and column still name the source.
        if (index >= 0) {
            origin.table = info->name;
            origin.column = info->columns.at(index).name;
            // A column under its own name keeps the program's spelling; an alias is the
            // statement's.
            if (name == origin.column.toLower())
                origin.name = origin.column;
        } else {
            origin.name = spelled(name, m_sql);
        }
        return origin;
    }
    // Reads as many cells as the snapshot has columns; cells must have room for that many.
    void readRow(Snapshot& rows, Cell* cells) override {
        for (int c = 0; c < rows.columns(); ++c)
            read(rows, cells[c], c);
    }
    // The results are in text format: each value is parsed from its text according to the column's
    // type OID.
    void read(Snapshot& rows, Cell& cell, int column) override {
        if (PQgetisnull(m_result, m_row, column)) {
            cell = Cell{};
            return;
        }
        const char* value = PQgetvalue(m_result, m_row, column);
        const int length = PQgetlength(m_result, m_row, column);
        switch (PQftype(m_result, column)) {
        case BoolOid:
            // The server writes a boolean in text as "t" or "f".
            cell = rows.makeInteger(value[0] == 't' ? 1 : 0);
            return;
        case Int2Oid:
        case Int4Oid:
        case Int8Oid: {
            qint64 number = 0;
            // from_chars leaves number untouched when it fails, so unreadable text gives 0.
            std::from_chars(value, value + length, number);
            cell = rows.makeInteger(number);
            return;
        }
        case Float4Oid:
        case Float8Oid: {
            double number = 0;
            std::from_chars(value, value + length, number);
            cell = Cell::fromReal(number);
            return;
        }
        case NumericOid:
            // An amount column keeps its exact value; a computed number is a number.
            if (PQftable(m_result, column) != InvalidOid) {
                // Only when the text fits the ten-thousandths form; otherwise, e.g. a value beyond
                // qint64, it falls through and is read as a double.
                if (const auto amount = amountOf(value, length)) {
                    rows.store(cell, FieldType::Currency, QVariant::fromValue(*amount));
                    return;
                }
            }
            {
                double number = 0;
                std::from_chars(value, value + length, number);
                cell = Cell::fromReal(number);
            }
            return;
        default:
            // Every other type is kept as the server's text.
            cell = rows.makeText(value, size_t(length));
            return;
        }
    }
    // These direct readers all read the current row, so they are valid only after a step that
    // returned true.
    qint64 integer(int column) override { return std::atoll(PQgetvalue(m_result, m_row, column)); }
    bool isNull(int column) override { return PQgetisnull(m_result, m_row, column) != 0; }
    double real(int column) override {
        const char* value = PQgetvalue(m_result, m_row, column);
        double number = 0;
        std::from_chars(value, value + PQgetlength(m_result, m_row, column), number);
        return number;
    }
    QByteArrayView utf8(int column) override {
        return QByteArrayView(PQgetvalue(m_result, m_row, column),
                              PQgetlength(m_result, m_row, column));
    }
    QString text(int column) override {
        return QString::fromUtf8(PQgetvalue(m_result, m_row, column),
                                 PQgetlength(m_result, m_row, column));
    }

private:
    // Indexes count from 1, as in $1. The vector grows to the highest index bound and any gap
    // stays empty: binding only index 3 sends $1 and $2 as NULL.
    std::optional<QByteArray>& parameter(int index) {
        if (size_t(index) > m_parameters.size())
            m_parameters.resize(size_t(index));
        return m_parameters[size_t(index - 1)];
    }

    // The result's columns before it is run: described by the server (without running it, so
    // a statement that writes writes only when stepped).
    const pg_result* metadata() {
        // Once the statement has run, its result describes the columns itself.
        if (m_result)
            return m_result;
        if (!m_description) {
            PGconn* conn = m_engine.handle();
            m_engine.check(PQprepare(conn, "", m_sql.constData(), 0, nullptr), m_context, m_sql);
            m_description = PQdescribePrepared(conn, "");
            // The failed description is detached before check frees it and throws, so the
            // destructor does not free it a second time.
            if (PQresultStatus(m_description) != PGRES_COMMAND_OK) {
                pg_result* failed = m_description;
                m_description = nullptr;
                m_engine.check(failed, m_context, m_sql);
            }
            // Tells execute to run the statement already prepared instead of sending its text
            // again.
            m_prepared = true;
        }
        return m_description;
    }

    // Empty slots become null pointers, which the server takes as NULL; the null formats array
    // sends every value as text.
    void execute() {
        std::vector<const char*> values(m_parameters.size());
        std::vector<int> lengths(m_parameters.size());
        for (size_t i = 0; i < m_parameters.size(); ++i) {
            values[i] = m_parameters[i] ? m_parameters[i]->constData() : nullptr;
            lengths[i] = m_parameters[i] ? int(m_parameters[i]->size()) : 0;
        }
        PGconn* conn = m_engine.handle();
        // Prepared only if metadata ran since the last execute; otherwise the text is sent with
        // its parameters in one call.
        pg_result* result = m_prepared
                                ? PQexecPrepared(conn, "", int(values.size()), values.data(),
                                                 lengths.data(), nullptr, 0)
                                : PQexecParams(conn, m_sql.constData(), int(values.size()), nullptr,
                                               values.data(), lengths.data(), nullptr, 0);
        // The unnamed statement is replaced by every other; it is used once.
        m_prepared = false;
        // The description belonged to the unnamed statement just run; once it is dropped, a later
        // metadata() prepares anew.
        PQclear(m_description);
        m_description = nullptr;
        const ExecStatusType status = PQresultStatus(result);
        // check throws on every failure, so m_result only ever holds rows or a completed command.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            m_engine.check(result, m_context, m_sql);
        m_result = result;
        m_row = -1;
        // Notifications that libpq read along with this result are collected now.
        m_engine.noteArrivals();
    }

    PgEngine& m_engine;
    QByteArray m_sql;
    QString m_context;
    std::vector<std::optional<QByteArray>> m_parameters;
    pg_result* m_result = nullptr;
    pg_result* m_description = nullptr;
    bool m_prepared = false;
    int m_row = -1;
};

// --- Engine -------------------------------------------------------------------------------

PgEngine::PgEngine(QString uri, int busyTimeout)
    : m_uri(std::move(uri)), m_busyTimeout(busyTimeout) {}

// Closing also empties the schema maps.
PgEngine::~PgEngine() {
    close();
}

// Replaces the one prompt that all engines share.
void PgEngine::setPasswordPrompt(PasswordPrompt prompt) {
    passwordPrompt() = std::move(prompt);
}

// Example: a URI with no host and no port for database "firma" reads "localhost/firma".
QString PgEngine::displayNameOf(const QString& uri) {
    const ServerAddress address = ServerAddress::fromUri(uri);
    const QString host = address.host.isEmpty() ? QStringLiteral("localhost") : address.host;
    return host +
           (address.port > 0 ? QLatin1Char(':') + QString::number(address.port) : QString()) +
           QLatin1Char('/') + address.database;
}

// Does nothing if already connected. The first attempt uses a password given earlier this run for
// the same URI, or none at all; only if the server asks for a password and a prompt is set is the
// user asked, once. A cancelled prompt keeps the first attempt's failure.
void PgEngine::open(bool) {
    if (m_conn)
        return;
    const QByteArray uri = m_uri.toUtf8();
    const QString server = displayName();
    const auto connectWith = [&](const QString* password) {
        const QByteArray secret = password ? password->toUtf8() : QByteArray();
        // A server or network gone quiet is noticed within seconds, not after the system's
        // hours of TCP retries: the window never waits longer than that.
        const char* keys[] = {"dbname",
                              "client_encoding",
                              "application_name",
                              "connect_timeout",
                              "keepalives",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              password ? "password" : nullptr,
                              nullptr};
        // Paired index by index with keys. Without a password, the tenth key is null, which ends
        // the list one pair early. The keepalive settings probe after 5 idle seconds, every 2
        // seconds, twice, and unacknowledged data is given up after 5000 ms.
        const char* values[] = {uri.constData(),
                                "UTF8",
                                "Orbenta",
                                ConnectSeconds,
                                "1",
                                "5",
                                "2",
                                "2",
                                "5000",
                                password ? secret.constData() : nullptr,
                                nullptr};
        // With expand_dbname set to 1, a dbname holding a URI is expanded into its own settings,
        // and the keys listed after it override those settings.
        return PQconnectdbParams(keys, values, 1);
    };
    const auto given = givenPasswords().constFind(m_uri);
    PGconn* conn = connectWith(given == givenPasswords().constEnd() ? nullptr : &given.value());
    if (PQstatus(conn) != CONNECTION_OK && PQconnectionNeedsPassword(conn) && passwordPrompt()) {
        if (const std::optional<QString> password = passwordPrompt()(server)) {
            PQfinish(conn);
            conn = connectWith(&*password);
            // The password is remembered only after it led to a connection.
            if (PQstatus(conn) == CONNECTION_OK)
                givenPasswords().insert(m_uri, *password);
        }
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        // The connection's message is stripped to its first line and translated before the
        // connection is freed.
        const QString reason =
            germanServerText(nullptr, firstLine(PQerrorMessage(conn)), QString());
        PQfinish(conn);
        throw ServerUnreachable(
            QStringLiteral("Der Datenbankserver »%1« ist nicht erreichbar: %2").arg(server, reason),
            DataError::Kind::Fault);
    }
    m_conn = conn;
    // If setting up the session fails, the new connection is closed again, so a later open starts
    // over.
    try {
        setUpSession(QStringLiteral("Die Datenbank »%1« kann nicht geöffnet werden").arg(server));
    } catch (...) {
        close();
        throw;
    }
}

void PgEngine::setUpSession(const QString& context) {
    // The statement time-out lies above the lock time-out, so a busy row is told as such.
    run(QStringLiteral("SET lock_timeout = %1; SET statement_timeout = %2")
            .arg(m_busyTimeout)
            .arg(m_statementTimeout > 0 ? qMax(m_statementTimeout, m_busyTimeout + 500) : 0),
        context);
    // LISTEN is sent again on every setup, since a reconnect or a new connection starts a new
    // session.
    if (m_listening)
        check(PQexec(m_conn, (QByteArrayLiteral("LISTEN ") + PgEngine::ChangesChannel).constData()),
              context);
}

// Takes effect at once on an open connection, otherwise at the next open.
void PgEngine::setStatementTimeout(int milliseconds) {
    m_statementTimeout = milliseconds;
    if (m_conn)
        setUpSession(QString());
}

// A second call does nothing. Before open it only sets the flag, and open's setup then sends
// LISTEN.
void PgEngine::listenToOthers() {
    if (m_listening)
        return;
    m_listening = true;
    if (m_conn)
        setUpSession(
            QStringLiteral("Die Änderungen anderer Benutzer können nicht verfolgt werden"));
}

// -1 when there is nothing to watch: no connection, no listening, or a broken connection.
int PgEngine::notificationSocket() const {
    return m_conn && m_listening && !lost() ? PQsocket(m_conn) : -1;
}

// Drains only what libpq has already read. Notifications from this session's own server process
// are skipped, so the user's own writes never count as others' changes; each payload is taken as a
// table name and spelled.
bool PgEngine::takeNotifications() {
    bool taken = false;
    const int own = PQbackendPID(m_conn);
    while (PGnotify* notification = PQnotifies(m_conn)) {
        if (notification->be_pid != own) {
            m_othersChanges.insert(spelled(QString::fromUtf8(notification->extra)));
            taken = true;
        }
        PQfreemem(notification);
    }
    return taken;
}

// The watcher is called only when something from another session was taken.
void PgEngine::noteArrivals() {
    if (m_listening && takeNotifications() && m_watcher)
        m_watcher();
}

// Hands out the collected tables sorted and empties the collection, so a second call returns only
// what arrived in between.
QStringList PgEngine::takeOthersChanges() {
    if (m_conn && m_listening) {
        // What the socket holds; a broken connection is noticed here as well.
        if (PQconsumeInput(m_conn) != 0)
            takeNotifications();
    }
    QStringList tables(m_othersChanges.cbegin(), m_othersChanges.cend());
    m_othersChanges.clear();
    tables.sort();
    return tables;
}

// Reflects only libpq's recorded status; a connection that died shows as lost only after a call
// has tried to use it.
bool PgEngine::lost() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_BAD;
}

void PgEngine::throwLost(const QString& context) const {
    const QString text = QStringLiteral("Die Verbindung zum Datenbankserver wurde unterbrochen.");
    throw ConnectionLost(context.isEmpty() ? text : context + QStringLiteral(": ") + text,
                         DataError::Kind::Fault);
}

// PQreset connects again with the parameters of the first connection, a password included. Changes
// gathered from the old session are discarded, and the session settings and schema are loaded
// anew.
void PgEngine::reconnect() {
    if (!m_conn) {
        open(false);
        return;
    }
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString reason =
            germanServerText(nullptr, firstLine(PQerrorMessage(m_conn)), QString());
        throw ConnectionLost(QStringLiteral("Der Datenbankserver »%1« ist nicht erreichbar: %2")
                                 .arg(displayName(), reason),
                             DataError::Kind::Fault);
    }
    m_othersChanges.clear();
    const QString context =
        QStringLiteral("Die Datenbank »%1« kann nicht geöffnet werden").arg(displayName());
    setUpSession(context);
    // The same database, unless it was made anew meanwhile: its tables are read again.
    loadSchema();
}

// With the schema maps empty, table lookups return null until loadSchema runs again.
void PgEngine::close() {
    if (!m_conn)
        return;
    PQfinish(m_conn);
    m_conn = nullptr;
    m_tables.clear();
    m_tableOids.clear();
    m_columnsByNumber.clear();
}

// Also moves statement_timeout, which setUpSession keeps at least 500 ms above the busy time-out.
void PgEngine::setBusyTimeout(int milliseconds) {
    m_busyTimeout = milliseconds;
    if (m_conn)
        setUpSession(QString());
}

// Takes over the result and frees it in every case. A lost connection is tested before the result
// is read, so any failure on a broken link tells the watcher and throws ConnectionLost rather than
// a translated server error. A null result takes its text from the connection's message.
void PgEngine::check(pg_result* result, const QString& context, const QByteArray& statement) {
    const ExecStatusType status = PQresultStatus(result);
    if (result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
        PQclear(result);
        noteArrivals();
        return;
    }
    if (lost()) {
        PQclear(result);
        m_lastError = DataError(QStringLiteral("Die Verbindung zum Datenbankserver wurde "
                                               "unterbrochen."));
        if (m_watcher)
            m_watcher();
        throwLost(context);
    }
    QString text;
    bool conflict = false;
    bool duplicate = false;
    if (!result) {
        text = germanServerText(nullptr, firstLine(PQerrorMessage(m_conn)), QString());
    } else {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // A deadlock the server resolved, or a serialization failure.
        conflict = state && (qstrcmp(state, "40P01") == 0 || qstrcmp(state, "40001") == 0);
        duplicate = state && qstrcmp(state, "23505") == 0;
        text =
            germanServerText(state, firstLine(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)),
                             columnOfError(result), statement);
        PQclear(result);
    }
    m_lastError = DataError(text);
    const QString message = context.isEmpty() ? text : context + QStringLiteral(": ") + text;
    // Conflict comes before duplicate, and both before the general fault, so callers can catch the
    // narrower types.
    if (conflict)
        throw WriteConflictError(message, DataError::Kind::Fault);
    if (duplicate)
        throw UniqueViolation(message, DataError::Kind::Fault);
    throw DataError(message, DataError::Kind::Fault);
}

// Prefers the text of the last failure check recorded; without one it falls back to libpq's
// connection message.
DataError PgEngine::error(const QString& context) const {
    const QString text = m_lastError.message().isEmpty()
                             ? germanServerText(nullptr, firstLine(PQerrorMessage(m_conn)), {})
                             : m_lastError.message();
    return DataError(context + QStringLiteral(": ") + text, DataError::Kind::Fault);
}

// Runs through PQexec, so several statements separated by semicolons may go together; no rows are
// kept.
void PgEngine::run(const QString& sql, const QString& context) {
    const QByteArray statement = PgDialect::withParametersAndNow(sql).toUtf8();
    check(PQexec(m_conn, statement.constData()), context, statement);
}

// The rewrites are applied in a fixed order: placeholders and now() first, then NULLS placement on
// the last ORDER BY, then key order. The key column is passed in lower case as the server stores
// it; a table not loaded by loadSchema, or one without an identity column, gets an empty key.
QString PgEngine::translate(const QString& sql) const {
    return PgDialect::withKeyOrder(
        PgDialect::withNullsOrdered(PgDialect::withParametersAndNow(sql)),
        [this](const QString& name) {
            const TableInfo* info = table(name);
            return info && info->keyColumn >= 0 ? info->columns.at(info->keyColumn).name.toLower()
                                                : QString();
        });
}

// Lower-cased so the quoted name matches the server's folded, unquoted names, with inner quotes
// doubled: Projekte becomes "projekte".
QString PgEngine::quoted(const QString& name) const {
    QString text = name.toLower();
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The statement keeps a reference to this engine, so it must not outlive it.
std::unique_ptr<EngineStatement> PgEngine::prepare(const QString& sql, const QString& context) {
    if (!m_conn)
        throw DataError(QStringLiteral("Die Verbindung zur Datenbank ist nicht geöffnet."));
    if (lost())
        throwLost(context);
    return std::make_unique<PgStatement>(*this, sql, context);
}

void PgEngine::begin(bool) {
    run(QStringLiteral("BEGIN"), QStringLiteral("Die Datenbank kann nicht beschrieben werden"));
}

// A failed COMMIT rolls back any transaction still open before the error goes on.
void PgEngine::commitTransaction() {
    try {
        run(QStringLiteral("COMMIT"), QStringLiteral("Die Änderung kann nicht gespeichert werden"));
    } catch (...) {
        rollbackTransaction();
        throw;
    }
}

// Runs when the status is anything but idle or unknown; its result and any error are discarded.
void PgEngine::rollbackTransaction() {
    if (inTransaction())
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

// Sorting by key makes sessions that lock overlapping rows take the locks in the same order. The
// selected rows are discarded; FOR UPDATE holds the locks until the transaction ends.
void PgEngine::lockRows(const QString& table, const QString& keyColumn, const QString& condition) {
    const QString key = quoted(keyColumn);
    run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1 FOR UPDATE")
            .arg(key, quoted(table), condition),
        QStringLiteral("Die Datensätze können nicht gesperrt werden"));
}

// Active, in-transaction and failed-transaction states all count as in a transaction.
bool PgEngine::inTransaction() const {
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE &&
           PQtransactionStatus(m_conn) != PQTRANS_UNKNOWN;
}

// One catalog query reads every live column of the ordinary and partitioned tables in the current
// schema, ordered by table OID and column number, so each table's columns are appended in
// definition order and the table's first row registers it.
void PgEngine::loadSchema() {
    m_tables.clear();
    m_tableOids.clear();
    m_columnsByNumber.clear();
    const QString context = QStringLiteral("Der Aufbau der Datenbank kann nicht gelesen werden");
    pg_result* result =
        PQexec(m_conn, "SELECT c.oid, c.relname, a.attnum, a.attname, t.typname, a.atttypmod, "
                       "a.attidentity FROM pg_class c "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "JOIN pg_attribute a ON a.attrelid = c.oid "
                       "JOIN pg_type t ON t.oid = a.atttypid "
                       "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() "
                       "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.oid, a.attnum");
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        check(result, context);
    for (int r = 0; r < PQntuples(result); ++r) {
        const unsigned oid = unsigned(std::strtoul(PQgetvalue(result, r, 0), nullptr, 10));
        const QString lower = QString::fromUtf8(PQgetvalue(result, r, 1));
        TableInfo& table = m_tables[lower];
        if (table.name.isEmpty()) {
            table.name = spelled(lower);
            m_tableOids.insert(oid, lower);
        }
        ColumnInfo column;
        column.name = spelled(QString::fromUtf8(PQgetvalue(result, r, 3)));
        const QByteArray type = PQgetvalue(result, r, 4);
        const int modifier = std::atoi(PQgetvalue(result, r, 5));
        const bool identity = PQgetvalue(result, r, 6)[0] != '\0';
        // An identity column becomes the Counter and the table's key; if a table had several, the
        // last would be the key.
        if (identity) {
            column.type = FieldType::Counter;
            table.keyColumn = table.columns.size();
        } else if (type == "varchar" || type == "bpchar") {
            column.type = FieldType::Text;
            // The server stores a character length as the size plus 4: varchar(50) arrives as 54
            // and gives 50, while an unlimited -1 gives 0.
            column.size = modifier > 4 ? modifier - 4 : 0;
        } else if (type == "float8" || type == "float4") {
            column.type = FieldType::DateTime;
        } else if (type == "numeric") {
            column.type = FieldType::Currency;
        } else if (type == "bool") {
            column.type = FieldType::YesNo;
        } else if (type.startsWith("int")) {
            column.type = FieldType::Integer;
        } else {
            column.type = FieldType::Memo;
        }
        // Server column number to index in columns, which origin uses through columnOf.
        m_columnsByNumber[oid].insert(std::atoi(PQgetvalue(result, r, 2)), table.columns.size());
        table.columns.append(column);
    }
    PQclear(result);
}

// Case-insensitive, because keys are stored in lower case.
const TableInfo* PgEngine::table(const QString& name) const {
    const auto found = m_tables.constFind(name.toLower());
    return found == m_tables.constEnd() ? nullptr : &found.value();
}

const TableInfo* PgEngine::tableOf(unsigned oid) const {
    const auto found = m_tableOids.constFind(oid);
    return found == m_tableOids.constEnd() ? nullptr : table(found.value());
}

// Index in TableInfo::columns, or -1 for an unknown table or a column number not loaded.
int PgEngine::columnOf(unsigned oid, int attnum) const {
    const auto found = m_columnsByNumber.constFind(oid);
    return found == m_columnsByNumber.constEnd() ? -1 : found->value(attnum, -1);
}

// Null when the connection's engine is not a PgEngine.
pg_conn* pgHandle(const Connection& connection) {
    auto* engine = dynamic_cast<PgEngine*>(connection.engine());
    return engine ? engine->handle() : nullptr;
}
