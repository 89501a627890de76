#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// How the program's statements are said to the server where its dialect differs from the
// database file's; texts in quotes are left alone.
namespace PgDialect {

// A number as the server reads it back to the last bit.
QByteArray numberText(double value);

// ? placeholders as $1, $2 ...; now() as the program's clock handed in as a parameter.
QString withParametersAndNow(const QString& sql);
// Each term of the last ORDER BY with NULLS FIRST (ascending) or NULLS LAST (descending).
QString withNullsOrdered(const QString& sql);
// A plain SELECT of one table in the order the database file gives: by its key, also among
// rows its ORDER BY leaves equal. keyOf names a table's key column (empty when there is none).
// Statements that join, group or count are left as they are.
QString withKeyOrder(const QString& sql, const std::function<QString(const QString&)>& keyOf);

} // namespace PgDialect
