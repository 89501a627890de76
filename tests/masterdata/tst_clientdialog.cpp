/*
 * Drives the client dialog through its widgets as a user would, against a data module filled with
 * fixed test clients, and checks what it shows, what it stores and which message dialogs it
 * raises. Each test builds a fresh Fixture, whose start connects the data module, inserts the
 * rows, opens the module's client and project datasets, then shows the main window and the dialog
 * and waits for both to become active. Helpers click, type and pick through QTest key and mouse
 * events. They read results back through separate Dataset queries on the same connection, so
 * checks see what was written to the tables rather than what the dialog holds. Message dialogs are
 * recorded by the test environment, which can also be given a scripted answer.
 */
#include "data/currency.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "masterdata/clientdialog.h"
#include "testsupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using Kind = MessageDialogs::Kind;

namespace {

// Three clients (one flagged deleted), the project "Neubau" of the client "Bäckerei Hoffmann"
// with 70 minutes of billable time and 30 minutes not billable, and the dialog over a shown
// main window.
struct Fixture {
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    // Declared after mainWindow, its parent, so it is destroyed before the window is.
    std::unique_ptr<ClientDialog> dialog;
    // Number of the Neubau project, set by start; it stays 0 until then.
    int project = 0;

    // Appends one row with each given column set from text, posts it and returns the row's first
    // column. start keeps this for Projects as the number that storedValue later matches against
    // Nr.
    int insert(const QString& table, const QList<QPair<QString, QString>>& values) {
        Dataset data(dm.ADOConnection1, QStringLiteral("fill"));
        data.setSql(QStringLiteral("Select * From ") + table);
        data.open();
        data.append();
        for (const auto& [column, value] : values)
            data.fieldByName(column).setAsString(value);
        data.post();
        return data.field(0).asInteger();
    }
    // Adds a time entry for the fixture's project on one fixed day, with times stored as fractions
    // of a day: 09:00 to 10:10 gives an Aufwand of 4,200,000 ms / 86,400,000 ≈ 0.0486, which is 70
    // minutes.
    void addEntry(const QString& from, const QString& to, bool billable) {
        Dataset data(dm.ADOConnection1, QStringLiteral("fill"));
        data.setSql(QStringLiteral("Select * From PRZeiten"));
        data.open();
        data.append();
        const double day = DateTimeValue::fromDate(QDate(2026, 11, 3));
        const auto time = [](const QString& text) {
            return QTime::fromString(text, QStringLiteral("HH:mm")).msecsSinceStartOfDay() /
                   86400000.0;
        };
        data.fieldByName(QStringLiteral("PRID")).setAsInteger(project);
        data.fieldByName(QStringLiteral("VonDatum")).setAsDateTime(day);
        data.fieldByName(QStringLiteral("BisDatum")).setAsDateTime(day);
        data.fieldByName(QStringLiteral("VonUhrzeit")).setAsDateTime(time(from));
        data.fieldByName(QStringLiteral("BisUhrzeit")).setAsDateTime(time(to));
        // Aufwand is the difference of the two day fractions, so it only holds for entries that
        // end on the day they start, as all entries here do.
        data.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(time(to) - time(from));
        // Only billable entries count toward the project value: the rows of storesRateAndRounding
        // price 70 minutes, not the 100 of both entries.
        data.fieldByName(QStringLiteral("Abrechenbar")).setAsBoolean(billable);
        data.post();
    }

