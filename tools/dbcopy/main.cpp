// orbenta-dbcopy SOURCE TARGET: copies every table from one database into another; each is a
// folder holding ORBTData.mdb or a server's URI postgresql://...
#include "data/databasetransfer.h"
#include "platform/orbentaerror.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// Reports go to stdout and errors to the default stderr.
void say(const QString& text, FILE* stream = stderr) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

int usage() {
    say(QStringLiteral(
        "Aufruf: orbenta-dbcopy <Quelle> <Ziel>\n"
        "Quelle und Ziel sind je ein Ordner mit der Datenbank ORBTData.mdb oder eine "
        "Serverdatenbank postgresql://[Benutzer@]Server[:Port]/Datenbank.\n"
        "Kopiert jede Tabelle mit ihren Schlüsseln in das Ziel. Ein Ziel, das es noch nicht "
        "gibt, wird angelegt; ein Ziel mit Daten wird nicht verändert."));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The tool takes exactly two arguments, and neither may look like an option.
    if (args.size() != 2 || args.at(0).startsWith(QLatin1Char('-')) ||
        args.at(1).startsWith(QLatin1Char('-')))
        return usage();

    DatabaseTransfer transfer(args.at(0), args.at(1));
    try {
        const bool copied = transfer.run();
        // Refused values are checked first: when there are any, only their text is printed, with
        // no report, and the exit code is 1.
        if (!transfer.refusedValues().isEmpty()) {
            say(transfer.refusedText());
            return 1;
        }
        // The report is printed even when the copy differs from the source, and the exit code is
        // then 1.
        say(transfer.reportText(), stdout);
        if (!copied) {
            say(QStringLiteral("Die Kopie stimmt nicht mit der Quelle überein."));
            return 1;
        }
    } catch (const OrbentaError& e) {
        say(e.message());
        return 1;
    }
    say(QStringLiteral("Die Datenbank wurde vollständig kopiert."), stdout);
    return 0;
}
