#pragma once

#include <QString>

// Who has the database file open. Every running program holds a shared lock on a small file
// beside the database (".ORBTData.mdb.benutzer") for as long as it works on it; the engine's
// own locks last only while a statement runs, so they cannot tell. The lock is the file
// system's (flock), which network shares pass on to the server.
class DatabaseUsers {
public:
    DatabaseUsers() = default;
    ~DatabaseUsers();
    DatabaseUsers(const DatabaseUsers&) = delete;
    DatabaseUsers& operator=(const DatabaseUsers&) = delete;

    // Joins the users of the database file; leaves the one joined before. Without rights to
    // write the folder nobody can be counted: the program works on without.
    void join(const QString& databaseFile);
    void leave();

    // Takes the file for this program alone: false while another program has joined. Undone
    // by share().
    bool takeAlone();
    void share();

private:
    int m_fd = -1;
};
