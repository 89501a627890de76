/*
 * Tests the billing part of the options dialog (TForm12) on a fresh database: the defaults when
 * Optionen has no row, the stored values shown on opening, changed values written on save, and bad
 * input refused with a message. The Fixture connects a Tdm through the test environment, shows a
 * bare main window as the dialog's parent and then builds the dialog, so start must run before
 * open. Results are read back through a separate Dataset on the same connection, so a check sees
 * what was posted, not what the dialog's fields hold. Each test also counts the message boxes that
 * env.dialogs() records.
 */
#include "app/billingoptions.h"
#include "app/optionsdialog.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using Kind = MessageDialogs::Kind;

namespace {

// The options dialog on a fresh database, over a shown main window.
struct Fixture {
    TestEnvironment env;
    // The data module gets the test binary's folder with a trailing slash; start hands it to the
    // environment before the dialog is built on it.
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    // Declared last so it is destroyed first: the dialog is a child of mainWindow, and if
    // mainWindow went first Qt would delete the dialog with its parent and the unique_ptr would
    // then delete it a second time.
    std::unique_ptr<TForm12> dialog;

    bool start() {
        env.connectDataModule(dm);
        mainWindow.resize(1000, 700);
        mainWindow.show();
        env.dialogs().setMainWindow(&mainWindow);
        dialog = std::make_unique<TForm12>(dm, &mainWindow);
        // Tests wrap start in QVERIFY, so a main window that never becomes active stops the test
        // before any input is sent.
        return QTest::qWaitForWindowActive(&mainWindow);
    }
    bool open() {
        // Open may be called again after a save has closed the dialog, as storesTheChangedValues
        // does; it waits until the dialog is the active window so that key clicks reach its
        // fields.
        dialog->showOptions({0, 4, 0});
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == dialog.get(); });
    }
    // Looks the widget up by object name among the dialog's descendants; findChild gives null for
    // an unknown name or a wrong type, and the tests dereference the result directly.
    template <typename W = QWidget> W* get(const char* name) {
        return dialog->findChild<W*>(QLatin1String(name));
    }
    // Ctrl+A then Delete empties the field first, so the text replaces what was there instead of
    // being appended; with an empty text the field is left empty, which the "emptied" case relies
    // on.
    void typeInto(const char* name, const QString& text) {
        QWidget* field = get(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    void save() { QTest::mouseClick(get<QPushButton>("BTN_Speichern"), Qt::LeftButton); }

    // The rows of Optionen as another program reads them.
    std::unique_ptr<Dataset> stored() {
        // Each call opens a new dataset and runs the select afresh, so recordCount is the number
        // of rows in the table at that moment; ordering by ID puts the oldest row first.
        auto check = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("check"));
        check->setSql(QStringLiteral("Select * From Optionen order by ID"));
        check->open();
        return check;
    }
    // Tabstop is set to 4, a field outside the billing group, so storesTheChangedValues can check
    // afterwards that saving left it alone.
    void writeRow(const QString& vat, const QString& sender, const QString& pattern) {
        auto row = stored();
        row->append();
        row->fieldByName(QStringLiteral("Tabstop")).setAsInteger(4);
        row->fieldByName(QStringLiteral("MwStSatz")).setAsString(vat);
        row->fieldByName(QStringLiteral("Absender")).setAsString(sender);
        row->fieldByName(QStringLiteral("RechnungMuster")).setAsString(pattern);
        row->post();
    }
};

} // namespace

class BillingOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutARow();
    void showsTheStoredValues();
    void storesTheChangedValues_data();
    void storesTheChangedValues();
    void refusesBadInput_data();
    void refusesBadInput();
};

