/*
 * Tests the report engine end to end. init() gives each test a fresh root folder, data module and
 * report commands, writes the report project below to test.rav and fixes the print date. Each test
 * then runs reports through engine().execute or executeTo and reads the resulting PDF back with
 * pdfPages and pdfText. ScriptedOutput supplies the output choices queued by choose() or
 * cancelNext() and records dialogs, deliveries and status texts, while TestEnvironment::dialogs()
 * records message boxes and answers them as scripted. Some tests turn scripting off and drive the
 * real windows with simulated clicks.
 */
#include "data/currency.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "printing/reportcommands.h"
#include "printing/reporterror.h"
#include "printsupport.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

// Project text that init() writes to test.rav for every test. Liste spans pages with header,
// column heads, footer and sums. Offene filters by status, Blatt prints the current row with a
// wrapping field, and Betraege prints money. Tabelle reads tables the test builds itself and shows
// lines only when or unless a value is set. Falsch names a field the connection lacks. The text
// begins with a line break after the delimiter, so Falsch's field line with Bezeichnug is its 48th
// line, the number the error message must give.
const char* TestProject = R"(
parameters Projekt
report Liste
    title "Testliste"
    data RVProjekte
    page A4 portrait
    margins 15
    band pageheader height 10
        text 0 0 150 6 "{Titel} für {Projekt}" bold
    end
    band columns height 6
        text 0 0 40 6 "Nummer"
        text 40 0 60 6 "Bezeichnung"
    end
    band detail height 6
        field 0 0 40 6 Pojektnummer
        field 40 0 60 6 Bezeichnung
        field 100 0 80 6 TestBezeichnung
    end
    band summary height 6
        text 0 0 40 6 "Anzahl:"
        count 40 0 20 6
        sum 60 0 40 6 Budget format money
    end
    band pagefooter height 6
        text 0 0 180 6 "Seite {Seite} von {Seiten}" align right
    end
end
report Offene
    data RVProjekte
    filter Status equals "offen"
    band detail height 6
        field 0 0 60 6 Bezeichnung
    end
end
report Blatt
    data RVProjekte
    rows current
    band detail height 20
        text 0 0 40 6 "Bemerkungen:"
        field 40 0 100 6 Beschreibung wrap
        text 0 8 40 6 "Ende des Blatts"
    end
end
report Falsch
    data RVProjekte
    band detail height 6
        field 0 0 60 6 Bezeichnug
    end
end
report Betraege
    data RVProjekte
    band detail height 6
        field 0 0 60 6 Budget format money
    end
end
report Tabelle
    data Zeilen
    band title height 12
        text 0 0 100 6 "Kopf: {Kopf.Name}"
        text 0 6 100 6 "Nummer {Kopf.Nummer}" when Kopf.Nummer
        text 100 6 60 6 "ohne Nummer" unless Kopf.Nummer
    end
    band detail height 6
        field 0 0 30 6 Tag format date
        field 30 0 60 6 Text
        field 90 0 30 6 Betrag format money align right
        field 120 0 30 6 Dauer format duration align right
    end
    band summary height 6
        count 0 0 20 6
        text 90 0 30 6 "{Kopf.Summe:money}" align right
    end
end
)";

// Lets no file of this process grow beyond the given size while it lives, as a full disk would.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write beyond the limit fails with an error the code can
    // report instead of ending the test process. Only the soft limit is lowered; the hard limit is
    // kept from the saved value.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the old handler, so no write between the two steps can raise the
    // signal unhandled.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Limits as they were before construction, put back by the destructor.
    rlimit m_old{};
    // Handler that std::signal returned for SIGXFSZ, put back by the destructor.
    void (*m_oldHandler)(int);
};

// Returns the first top-level widget with this object name that is currently visible, or nullptr.
// The timer-driven tests use it to find the output dialog and the status window.
QWidget* visibleWindow(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String(name) && top->isVisible())
            return top;
    return nullptr;
}

