/*
 * Counts this program as a user of a database by holding a flock on a hidden marker file beside
 * it. join() opens the file and shares the lock, takeAlone() tries exclusive without waiting, and
 * closing the descriptor releases the lock.
 */
#include "backup/databaseusers.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DatabaseUsers::~DatabaseUsers() {
    leave();
}

void DatabaseUsers::join(const QString& databaseFile) {
    leave();
    const QFileInfo info(databaseFile);
    const QString marker =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".benutzer");
    // O_CLOEXEC keeps started child processes from inheriting the descriptor and, with it, the
    // lock.
    m_fd = ::open(QFile::encodeName(marker).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_SH);
}

void DatabaseUsers::leave() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool DatabaseUsers::takeAlone() {
    // When the marker could not be opened, nobody can be counted, so this program is treated as
    // alone.
    if (m_fd < 0)
        return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // A failed conversion may have dropped the shared lock.
    share();
    return false;
}

void DatabaseUsers::share() {
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_SH);
}
