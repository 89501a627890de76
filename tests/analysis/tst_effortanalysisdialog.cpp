/*
 * Drives the "Auswertung" dialog as a user would: keystrokes into the date fields, arrow keys in
 * the boxes, and clicks on the buttons. Each test builds an Analysis, which fixes the clock,
 * writes the fixture and opens the dialog. Results are read back from the table model and from the
 * bar sets of the chart's single stacked series. Messages and save dialogs go through the test
 * environment, which records what was shown and answers from scripted lists.
 */
#include "analysis/effortanalysisdialog.h"
#include "analysis/effortchart.h"
#include "analysisfixture.h"
#include "data/tdm.h"
#include "exportcheck.h"
#include "testsupport.h"

#include <QAbstractItemModel>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <cmath>

// The dialog "Auswertung" driven through its widgets: the proposed period, the chart and the
// table showing the same figures as the sums, an empty period, a period the wrong way round,
// more groups than the chart has sets for, and the table and chart written to files.
class TestEffortAnalysisDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnLastQuarterByClient();
    void chartAndTableShowTheSums_data();
    void chartAndTableShowTheSums();
    void smallGroupsAreSummedAsOthers();
    void periodWithoutEntriesSaysSo();
    void refusedPeriodChangesNothing_data();
    void refusedPeriodChangesNothing();
    void tableExportsAsCsv();
    void tableExportsAsWorkbook();
    void chartSavesAsPngAndPdf();
    void spanNamesStayReadable_data();
    void spanNamesStayReadable();
};

namespace {

// A database with the fixture, the dialog on it and today fixed at 13.12.2026.
struct Analysis {
    // The clock is declared first, so the fixed time already holds when the dialog, built later,
    // proposes its period.
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    Connection& connection = dm.ADOConnection1;
    AnalysisFixture::Keys keys;
    std::unique_ptr<EffortAnalysisDialog> dialog;

    Analysis() {
        env.connectDataModule(dm);
        keys = AnalysisFixture::write(connection);
        // The dialog is built after the fixture is written, so its first figures already include
        // the entries.
        dialog = std::make_unique<EffortAnalysisDialog>(connection);
        dialog->showAnalysis();
    }