    // The rows are inserted before dm.Auftraggeber and dm.Projekte are opened, so those datasets
    // already hold them. The main window is registered with the message dialogs before the dialog
    // exists. Returns false if the main window or the dialog never becomes the active window, and
    // each test stops on that through QVERIFY.
    bool start() {
        env.connectDataModule(dm);
        insert(QStringLiteral("Auftraggeber"),
               {{QStringLiteral("Bezeichnung"), QStringLiteral("Bäckerei Hoffmann")},
                {QStringLiteral("Ort"), QStringLiteral("Freiburg")}});
        // Rate 95, Rundung 6 and RundungArt 2, which showsTheClients expects to read back as "6
        // Minuten" and "abrunden".
        insert(QStringLiteral("Auftraggeber"),
               {{QStringLiteral("Bezeichnung"), QStringLiteral("Autohaus Brenner")},
                {QStringLiteral("Stundensatz"), QStringLiteral("95")},
                {QStringLiteral("Rundung"), QStringLiteral("6")},
                {QStringLiteral("RundungArt"), QStringLiteral("2")}});
        // Flagged deleted by del set to "Wahr": the dialog must not list it, yet clients() still
        // counts it.
        insert(QStringLiteral("Auftraggeber"),
               {{QStringLiteral("Bezeichnung"), QStringLiteral("Alte Druckerei")},
                {QStringLiteral("del"), QStringLiteral("Wahr")}});
        // Linked to its client by name, not by number.
        project = insert(QStringLiteral("Projects"),
                         {{QStringLiteral("Bezeichnung"), QStringLiteral("Neubau")},
                          {QStringLiteral("Auftraggeber"), QStringLiteral("Bäckerei Hoffmann")}});
        addEntry(QStringLiteral("09:00"), QStringLiteral("10:10"), true);
        addEntry(QStringLiteral("11:00"), QStringLiteral("11:30"), false);
        dm.Auftraggeber.open();
        dm.Projekte.open();

        mainWindow.resize(1000, 700);
        mainWindow.show();
        env.dialogs().setMainWindow(&mainWindow);
        dialog = std::make_unique<ClientDialog>(dm, &mainWindow);
        if (!QTest::qWaitForWindowActive(&mainWindow))
            return false;
        dialog->showModal();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == dialog.get(); });
    }

    // Finds a dialog child by object name; it is null if no child has that name and type.
    template <typename W = QWidget> W* get(const char* name) {
        return dialog->findChild<W*>(QLatin1String(name));
    }
    QStringList listed() {
        QStringList names;
        auto* list = get<QListWidget>("LB_Auftraggeber");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Clicks the client in the list, as the user does.
    void choose(const QString& name) {
        auto* list = get<QListWidget>("LB_Auftraggeber");
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        // Clicks the centre of the item's rectangle in the viewport, so the selection changes
        // through the same mouse path a user takes.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(found.first()).center());
    }
    void typeInto(const char* name, const QString& text) {
        QWidget* field = get(name);
        field->setFocus();
        // Ctrl+A then Delete clears the field first, so a rate field showing "95" ends with
        // exactly the typed text. Empty text just leaves the field empty.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // A choice of a drop-down list, by the keys.
    void pick(const char* name, const QString& text) {
        auto* combo = get<QComboBox>(name);
        combo->setFocus();
        // Home moves to the first entry, then index presses of Down reach the wanted one; index 3,
        // for example, takes three presses.
        QTest::keyClick(combo, Qt::Key_Home);
        const int index = combo->findText(text);
        // Fails naming the text when the list has no such entry.
        QVERIFY2(index >= 0, qPrintable(text));
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }

    // A column of the stored client, read afresh.
    QString stored(const QString& client, const QString& column) {
        Dataset check(dm.ADOConnection1, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select * From Auftraggeber where Bezeichnung='") + client +
                     QStringLiteral("'"));
        check.open();
        if (check.isEmpty())
            return QStringLiteral("(fehlt)");
        return check.fieldByName(column).asString();
    }
    QString storedValue() {
        Dataset check(dm.ADOConnection1, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select Leistungswert From Projects where Nr=") +
                     QString::number(project));
        check.open();
        return check.fieldByName(QStringLiteral("Leistungswert")).asString();
    }
    // Counts every row of Auftraggeber, deleted ones included, so the fixture alone gives 3.
    int clients() {
        Dataset check(dm.ADOConnection1, QStringLiteral("check"));
        check.setSql(QStringLiteral("Select * From Auftraggeber"));
        check.open();
        return check.recordCount();
    }
};

} // namespace

// Each slot runs on a fresh Fixture; a slot with a _data partner runs once per row of that
// partner.
class ClientDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheClients();
    void storesRateAndRounding_data();
    void storesRateAndRounding();
    void refusesABadRate_data();
    void refusesABadRate();
    void addsAClient();
    void refusesANewClient_data();
    void refusesANewClient();
    void leavingUnsavedChangesAsks_data();
    void leavingUnsavedChangesAsks();
};