// Reads a whole file; an empty array means it could not be opened, which the callers never expect
// for their files.
QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Every slot runs between init() and cleanup(), so no test sees another's rows, files or engine
// state. Slots ending in _data feed rows to the slot of the same name.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listRunsOverPagesWithNumbersAndSums();
    void amountsOfOtherToolsPrintAsWritten();
    void currentRowAndFilterStayAsTheyWere();
    void extraMemoColumnIsTheSameOnEveryRow();
    void everyDestinationWritesThePages_data();
    void everyDestinationWritesThePages();
    void unknownReportDoesNothing();
    void cancelledOutputDoesNothing();
    void missingProjectGivesMessageAndPrintsNothing();
    void projectIsLoadedOnceAndParametersStay();
    void wrongFieldNamesReportAndLine();
    void longTextWrapsGrowsItsBandAndGoesOnToTheNextPage();
    void outputDialogOffersPrinterFirst();
    void previewOpensMaximisedAtFullSize();
    void statusWindowNamesThePage();
    void outputDialogAsksBeforeReplacingATypedFile();
    void statusWindowFollowsThePagesAndStopsTheRun_data();
    void statusWindowFollowsThePagesAndStopsTheRun();
    void failedWriteLeavesTheOldFile();
    void tablesOfTheProgramPrintAsDatasetsDo();

private:
    void addProjects(int count);
    void writeProject(const QString& text);
    // Full path of a PDF of this name in the test's root folder; "liste" gives <root>/liste.pdf.
    QString pdf(const QString& name) const { return m_env->rootFolder() + "/" + name + ".pdf"; }

    // Members are created in init() and reset in cleanup(), in reverse order of creation.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<ScriptedOutput> m_output;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<ReportCommands> m_commands;
    // Path of test.rav; writeProject writes here, and engine().setProjectFile points at it again
    // after a test switched to a missing file.
    QString m_projectFile;
};

// The data module must be connected to the environment before ReportCommands is built on it. The
// fixed print date keeps any printed date the same from run to run.
void TestReportEngine::init() {
    m_env = std::make_unique<TestEnvironment>();
    m_output = std::make_unique<ScriptedOutput>();
    m_dm = std::make_unique<Tdm>(m_env->rootFolder() + "/");
    m_env->connectDataModule(*m_dm);
    m_commands = std::make_unique<ReportCommands>(*m_dm);
    m_projectFile = m_env->rootFolder() + "/test.rav";
    writeProject(QString::fromUtf8(TestProject));
    m_commands->engine().setProjectFile(m_projectFile);
    m_commands->engine().setPrintDate(QDateTime(QDate(2024, 5, 17), QTime(9, 30)));
}

// Resets in reverse of construction, so each object goes before the ones it was built from.
void TestReportEngine::cleanup() {
    m_commands.reset();
    m_dm.reset();
    m_output.reset();
    m_env.reset();
}

