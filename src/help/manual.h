#pragma once

#include <QString>

// Opens a chapter of the manual in the desktop's browser. The manual lies in the folder help/
// of the program folder.
namespace Manual {

// The manual's folder in the program folder, ending in "/".
QString folder(const QString& programFolder);

// Hands the chapter's file to the desktop shell. When the manual is not there, or no browser
// opens it, a message says where it belongs or lies.
void open(const QString& programFolder, const QString& chapter);

} // namespace Manual