    // Looks a widget up by object name and writes a warning naming it if none is found.
    template <typename W> W* in(const char* name) {
        W* widget = dialog->findChild<W*>(QLatin1String(name));
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    // Types into the field in place of its text, then Enter.
    void type(const char* field, const QString& text) {
        auto* edit = in<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void period(const QString& from, const QString& to) {
        type("DatumVon", from);
        type("DatumBis", to);
    }
    // Picks the entry of the box with the keyboard, as a person does.
    void choose(const char* box, const QString& caption) {
        auto* combo = in<QComboBox>(box);
        const int wanted = combo->findText(caption);
        QVERIFY(wanted >= 0);
        combo->setFocus();
        while (combo->currentIndex() < wanted)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > wanted)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    QAbstractItemModel* table() { return in<QTableView>("TV_Auswertung")->model(); }
    // The header captions form the first row, then one row per table row, with cells joined by " |
    // " so whole rows compare as strings.
    QStringList tableRows() {
        QStringList rows;
        QAbstractItemModel* model = table();
        QStringList head;
        for (int c = 0; c < model->columnCount(); ++c)
            head << model->headerData(c, Qt::Horizontal).toString();
        rows << head.join(" | ");
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join(" | ");
        }
        return rows;
    }
    // Returns nothing when the chart holds no series or more than one, and otherwise takes the
    // single series as a stacked bar series.
    QList<QBarSet*> sets() {
        const QList<QAbstractSeries*> series = dialog->chart()->series();
        if (series.size() != 1)
            return {};
        return static_cast<QStackedBarSeries*>(series.first())->barSets();
    }
    // The chart as rows like the table's: the set's label, then its hours as h:mm per bar.
    QStringList chartRows() {
        QStringList rows;
        for (QBarSet* set : sets()) {
            QStringList cells{set->label()};
            double sum = 0;
            for (int i = 0; i < set->count(); ++i) {
                cells << EffortAnalysis::hoursText(set->at(i) / 24);
                sum += set->at(i);
            }
            cells << EffortAnalysis::hoursText(sum / 24);
            rows << cells.join(" | ");
        }
        return rows;
    }
    void click(const char* button) { QTest::mouseClick(in<QPushButton>(button), Qt::LeftButton); }
    QString file(const QString& name) { return env.rootFolder() + "/" + name; }
};

// Runs pdfinfo and reads the number from its "Pages:" line. It returns -1 when the tool cannot
// run, exits with an error, or prints no such line.
int pdfPages(const QString& file) {
    QProcess process;
    process.start(QStandardPaths::findExecutable("pdfinfo"), {file});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

void TestEffortAnalysisDialog::opensOnLastQuarterByClient() {
    Analysis a;
    QCOMPARE(a.dialog->objectName(), "EffortAnalysisDialog");
    QCOMPARE(a.dialog->windowTitle(), "Auswertung");
    QVERIFY(a.dialog->isVisible());
    // With today fixed in mid-December, the proposal runs from the first of the month two months
    // back up to today.
    QCOMPARE(a.in<QLineEdit>("DatumVon")->text(), "01.10.2026");
    QCOMPARE(a.in<QLineEdit>("DatumBis")->text(), "13.12.2026");
    QCOMPARE(a.in<QComboBox>("CB_Zeitraum")->currentText(), "Monat");
    QCOMPARE(a.in<QComboBox>("CB_Gruppierung")->currentText(), "Auftraggeber");
    // Kunde Nord's November is 120 + 90 plus the 600-minute Saturday, which lies inside this
    // period: 810 minutes, or 13:30. Süd GmbH has 180 + 30 = 3:30. Gamma's entries all fall after
    // today, so no "(ohne Angabe)" row appears.
    QCOMPARE(a.tableRows(), (QStringList{"Auftraggeber | Okt 2026 | Nov 2026 | Dez 2026 | Summe",
                                         "Kunde Nord | 0:00 | 13:30 | 0:00 | 13:30",
                                         "Süd GmbH | 0:00 | 0:00 | 3:30 | 3:30",
                                         "Summe | 0:00 | 13:30 | 3:30 | 17:00"}));
    // A name cut in its column shows whole as its tooltip.
    QCOMPARE(a.table()->index(0, 0).data(Qt::ToolTipRole).toString(), "Kunde Nord");
    // The sum row has no tooltip, only group names do.
    QVERIFY(a.table()->index(2, 0).data(Qt::ToolTipRole).isNull());
    QVERIFY(a.dialog->chart()->title().isEmpty());
}

void TestEffortAnalysisDialog::chartAndTableShowTheSums_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("projects by month")
        << "Monat"
        << "Projekt"
        << QStringList{"Projekt | Nov 2026 | Dez 2026 | Jan 2027 | Summe",
                       "P-1 Alpha | 3:30 | 0:00 | 4:00 | 7:30",
                       "P-2 Beta | 0:00 | 3:30 | 0:00 | 3:30", "Gamma | 0:00 | 0:45 | 0:15 | 1:00",
                       "Summe | 3:30 | 4:15 | 4:15 | 12:00"};
    QTest::newRow("persons by week")
        << "Woche"
        << "Person"
        << QStringList{"Person | KW 48/2026 | KW 49/2026 | KW 50/2026 | KW 51/2026 | KW 52/2026 | "
                       "KW 53/2026 | Summe",
                       "Bernd | 0:00 | 3:30 | 0:00 | 0:00 | 0:00 | 4:00 | 7:30",
                       "Anna | 2:00 | 1:30 | 0:00 | 0:00 | 0:00 | 0:00 | 3:30",
                       "(ohne Angabe) | 0:00 | 0:00 | 0:00 | 0:00 | 0:00 | 1:00 | 1:00",
                       "Summe | 2:00 | 5:00 | 0:00 | 0:00 | 0:00 | 5:00 | 12:00"};
}

void TestEffortAnalysisDialog::chartAndTableShowTheSums() {
    QFETCH(QString, interval);
    QFETCH(QString, grouping);
    QFETCH(QStringList, expected);
    Analysis a;
    // The end date is typed with single digits and no leading zeros, and is still accepted.
    a.period("29.11.2026", "1.1.2027");
    a.choose("CB_Zeitraum", interval);
    a.choose("CB_Gruppierung", grouping);
    QCOMPARE(a.tableRows(), expected);
    // The chart: a set per group with a bar per span, the same hours as the table's rows.
    QStringList chart = a.chartRows();
    // Dropping the header and the sum row leaves exactly the group rows the chart should repeat.
    QCOMPARE(chart, expected.mid(1, expected.size() - 2));
    const QList<QBarSet*> sets = a.sets();
    const EffortFigures& figures = a.dialog->figures();
    QCOMPARE(sets.size(), figures.groups.size());
    for (int g = 0; g < sets.size(); ++g)
        for (int s = 0; s < figures.spans.size(); ++s)
            QCOMPARE(sets.at(g)->at(s), figures.groups.at(g).days.at(s) * 24);
    QCOMPARE(a.env.dialogs().shown().size(), 0);
}

void TestEffortAnalysisDialog::smallGroupsAreSummedAsOthers() {
    Analysis a;
    // 15 persons in November: person n works n hours.
    for (int n = 1; n <= 15; ++n)
        AnalysisFixture::entry(a.connection, a.keys.beta,
                               QStringLiteral("Person %1").arg(n, 2, 10, QChar('0')), 0,
                               QDate(2026, 11, 10), n * 60);
    a.period("1.11.2026", "30.11.2026");
    a.choose("CB_Gruppierung", "Person");
    const QList<QBarSet*> sets = a.sets();
    QCOMPARE(sets.size(), EffortChart::MaxSets + 1);
    QCOMPARE(sets.first()->label(), "Person 15");
    QCOMPARE(sets.first()->at(0), 15.0);
    // Anna's 13:30 lies between Person 14 and Person 13: 12 own sets reach down to Person 05,
    // the rest (Person 04, 03, 02, 01) is "Übrige".
    QCOMPARE(sets.at(2)->label(), "Anna");
    QCOMPARE(sets.at(EffortChart::MaxSets - 1)->label(), "Person 05");
    QCOMPARE(sets.last()->label(), "Übrige");
    // The four smallest persons are summed into "Übrige": 4 + 3 + 2 + 1 = 10 hours.
    QCOMPARE(sets.last()->at(0), 4.0 + 3 + 2 + 1);
    // The table keeps every group.
    QCOMPARE(a.table()->rowCount(), 16 + 1);
}

void TestEffortAnalysisDialog::periodWithoutEntriesSaysSo() {
    Analysis a;
    // Neither end of this period reaches an entry, so the chart shows a title text instead of a
    // series and the table has no rows.
    a.period("3.12.2026", "30.12.2026");
    QVERIFY(a.dialog->figures().isEmpty());
    QCOMPARE(a.dialog->chart()->title(), "Im gewählten Zeitraum gibt es keine Zeiterfassungen.");
    QVERIFY(a.dialog->chart()->series().isEmpty());
    QCOMPARE(a.table()->rowCount(), 0);
    // Entries again: the text goes.
    a.type("DatumBis", "31.12.2026");
    QCOMPARE(a.dialog->chart()->title(), QString());
    QCOMPARE(a.sets().size(), 1);
}

void TestEffortAnalysisDialog::refusedPeriodChangesNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("from after to")
        << "DatumVon"
        << "2.1.2027"
        << "Das Datum bei „Von:“ liegt nach dem bei „Bis:“. Bitte korrigieren Sie den Zeitraum.";
    // From this start the weekly spans run to well over 600, beyond what the chart allows.
    QTest::newRow("more weeks than bars fit")
        << "DatumVon"
        << "1.1.2010"
        << "Der Zeitraum ist zu lang: Das Diagramm zeigt höchstens 600 Wochen oder Monate. Bitte "
           "wählen Sie einen kürzeren Zeitraum.";
    QTest::newRow("no date") << "DatumBis"
                             << ""
                             << "Bitte geben Sie bei „Von:“ und „Bis:“ ein Datum ein.";
}

void TestEffortAnalysisDialog::refusedPeriodChangesNothing() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Analysis a;
    a.period("29.11.2026", "1.1.2027");
    a.choose("CB_Zeitraum", "Woche");
    const QStringList before = a.tableRows();
    const QStringList chartBefore = a.chartRows();
    // Enter in the field triggers the refusal. Moving the focus afterwards must not show the
    // message a second time.
    a.type(field.toLatin1().constData(), typed);
    // Leaving the field after Enter does not say it again.
    a.in<QComboBox>("CB_Gruppierung")->setFocus();
    QCOMPARE(a.env.dialogs().shown().size(), 1);
    QCOMPARE(a.env.dialogs().shown().first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(a.env.dialogs().shown().first().text, message);
    // What was typed stays; the figures shown stay.
    QCOMPARE(a.in<QLineEdit>(field.toLatin1().constData())->text(), typed);
    QCOMPARE(a.tableRows(), before);
    QCOMPARE(a.chartRows(), chartBefore);
    // The figures keep the last accepted period.
    QCOMPARE(a.dialog->figures().from, QDate(2026, 11, 29));
    QCOMPARE(a.dialog->figures().to, QDate(2027, 1, 1));
    // Changing the grouping meanwhile computes nothing either.
    a.choose("CB_Gruppierung", "Projekt");
    QCOMPARE(a.tableRows(), before);
}

void TestEffortAnalysisDialog::tableExportsAsCsv() {
    Analysis a;
    a.period("29.11.2026", "1.1.2027");
    a.choose("CB_Gruppierung", "Aufgabe");
    const QString path = a.file("Auswertung.csv");
    // Saving is scripted with a name without extension and choice 1. The file then written is the
    // .csv checked below.
    a.env.fileDialogs().scriptSaveChoices({{a.file("Auswertung"), 1}});
    a.click("BTN_Exportieren");
    QCOMPARE(a.env.fileDialogs().requests().size(), 1);
    QCOMPARE(a.env.dialogs().shown().size(), 0);
    // Semicolons separate the cells and CRLF ends each line, after the byte-order mark is removed.
    // "ohne Aufgabe" is 90 + 45 + 15 minutes, or 2:30.
    QCOMPARE(csvWithoutBom(path), "Aufgabe;Nov 2026;Dez 2026;Jan 2027;Summe\r\n"
                                  "Konzept (P-1);2:00;0:00;4:00;6:00\r\n"
                                  "Bau (P-2);0:00;3:00;0:00;3:00\r\n"
                                  "ohne Aufgabe;1:30;0:45;0:15;2:30\r\n"
                                  "Entwurf (P-2);0:00;0:30;0:00;0:30\r\n"
                                  "Summe;3:30;4:15;4:15;12:00\r\n");
    // Again to the same file: replaced only when the user says so.
    a.env.fileDialogs().scriptSaveChoices({{path, 1}});
    // The overwrite question is answered No. The consumed answer shows it was asked, and the file
    // keeps its month columns even though weeks were chosen since.
    a.env.dialogs().scriptAnswers({MessageDialogs::Answer::No});
    a.choose("CB_Zeitraum", "Woche");
    a.click("BTN_Exportieren");
    QCOMPARE(a.env.dialogs().pendingAnswers(), 0);
    QVERIFY(csvWithoutBom(path).startsWith("Aufgabe;Nov 2026;"));
}

// The workbook holds the hours as durations a spreadsheet sums, not as texts.
void TestEffortAnalysisDialog::tableExportsAsWorkbook() {
    Analysis a;
    a.period("29.11.2026", "1.1.2027");
    a.choose("CB_Gruppierung", "Projekt");
    const QString path = a.file("Auswertung.xlsx");
    a.env.fileDialogs().scriptSaveChoices({{path, 1}});
    a.click("BTN_Exportieren");
    QCOMPARE(a.env.dialogs().shown().size(), 0);
    // readWorkbook gives the sheet names and the rows as JSON, with each duration cell written as
    // "minutes:N".
    const QJsonObject book = readWorkbook(path);
    QVERIFY(!book.isEmpty());
    QCOMPARE(book["sheets"].toArray(), QJsonArray({"Auswertung"}));
    const QJsonArray rows = book["rows"].toArray();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].toArray(),
             QJsonArray({"Projekt", "Nov 2026", "Dez 2026", "Jan 2027", "Summe"}));
    QCOMPARE(rows[1].toArray(),
             QJsonArray({"P-1 Alpha", "minutes:210", "minutes:0", "minutes:240", "minutes:450"}));
    QCOMPARE(rows[4].toArray(),
             QJsonArray({"Summe", "minutes:210", "minutes:255", "minutes:255", "minutes:720"}));
}