// Truncate makes sure a shorter text leaves no tail of an earlier one.
void TestReportEngine::writeProject(const QString& text) {
    QFile file(m_projectFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Projects "P-001" ... with every third one "offen" and a budget of 10 each.
void TestReportEngine::addProjects(int count) {
    Dataset& p = m_dm->Projekte;
    p.close();
    p.setSql("Select * from Projects");
    p.open();
    for (int i = 1; i <= count; ++i) {
        p.append();
        p.fieldByName("Pojektnummer").setAsString(QString("P-%1").arg(i, 3, 10, QChar('0')));
        p.fieldByName("Bezeichnung").setAsString(QString("Projekt %1").arg(i));
        p.fieldByName("Status").setAsString(i % 3 == 0 ? "offen" : "fertig");
        p.fieldByName("Budget").setAsString("10");
        p.fieldByName("Beschreibung").setAsString(QString("Notiz %1").arg(i));
        p.post();
    }
    p.close();
    p.open();
}

void TestReportEngine::listRunsOverPagesWithNumbersAndSums() {
    // 100 projects at a budget of 10 each give a count of 100 and a sum of 1.000,00 in the summary
    // band.
    addProjects(100);
    m_commands->engine().setParameter("Projekt", "Alle");
    ScriptedOutput::choose(pdf("liste"));
    QVERIFY(m_commands->engine().execute("Liste"));

    // 245 mm for the rows of each page: 40 rows of 6 mm, so 40 + 40 + 20 and the sums.
    QCOMPARE(pdfPages(pdf("liste")), 3);
    const QString text = pdfText(pdf("liste"));
    QVERIFY(text.contains("Testliste für Alle"));
    for (const char* expected : {"Seite 1 von 3", "Seite 2 von 3", "Seite 3 von 3", "P-001",
                                 "P-040", "P-041", "P-100", "Projekt 77"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    // Count and sum follow "Anzahl:" on one line, with any whitespace between them.
    QVERIFY(text.contains(QRegularExpression("Anzahl:\\s+100\\s+1\\.000,00")));
    // Column heads on every page.
    QCOMPARE(text.count("Nummer"), 3);
    // Page 2 begins with row 41.
    const QStringList pages = text.split('\f');
    // pdfText separates pages with form feeds, so part 1 is page 2, which must start at row 41 and
    // hold nothing of page 1.
    QVERIFY(pages.at(1).contains("P-041") && !pages.at(1).contains("P-040"));

    // One run makes one delivery, naming the report and its page count. The status texts show both
    // phases, making the pages and printing them.
    const auto& deliveries = ScriptedOutput::output().deliveries();
    QCOMPARE(deliveries.size(), 1);
    QCOMPARE(deliveries.first().report, QString("Liste"));
    QCOMPARE(deliveries.first().pages, 3);
    QVERIFY(ScriptedOutput::output().statusTexts().contains("Erstelle Seite 3"));
    QVERIFY(ScriptedOutput::output().statusTexts().contains("Drucke Seite 3"));
}

// Plain numbers another tool wrote into the file print as the amounts they are.
void TestReportEngine::amountsOfOtherToolsPrintAsWritten() {
    // The rows go in through SQL, not the dataset, so Budget holds plain numbers; 1000.5 must
    // still print as 1.000,50.
    m_dm->ADOConnection1.execute("insert into Projects (Pojektnummer, Bezeichnung, Budget) values "
                                 "('P-001', 'Eins', 1500), ('P-002', 'Zwei', 1000.5)");
    Dataset& p = m_dm->Projekte;
    p.close();
    p.setSql("Select * from Projects");
    p.open();

    ScriptedOutput::choose(pdf("betraege"));
    QVERIFY(m_commands->engine().execute("Betraege"));
    const QString amounts = pdfText(pdf("betraege"));
    QVERIFY2(amounts.contains("1.500,00") && amounts.contains("1.000,50"), qPrintable(amounts));

    ScriptedOutput::choose(pdf("liste"));
    QVERIFY(m_commands->engine().execute("Liste"));
    // Two rows: 1500 + 1000.5 gives the sum 2.500,50.
    QVERIFY(pdfText(pdf("liste")).contains(QRegularExpression("Anzahl:\\s+2\\s+2\\.500,50")));
}

void TestReportEngine::currentRowAndFilterStayAsTheyWere() {
    addProjects(30);
    Dataset& p = m_dm->Projekte;
    p.moveTo(17);
    // The spies count scrolls of the dataset and data changes its data source reports during the
    // run; the engine must cause neither.
    QSignalSpy moves(&p, &Dataset::afterScroll);
    QSignalSpy records(p.dataSource(), &DataSource::dataChanged);

    ScriptedOutput::choose(pdf("offene"));
    QVERIFY(m_commands->engine().execute("Offene"));
    const QString open = pdfText(pdf("offene"));
    // The text after "Projekt 3" is checked so that "Projekt 30" alone does not satisfy the check.
    QVERIFY(open.contains("Projekt 3\n") || open.contains("Projekt 3 "));
    QVERIFY(open.contains("Projekt 30"));
    QVERIFY(!open.contains("Projekt 1\n") && !open.contains("Projekt 2\n"));
    // Every third of 30 projects is "offen": 3, 6, … 30, ten rows.
    QCOMPARE(open.count("Projekt "), 10);

    // The controls saw no other row, and the list stands where it stood.
    QCOMPARE(p.recNo(), 17);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(records.count(), 0);

    // The filter held for that run only.
    ScriptedOutput::choose(pdf("liste"));
    QVERIFY(m_commands->engine().execute("Liste"));
    // All 30 numbers appear again, so Offene's filter did not stay on the dataset.
    QCOMPARE(pdfText(pdf("liste")).count("P-0"), 30);
    QCOMPARE(p.recNo(), 17);
}

void TestReportEngine::extraMemoColumnIsTheSameOnEveryRow() {
    addProjects(12);
    // The memo column TestBezeichnung repeats the description of the current row on every printed
    // row.
    m_dm->Projekte.moveTo(4); // "Notiz 5"
    ScriptedOutput::choose(pdf("liste"));
    QVERIFY(m_commands->engine().execute("Liste"));
    const QString text = pdfText(pdf("liste"));
    QCOMPARE(text.count("Notiz 5"), 12);
    // "Notiz 1" also covers "Notiz 10" to "Notiz 12", so no other row's note slipped in.
    QVERIFY(!text.contains("Notiz 1"));

    // The columns the connection offers: the dataset's fields, then the memo column.
    const auto columns = m_commands->RVProjekte.columns();
    QCOMPARE(columns.size(), m_dm->Projekte.fieldCount() + 1);
    QCOMPARE(columns.last().name, QString("TestBezeichnung"));
    QCOMPARE(columns.last().type, FieldType::Memo);
    QCOMPARE(columns.last().size, 30);
    // RVAWS has no extra column; its name is empty.
    QCOMPARE(m_commands->RVAWS.extraColumnName(), QString());
}

void TestReportEngine::everyDestinationWritesThePages_data() {
    QTest::addColumn<ReportOutput::Destination>("destination");
    QTest::newRow("printer") << ReportOutput::Destination::Printer;
    QTest::newRow("preview") << ReportOutput::Destination::Preview;
    QTest::newRow("file") << ReportOutput::Destination::File;
}

void TestReportEngine::everyDestinationWritesThePages() {
    QFETCH(ReportOutput::Destination, destination);
    // 45 rows fill page 1 with 40 and leave 5 for page 2, so every destination must produce two
    // pages.
    addProjects(45);
    // For printer and preview the scripted output still writes this file, which lets one check
    // serve all three rows.
    ScriptedOutput::choose(pdf("ausgabe"), destination);
    QVERIFY(m_commands->engine().execute("Liste"));
    QCOMPARE(pdfPages(pdf("ausgabe")), 2);
    QVERIFY(pdfText(pdf("ausgabe")).contains("Seite 2 von 2"));
    QCOMPARE(ScriptedOutput::output().deliveries().first().destination, destination);
}

void TestReportEngine::unknownReportDoesNothing() {
    addProjects(3);
    ScriptedOutput::choose(pdf("nichts"));
    // An unknown report name returns false before any dialog, delivery or file.
    QVERIFY(!m_commands->engine().execute("Gibtsnicht"));
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 0);
    QVERIFY(ScriptedOutput::output().deliveries().isEmpty());
    QVERIFY(!QFile::exists(pdf("nichts")));
    QVERIFY(TestEnvironment::dialogs().shown().isEmpty());
}

void TestReportEngine::cancelledOutputDoesNothing() {
    addProjects(3);
    // The next output dialog is cancelled: the dialog is shown once, but no page is made and no
    // status text appears.
    ScriptedOutput::cancelNext();
    QVERIFY(!m_commands->engine().execute("Liste"));
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 1);
    QVERIFY(ScriptedOutput::output().deliveries().isEmpty());
    QVERIFY(ScriptedOutput::output().statusTexts().isEmpty());
}

void TestReportEngine::missingProjectGivesMessageAndPrintsNothing() {
    addProjects(3);
    // A file that does not exist; the run must end with one error message naming it, before the
    // output dialog.
    m_commands->engine().setProjectFile(m_env->rootFolder() + "/reports/orbt.rav");
    ScriptedOutput::choose(pdf("liste"));
    QVERIFY(!m_commands->engine().execute("Liste"));
    const auto& shown = TestEnvironment::dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Error);
    QVERIFY(shown.first().text.contains("wurde nicht gefunden"));
    QVERIFY(shown.first().text.contains("orbt.rav"));
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 0);
    QVERIFY(!QFile::exists(pdf("liste")));

    // Once it is there, the next command finds it.
    m_commands->engine().setProjectFile(m_projectFile);
    QVERIFY(m_commands->engine().execute("Liste"));
    QVERIFY(QFile::exists(pdf("liste")));
}

