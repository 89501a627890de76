/*
 * Writes test rows through a Dataset the way the program does: append, set the fields, post, and
 * read back the key the post produced. Every public function goes through one append helper,
 * differing only in the key field and in an optional parent-key field that is set before the given
 * values.
 */
#include "seed.h"

#include "data/dataset.h"
#include "data/datetimevalue.h"

namespace {

// The setter is chosen by the QVariant's type: Int and LongLong both go through toInt, and a
// double is handed to setAsDateTime unchanged, as days.
void set(Dataset& dataset, const char* name, const QVariant& value) {
    Field field = dataset.fieldByName(QString::fromUtf8(name));
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        field.clear();
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        field.setAsInteger(value.toInt());
        break;
    case QMetaType::Double:
        field.setAsDateTime(value.toDouble());
        break;
    case QMetaType::QDate:
        field.setAsDateTime(DateTimeValue::fromDate(value.toDate()));
        break;
    case QMetaType::QDateTime:
        field.setAsDateTime(DateTimeValue::fromDateTime(value.toDateTime()));
        break;
    default:
        field.setAsString(value.toString());
        break;
    }
}

// The parent's key goes in first, as the program sets it when it appends a row.
int append(Dataset& dataset, const char* keyField, const char* parentField, int parent,
           Seed::Values values) {
    dataset.append();
    // Set before the values, so a value for the same field in values overrides it.
    if (parentField)
        dataset.fieldByName(QString::fromUtf8(parentField)).setAsInteger(parent);
    for (const auto& [name, value] : values)
        set(dataset, name, value);
    dataset.post();
    // Read after post, so the result is the key the post produced.
    return dataset.fieldByName(QString::fromUtf8(keyField)).asInteger();
}

} // namespace

int Seed::row(Dataset& dataset, const QString& keyField, Values values) {
    return append(dataset, keyField.toUtf8().constData(), nullptr, 0, values);
}

int Seed::project(Dataset& projects, Values values) {
    return append(projects, "Nr", nullptr, 0, values);
}

int Seed::task(Dataset& tasks, int project, Values values) {
    return append(tasks, "Anr", "AProjectnr", project, values);
}

int Seed::timeEntry(Dataset& times, int project, Values values) {
    return append(times, "ID", "PRID", project, values);
}
