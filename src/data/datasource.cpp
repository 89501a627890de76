/*
 * Links a dataset to the record writers bound to it, so that before a post each writer can put its
 * current text into the dataset's buffer.
 */
#include "data/dataset.h"

DataSource::DataSource(Dataset* dataset, const QString& name, QObject* parent)
    : QObject(parent), m_dataset(dataset) {
    setObjectName(name);
}

void DataSource::addWriter(RecordWriter* writer) {
    // A writer added twice is still kept once, so it writes only once per update.
    if (!m_writers.contains(writer))
        m_writers.append(writer);
}

void DataSource::removeWriter(RecordWriter* writer) {
    m_writers.removeAll(writer);
}

// Iterates over a copy and checks membership, so a writer removed during the loop is skipped and
// none is visited twice.
void DataSource::updateRecord() {
    // A writer may unbind while the others write.
    const QList<RecordWriter*> writers = m_writers;
    for (RecordWriter* writer : writers)
        if (m_writers.contains(writer))
            writer->writeRecord();
}