void TestReportEngine::projectIsLoadedOnceAndParametersStay() {
    addProjects(2);
    ReportEngine& engine = m_commands->engine();
    engine.setParameter("Projekt", "Alpha");
    ScriptedOutput::choose(pdf("eins"));
    QVERIFY(engine.execute("Liste"));
    QVERIFY(pdfText(pdf("eins")).contains("Testliste für Alpha"));

    // A change of the file while the program runs is not seen; the parameter keeps its value.
    writeProject(QString::fromUtf8(TestProject).replace("Testliste", "Geändert"));
    ScriptedOutput::choose(pdf("zwei"));
    QVERIFY(engine.execute("Liste"));
    QVERIFY(pdfText(pdf("zwei")).contains("Testliste für Alpha"));
}

void TestReportEngine::wrongFieldNamesReportAndLine() {
    addProjects(5);
    m_dm->Projekte.moveTo(2);
    ScriptedOutput::choose(pdf("falsch"));
    // The run must throw ReportError instead of returning. The message names the report, the
    // project line and the connection.
    try {
        m_commands->engine().execute("Falsch");
        QFAIL("no error");
    } catch (const ReportError& e) {
        QCOMPARE(e.message(), QString("Fehler im Bericht »Falsch«, Zeile 48: Das Feld »Bezeichnug« "
                                      "gibt es in der Datenverbindung »RVProjekte« nicht."));
    }
    // After the error, nothing was delivered, the current row is where it was, and the connection
    // is no longer running.
    QVERIFY(ScriptedOutput::output().deliveries().isEmpty());
    QCOMPARE(m_dm->Projekte.recNo(), 2);
    QVERIFY(!m_commands->RVProjekte.running());
}