// At start the dialog selects the first listed client, Autohaus Brenner.
void ClientDialogTest::showsTheClients() {
    Fixture f;
    QVERIFY(f.start());
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Auftraggeber"));
    // German order; a client flagged deleted is not offered.
    QCOMPARE(f.listed(), (QStringList{"Autohaus Brenner", "Bäckerei Hoffmann"}));
    QCOMPARE(f.get<QLineEdit>("ED_Bezeichnung")->text(), QStringLiteral("Autohaus Brenner"));
    // Projects carry the name: an existing client's is not changed here.
    QVERIFY(f.get<QLineEdit>("ED_Bezeichnung")->isReadOnly());
    QCOMPARE(f.get<QLineEdit>("ED_Stundensatz")->text(), QStringLiteral("95"));
    QCOMPARE(f.get<QComboBox>("CB_Rundung")->currentText(), QStringLiteral("6 Minuten"));
    QCOMPARE(f.get<QComboBox>("CB_RundungArt")->currentText(), QStringLiteral("abrunden"));

    f.choose(QStringLiteral("Bäckerei Hoffmann"));
    QCOMPARE(f.get<QLineEdit>("ED_Ort")->text(), QStringLiteral("Freiburg"));
    QCOMPARE(f.get<QLineEdit>("ED_Stundensatz")->text(), QString());
    QCOMPARE(f.get<QComboBox>("CB_Rundung")->currentText(), QStringLiteral("keine"));
    // Seven interval choices, "keine" included.
    QCOMPARE(f.get<QComboBox>("CB_Rundung")->count(), 7);
    // With no rounding there is no rounding mode to choose.
    QVERIFY(!f.get<QComboBox>("CB_RundungArt")->isEnabled());
    QCOMPARE(f.env.dialogs().shown().size(), 0);
}

void ClientDialogTest::storesRateAndRounding_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("storedRate");
    QTest::addColumn<QString>("storedInterval");
    QTest::addColumn<QString>("storedMode");
    QTest::addColumn<QString>("value"); // of the project's billable 70 minutes

    QTest::newRow("90, 15 minutes up") << "90"
                                       << "15 Minuten"
                                       << "aufrunden"
                                       << "90"
                                       << "15"
                                       << "0"
                                       << "112,5";
    QTest::newRow("87,50, 15 minutes commercial") << "87,50"
                                                  << "15 Minuten"
                                                  << "kaufmännisch"
                                                  << "87,5"
                                                  << "15"
                                                  << "1"
                                                  << "109,38";
    QTest::newRow("60, 30 minutes down") << "60"
                                         << "30 Minuten"
                                         << "abrunden"
                                         << "60"
                                         << "30"
                                         << "2"
                                         << "60";
    QTest::newRow("120, no rounding") << "120"
                                      << "keine"
                                      << "aufrunden"
                                      << "120"
                                      << "0"
                                      << "0"
                                      << "140";
}

void ClientDialogTest::storesRateAndRounding() {
    QFETCH(QString, rate);
    QFETCH(QString, interval);
    QFETCH(QString, mode);
    QFETCH(QString, storedRate);
    QFETCH(QString, storedInterval);
    QFETCH(QString, storedMode);
    QFETCH(QString, value);

    Fixture f;
    QVERIFY(f.start());
    f.choose(QStringLiteral("Bäckerei Hoffmann"));
    f.typeInto("ED_Stundensatz", rate);
    f.typeInto("ED_StrasseNr", QStringLiteral("Lindenstraße 12"));
    f.pick("CB_Rundung", interval);
    // With "keine" the mode list is disabled, as showsTheClients checks, so a mode is picked only
    // with an interval.
    if (interval != QLatin1String("keine"))
        f.pick("CB_RundungArt", mode);
    QVERIFY(f.dialog->modified());
    f.click("BTN_Speichern");

    QCOMPARE(f.env.dialogs().shown().size(), 0);
    QVERIFY(!f.dialog->modified());
    const QString client = QStringLiteral("Bäckerei Hoffmann");
    QCOMPARE(f.stored(client, QStringLiteral("Stundensatz")), storedRate);
    QCOMPARE(f.stored(client, QStringLiteral("Rundung")), storedInterval);
    QCOMPARE(f.stored(client, QStringLiteral("RundungArt")), storedMode);
    // Ort was not typed, so this checks that saving keeps the fields left alone.
    QCOMPARE(f.stored(client, QStringLiteral("StrasseNr")), QStringLiteral("Lindenstraße 12"));
    QCOMPARE(f.stored(client, QStringLiteral("Ort")), QStringLiteral("Freiburg"));
    // The value of the client's project follows the new terms at once.
    QCOMPARE(f.storedValue(), value);
    // The other client is untouched, and the dialog still shows the one stored.
    QCOMPARE(f.stored(QStringLiteral("Autohaus Brenner"), QStringLiteral("Stundensatz")),
             QStringLiteral("95"));
    QCOMPARE(f.get<QLineEdit>("ED_Bezeichnung")->text(), client);
    // Saving does not close the dialog.
    QVERIFY(f.dialog->isVisible());
}