void BillingOptionsTest::defaultsWithoutARow() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    QCOMPARE(f.get<QGroupBox>("GB_Abrechnung")->title(), QStringLiteral("Abrechnung"));
    QCOMPARE(f.get<QLabel>("LB_MwStSatz")->text(), QStringLiteral("Mehrwertsteuer (%):"));
    QCOMPARE(f.get<QLabel>("LB_Absender")->text(), QStringLiteral("Absender:"));
    QCOMPARE(f.get<QLabel>("LB_RechnungMuster")->text(), QStringLiteral("Rechnungsnummern:"));
    QVERIFY(f.get<QLabel>("LB_RechnungMusterHinweis")->text().contains(QStringLiteral("{JJJJ}")));
    // With no row stored, the VAT field shows 19 and the pattern field shows R-{JJJJ}-{NNN}.
    QCOMPARE(f.get<QLineEdit>("ED_MwStSatz")->text(), QStringLiteral("19"));
    QCOMPARE(f.get<QPlainTextEdit>("ED_Absender")->toPlainText(), QString());
    QCOMPARE(f.get<QLineEdit>("ED_RechnungMuster")->text(), QStringLiteral("R-{JJJJ}-{NNN}"));
    // Nothing changed: nothing written, not even a row.
    f.save();
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.stored()->recordCount(), 0);
    QCOMPARE(f.env.dialogs().shown().size(), 0);
}

void BillingOptionsTest::showsTheStoredValues() {
    Fixture f;
    QVERIFY(f.start());
    // The row is written before open, so the dialog reads it while opening; the line breaks in the
    // sender come back line by line in the plain-text field.
    f.writeRow(QStringLiteral("7"), QStringLiteral("Anna Schneider\nWiesenweg 4\n79100 Freiburg"),
               QStringLiteral("{JJJJ}/{MM}-{NNNN}"));
    QVERIFY(f.open());
    QCOMPARE(f.get<QLineEdit>("ED_MwStSatz")->text(), QStringLiteral("7"));
    QCOMPARE(f.get<QPlainTextEdit>("ED_Absender")->toPlainText(),
             QStringLiteral("Anna Schneider\nWiesenweg 4\n79100 Freiburg"));
    QCOMPARE(f.get<QLineEdit>("ED_RechnungMuster")->text(), QStringLiteral("{JJJJ}/{MM}-{NNNN}"));
}

void BillingOptionsTest::storesTheChangedValues_data() {
    QTest::addColumn<bool>("row"); // an options row stands before
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("storedVat");
    QTest::addColumn<QString>("storedPattern");

    // Without a row beforehand, a pattern typed equal to the default is stored empty, while VAT 7
    // differs and is stored; in the next case a row exists and the same pattern is stored as
    // typed.
    QTest::newRow("reduced VAT, new row") << false << "7"
                                          << "R-{JJJJ}-{NNN}"
                                          << "7"
                                          << "";
    // A decimal comma is accepted and stored as the typed text, not converted.
    QTest::newRow("a fraction") << true << "16,5"
                                << "R-{JJJJ}-{NNN}"
                                << "16,5"
                                << "R-{JJJJ}-{NNN}";
    // 0 and 100 (next case) are the bounds that still pass; refusesBadInput shows -1 and 100,5
    // refused.
    QTest::newRow("none") << true << "0"
                          << "RE{JJ}{NNNN}"
                          << "0"
                          << "RE{JJ}{NNNN}";
    QTest::newRow("all of it") << true << "100"
                               << "{JJJJ}-{MM}-{NN}"
                               << "100"
                               << "{JJJJ}-{MM}-{NN}";
    // Emptied, the default stands again.
    QTest::newRow("emptied") << true << ""
                             << ""
                             << ""
                             << "";
}