void TestReportEngine::longTextWrapsGrowsItsBandAndGoesOnToTheNextPage() {
    addProjects(1);
    ReportEngine& engine = m_commands->engine();
    // Top of "Ende des Blatts" on the first page, or -1 if it is not there; comparing it before
    // and after shows how far the wrapped field pushed the band.
    const auto endOfSheet = [](const RenderedReport& report) {
        for (const RenderedItem& item : report.pages.first().items)
            if (item.text == "Ende des Blatts")
                return item.rect.top();
        return -1.0;
    };
    const double unwrapped = endOfSheet(engine.render("Blatt"));
    QVERIFY(unwrapped > 0);

    // Three paragraphs of many words each: wrapped at 100 mm, one line each at least.
    QStringList paragraphs;
    for (int i = 1; i <= 3; ++i)
        paragraphs << QString("Absatz %1: ").arg(i) + QString("viele Wörter ").repeated(30);
    Dataset& p = m_dm->Projekte;
    p.edit();
    p.fieldByName("Beschreibung").setAsString(paragraphs.join("\r\n"));
    p.post();
    const RenderedReport wrapped = engine.render("Blatt");
    int lines = 0;
    for (const RenderedItem& item : wrapped.pages.first().items)
        if (item.text.contains("Wörter"))
            ++lines;
    // Nine or more item lines hold "Wörter": at least three wrapped lines for each of the three
    // paragraphs.
    QVERIFY2(lines >= 9, qPrintable(QString::number(lines)));
    // "Ende des Blatts" moved down by what the text needed beyond its 6 mm.
    QVERIFY(endOfSheet(wrapped) > unwrapped + 25);

    // Far longer than a page: it goes on, line by line, on the following pages.
    QStringList many;
    for (int i = 1; i <= 150; ++i)
        many << QString("Zeile %1").arg(i);
    p.edit();
    // 150 short lines far exceed the height of one page. Each "Zeile i" is checked with its line
    // break so that "Zeile 1" does not match "Zeile 10".
    p.fieldByName("Beschreibung").setAsString(many.join('\n'));
    p.post();
    ScriptedOutput::choose(pdf("lang"));
    QVERIFY(engine.execute("Blatt"));
    QVERIFY(pdfPages(pdf("lang")) >= 2);
    const QString text = pdfText(pdf("lang"));
    for (int i = 1; i <= 150; ++i)
        QVERIFY2(text.contains(QString("Zeile %1\n").arg(i)), qPrintable(QString::number(i)));
    QVERIFY(text.contains("Ende des Blatts"));
}

void TestReportEngine::outputDialogOffersPrinterFirst() {
    // The dialog gets a default file name, but with the printer chosen the name field is disabled
    // until "file" is picked.
    std::unique_ptr<QDialog> dialog(
        ReportOutput::createOutputDialog(nullptr, m_env->rootFolder() + "/PRListe.pdf"));
    QCOMPARE(dialog->windowTitle(), QString("Output Options"));
    auto* printer = dialog->findChild<QRadioButton*>("RB_Printer");
    auto* file = dialog->findChild<QRadioButton*>("RB_File");
    auto* name = dialog->findChild<QLineEdit*>("ED_FileName");
    auto* ok = dialog->findChild<QPushButton*>("BTN_OK");
    QVERIFY(printer && file && name && ok);
    QVERIFY(printer->isChecked());
    QVERIFY(!name->isEnabled());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // A file without a name is refused with a message; the dialog stays.
    QTest::mouseClick(file, Qt::LeftButton, {}, QPoint(8, file->height() / 2));
    QVERIFY(name->isEnabled());
    name->clear();
    // OK with an empty name shows one message and keeps the dialog open; after a name is typed, OK
    // accepts.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(TestEnvironment::dialogs().shown().size(), 1);
    QCOMPARE(TestEnvironment::dialogs().shown().first().text,
             QString("Bitte geben Sie den Namen der PDF-Datei an."));
    QTest::keyClicks(name, m_env->rootFolder() + "/liste");
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TestReportEngine::previewOpensMaximisedAtFullSize() {
    QPrinter printer;
    // The preview dialog is created on a local printer and must open maximised, at a custom zoom
    // of 1.0.
    std::unique_ptr<QPrintPreviewDialog> dialog(
        ReportOutput::createPreviewDialog(&printer, nullptr));
    QCOMPARE(dialog->windowTitle(), QString("Report Vorschau"));
    QVERIFY(dialog->windowState() & Qt::WindowMaximized);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    QVERIFY(preview);
    QCOMPARE(preview->zoomMode(), QPrintPreviewWidget::CustomZoom);
    QCOMPARE(preview->zoomFactor(), 1.0);
    dialog->close();
}

void TestReportEngine::statusWindowNamesThePage() {
    ReportOutput& output = ReportOutput::instance();
    // Scripting is turned off so that status() shows the real status window. Each call replaces
    // the text, so the label shows the last one.
    output.setScripted(false);
    output.status(nullptr, "Erstelle Seite 1");
    output.status(nullptr, "Erstelle Seite 2");
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "ReportStatus" && top->isVisible())
            window = top;
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Report Status"));
    auto* line = window->findChild<QLabel*>();
    QVERIFY(line);
    QCOMPARE(line->text(), QString("Erstelle Seite 2"));
    // closeStatus hides the window; scripted mode is turned back on at the end.
    output.closeStatus();
    QVERIFY(!window->isVisible());
    output.setScripted(true);
}

