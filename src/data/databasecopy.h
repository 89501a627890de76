#pragma once

#include "data/dataerror.h"

#include <QString>
#include <QtGlobal>
#include <atomic>

// Copies of the database file taken while programs work on it, and the engine's checks of a
// file. The copy is the engine's online backup: page by page in steps, the source's lock given
// back between them so the user's writes wait a moment at most; a write of another connection
// meanwhile starts the copy anew, so a finished copy always holds the state after one commit.
namespace DatabaseCopy {

// What the check found: empty when the file is sound, else the engine's findings, one a line
// (the first few). A file too damaged to be read at all gives the engine's German text as its
// finding. Throws DataError when the file cannot be opened.
QString quickCheck(const QString& file);     // fast: the pages and their order
QString integrityCheck(const QString& file); // thorough: also every index against its table

// Copies `source` into `target` (made anew; an existing file is overwritten) and writes `mark`
// into the copy's header (see readMark). The copy is not flushed to disk: the caller does that
// before giving it its name. `cancel`, when given and set, stops the copy between two steps.
// Throws DataError with a German text (a full disk: "Auf dem Datenträger ist kein Platz mehr
// frei."); the target is then left as it is, for the caller to remove.
void copy(const QString& source, const QString& target, quint32 mark = 0,
          const std::atomic_bool* cancel = nullptr, int pagesPerStep = 256);

// A 32-bit number in the file's header that neither the program nor the engine uses otherwise
// (the application id): what kind of copy a file is. 0 for none, for a file that is no
// database or cannot be read.
quint32 readMark(const QString& file);

} // namespace DatabaseCopy
