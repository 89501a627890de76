/*
 * Runs the orbenta-screenshots program, which sits next to the test binary, once into a temporary
 * folder, then checks every expected PNG it wrote: that it exists, that its size fits, and that it
 * holds more than a few colours. initTestCase must run before picture, because picture reads the
 * shared folder m_all and the output m_run that it fills. The two --only tests start the program
 * again, each into its own folder, for a known and an unknown picture name.
 */
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Result of one program run; exitCode stays -1 when the process crashed or never started, so
// checks for 0 or 1 fail in that case.
struct Run {
    int exitCode = -1;
    QString output;
    QString errors;
};

// The program as the script starts it, offscreen, into the folder.
Run takePictures(const QString& folder, const QStringList& more = {}) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orbenta-screenshots"),
                  QStringList{QStringLiteral("--out"), folder} + more);
    // Waits with no timeout; stdout and stderr are read only after the process ends, each in one
    // piece.
    process.waitForFinished(-1);
    Run run;
    // A crash leaves exitCode at -1 instead of taking whatever exit code QProcess reports for it.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The main window is taken at one size; a dialog at its own.
const QSize WindowSize(1100, 700);

// A picture of a window that was not painted is one colour, or nearly.
int coloursIn(const QImage& image) {
    // Samples every third pixel in both directions; a 1100x700 picture gives 367 by 234 samples,
    // and the count of distinct values is the result.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

class TestScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void picture_data();
    void picture();
    void onlyTheNamedPicture();
    void unknownPictureFails();

private:
    // Holds the pictures of the full run in initTestCase; every picture row reads from it.
    QTemporaryDir m_all;
    Run m_run;
};

void TestScreenshots::initTestCase() {
    QVERIFY(m_all.isValid());
    m_run = takePictures(m_all.path());
    // The program's stderr becomes the failure message.
    QVERIFY2(m_run.exitCode == 0, qPrintable(m_run.errors));
}

void TestScreenshots::picture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mainWindow");
    // Made only where the program already has the command that shows it.
    QTest::addColumn<bool>("optional");
    // Adds one row; optional defaults to false, so only zeitplan.png, projektplan.png and
    // auswertung.png may be missing.
    const auto row = [](const char* name, bool mainWindow, bool optional = false) {
        QTest::newRow(name) << QString::fromLatin1(name) << mainWindow << optional;
    };
    row("uebersicht.png", true);
    row("projekt.png", true);
    row("aufgaben.png", true);
    row("zeitplan.png", true, true);
    row("zeitnahme.png", true);
    row("dateien.png", true);
    row("projekteditor.png", false);
    row("aufgabeneditor.png", false);
    row("zeiterfassung.png", false);
    row("stammtabellen.png", false);
    row("auftraggeber.png", false);
    row("einstellungen.png", false);
    row("abrechnung.png", false);
    row("abrechnungen.png", false);
    row("datensicherung.png", false);
    row("export.png", false);
    row("projektplan.png", false, true);
    row("auswertung.png", false, true);
}

void TestScreenshots::picture() {
    QFETCH(QString, name);
    QFETCH(bool, mainWindow);
    QFETCH(bool, optional);

    const QString file = QDir(m_all.path()).filePath(name);
    // A picture counts as skipped when the program's stdout holds "übersprungen: " followed by its
    // file name.
    const bool skipped = m_run.output.contains(QStringLiteral("übersprungen: ") + name);
    // An optional picture may be skipped, but then no file by that name may exist.
    if (optional && skipped) {
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    // A skipped picture that is not optional fails, with the whole stdout as the message.
    QVERIFY2(!skipped, qPrintable(m_run.output));
    const QImage image(file);
    QVERIFY2(!image.isNull(), qPrintable(file));
    if (mainWindow) {
        QCOMPARE(image.size(), WindowSize);
    } else {
        // Dialogs take their own size, so only bounds are checked: at least 200x120 and at most
        // 1600x1000.
        QVERIFY2(image.width() >= 200 && image.height() >= 120, qPrintable(name));
        QVERIFY2(image.width() <= 1600 && image.height() <= 1000, qPrintable(name));
    }
    // Painted: text, frames and fields, not one blank or black area.
    QVERIFY2(coloursIn(image) >= 8, qPrintable(name));
}

void TestScreenshots::onlyTheNamedPicture() {
    QTemporaryDir folder;
    const Run run = takePictures(folder.path(),
                                 {QStringLiteral("--only"), QStringLiteral("aufgabeneditor.png")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    // Only regular files are listed, so exactly that one picture must be there.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("aufgabeneditor.png")});
}

void TestScreenshots::unknownPictureFails() {
    QTemporaryDir folder;
    const Run run =
        takePictures(folder.path(), {QStringLiteral("--only"), QStringLiteral("handbuch.png")});
    // An unknown name must give exit code 1, name the picture on stderr, and write nothing to the
    // folder.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("handbuch.png")), qPrintable(run.errors));
    QVERIFY(QDir(folder.path()).isEmpty());
}

ORBENTA_TEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
