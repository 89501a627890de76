#pragma once

#include <QString>
#include <QStringList>

// The chapters of the manual, one HTML file each in the folder help/ of the program folder.
namespace Chapters {

// The table of contents, also the chapter of any window the manual does not describe.
QString index();

// The main window's page (0 overview … 4 files). On the overview the follow-ups have a
// chapter of their own while their list has the focus; on the task page the timeline has one
// while it is shown.
QString forPage(int page, bool followUpsFocused, bool timelineShown);

// The chapter of a window (a dialog) by its objectName, or by its class where the window has
// no name of its own; empty for a window the manual does not describe.
QString forWindow(const QString& objectName, const QString& className = QString());

// Every chapter the two lookups name, the table of contents first.
QStringList named();

} // namespace Chapters