// The dialog reads rates with a decimal comma. A point, six decimal places, words and a minus are
// each refused with the message the row gives.
void ClientDialogTest::refusesABadRate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "neunzig"
                             << "»neunzig« ist kein gültiger Stundensatz";
    QTest::newRow("point as decimals") << "87.5"
                                       << "»87.5« ist kein gültiger Stundensatz";
    QTest::newRow("too many places") << "87,123456"
                                     << "»87,123456« ist kein gültiger Stundensatz";
    QTest::newRow("negative") << "-10"
                              << "Der Stundensatz kann nicht negativ sein.";
}

// Works on Autohaus Brenner, selected at start. The rounding is also changed to "keine", so a
// Rundung still at 6 shows that no part of the record was stored.
void ClientDialogTest::refusesABadRate() {
    QFETCH(QString, typed);
    QFETCH(QString, message);

    Fixture f;
    QVERIFY(f.start());
    f.typeInto("ED_Stundensatz", typed);
    f.pick("CB_Rundung", QStringLiteral("keine"));
    f.click("BTN_Speichern");

    const auto& shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Kind::Error);
    // Compared only at the start, since the message may go on after the quoted rate.
    QVERIFY2(shown.first().text.startsWith(message), qPrintable(shown.first().text));
    // Nothing stored, nothing typed lost.
    const QString client = QStringLiteral("Autohaus Brenner");
    QCOMPARE(f.stored(client, QStringLiteral("Stundensatz")), QStringLiteral("95"));
    QCOMPARE(f.stored(client, QStringLiteral("Rundung")), QStringLiteral("6"));
    QCOMPARE(f.get<QLineEdit>("ED_Stundensatz")->text(), typed);
    // Focus goes back to the refused field so the user can correct it at once.
    QCOMPARE(QApplication::focusWidget(), f.get("ED_Stundensatz"));
    QVERIFY(f.dialog->isVisible());
    QVERIFY(f.dialog->modified());
}

void ClientDialogTest::addsAClient() {
    Fixture f;
    QVERIFY(f.start());
    // BTN_Neu empties the form, unlocks the name and puts the focus on it.
    f.click("BTN_Neu");
    QVERIFY(!f.get<QLineEdit>("ED_Bezeichnung")->isReadOnly());
    QCOMPARE(f.get<QLineEdit>("ED_Bezeichnung")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), f.get("ED_Bezeichnung"));
    f.typeInto("ED_Bezeichnung", QStringLiteral("Elektro Ziegler"));
    f.typeInto("ED_PLZ", QStringLiteral("79211"));
    f.typeInto("ED_Ort", QStringLiteral("Denzlingen"));
    f.typeInto("ED_Bemerkungen", QStringLiteral("Rechnung per Post"));
    f.typeInto("ED_Stundensatz", QStringLiteral("85"));
    // Ctrl+S stores just as BTN_Speichern does.
    QTest::keyClick(f.get("ED_Stundensatz"), Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(f.env.dialogs().shown().size(), 0);
    const QString client = QStringLiteral("Elektro Ziegler");
    QCOMPARE(f.stored(client, QStringLiteral("PLZ")), QStringLiteral("79211"));
    QCOMPARE(f.stored(client, QStringLiteral("Bemerkungen")), QStringLiteral("Rechnung per Post"));
    QCOMPARE(f.stored(client, QStringLiteral("Stundensatz")), QStringLiteral("85"));
    // A new client is stored as not deleted, del "Falsch".
    QCOMPARE(f.stored(client, QStringLiteral("del")), QStringLiteral("Falsch"));
    QCOMPARE(f.listed(), (QStringList{"Autohaus Brenner", "Bäckerei Hoffmann", "Elektro Ziegler"}));
    QCOMPARE(f.get<QListWidget>("LB_Auftraggeber")->currentItem()->text(), client);
    QVERIFY(f.get<QLineEdit>("ED_Bezeichnung")->isReadOnly());
    // The project editor's choice offers it.
    const int name = f.dm.Auftraggeber.fieldIndex(QStringLiteral("Bezeichnung"));
    bool offered = false;
    for (int row = 0; row < f.dm.Auftraggeber.recordCount(); ++row)
        offered = offered || f.dm.Auftraggeber.text(row, name) == client;
    QVERIFY(offered);
}

