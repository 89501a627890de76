#pragma once

#include <QByteArray>
#include <QString>

// How the program's statements are said to the server where its dialect differs from the
// database file's; texts in quotes are left alone.
namespace PgDialect {

// A number as the server reads it back to the last bit.
QByteArray numberText(double value);

// ? placeholders as $1, $2 ...; now() as the program's clock handed in as a parameter.
QString withParametersAndNow(const QString& sql);
// Each term of the last ORDER BY with NULLS FIRST (ascending) or NULLS LAST (descending).
QString withNullsOrdered(const QString& sql);

} // namespace PgDialect
