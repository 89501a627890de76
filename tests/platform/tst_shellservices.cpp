/*
 * Checks the shell services that start programs and open documents. A program gets its argument
 * text as one argument. A failed opener reports a German message naming the file through the
 * callback. An opener path that does not exist is reported before openDocument returns. The last
 * test swaps the shared instance and the opener path, and a scope guard restores both so later
 * tests see the environment's shell again.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestShellServices : public QObject {
    Q_OBJECT

private slots:
    void argumentTextStaysOneArgument();
    void unopenedFileIsNamed_data();
    void unopenedFileIsNamed();
    void missingOpenerIsReportedAtOnce();
};

// The argument text reaches the program whole, blanks and all, in the given working folder.
void TestShellServices::argumentTextStaysOneArgument() {
    // findExecutable gives an empty string when no program of that name is on the search path, so
    // the test is skipped rather than failed.
    const QString touch = QStandardPaths::findExecutable("touch");
    if (touch.isEmpty())
        QSKIP("no touch program");
    QTemporaryDir dir;
    QVERIFY(ShellServices::instance().startProgram(touch, "Orbenta Daten", dir.path()));
    QTRY_VERIFY(QFile::exists(dir.filePath("Orbenta Daten")));
    // Exactly one file proves the blank did not split the text, which would have made two files,
    // one per word.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Orbenta Daten"});
}

// The opener starts in the file's folder; when it ends saying it could not open the file, the
// caller hears why in German, naming the file.
void TestShellServices::unopenedFileIsNamed_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("why");
    QTest::newRow("no program set up")
        << 3 << "Für die Datei »%1« ist kein Programm eingerichtet, das sie öffnen kann.";
    QTest::newRow("program failed") << 4 << "Die Datei »%1« konnte nicht geöffnet werden.";
}

void TestShellServices::unopenedFileIsNamed() {
    QFETCH(int, exitCode);
    QFETCH(QString, why);
    QTemporaryDir dir;
    // The blank in the folder name and the '#' and blank in the file name make the path one that
    // only survives if it is passed as a single unit.
    const QString folder = dir.filePath("Angebote 2026");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/Plan #2.xyz";
    StandInOpener opener(exitCode);

    QStringList heard;
    ShellServices::instance().openDocument(file, [&](const QString& text) { heard << text; });
    // The callback only runs once the opener has ended, so the test polls until exactly one
    // message has arrived.
    QTRY_COMPARE(heard.size(), 1);
    QCOMPARE(heard.first(), why.arg(file));
    // The opener's start folder is compared in canonical form, so a temporary folder reached
    // through a symbolic link still compares equal.
    QCOMPARE(opener.startedIn(), QFileInfo(folder).canonicalFilePath());
    QCOMPARE(opener.openedFile(), file);
}

void TestShellServices::missingOpenerIsReportedAtOnce() {
    TestEnvironment env;
    // The shared instance is cleared before the opener path points at a file that does not exist;
    // the guard below puts the environment's shell back.
    ShellServices::setInstance(nullptr);
    ShellServices::setOpener(env.rootFolder() + "/kein-xdg-open");
    const auto restore = qScopeGuard([&] {
        ShellServices::setOpener(QString());
        ShellServices::setInstance(&env.shell());
    });
    QStringList heard;
    ShellServices::instance().openDocument(env.rootFolder() + "/Plan.odt",
                                           [&](const QString& text) { heard << text; });
    // A plain compare with no waiting: the message must already be in the list when openDocument
    // returns.
    QCOMPARE(heard, QStringList{"Für die Datei »" + env.rootFolder() +
                                "/Plan.odt« ist kein Programm eingerichtet, das sie öffnen kann."});
}

ORBENTA_TEST_MAIN(TestShellServices)
#include "tst_shellservices.moc"