void ClientDialogTest::refusesANewClient_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << ""
                             << "Bitte geben Sie die Bezeichnung des Auftraggebers ein.";
    QTest::newRow("blanks") << "   "
                            << "Bitte geben Sie die Bezeichnung des Auftraggebers ein.";
    // Refused although the case differs, so names are compared with existing ones without regard
    // to case.
    QTest::newRow("a name taken") << "autohaus brenner"
                                  << "Den Auftraggeber „autohaus brenner“ gibt es schon.";
}

void ClientDialogTest::refusesANewClient() {
    QFETCH(QString, name);
    QFETCH(QString, message);

    Fixture f;
    QVERIFY(f.start());
    f.click("BTN_Neu");
    f.typeInto("ED_Bezeichnung", name);
    f.typeInto("ED_Ort", QStringLiteral("Lahr"));
    f.click("BTN_Speichern");

    const auto& shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Kind::Error);
    QCOMPARE(shown.first().text, message);
    // Still the fixture's 3 rows, so nothing was inserted.
    QCOMPARE(f.clients(), 3);
    // The typed place survives the refusal.
    QCOMPARE(f.get<QLineEdit>("ED_Ort")->text(), QStringLiteral("Lahr"));
    QCOMPARE(QApplication::focusWidget(), f.get("ED_Bezeichnung"));
}

// answer is the button text with its & mnemonic, as scriptChoice takes it.
void ClientDialogTest::leavingUnsavedChangesAsks_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("close"); // closing instead of choosing the other client
    QTest::addColumn<QString>("storedRate");
    QTest::addColumn<QString>("shownClient"); // empty: the dialog is closed

    QTest::newRow("store, other client") << "&Speichern" << false << "110"
                                         << "Bäckerei Hoffmann";
    QTest::newRow("discard, other client") << "&Verwerfen" << false << "95"
                                           << "Bäckerei Hoffmann";
    QTest::newRow("cancel, other client") << "A&bbrechen" << false << "95"
                                          << "Autohaus Brenner";
    QTest::newRow("store, close") << "&Speichern" << true << "110"
                                  << "";
    QTest::newRow("discard, close") << "&Verwerfen" << true << "95"
                                    << "";
    // Cancelling the close keeps the dialog open on the same client.
    QTest::newRow("cancel, close") << "A&bbrechen" << true << "95"
                                   << "Autohaus Brenner";
}

void ClientDialogTest::leavingUnsavedChangesAsks() {
    QFETCH(QString, answer);
    QFETCH(bool, close);
    QFETCH(QString, storedRate);
    QFETCH(QString, shownClient);

    Fixture f;
    QVERIFY(f.start());
    f.typeInto("ED_Stundensatz", QStringLiteral("110"));
    // Scripted before the action so the answer is ready when the question comes;
    // unexpectedQuestions at 0 then shows that no other question was asked.
    f.env.dialogs().scriptChoice(answer);
    if (close)
        f.click("BTN_Schliessen");
    else
        f.choose(QStringLiteral("Bäckerei Hoffmann"));

    const auto& shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Kind::Choice);
    QCOMPARE(shown.first().text,
             QStringLiteral("Die Änderungen am Auftraggeber „Autohaus Brenner“ sind noch nicht "
                            "gespeichert. Sollen sie gespeichert werden?"));
    QCOMPARE(f.env.dialogs().unexpectedQuestions(), 0);
    QCOMPARE(f.stored(QStringLiteral("Autohaus Brenner"), QStringLiteral("Stundensatz")),
             storedRate);
    // An empty shownClient means the dialog was expected to close.
    if (shownClient.isEmpty()) {
        QVERIFY(!f.dialog->isVisible());
        return;
    }
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.get<QLineEdit>("ED_Bezeichnung")->text(), shownClient);
    QCOMPARE(f.get<QListWidget>("LB_Auftraggeber")->currentItem()->text(), shownClient);
    // Kept open, the typed rate is still there to be stored.
    if (answer == QLatin1String("A&bbrechen"))
        QCOMPARE(f.get<QLineEdit>("ED_Stundensatz")->text(), QStringLiteral("110"));
}

ORBENTA_TEST_MAIN(ClientDialogTest)
#include "tst_clientdialog.moc"
