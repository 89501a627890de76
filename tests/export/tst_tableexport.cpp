/*
 * Checks the table export from a TableSource held in memory. It covers TableExport::writeCsv and
 * csvText for the exact CSV text, ExportFile::write for Excel workbooks (which readWorkbook turns
 * back into JSON), and cancelled or refused writes. sampleTable gives nine columns, one of each
 * ValueKind plus a second text column, and three rows: one full of values, one of empty and
 * negative values, and one of special characters and zeros. A TableSource only moves forward, so
 * each test builds a fresh one for each export.
 */
#include "data/datetimevalue.h"
#include "export/exportfile.h"
#include "export/tableexport.h"
#include "exportcheck.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// A table held in memory.
class TableSource : public ExportSource {
public:
    // Columns and rows are moved in. value() reads a row with at(), so every row needs an entry
    // for each column, with QVariant() standing for an empty cell.
    TableSource(QVector<ExportColumn> columns, QVector<QVariantList> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
    QVector<ExportColumn> columns() const override { return m_columns; }
    qint64 rowCount() const override { return m_rows.size(); }
    // The cursor starts before the first row, so the first call lands on row 0. With three rows
    // the calls give true, true, true, then false, and nothing rewinds the cursor.
    bool next() override { return ++m_row < m_rows.size(); }
    // Valid only after next() has returned true; before that the cursor is still -1.
    QVariant value(int column) const override { return m_rows.at(m_row).at(column); }

private:
    QVector<ExportColumn> m_columns;
    QVector<QVariantList> m_rows;
    int m_row = -1;
};

// Turns a count of minutes into a fraction of a day, the unit the date and time values here are
// counted in. For example, minutes(9 * 60 + 30) is 570 / 1440, about 0.396, which the CSV shows as
// 09:30.
double minutes(int count) {
    return count / (24.0 * 60);
}

// Every kind of value, with the texts a German spreadsheet must read right.
TableSource sampleTable() {
    // A whole day number; adding minutes() to it gives a date-time, as the third row does for
    // 14:15.
    const double march5 = DateTimeValue::fromDate(QDate(2009, 3, 5));
    // Row one has a remark that needs quoting and a duration above 24 hours, row two empty cells
    // and negative numbers, and row three letters outside ASCII, zeros and a bare line feed.
    return TableSource(
        {{"Projekt", ValueKind::Text},
         {"Nr", ValueKind::Integer},
         {"Betrag", ValueKind::Amount},
         {"Anteil", ValueKind::Number},
         {"Datum", ValueKind::Date},
         {"Uhrzeit", ValueKind::TimeOfDay},
         {"Dauer", ValueKind::Duration},
         {"Stunden", ValueKind::Hours},
         {"Bemerkungen", ValueKind::Text}},
        {
            {"Müller & Söhne", 7, 1234.5, 0.25, march5, minutes(9 * 60 + 30),
             minutes(123 * 60 + 45), 123.75, "Zeile eins; mit \"Zitat\"\r\nZeile zwei"},
            {QVariant(), QVariant(), -12.3, -0.5, QVariant(), QVariant(), minutes(-30), -0.5,
             QVariant()},
            {"ÄÖÜäöüß", 0, 1234567.89, 0.001, march5 + minutes(14 * 60 + 15), 0.0, 0.0, 0.0,
             "a\nb"},
        });
}

} // namespace

class TestTableExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvIsExact();
    void csvTextOfEachKind_data();
    void csvTextOfEachKind();
    void workbookHoldsValues();
    void formatFollowsTheExtension_data();
    void formatFollowsTheExtension();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void readOnlyFolderLeavesNoFile();
};

// The expected bytes start with the UTF-8 byte order mark and use semicolons, CR LF row ends and
// decimal commas. Amounts and hours keep two decimals, while plain numbers keep only the decimals
// they need (0,25 and 0,001). A field holding a semicolon, a quote or a line break is quoted with
// its quotes doubled, and the CR LF inside it stays as it was. Empty values give empty fields, and
// the duration 123:45 counts on past 24 hours.
void TestTableExport::csvIsExact() {
    TableSource table = sampleTable();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // writeCsv writes into any device open for writing, here a buffer, so no file is touched.
    QCOMPARE(TableExport::writeCsv(table, buffer).status, ExportResult::Written);
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Projekt;Nr;Betrag;Anteil;Datum;Uhrzeit;Dauer;Stunden;Bemerkungen\r\n"
        "Müller & Söhne;7;1234,50;0,25;05.03.2009;09:30;123:45;123,75;"
        "\"Zeile eins; mit \"\"Zitat\"\"\r\nZeile zwei\"\r\n"
        ";;-12,30;-0,5;;;-0:30;-0,50;\r\n"
        "ÄÖÜäöüß;0;1234567,89;0,001;05.03.2009 14:15;00:00;0:00;0,00;\"a\nb\"\r\n";
    QCOMPARE(buffer.data(), expected);
}

