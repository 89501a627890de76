#pragma once

#include "data/dataerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Copies every table of the program from one database into another, between a database folder
// (holding ORBTData.mdb) and a server (a URI "postgresql://..."), either way. The keys are kept
// and the target's counters set past them; a target that does not exist yet gets the program's
// tables. Nothing is written into a target that holds data, nor when a value of the source does
// not fit the target's column; everything is written in one transaction. At the end every table
// is read back from the target and compared with the source, row count and checksum.
class DatabaseTransfer {
public:
    // One table as it was compared: rows and checksum of the source and of the target.
    struct TableResult {
        QString table;
        qint64 sourceRows = 0;
        qint64 targetRows = 0;
        QByteArray sourceDigest; // SHA-256 over every row in key order, as the program reads it
        QByteArray targetDigest;
        bool matches() const { return sourceRows == targetRows && sourceDigest == targetDigest; }
    };

    // A value of the source the target's column cannot take.
    struct RefusedValue {
        QString table;
        qint64 key = 0;
        QString column;
        QString value;  // as read, cut to 60 characters
        QString reason; // "keine ganze Zahl", "länger als 50 Zeichen" ...
    };

    // Each of source and target is a database folder or a server URI.
    DatabaseTransfer(QString source, QString target);

    // Copies. Throws DataError with a German text when a database cannot be opened or the target
    // holds data already. Returns false when values were refused (refusedValues(), nothing
    // written) or when the comparison found a difference (results()).
    bool run();

    const QVector<RefusedValue>& refusedValues() const { return m_refused; }
    const QVector<TableResult>& results() const { return m_results; }

    // The refused values as the German listing the user reads, one a line.
    QString refusedText() const;
    // The comparison, one line a table ("Projects: 12 Zeilen, Prüfsumme … stimmt überein").
    QString reportText() const;

    // The program's tables, in the order of the schema.
    static QStringList programTables();

private:
    QString m_source;
    QString m_target;
    QVector<RefusedValue> m_refused;
    QVector<TableResult> m_results;
};
