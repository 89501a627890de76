/*
 * Adapts statements written for SQLite to a PostgreSQL server, with one independent pass over the
 * text per function. withParametersAndNow numbers the ? placeholders as $n and replaces now() with
 * a literal day count from DateTimeValue. withNullsOrdered and withKeyOrder bring the server's row
 * order in line with the file's. Each scan skips text between matching single or double quotes, so
 * nothing inside a literal or quoted name is changed.
 */
#include "data/pgdialect.h"

#include "data/datetimevalue.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The statement's words, skipping texts in quotes: calls at(position, word) for each.
template <typename F> void forEachWord(const QString& sql, F&& at) {
    // A quote skips to the next identical quote, or to the end when none follows; the positions
    // passed to at are indexes into sql.
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(c, i + 1);
            i = close < 0 ? sql.size() : close + 1;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype end = i;
            while (end < sql.size() && isWordChar(sql.at(end)))
                ++end;
            at(i, sql.mid(i, end - i));
            i = end;
            continue;
        }
        ++i;
    }
}

} // namespace

namespace PgDialect {

QByteArray numberText(double value) {
    // Seventeen significant digits let any double be read back exactly.
    return QByteArray::number(value, 'g', 17);
}

// ? placeholders as $1, $2 ...; now() as the program's clock, a day count like every stored
// date-time (the tests' fixed clock included).
QString withParametersAndNow(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    // parameter holds the highest number given so far, so "?3, ?" becomes "$3, $4".
    int parameter = 0;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? sql.size() : close + 1;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('?')) {
            // "?3" names its parameter, as SQLite allows; a plain "?" takes the next one.
            qsizetype digits = i + 1;
            while (digits < sql.size() && sql.at(digits).isDigit())
                ++digits;
            if (digits > i + 1) {
                const QStringView number = QStringView(sql).mid(i + 1, digits - i - 1);
                out += QLatin1Char('$');
                out += number;
                parameter = std::max(parameter, number.toInt());
            } else {
                out += QLatin1Char('$') + QString::number(++parameter);
            }
            i = digits;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype end = i;
            while (end < sql.size() && isWordChar(sql.at(end)))
                ++end;
            const QStringView word = QStringView(sql).mid(i, end - i);
            // A now that follows a '.' is a qualified name and stays.
            if (word.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0 &&
                (i == 0 || sql.at(i - 1) != QLatin1Char('.'))) {
                qsizetype k = end;
                while (k < sql.size() && sql.at(k).isSpace())
                    ++k;
                // Only now followed by empty parentheses, with spaces allowed, is replaced; now(x)
                // or a column named now stays as written.
                if (k < sql.size() && sql.at(k) == QLatin1Char('(')) {
                    qsizetype m = k + 1;
                    while (m < sql.size() && sql.at(m).isSpace())
                        ++m;
                    if (m < sql.size() && sql.at(m) == QLatin1Char(')')) {
                        // The CAST makes the server treat the literal as double precision.
                        out += QStringLiteral("CAST(%1 AS double precision)")
                                   .arg(QString::fromLatin1(numberText(DateTimeValue::now())));
                        i = m + 1;
                        continue;
                    }
                }
            }
            out += word;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Empty values come first in an ascending order, as in the database file: each term of the
// last ORDER BY gets NULLS FIRST (ascending) or NULLS LAST (descending).
QString withNullsOrdered(const QString& sql) {
    // Each ORDER BY found overwrites orderEnd, so only the last one in the statement is changed.
    qsizetype orderEnd = -1;
    QString previous;
    forEachWord(sql, [&](qsizetype at, const QString& word) {
        if (word.compare(QLatin1String("by"), Qt::CaseInsensitive) == 0 &&
            previous.compare(QLatin1String("order"), Qt::CaseInsensitive) == 0)
            orderEnd = at + word.size();
        previous = word;
    });
    if (orderEnd < 0)
        return sql;
    // The terms: split at top-level commas up to the end or a ';'.
    QString out = sql.left(orderEnd);
    qsizetype termStart = orderEnd;
    int depth = 0;
    const auto finishTerm = [&](qsizetype end) {
        const QString term = sql.mid(termStart, end - termStart);
        QString trimmed = term;
        while (!trimmed.isEmpty() && trimmed.back().isSpace())
            trimmed.chop(1);
        // Trailing blanks stay after the inserted words: "a desc , b" becomes "a desc NULLS LAST ,
        // b NULLS FIRST".
        const qsizetype trailing = term.size() - trimmed.size();
        QStringList words;
        forEachWord(trimmed, [&](qsizetype, const QString& word) { words << word.toLower(); });
        // A blank term, or one that already says NULLS, is copied unchanged.
        if (trimmed.trimmed().isEmpty() || words.contains(QLatin1String("nulls"))) {
            out += term;
        } else {
            // Only a last word desc counts as descending; asc or no direction gets NULLS FIRST.
            const bool descending = !words.isEmpty() && words.last() == QLatin1String("desc");
            out += trimmed +
                   (descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST")) +
                   term.right(trailing);
        }
    };
    qsizetype i = orderEnd;
    for (; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(c, i + 1);
            // i lands on the closing quote, and the loop's increment moves past it.
            i = close < 0 ? sql.size() - 1 : close;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            finishTerm(i);
            out += c;
            termStart = i + 1;
            // Text after the ';' is copied unchanged.
            if (c == QLatin1Char(';'))
                break;
        }
    }
    // The end was reached without a ';', so the last term still needs finishing.
    if (i >= sql.size())
        finishTerm(sql.size());
    else
        out += sql.mid(termStart);
    return out;
}

// The server hands out rows without an ORDER BY in the order it finds them, and an updated row
// moves to the end of its table; the file gives them by key. Rows the ORDER BY leaves equal
// come by key on the file too.
QString withKeyOrder(const QString& sql, const std::function<QString(const QString&)>& keyOf) {
    QStringList words;
    QVector<qsizetype> ends;
    forEachWord(sql, [&](qsizetype at, const QString& word) {
        words << word.toLower();
        ends << at + word.size();
    });
    // Only a statement that starts with its one SELECT is changed, so subqueries and compound
    // statements stay as written.
    if (words.isEmpty() || words.first() != QLatin1String("select") ||
        words.count(QLatin1String("select")) > 1)
        return sql;
    static const QStringList kept = {
        QStringLiteral("join"),   QStringLiteral("group"),     QStringLiteral("distinct"),
        QStringLiteral("union"),  QStringLiteral("limit"),     QStringLiteral("having"),
        QStringLiteral("sum"),    QStringLiteral("count"),     QStringLiteral("min"),
        QStringLiteral("max"),    QStringLiteral("avg"),       QStringLiteral("except"),
        QStringLiteral("offset"), QStringLiteral("intersect"), QStringLiteral("for")};
    // Joins, grouping, aggregates, DISTINCT, set operations, LIMIT, OFFSET and FOR leave the
    // statement unchanged.
    for (const QString& word : kept) {
        if (words.contains(word))
            return sql;
    }
    const qsizetype from = words.indexOf(QLatin1String("from"));
    if (from < 0 || from + 1 >= words.size())
        return sql;
    // One table: no list of tables after it.
    qsizetype after = ends.at(from + 1);
    while (after < sql.size() && sql.at(after).isSpace())
        ++after;
    if (after < sql.size() && sql.at(after) == QLatin1Char(','))
        return sql;
    // keyOf gets the table name in lower case, as words holds it; an empty key leaves the
    // statement unchanged.
    const QString key = keyOf(words.at(from + 1));
    if (key.isEmpty())
        return sql;
    QString out = sql;
    // Trailing blanks and semicolons are cut so that the key lands inside the statement.
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == QLatin1Char(';')))
        out.chop(1);
    const qsizetype order = words.indexOf(QLatin1String("order"));
    const bool ordered =
        order >= 0 && order + 1 < words.size() && words.at(order + 1) == QLatin1String("by");
    // The key becomes the last sort term or the whole ORDER BY: "select * from Kunden where x=1"
    // with key Nr ends in " ORDER BY Nr".
    return out + (ordered ? QStringLiteral(", ") : QStringLiteral(" ORDER BY ")) + key;
}

} // namespace PgDialect