// A typed name of a file that is there is replaced only after "Datei ersetzen?"; a folder is
// no file at all.
void TestReportEngine::outputDialogAsksBeforeReplacingATypedFile() {
    // "alt.pdf" exists with three bytes; the dialog only chooses a name, so the file must still
    // hold them after the user agrees to replace it.
    const QString existing = m_env->rootFolder() + "/alt.pdf";
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("alt");
    file.close();
    std::unique_ptr<QDialog> dialog(
        ReportOutput::createOutputDialog(nullptr, m_env->rootFolder() + "/PRListe.pdf"));
    auto* toFile = dialog->findChild<QRadioButton*>("RB_File");
    auto* name = dialog->findChild<QLineEdit*>("ED_FileName");
    auto* ok = dialog->findChild<QPushButton*>("BTN_OK");
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::mouseClick(toFile, Qt::LeftButton, {}, QPoint(8, toFile->height() / 2));
    // Selects all and deletes before typing, so each name replaces the previous one.
    const auto typeName = [&](const QString& text) {
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, text);
    };
    auto& dialogs = TestEnvironment::dialogs();

    // A folder named like a PDF: OK shows a message containing "ist ein Ordner" and asks no
    // question.
    QVERIFY(QDir().mkpath(m_env->rootFolder() + "/Ordner.pdf"));
    typeName(m_env->rootFolder() + "/Ordner.pdf");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY2(dialogs.shown().last().text.contains("ist ein Ordner"),
             qPrintable(dialogs.shown().last().text));

    // Typed without ".pdf", yet the question names "alt.pdf", so the extension is added before the
    // existence check. Answer No keeps the dialog open.
    typeName(m_env->rootFolder() + "/alt");
    dialogs.scriptAnswers({MessageDialogs::Answer::No});
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(dialogs.shown().last().kind, MessageDialogs::Kind::YesNoQuestion);
    QCOMPARE(dialogs.shown().last().title, QString("Datei ersetzen?"));
    QVERIFY(dialogs.shown().last().text.contains("»alt.pdf«"));

    // Answer Yes accepts. Three messages in all: the folder, then the question twice, each
    // answered from the script.
    dialogs.scriptAnswers({MessageDialogs::Answer::Yes});
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialogs.shown().size(), 3);
    QCOMPARE(dialogs.unexpectedQuestions(), 0);
    QCOMPARE(contentOf(existing), QByteArray("alt"));
}

// A run on the real windows: the output dialog is gone once the pages are made, the status
// window names each page as it comes, and "Abbrechen" stops the run without a trace on disk.
void TestReportEngine::statusWindowFollowsThePagesAndStopsTheRun_data() {
    QTest::addColumn<QString>("stopAt");
    QTest::newRow("runs through") << QString();
    QTest::newRow("stopped while making pages") << "Erstelle Seite 2";
    QTest::newRow("stopped while writing") << "Drucke Seite 2";
}