void TestEffortAnalysisDialog::chartSavesAsPngAndPdf() {
    Analysis a;
    a.period("29.11.2026", "1.1.2027");
    const QString png = a.file("Diagramm.png");
    const QString pdf = a.file("Diagramm.pdf");
    // The scripted choices are used in order: the PNG first, given without extension, then the
    // PDF, both with choice 0.
    a.env.fileDialogs().scriptSaveChoices({{a.file("Diagramm"), 0}, {pdf, 0}});
    a.click("BTN_PNG");
    a.click("BTN_PDF");
    QCOMPARE(a.env.dialogs().shown().size(), 0);
    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100 && image.height() > 100);
    QCOMPARE(pdfPages(pdf), 1);
}

void TestEffortAnalysisDialog::spanNamesStayReadable_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("spans");
    QTest::addColumn<bool>("all"); // every span named, or every n-th

    // The table has one column per span plus the name and sum columns, hence spans + 2.
    QTest::newRow("a quarter by month") << "Monat"
                                        << "01.10.2026" << 3 << true;
    QTest::newRow("a quarter by week") << "Woche"
                                       << "01.10.2026" << 11 << true;
    QTest::newRow("three years by week") << "Woche"
                                         << "01.01.2024" << 154 << false;
    QTest::newRow("twelve years by month") << "Monat"
                                           << "01.01.2015" << 144 << false;
}

