// orbenta-testbackup <database file> <machine settings> <user settings>: copies the database into
// its backup folder again and again until it is killed, printing "+" when a copy starts and the
// outcome's text when it has ended.
#include "backup/backupservice.h"
#include "platform/settingsstore.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

void say(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        ::_exit(3);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    SettingsStore::setLocations(args.at(2), args.at(3));
    BackupService service;
    service.setDatabaseFile(args.at(1));
    for (;;) {
        say(QStringLiteral("+"));
        say(service.makeCopy(BackupKind::Manual, false).message);
    }
}