void TestReportEngine::statusWindowFollowsThePagesAndStopsTheRun() {
    QFETCH(QString, stopAt);
    // 100 rows give three pages, so there are status texts for pages 1 to 3 in both phases.
    addProjects(100);
    const QString target = pdf("liste");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("alte Liste");
    old.close();
    ReportOutput& output = ReportOutput::instance();
    output.setScripted(false);
    // The guard turns scripting back on however this test ends, even when a check fails.
    const auto scripted = qScopeGuard([&] { output.setScripted(true); });
    // The run writes over an existing liste.pdf, so the replace question comes up once and gets
    // this Yes.
    TestEnvironment::dialogs().scriptAnswers({MessageDialogs::Answer::Yes}); // Datei ersetzen?

    // The user, looking at the screen between the pages.
    QStringList seen;
    bool outputDialogWithStatus = false;
    int paints = 0;
    // Counts paint events of the status label, to show that it is repainted for each new text and
    // not just changed in memory.
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    // A zero-interval timer fires on each pass of the event loop that runs while execute() waits
    // in dialogs or updates the status window.
    QTimer user;
    user.setInterval(0);
    connect(&user, &QTimer::timeout, this, [&] {
        // While the output dialog is up, the status window must not be visible. The dialog is
        // filled only while "file" is not yet checked, so later ticks do not click OK again.
        if (QWidget* dialog = visibleWindow("OutputOptions")) {
            if (visibleWindow("ReportStatus"))
                outputDialogWithStatus = true;
            auto* toFile = dialog->findChild<QRadioButton*>("RB_File");
            if (!toFile->isChecked()) {
                QTest::mouseClick(toFile, Qt::LeftButton, {}, QPoint(8, toFile->height() / 2));
                auto* name = dialog->findChild<QLineEdit*>("ED_FileName");
                name->selectAll();
                QTest::keyClick(name, Qt::Key_Delete);
                QTest::keyClicks(name, target);
                QTest::mouseClick(dialog->findChild<QPushButton*>("BTN_OK"), Qt::LeftButton);
            }
            return;
        }
        QWidget* status = visibleWindow("ReportStatus");
        if (!status)
            return;
        QCOMPARE(status->windowTitle(), QString("Report Status"));
        auto* line = status->findChild<QLabel*>("LB_Status");
        // A dynamic property marks the label, so the paint counter is installed once even if
        // several ticks see the same window.
        if (!line->property("counted").toBool()) {
            line->installEventFilter(&counter);
            line->setProperty("counted", true);
        }
        // Only changes are recorded, so many ticks on one page add one entry.
        if (seen.isEmpty() || seen.last() != line->text())
            seen << line->text();
        // Cancel is clicked when the label shows the text of this data row; the row with an empty
        // text never cancels.
        if (line->text() == stopAt)
            QTest::mouseClick(status->findChild<QPushButton*>("BTN_Cancel"), Qt::LeftButton);
    });
    user.start();

    const bool delivered = m_commands->engine().execute("Liste");
    user.stop();

    QVERIFY(!outputDialogWithStatus);
    QVERIFY(!visibleWindow("ReportStatus"));
    QVERIFY(TestEnvironment::dialogs().pendingAnswers() == 0);
    QStringList expected = {"Erstelle Seite 1", "Erstelle Seite 2", "Erstelle Seite 3",
                            "Drucke Seite 1",   "Drucke Seite 2",   "Drucke Seite 3"};
    if (!stopAt.isEmpty())
        expected = expected.mid(0, expected.indexOf(stopAt) + 1);
    QCOMPARE(seen, expected);
    // The counter is installed only after the first text was seen, so one paint fewer than texts
    // is required.
    QVERIFY2(paints >= expected.size() - 1, qPrintable(QString::number(paints)));
    // Nothing but the answer to the replace question was shown.
    QCOMPARE(TestEnvironment::dialogs().shown().size(), 1);
    // Only liste.pdf may exist, whether the run completed or stopped, so no temporary file is left
    // beside it.
    const QStringList files = QDir(m_env->rootFolder()).entryList({"liste*"}, QDir::Files);
    QCOMPARE(files, QStringList{"liste.pdf"});
    if (stopAt.isEmpty()) {
        QVERIFY(delivered);
        QCOMPARE(pdfPages(target), 3);
    } else {
        // A stopped run delivers nothing and leaves the old content untouched.
        QVERIFY(!delivered);
        QCOMPARE(contentOf(target), QByteArray("alte Liste"));
    }
}

