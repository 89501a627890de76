#pragma once

#include <QString>

// A look at a database on a server before the program is pointed at it: can it be reached,
// and is it empty, the program's, or something else. Connects as the program does (the same
// five seconds' connect timeout and password question) and changes nothing.
struct ServerProbe {
    enum class Content { Empty, Program, Foreign };

    bool reached = false;
    QString reason; // why not, in German, with the server's own reason
    Content content = Content::Empty;
    int schemaVersion = 0;  // of the program's tables
    bool holdsData = false; // a program's table has rows

    static ServerProbe inspect(const QString& uri);
};
