#pragma once

#include "data/dataerror.h"

// A write refused because a unique index holds its value already: another session may have
// stored the same a moment before. Callers that expect it say what it means in their terms.
class UniqueViolation : public DataError {
public:
    using DataError::DataError;
};
