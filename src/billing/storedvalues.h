#pragma once

#include "data/currency.h"
#include "data/transaction.h"

#include <optional>

// Reading the columns billing needs from a stepped statement, the same way on both engines.
namespace StoredValues {

inline std::optional<Currency> currency(const Statement& statement, int column) {
    if (statement.isNull(column))
        return std::nullopt;
    return Currency::fromStoredReal(statement.real(column));
}

inline int integer(const Statement& statement, int column) {
    return statement.isNull(column) ? 0 : int(statement.integer(column));
}

inline QString text(const Statement& statement, int column) {
    return statement.isNull(column) ? QString() : QString::fromUtf8(statement.utf8(column));
}

inline double dateTime(const Statement& statement, int column) {
    return statement.isNull(column) ? 0.0 : statement.real(column);
}

} // namespace StoredValues
