#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

class Dataset;

// Rows put into a test database through a dataset, as the program writes them. The dataset is
// open on a query of the table. Each value is set by its kind: a text as the field reads texts,
// a whole number as an integer, a QDate at midnight, a QDateTime with its time of day, a double
// as a date-time value or duration in days, an empty QVariant as no value.
namespace Seed {

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// Appends the row, sets the values and posts it; returns the key field's value.
int row(Dataset& dataset, const QString& keyField, Values values);

// A project (key Nr), a task of a project (key Anr) and a time entry of a project (key ID).
int project(Dataset& projects, Values values);
int task(Dataset& tasks, int project, Values values);
int timeEntry(Dataset& times, int project, Values values);

} // namespace Seed