void TestTableExport::csvTextOfEachKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // The kind goes into an int column and is turned back into ValueKind in csvTextOfEachKind; the
    // expected text is read as UTF-8.
    const auto row = [](const char* name, ValueKind kind, QVariant value, const char* text) {
        QTest::newRow(name) << int(kind) << value << QString::fromUtf8(text);
    };
    // Half a cent rounds up to 0,01, and -0.001 rounds to an amount of zero shown without a minus
    // sign.
    row("amount rounds to cents", ValueKind::Amount, 0.005, "0,01");
    row("no thousands separator", ValueKind::Number, 1234567.5, "1234567,5");
    row("whole number", ValueKind::Number, 42.0, "42");
    row("negative zero amount", ValueKind::Amount, -0.001, "0,00");
    // Durations count hours past a day: 2.5 days is 60 hours, shown as 60:00. A tenth of a second
    // over 90 minutes still gives 1:30, and -125 minutes gives -2:05.
    row("duration of days", ValueKind::Duration, 2.5, "60:00");
    row("duration rounds to the minute", ValueKind::Duration, minutes(90) + 0.1 / 86400, "1:30");
    row("negative duration", ValueKind::Duration, -minutes(125), "-2:05");
    // A day before 1900 still reads as a date, and a date at midnight shows no time, while
    // TimeOfDay keeps only the time of a date-time.
    row("date before 1900", ValueKind::Date, DateTimeValue::fromDate(QDate(1899, 12, 29)),
        "29.12.1899");
    row("midnight is a date alone", ValueKind::Date, DateTimeValue::fromDate(QDate(2026, 2, 28)),
        "28.02.2026");
    row("time of a date-time", ValueKind::TimeOfDay,
        DateTimeValue::fromDate(QDate(2026, 2, 28)) + minutes(23 * 60 + 59), "23:59");
    // An empty value gives empty text rather than 0,00.
    row("empty", ValueKind::Amount, QVariant(), "");
}

void TestTableExport::csvTextOfEachKind() {
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(TableExport::csvText(ValueKind(kind), value), text);
}

// Writes the sample through ExportFile::write and checks the workbook as readWorkbook describes it
// in JSON: sheet names, frozen cell, filter range, bold title cells, cell values, number formats
// and column widths.
void TestTableExport::workbookHoldsValues() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tabelle.xlsx");
    TableSource table = sampleTable();
    const ExportResult result = ExportFile::write(path, ExportFormat::Xlsx, table, "Zeiten [alt]");
    QCOMPARE(result.status, ExportResult::Written);
    const QJsonObject book = readWorkbook(path);
    QVERIFY(!book.isEmpty());
    // The square brackets of the title, which sheet names may not hold, do not survive: "Zeiten
    // [alt]" comes out as "Zeiten  alt".
    QCOMPARE(book["sheets"].toArray(), QJsonArray({"Zeiten  alt"}));
    QCOMPARE(book["freeze"].toString(), "A2");
    QCOMPARE(book["filter"].toString(), "A1:I4");
    QCOMPARE(book["bold"].toArray(),
             QJsonArray({true, true, true, true, true, true, true, true, true}));
    const QJsonArray rows = book["rows"].toArray();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].toArray(), QJsonArray({"Projekt", "Nr", "Betrag", "Anteil", "Datum", "Uhrzeit",
                                            "Dauer", "Stunden", "Bemerkungen"}));
    // Numbers stay numbers. Dates, times and durations come back tagged with their kind, the
    // duration as whole minutes (123 * 60 + 45 = 7425), and the CR LF in the remark becomes a
    // single line feed.
    QCOMPARE(rows[1].toArray(),
             QJsonArray({"Müller & Söhne", 7, 1234.5, 0.25, "date:05.03.2009 00:00", "time:09:30",
                         "minutes:7425", 123.75, "Zeile eins; mit \"Zitat\"\nZeile zwei"}));
    // Empty values leave the cells empty, which reads back as JSON null.
    QCOMPARE(rows[2].toArray(), QJsonArray({QJsonValue(), QJsonValue(), -12.3, -0.5, QJsonValue(),
                                            QJsonValue(), "minutes:-30", -0.5, QJsonValue()}));
    // The date that carries a time keeps its 14:15.
    QCOMPARE(rows[3].toArray()[4], "date:05.03.2009 14:15");
    const QJsonArray formats = book["formats"].toArray()[0].toArray();
    // The formats come from the first entry of "formats". "#,##0.00" groups thousands for amounts,
    // and "[h]:mm" lets durations run past 24 hours.
    QCOMPARE(formats[2], "#,##0.00");
    QCOMPARE(formats[4], "dd.mm.yyyy");
    QCOMPARE(formats[5], "hh:mm");
    QCOMPARE(formats[6], "[h]:mm");
    QCOMPARE(formats[7], "0.00");
    // Wide enough for the longest text, the title of a narrow column and its filter button.
    const QJsonArray widths = book["widths"].toArray();
    // Widths count characters: "Müller & Söhne" is 14 of them, and "Nr" plus two is 4.
    QVERIFY(widths[0].toDouble() >= QString("Müller & Söhne").size());
    QVERIFY(widths[1].toDouble() >= QString("Nr").size() + 2);
}