// Optionally seeds a row, types VAT, a two-line sender and a pattern, saves, and then expects no
// message, a closed dialog and exactly one stored row.
void BillingOptionsTest::storesTheChangedValues() {
    QFETCH(bool, row);
    QFETCH(QString, vat);
    QFETCH(QString, pattern);
    QFETCH(QString, storedVat);
    QFETCH(QString, storedPattern);

    Fixture f;
    QVERIFY(f.start());
    if (row)
        f.writeRow(QStringLiteral("19"), QStringLiteral("Alt"), QStringLiteral("R-{JJJJ}-{NNN}"));
    QVERIFY(f.open());
    f.typeInto("ED_MwStSatz", vat);
    f.typeInto("ED_Absender", QStringLiteral("IT-Service Schwarzwald"));
    // Return inside the plain-text field adds a line break instead of pressing a button, so the
    // stored sender is two lines joined by a newline.
    QTest::keyClick(f.get("ED_Absender"), Qt::Key_Return);
    QTest::keyClicks(f.get("ED_Absender"), QStringLiteral("Münsterplatz 2"));
    f.typeInto("ED_RechnungMuster", pattern);
    f.save();

    QCOMPARE(f.env.dialogs().shown().size(), 0);
    QVERIFY(!f.dialog->isVisible());
    auto stored = f.stored();
    // One row in both cases: with a row already present, saving updates it instead of adding
    // another.
    QCOMPARE(stored->recordCount(), 1);
    QCOMPARE(stored->fieldByName(QStringLiteral("MwStSatz")).asString(), storedVat);
    QCOMPARE(stored->fieldByName(QStringLiteral("Absender")).asString(),
             QStringLiteral("IT-Service Schwarzwald\nMünsterplatz 2"));
    QCOMPARE(stored->fieldByName(QStringLiteral("RechnungMuster")).asString(), storedPattern);
    // The other options stay as they were.
    QCOMPARE(stored->fieldByName(QStringLiteral("Tabstop")).isNull(), !row);

    // Opened again, the dialog shows what is stored (the defaults for emptied values).
    QVERIFY(f.open());
    // An emptied VAT reads back as 19, the same default an absent row gives.
    QCOMPARE(f.get<QLineEdit>("ED_MwStSatz")->text(), vat.isEmpty() ? QStringLiteral("19") : vat);
    QCOMPARE(f.get<QLineEdit>("ED_RechnungMuster")->text(),
             pattern.isEmpty() ? QStringLiteral("R-{JJJJ}-{NNN}") : pattern);
}

void BillingOptionsTest::refusesBadInput_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    QTest::newRow("negative") << "ED_MwStSatz"
                              << "-1"
                              << "Die Mehrwertsteuer muss zwischen 0 und 100 % liegen.";
    QTest::newRow("over 100") << "ED_MwStSatz"
                              << "100,5"
                              << "Die Mehrwertsteuer muss zwischen 0 und 100 % liegen.";
    // Text that is not a number gets its own message, quoting the input between » and «.
    QTest::newRow("letters") << "ED_MwStSatz"
                             << "neunzehn"
                             << "»neunzehn« ist kein gültiger Prozentsatz für die "
                                "Mehrwertsteuer (zum Beispiel 19 oder 16,5).";
    // A trailing percent sign makes the input invalid, even though the number in front is in
    // range.
    QTest::newRow("percent sign") << "ED_MwStSatz"
                                  << "19 %"
                                  << "»19 %« ist kein gültiger Prozentsatz für die "
                                     "Mehrwertsteuer (zum Beispiel 19 oder 16,5).";
    // A pattern with no {N…} placeholder is refused, because invoice numbers would have no running
    // part.
    QTest::newRow("no running number") << "ED_RechnungMuster"
                                       << "R-{JJJJ}"
                                       << "Das Muster der Rechnungsnummern braucht eine laufende "
                                          "Nummer, zum Beispiel {NNN}.";
}

// A valid sender is typed first, so the refusal comes from the bad field alone and the test can
// see that other typed input survives it.
void BillingOptionsTest::refusesBadInput() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    Fixture f;
    QVERIFY(f.start());
    QVERIFY(f.open());
    f.typeInto("ED_Absender", QStringLiteral("Anna Schneider"));
    f.typeInto(field.toLatin1().constData(), typed);
    f.save();

    const auto& shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Kind::Error);
    QCOMPARE(shown.first().text, message);
    // Nothing stored; the dialog stays with everything typed, the field in question focused.
    QCOMPARE(f.stored()->recordCount(), 0);
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.get<QLineEdit>(field.toLatin1().constData())->text(), typed);
    QCOMPARE(f.get<QPlainTextEdit>("ED_Absender")->toPlainText(), QStringLiteral("Anna Schneider"));
    // After the message, focus is back on the field that was refused.
    QCOMPARE(QApplication::focusWidget(), f.get(field.toLatin1().constData()));
}

ORBENTA_TEST_MAIN(BillingOptionsTest)
#include "tst_billingoptions.moc"