// A disk that fills up while the file is written: the error says so, the old file stays as it
// was, and no half-written file is left beside it.
void TestReportEngine::failedWriteLeavesTheOldFile() {
    addProjects(100);
    const QString target = pdf("liste");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("alte Liste");
    old.close();
    ScriptedOutput::choose(target);
    try {
        // The limit lives inside the try block, so it is lifted when the exception leaves the
        // block, before the checks below read files.
        FileSizeLimit full(2000);
        m_commands->engine().execute("Liste");
        QFAIL("the write did not fail");
    } catch (const OrbentaError& e) {
        QVERIFY2(e.message().contains("kann nicht geschrieben werden"), qPrintable(e.message()));
        // The error must say the file cannot be written and be of kind Fault.
        QCOMPARE(e.kind(), OrbentaError::Kind::Fault);
    }
    QCOMPARE(contentOf(target), QByteArray("alte Liste"));
    // The old file is unchanged and no partly written sibling is left.
    QCOMPARE(QDir(m_env->rootFolder()).entryList({"liste*"}, QDir::Files),
             QStringList{"liste.pdf"});
    // The status window is closed even though the run ended in an exception.
    QVERIFY(!visibleWindow("ReportStatus"));
}

// Rows the program works out itself: typed values print in their formats, a one-row table
// serves as the header of another, and a run to a destination of the caller's choice needs no
// output dialog.
void TestReportEngine::tablesOfTheProgramPrintAsDatasetsDo() {
    ReportTable lines;
    // Text gets a size of 50; the other columns are given only a name and a type.
    lines.columns = {{"Tag", FieldType::DateTime},
                     {"Text", FieldType::Text, 50},
                     {"Betrag", FieldType::Currency},
                     {"Dauer", FieldType::DateTime}};
    for (int i = 0; i < 3; ++i) {
        const int row = lines.addRow();
        lines.set(row, "Tag", DateTimeValue::fromDate(QDate(2026, 11, 2 + i)));
        lines.set(row, "Text", QString("Zeile %1").arg(i + 1));
        lines.set(row, "Betrag", QVariant::fromValue(*Currency::fromText("1234,5")));
        // Durations are fractions of a day: 0.0625 is 1.5 hours and prints 01:30; the third row,
        // 0.1875, prints 04:30.
        lines.set(row, "Dauer", 0.0625 * (i + 1));
    }
    ReportTable header;
    header.columns = {{"Name", FieldType::Text, 50},
                      {"Nummer", FieldType::Text, 50},
                      {"Summe", FieldType::Currency}};
    // A header table with one row. Nummer stays unset, so the "unless Kopf.Nummer" line prints and
    // the "when" line does not.
    header.addRow();
    header.set(0, "Name", QString("Bäckerei Müller"));
    // Summe is 3 × 1234,5, printed from the header through "{Kopf.Summe:money}", not summed by the
    // engine.
    header.set(0, "Summe", QVariant::fromValue(*Currency::fromText("3703,5")));
    // The names match the report's "data Zeilen" and the "Kopf." placeholders.
    DataConnection rows("Zeilen", lines);
    DataConnection head("Kopf", header);
    ReportEngine& engine = m_commands->engine();
    engine.addConnection(&rows);
    engine.addConnection(&head);
    // Declared after the connections, the guard is destroyed first, so both are removed from the
    // engine before the locals they point to go away.
    const auto removed = qScopeGuard([&] {
        engine.removeConnection(&rows);
        engine.removeConnection(&head);
    });

    // executeTo with a destination and a file name must not show the output dialog.
    QVERIFY(engine.executeTo("Tabelle", ReportOutput::Destination::File, pdf("tabelle")));
    QCOMPARE(ScriptedOutput::output().dialogsShown(), 0);
    const QString text = pdfText(pdf("tabelle"));
    QVERIFY2(text.contains("Kopf: Bäckerei Müller") && text.contains("ohne Nummer") &&
                 !text.contains("Nummer "),
             qPrintable(text));
    QVERIFY(text.contains(QRegularExpression("02\\.11\\.2026\\s+Zeile 1\\s+1\\.234,50\\s+01:30")));
    QVERIFY(text.contains(QRegularExpression("04\\.11\\.2026\\s+Zeile 3\\s+1\\.234,50\\s+04:30")));
    // Row count 3 followed by the header's sum on the summary line.
    QVERIFY(text.contains(QRegularExpression("3\\s+3\\.703,50")));

    // The preview, scripted, writes the file of the next choice.
    header.set(0, "Nummer", QString("R-7"));
    ScriptedOutput::choose(pdf("vorschau"));
    QVERIFY(engine.executeTo("Tabelle", ReportOutput::Destination::Preview, QString()));
    // The preview run used up the queued choice and wrote its file.
    QCOMPARE(ScriptedOutput::output().pendingChoices(), 0);
    const QString preview = pdfText(pdf("vorschau"));
    QVERIFY2(preview.contains("Nummer R-7") && !preview.contains("ohne Nummer"),
             qPrintable(preview));
    QCOMPARE(ScriptedOutput::output().deliveries().last().destination,
             ReportOutput::Destination::Preview);
}

ORBENTA_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