// A known extension, in any case, decides the format whatever was chosen. A path with no extension
// gets the chosen one appended, and any other extension is kept with the chosen one added after
// it, as in "Liste.txt.xlsx".
void TestTableExport::formatFollowsTheExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");
    const int xlsx = int(ExportFormat::Xlsx);
    const int csv = int(ExportFormat::Csv);
    QTest::newRow("csv typed, Excel chosen") << "/a/Liste.csv" << xlsx << "/a/Liste.csv" << csv;
    QTest::newRow("XLSX typed, CSV chosen") << "/a/Liste.XLSX" << csv << "/a/Liste.XLSX" << xlsx;
    QTest::newRow("no extension, CSV chosen") << "/a/Liste" << csv << "/a/Liste.csv" << csv;
    QTest::newRow("other extension") << "/a/Liste.txt" << xlsx << "/a/Liste.txt.xlsx" << xlsx;
}

void TestTableExport::formatFollowsTheExtension() {
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    QFETCH(QString, path);
    QFETCH(int, format);
    // formatFor changes typed in place, so typed is compared with the expected path after the
    // call.
    QCOMPARE(int(ExportFile::formatFor(typed, ExportFormat(chosen))), format);
    QCOMPARE(typed, path);
}

void TestTableExport::cancelLeavesNoFile_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("fileExisted");
    QTest::newRow("CSV, new file") << int(ExportFormat::Csv) << false;
    QTest::newRow("Excel, new file") << int(ExportFormat::Xlsx) << false;
    QTest::newRow("CSV, old file") << int(ExportFormat::Csv) << true;
    QTest::newRow("Excel, old file") << int(ExportFormat::Xlsx) << true;
}

// The path has no extension and is written as given, so "Liste" is the only name the folder may
// hold afterwards; an old file holds "alt" before the export.
void TestTableExport::cancelLeavesNoFile() {
    QFETCH(int, format);
    QFETCH(bool, fileExisted);
    QTemporaryDir dir;
    const QString path = dir.filePath("Liste");
    if (fileExisted) {
        // The QFile closes at the end of this block, so "alt" is on disk before the export starts.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    // Enough rows to report progress before the end, which the user cancels.
    QVector<QVariantList> rows(2500, QVariantList{"x"});
    TableSource table({{"Spalte", ValueKind::Text}}, rows);
    qint64 reported = -1;
    const ExportResult result =
        ExportFile::write(path, ExportFormat(format), table, "Liste", [&](qint64 written) {
            reported = written;
            return false;
        });
    QCOMPARE(result.status, ExportResult::Cancelled);
    // A count above 0 and below 2500 shows the report came in the middle of the rows, not before
    // or after them.
    QVERIFY(reported > 0 && reported < rows.size());
    // Hidden files are listed too, so a leftover temporary file fails the test. An old file must
    // remain, with its content unchanged.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             fileExisted ? QStringList{"Liste"} : QStringList());
    if (fileExisted) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
    }
}

void TestTableExport::readOnlyFolderLeavesNoFile() {
    if (geteuid() == 0) {
        // Root writes anywhere: the check runs as a user the folder's mode refuses.
        QProcess child;
        // The child's output is merged so its messages show on failure. The test function's name
        // as argument makes the child run only this test, as user nobody through runuser.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("runuser", {"-u", "nobody", "--", QCoreApplication::applicationFilePath(),
                                "readOnlyFolderLeavesNoFile"});
        QVERIFY(child.waitForFinished(-1));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitCode() == 0, output.constData());
        // The PASS line is checked besides the exit code, so a child that ran nothing cannot count
        // as success.
        QVERIFY2(output.contains("PASS   : TestTableExport::readOnlyFolderLeavesNoFile"),
                 output.constData());
        return;
    }
    QTemporaryDir dir;
    // The owner may read and enter the folder but not write to it, so both formats must fail
    // before creating any file.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Xlsx}) {
        TableSource table = sampleTable();
        const ExportResult result = ExportFile::write(dir.filePath("Liste"), format, table, "L");
        QCOMPARE(result.status, ExportResult::Failed);
        // The message names the file with native separators and gives the reason on a second line
        // after CR LF.
        QCOMPARE(result.error, QString("Die Datei „%1“ konnte nicht geschrieben werden.\r\n"
                                       "In diesem Ordner darf nicht geschrieben werden.")
                                   .arg(QDir::toNativeSeparators(dir.filePath("Liste"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // Write permission comes back so QTemporaryDir can remove the folder when it goes out of
    // scope.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

ORBENTA_TEST_MAIN(TestTableExport)

#include "tst_tableexport.moc"