// The names under the bars never run into each other, however many spans there are: across
// while they fit, else upright, and with many spans every n-th, each in full.
void TestEffortAnalysisDialog::spanNamesStayReadable() {
    QFETCH(QString, interval);
    QFETCH(QString, from);
    QFETCH(int, spans);
    QFETCH(bool, all);
    Analysis a;
    a.choose("CB_Zeitraum", interval);
    a.type("DatumVon", from);
    QCOMPARE(a.table()->columnCount(), spans + 2);
    QStringList names;
    for (int c = 1; c <= spans; ++c)
        names << a.table()->headerData(c, Qt::Horizontal).toString();

    // The names the chart shows, left to right, with where they are.
    const auto shown = [&] {
        QMap<qreal, std::pair<QString, QRectF>> found;
        for (QGraphicsItem* item : a.dialog->chart()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (text && text->isVisible() && names.contains(text->toPlainText()))
                found.insert(text->sceneBoundingRect().left(),
                             {text->toPlainText(), text->sceneBoundingRect()});
        }
        return found.values();
    };
    // The chart may lay out its axis names only after events are processed, so the check retries
    // until at least two names are shown.
    QTRY_VERIFY(shown().size() >= 2);
    const auto visible = shown();
    if (all)
        QCOMPARE(visible.size(), spans);
    else
        QVERIFY2(visible.size() < spans, qPrintable(QString::number(visible.size())));
    // Each name's box must not overlap the one to its left.
    for (int i = 1; i < visible.size(); ++i)
        QVERIFY2(!visible.at(i).second.intersects(visible.at(i - 1).second),
                 qPrintable(visible.at(i - 1).first + " / " + visible.at(i).first));
}

ORBENTA_TEST_MAIN(TestEffortAnalysisDialog)
#include "tst_effortanalysisdialog.moc"
