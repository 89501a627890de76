/*
 * Qt Test cases that drive the project editor dialog (TForm3) the way a user would, with simulated
 * keys, mouse presses and scripted answers to its questions, and then check what reached the
 * database, the signals the dialog emitted and the message boxes it raised. Each test builds an
 * Editor fixture. The fixture's start() must run first: it connects the data module to a fresh
 * database, opens the master datasets and the project list, and shows a main window. Only then is
 * newProject() or editProject() called, followed by shown(). Results are read back through a
 * separate dataset on the same connection, so they reflect what was actually posted to the table
 * and not what the list's cached rows show.
 */
#include "billing/projectvalue.h"
#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "masterdata/datefield.h"
#include "masterdata/lookupfield.h"
#include "projects/projecteditor.h"
#include "testsupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using Answer = MessageDialogs::Answer;

namespace {

// The editor over a shown main window, on a fresh database with the master datasets and the
// active project list open.
struct Editor {
    // Owns the test database and the message-dialog recorder. Declared first so it is built before
    // the data module and destroyed after it.
    TestEnvironment env;
    // Built with the directory of the test executable, ending in a slash.
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    // Created in start(), after the main window exists, because the dialog is parented to it.
    std::unique_ptr<TForm3> form;

    // The master datasets and the project list must be open before the editor is built. The
    // lookups and the project rows come from them. Returns false if the main window never becomes
    // active, which callers turn into a failed QVERIFY.
    bool start() {
        env.connectDataModule(dm);
        for (Dataset* master : masters())
            master->open();
        dm.Projekte.open();
        mainWindow.resize(1000, 700);
        mainWindow.show();
        // The dialog recorder needs the main window so that its message boxes have a parent while
        // the editor is shown.
        env.dialogs().setMainWindow(&mainWindow);
        form = std::make_unique<TForm3>(dm, &mainWindow);
        return QTest::qWaitForWindowActive(&mainWindow);
    }
    // The order matters: lookupRefresh_data picks a master by its index in this list, from 0 for
    // Typen to 5 for Verantw.
    QList<Dataset*> masters() {
        return {&dm.Typen,     &dm.Auftraggeber, &dm.Kategorien,
                &dm.Prioquery, &dm.Status,       &dm.Verantw};
    }
    // A window-modal dialog counts as active with its parent, so wait for the dialog itself.
    bool shown() {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); });
    }

    // Looks a child of the editor up by object name. The result is null if the name or the cast
    // does not match, and callers dereference it directly.
    template <typename W = QWidget> W* get(const char* name) {
        return form->findChild<W*>(QLatin1String(name));
    }
    QString text(const char* name) { return get<QLineEdit>(name)->text(); }
    // Ctrl+A selects the whole content first, so the typed text replaces it. With an empty text
    // nothing is typed and the selection stays, which is why the tests press Delete afterwards to
    // clear a field.
    void typeInto(const char* name, const QString& text) {
        QWidget* field = get(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    // Sends Ctrl+S to the focused widget, so focus never leaves the field being edited before the
    // save.
    void save() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }

    // The stored projects, read afresh from the file.
    std::unique_ptr<Dataset> stored(const QString& table = QStringLiteral("Projects")) {
        // A new dataset on the editor's own connection. Each call queries the table again instead
        // of trusting the list's buffered rows.
        auto check = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("check"));
        check->setSql(QStringLiteral("Select * From ") + table);
        check->open();
        return check;
    }
    // Counts the rows whose text in the given column equals the text exactly. It is used to prove
    // that a lookup entry was, or was not, added to its master table.
    int storedRows(const QString& table, const QString& column, const QString& text) {
        auto check = stored(table);
        const int index = check->fieldIndex(column);
        int count = 0;
        for (int row = 0; row < check->recordCount(); ++row) {
            if (check->text(row, index) == text)
                ++count;
        }
        return count;
    }
    // A project as another session left it: period 01.02.2009 to 31.12.2009, done on
    // 15.12.2009 at 80 percent, budget 1234,5.
    void addDoneProject() {
        // Appended and posted through the list's own dataset, so the list stands on this row when
        // editProject() is called next.
        Dataset& p = dm.Projekte;
        p.append();
        p.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Altbau"));
        p.fieldByName(QStringLiteral("Von")).setAsDateTime(DateTimeValue::fromDate({2009, 2, 1}));
        p.fieldByName(QStringLiteral("Bis")).setAsDateTime(DateTimeValue::fromDate({2009, 12, 31}));
        p.fieldByName(QStringLiteral("Erledigt"))
            .setAsDateTime(DateTimeValue::fromDate({2009, 12, 15}));
        p.fieldByName(QStringLiteral("ErledigtP")).setAsInteger(80);
        // The budget is given as text with a decimal comma, the form the editor later shows and
        // stores unchanged.
        p.fieldByName(QStringLiteral("Budget")).setAsString(QStringLiteral("1234,5"));
        p.post();
    }
};

// A null column gives an invalid QDate, so comparing it with a real date fails instead of matching
// a default date.
QDate storedDate(Dataset& data, const char* column) {
    Field field = data.fieldByName(QLatin1String(column));
    return field.isNull() ? QDate() : DateTimeValue::toDate(field.asDateTime());
}

// A client with its hourly rate and its rounding in minutes, as typed (empty: none).
void addClient(Connection& connection, const QString& name, const QString& rate,
               const QString& rounding = {}) {
    // Opens its own dataset on the connection, independent of the master datasets the editor holds
    // open. That lets lookupRefresh-style checks see rows the editor has not loaded.
    Dataset clients(connection, QStringLiteral("Kunden"));
    clients.setSql(QStringLiteral("Select * From Auftraggeber"));
    clients.open();
    clients.append();
    clients.fieldByName(QStringLiteral("Bezeichnung")).setAsString(name);
    clients.fieldByName(QStringLiteral("Stundensatz")).setAsString(rate);
    // An empty rounding is stored as an empty string, which clientSetsTheValueOfTheTime treats as
    // a client without rounding.
    clients.fieldByName(QStringLiteral("Rundung")).setAsString(rounding);
    clients.post();
}

// The project "Zählerportal" of the client, with a rate of its own (empty: none); its number.
int addProject(Dataset& projects, const QString& client, const QString& rate = {}) {
    projects.append();
    projects.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Zählerportal"));
    projects.fieldByName(QStringLiteral("Auftraggeber")).setAsString(client);
    projects.fieldByName(QStringLiteral("Stundensatz")).setAsString(rate);
    projects.post();
    // The number is read after post(), so it is the one the stored row carries, and addTime links
    // the times to it.
    return projects.fieldByName(QStringLiteral("Nr")).asInteger();
}

// Time on the project on 02.11.2026.
void addTime(Connection& connection, int project, int minutes, bool billable) {
    Dataset times(connection, QStringLiteral("Zeiten"));
    times.setSql(QStringLiteral("Select * From PRZeiten"));
    times.open();
    times.append();
    times.fieldByName(QStringLiteral("PRID")).setAsInteger(project);
    times.fieldByName(QStringLiteral("VonDatum"))
        .setAsDateTime(DateTimeValue::fromDate({2026, 11, 2}));
    // The effort column holds a fraction of a day. For example, 90 minutes become 90 / 1440 =
    // 0.0625.
    times.fieldByName(QStringLiteral("Aufwand")).setAsDateTime(minutes / 1440.0);
    times.fieldByName(QStringLiteral("Abrechenbar")).setAsBoolean(billable);
    times.post();
}

} // namespace

// Each slot with a _data partner runs once per row added there, and reads that row's columns with
// QFETCH.
class ProjectEditorTest : public QObject {
    Q_OBJECT
private slots:
    void newProjectDefaults();
    void editFillsDates();
    void emptyDoneDateKeepsStoredDate();
    void editOnEmptyListStoresNewProject();
    void keys_data();
    void keys();
    void closingFromFieldAsksNothing_data();
    void closingFromFieldAsksNothing();
    void refusedValueKeepsEditorOpen_data();
    void refusedValueKeepsEditorOpen();
    void textFieldsHoldTheirColumn_data();
    void textFieldsHoldTheirColumn();
    void addedClientSurvivesCancel();
    void lookupRefresh_data();
    void lookupRefresh();
    void tabOrder();
    void rateSetsTheValueOfTheTime_data();
    void rateSetsTheValueOfTheTime();
    void clientSetsTheValueOfTheTime_data();
    void clientSetsTheValueOfTheTime();
    void neverStaysMinimised();
    void clickThatMadeAFieldAsk_data();
    void clickThatMadeAFieldAsk();
};

void ProjectEditorTest::newProjectDefaults() {
    Editor e;
    QVERIFY(e.start());
    // The spies are attached before newProject() so they also catch a signal emitted while the
    // dialog is being shown.
    QSignalSpy saved(e.form.get(), &TForm3::saved);
    QSignalSpy closed(e.form.get(), &TForm3::closed);

    e.form->newProject();
    QVERIFY(e.shown());
    QCOMPARE(e.form->windowTitle(), QStringLiteral("Neues Projekt"));
    // The editor has a fixed size, checked again in neverStaysMinimised through equal minimum and
    // maximum sizes.
    QCOMPARE(e.form->size(), QSize(745, 497));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // A new project starts on today's date, in the dd.MM.yyyy form the date fields display.
    QCOMPARE(e.text("Zeitvon"), today);
    QCOMPARE(e.text("ZeitBis"), QString());
    QCOMPARE(e.text("PRErledigt"), QString());
    QCOMPARE(e.get<QSpinBox>("PrerledigtP")->value(), 0);
    QCOMPARE(e.get<QProgressBar>("PrerledigtPBar")->value(), 0);
    // Focus opens on the project number, the first field after the two buttons in the tab order.
    QCOMPARE(QApplication::focusWidget(), e.get("PrNummer"));

    e.typeInto("PrNummer", QStringLiteral("2009-17"));
    e.typeInto("PRBezeichnung", QStringLiteral("Neubau"));
    // Typing into the spin box must move the progress bar in step, before any save.
    e.typeInto("PrerledigtP", QStringLiteral("45"));
    QCOMPARE(e.get<QProgressBar>("PrerledigtPBar")->value(), 45);
    e.save();

    QVERIFY(!e.form->isVisible());
    QCOMPARE(saved.count(), 1);
    // The first argument of saved carries the percentage done, here 45.
    QCOMPARE(saved.first().first().toInt(), 45);
    QCOMPARE(closed.count(), 1);
    // Activation returns to the main window asynchronously, hence the retrying compare.
    QTRY_COMPARE(QApplication::activeWindow(), &e.mainWindow);
    auto projects = e.stored();
    QCOMPARE(projects->recordCount(), 1);
    QCOMPARE(projects->fieldByName(QStringLiteral("Pojektnummer")).asString(),
             QStringLiteral("2009-17"));
    QCOMPARE(storedDate(*projects, "Von"), QDate::currentDate());
    QVERIFY(projects->fieldByName(QStringLiteral("Bis")).isNull());
    QVERIFY(projects->fieldByName(QStringLiteral("Erledigt")).isNull());
    QCOMPARE(projects->fieldByName(QStringLiteral("ErledigtP")).asInteger(), 45);
    // A new project is stored as not archived.
    QCOMPARE(projects->fieldByName(QStringLiteral("Archiv")).asInteger(), 0);
    // The list's own dataset shows the row without a re-run.
    QCOMPARE(e.dm.Projekte.recordCount(), 1);
    // No question or message may appear on a plain save.
    QCOMPARE(e.env.dialogs().shown().size(), 0);
}

void ProjectEditorTest::editFillsDates() {
    Editor e;
    QVERIFY(e.start());
    e.addDoneProject();
    e.form->editProject();
    QVERIFY(e.shown());
    QCOMPARE(e.form->windowTitle(), QStringLiteral("Projekt bearbeiten"));
    QCOMPARE(e.text("Zeitvon"), QStringLiteral("01.02.2009"));
    QCOMPARE(e.text("ZeitBis"), QStringLiteral("31.12.2009"));
    QCOMPARE(e.text("PRErledigt"), QStringLiteral("15.12.2009"));
    QCOMPARE(e.get<QSpinBox>("PrerledigtP")->value(), 80);
    QCOMPARE(e.get<QProgressBar>("PrerledigtPBar")->value(), 80);
    QCOMPARE(e.text("PRBezeichnung"), QStringLiteral("Altbau"));
    QCOMPARE(e.text("PrBudget"), QStringLiteral("1234,5"));
    // Editing puts the list dataset into Edit state on the current row instead of inserting a new
    // one.
    QCOMPARE(e.dm.Projekte.state(), Dataset::State::Edit);

    // Moving the period by a new start date typed in.
    e.typeInto("Zeitvon", QStringLiteral("2.2.09"));
    e.save();
    QVERIFY(!e.form->isVisible());
    auto projects = e.stored();
    QCOMPARE(storedDate(*projects, "Von"), QDate(2009, 2, 2));
    QCOMPARE(storedDate(*projects, "Bis"), QDate(2009, 12, 31));
    QCOMPARE(projects->fieldByName(QStringLiteral("Budget")).asString(), QStringLiteral("1234,5"));
}

void ProjectEditorTest::emptyDoneDateKeepsStoredDate() {
    Editor e;
    QVERIFY(e.start());
    e.addDoneProject();
    QSignalSpy saved(e.form.get(), &TForm3::saved);
    e.form->editProject();
    QVERIFY(e.shown());
    // An empty typeInto only selects the text, so Delete clears it and Tab leaves the field so
    // that its leaving rule runs.
    e.typeInto("PRErledigt", QString());
    QTest::keyClick(e.get("PRErledigt"), Qt::Key_Delete);
    QTest::keyClick(e.get("PRErledigt"), Qt::Key_Tab);
    QCOMPARE(e.text("PRErledigt"), QString());
    e.save();

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    auto projects = e.stored();
    // Clearing the done date in the field leaves the stored date of 15.12.2009 in place, and no
    // question is asked.
    QCOMPARE(storedDate(*projects, "Erledigt"), QDate(2009, 12, 15));
    QCOMPARE(saved.count(), 1);
    // The percentage done, 80, is still reported unchanged with the saved signal.
    QCOMPARE(saved.first().first().toInt(), 80);
}

void ProjectEditorTest::editOnEmptyListStoresNewProject() {
    Editor e;
    QVERIFY(e.start());
    // On an empty list, editProject() has no row to edit and falls back to inserting one, still
    // titled as an edit.
    e.form->editProject();
    QVERIFY(e.shown());
    QCOMPARE(e.form->windowTitle(), QStringLiteral("Projekt bearbeiten"));
    QCOMPARE(e.dm.Projekte.state(), Dataset::State::Insert);
    // Unlike newProject(), no defaults such as today's start date are filled in.
    QCOMPARE(e.text("Zeitvon"), QString()); // no defaults of a new project
    e.typeInto("PRBezeichnung", QStringLiteral("Ohne Liste"));
    e.save();
    QVERIFY(!e.form->isVisible());
    auto projects = e.stored();
    QCOMPARE(projects->recordCount(), 1);
    // The start date stays null because nothing was typed into it.
    QVERIFY(projects->fieldByName(QStringLiteral("Von")).isNull());
    QCOMPARE(e.storedRows(QStringLiteral("Projects"), QStringLiteral("Bezeichnung"),
                          QStringLiteral("Ohne Liste")),
             1);
}

void ProjectEditorTest::keys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The number of stored projects expected afterwards. A value of -1 means the editor must stay
    // open with its insert pending.
    QTest::addColumn<int>("projects"); // stored afterwards; -1: the editor stays open

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // The modifier keys that are present are not filtered, so Ctrl+Shift+S still saves and
    // Ctrl+Alt+B still cancels, from any kind of field.
    QTest::newRow("memo Ctrl+S") << "DBAdvMemo1" << int(Qt::Key_S) << ctrl << 1;
    QTest::newRow("memo Ctrl+Shift+S") << "DBAdvMemo1" << int(Qt::Key_S) << (ctrl | shift) << 1;
    QTest::newRow("memo Ctrl+Alt+B") << "DBAdvMemo1" << int(Qt::Key_B) << (ctrl | alt) << 0;
    QTest::newRow("lookup Ctrl+Shift+Alt+S")
        << "PrTyp" << int(Qt::Key_S) << (ctrl | shift | alt) << 1;
    QTest::newRow("spinner Ctrl+B") << "PrerledigtP" << int(Qt::Key_B) << ctrl << 0;
    QTest::newRow("date Ctrl+S") << "ZeitBis" << int(Qt::Key_S) << ctrl << 1;
    // Alt with S or B works as the mnemonic of the save or cancel button, with the same effect as
    // the Ctrl shortcut.
    QTest::newRow("Alt+S") << "PrNummer" << int(Qt::Key_S) << alt << 1;
    QTest::newRow("Alt+B") << "PrNummer" << int(Qt::Key_B) << alt << 0;
    QTest::newRow("Escape does nothing")
        << "PRBezeichnung" << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << -1;
    // The close button some window managers draw in spite of the hints cancels.
    QTest::newRow("window closed") << "PRBezeichnung" << 0 << Qt::KeyboardModifiers() << 0;
}

void ProjectEditorTest::keys() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, projects);

    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    e.typeInto("PRBezeichnung", QStringLiteral("Neubau"));
    // Return and Tab typed into the memo must end up in its text, giving "Erste Zeile\n\tZweite
    // Zeile". This shows that the memo keeps Tab instead of moving focus.
    e.typeInto("DBAdvMemo1", QStringLiteral("Erste Zeile"));
    QTest::keyClick(e.get("DBAdvMemo1"), Qt::Key_Return);
    QTest::keyClick(e.get("DBAdvMemo1"), Qt::Key_Tab); // the memo takes tabs as text
    QTest::keyClicks(e.get("DBAdvMemo1"), QStringLiteral("Zweite Zeile"));
    // The key goes to the field named in the row, so each shortcut is tried from a different kind
    // of widget.
    QWidget* target = e.form->findChild<QWidget*>(field);
    target->setFocus();
    // The spies are created only now, so they count just what the key under test causes.
    QSignalSpy closed(e.form.get(), &EntryDialog::closed);
    QSignalSpy finished(e.form.get(), &QDialog::finished);
    if (key == 0)
        QVERIFY(e.form->close());
    else
        QTest::keyClick(target, Qt::Key(key), modifiers);

    if (projects < 0) {
        // Whatever the key may have left for later runs now.
        QCoreApplication::sendPostedEvents();
        QVERIFY(e.form->isVisible());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(finished.count(), 0);
        // Escape must leave the new row pending in Insert state, neither posted nor cancelled.
        QCOMPARE(e.dm.Projekte.state(), Dataset::State::Insert);
        return;
    }
    QTRY_VERIFY(!e.form->isVisible()); // a mnemonic clicks after a short animation
    QCOMPARE(e.stored()->recordCount(), projects);
    if (projects == 1) {
        auto stored = e.stored();
        QCOMPARE(stored->fieldByName(QStringLiteral("Bezeichnung")).asString(),
                 QStringLiteral("Neubau"));
        QCOMPARE(stored->fieldByName(QStringLiteral("Beschreibung")).asString(),
                 QStringLiteral("Erste Zeile\n\tZweite Zeile"));
    } else {
        // After a cancel the appended row is gone from the list's own dataset too.
        QCOMPARE(e.dm.Projekte.recordCount(), 0);
    }
    // Whether the editor saved or cancelled, the list dataset ends in Browse.
    QCOMPARE(e.dm.Projekte.state(), Dataset::State::Browse);
}

void ProjectEditorTest::closingFromFieldAsksNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("projects");

    // Ctrl+S saves the project with the unknown client text, but the question about adding the
    // client is never asked, so no client row appears.
    QTest::newRow("new client, save") << "PrAuftraggeber"
                                      << "Unbekannt" << int(Qt::Key_S) << 1;
    QTest::newRow("new client, cancel") << "PrAuftraggeber"
                                        << "Unbekannt" << int(Qt::Key_B) << 0;
    // "bald" is not a date. Cancelling from the field raises no complaint about it.
    QTest::newRow("no date, cancel") << "PRErledigt"
                                     << "bald" << int(Qt::Key_B) << 0;
}

// The keys end the editor without leaving the field, so neither rule asks, then or when the
// editor goes.
void ProjectEditorTest::closingFromFieldAsksNothing() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, projects);

    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    // The row names the field as text, and it is converted to the Latin-1 name that findChild
    // takes.
    e.typeInto(field.toLatin1().constData(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    QVERIFY(!e.form->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &e.mainWindow);
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    QCOMPARE(e.stored()->recordCount(), projects);
    // For every row the typed text must not have become a client. In the date row this holds
    // trivially.
    QCOMPARE(e.storedRows(QStringLiteral("Auftraggeber"), QStringLiteral("Bezeichnung"), typed), 0);
}

void ProjectEditorTest::refusedValueKeepsEditorOpen_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");

    QTest::newRow("budget") << "PrBudget"
                            << "abc"
                            << "12,5"
                            << "Budget"
                            << "12,5";
    // A point groups thousands, so "1.500" is fifteen hundred and "1.5" is refused.
    QTest::newRow("budget, thousands point") << "PrBudget"
                                             << "1.5"
                                             << "1.500"
                                             << "Budget"
                                             << "1500";
    // A negative flat price is accepted, while a second decimal comma makes the value unreadable.
    QTest::newRow("flat price") << "PrPreis"
                                << "1,2,3"
                                << "-3"
                                << "Pauschalpreis"
                                << "-3";
    // A decimal point is refused here. The accepted "87,50" is stored without its trailing zero,
    // as "87,5".
    QTest::newRow("hourly rate") << "PrStundensatz"
                                 << "87.50"
                                 << "87,50"
                                 << "Stundensatz"
                                 << "87,5";
    // A day beyond the month is refused, and the last real day of the month is stored.
    QTest::newRow("end date") << "ZeitBis"
                              << "32.01.2009"
                              << "31.01.2009"
                              << "Bis"
                              << "31.01.2009";
}

// The user saves from the field itself, so its leaving rule has not run.
void ProjectEditorTest::refusedValueKeepsEditorOpen() {
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QFETCH(QString, good);
    QFETCH(QString, column);
    QFETCH(QString, stored);

    Editor e;
    QVERIFY(e.start());
    QSignalSpy closed(e.form.get(), &TForm3::closed);
    e.form->newProject();
    QVERIFY(e.shown());
    e.typeInto("PRBezeichnung", QStringLiteral("Neubau"));
    e.typeInto(field.toLatin1().constData(), bad);
    e.save();

    const auto& shown = e.env.dialogs().shown();
    // The refusal is a single plain message (not a question), and its text quotes the refused
    // input so the user sees what was wrong.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(shown.first().title, QStringLiteral("Orbenta"));
    QVERIFY2(shown.first().text.contains(bad), qPrintable(shown.first().text));
    QVERIFY(e.form->isVisible());
    QCOMPARE(closed.count(), 0);
    // The insert stays pending and the field keeps the bad text for correction, and nothing is
    // written yet.
    QCOMPARE(e.dm.Projekte.state(), Dataset::State::Insert);
    QCOMPARE(e.text(field.toLatin1().constData()), bad);
    QCOMPARE(e.stored()->recordCount(), 0);

    // Replacing the bad text with the good one in the same editor must now save normally.
    e.typeInto(field.toLatin1().constData(), good);
    e.save();
    QVERIFY(!e.form->isVisible());
    auto projects = e.stored();
    QCOMPARE(projects->recordCount(), 1);
    QCOMPARE(projects->fieldByName(column).asString(), stored);
}

// Every text field takes as many characters as its column holds, and no more.
void ProjectEditorTest::textFieldsHoldTheirColumn_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("holds");
    QTest::newRow("number") << "PrNummer"
                            << "Pojektnummer" << 255;
    QTest::newRow("title") << "PRBezeichnung"
                           << "Bezeichnung" << 255;
    QTest::newRow("type") << "PrTyp"
                          << "Typ" << 255;
    QTest::newRow("client") << "PrAuftraggeber"
                            << "Auftraggeber" << 255;
    QTest::newRow("category") << "PrKatBez"
                              << "KatBez" << 255;
    QTest::newRow("priority") << "PrPrio"
                              << "PrioBez" << 255;
    QTest::newRow("state") << "PrStatus"
                           << "Status" << 255;
    QTest::newRow("responsible") << "PrVerantw"
                                 << "Verantw" << 255;
    QTest::newRow("total time") << "PrGesamtZeit"
                                << "GesamtZeit" << 50;
    QTest::newRow("kilometres") << "PrKM"
                                << "Gesamtkm" << 50;
}

void ProjectEditorTest::textFieldsHoldTheirColumn() {
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(int, holds);
    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    const QByteArray name = field.toLatin1();
    // Five characters more than the column holds are typed. The field must cut them off as they
    // are typed, for example 260 characters leaving 255.
    e.typeInto(name.constData(), QString(holds + 5, QLatin1Char('7')));
    QWidget* typed = e.get(name.constData());
    auto* combo = qobject_cast<QComboBox*>(typed);
    // Lookup fields are combo boxes and report their text through currentText. The other fields
    // are line edits.
    const QString text = combo ? combo->currentText() : e.text(name.constData());
    QCOMPARE(text, QString(holds, QLatin1Char('7')));
    e.save();
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    // The whole text held by the field is stored, with no message about its length.
    QCOMPARE(e.stored()->fieldByName(column).asString(), text);
}

void ProjectEditorTest::addedClientSurvivesCancel() {
    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    // The scripted Yes answers the question asked when the unknown client is left with Tab.
    e.env.dialogs().scriptAnswers({Answer::Yes});
    e.typeInto("PrAuftraggeber", QStringLiteral("Neukunde"));
    QTest::keyClick(e.get("PrAuftraggeber"), Qt::Key_Tab);
    QCOMPARE(e.env.dialogs().shown().size(), 1);
    // The project is then cancelled with Ctrl+B from wherever focus went after Tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.stored()->recordCount(), 0);
    // The client was written when the question was answered, so cancelling the project does not
    // remove it.
    QCOMPARE(e.storedRows(QStringLiteral("Auftraggeber"), QStringLiteral("Bezeichnung"),
                          QStringLiteral("Neukunde")),
             1);

    // The next showing offers it from the refreshed master.
    e.form->newProject();
    QVERIFY(e.shown());
    // When the editor is shown again, its client choices include the new entry, but the field
    // starts empty.
    QVERIFY(e.get<LookupField>("PrAuftraggeber")->choices().contains(QStringLiteral("Neukunde")));
    QCOMPARE(e.get<LookupField>("PrAuftraggeber")->currentText(), QString());
}

void ProjectEditorTest::lookupRefresh_data() {
    QTest::addColumn<QString>("field");
    // Index into Editor::masters().
    QTest::addColumn<int>("master"); // index into Editor::masters()
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("textColumn");
    QTest::addColumn<QString>("query"); // the master's text afterwards; empty: unchanged
    QTest::addColumn<bool>("closedBefore");
    // Whether the master shows rows stored by others since it was opened.
    QTest::addColumn<bool>("reread"); // the master shows rows stored by others since

    QTest::newRow("type") << "PrTyp" << 0 << "Typen"
                          << "Bezeichnung"
                          << "Select * From Typen where zuord=1" << false << true;
    QTest::newRow("client") << "PrAuftraggeber" << 1 << "Auftraggeber"
                            << "Bezeichnung"
                            << "Select * From auftraggeber where not del" << false << true;
    QTest::newRow("category") << "PrKatBez" << 2 << "Kategorien"
                              << "Bezeichnung"
                              << "Select * From Kategorien" << false << true;
    QTest::newRow("priority") << "PrPrio" << 3 << "Prio"
                              << "Prio" << QString() << false << true;
    QTest::newRow("state") << "PrStatus" << 4 << "Status"
                           << "Bezeichnung" << QString() << false << true;
    // The person master, when it stayed open, is not re-read. When it was closed before the editor
    // was shown, it is re-read and shows the outside row.
    QTest::newRow("person, open") << "PrVerantw" << 5 << "HumanResources"
                                  << "Bezeichnung" << QString() << false << false;
    QTest::newRow("person, closed") << "PrVerantw" << 5 << "HumanResources"
                                    << "Bezeichnung" << QString() << true << true;
}

void ProjectEditorTest::lookupRefresh() {
    QFETCH(QString, field);
    QFETCH(int, master);
    QFETCH(QString, table);
    QFETCH(QString, textColumn);
    QFETCH(QString, query);
    QFETCH(bool, closedBefore);
    QFETCH(bool, reread);

    Editor e;
    QVERIFY(e.start());
    Dataset& data = *e.masters().at(master);
    // Closing the master before the editor is shown checks that the refresh opens it again.
    if (closedBefore)
        data.close();
    // Kept so the rows without their own query can check that adding an entry leaves the master's
    // SQL as it was.
    const QStringList sqlBefore = data.sql();
    e.form->newProject();
    QVERIFY(e.shown());

    // Another program adds an entry meanwhile.
    Dataset other(e.dm.ADOConnection1, QStringLiteral("other"));
    other.setSql(QStringLiteral("Select * From ") + table);
    other.open();
    other.append();
    other.fieldByName(textColumn).setAsString(QStringLiteral("Von anderen"));
    if (table == QLatin1String("Typen"))
        other.fieldByName(QStringLiteral("zuord")).setAsInteger(1);
    other.post();

    const QString typed = QStringLiteral("Neu");
    e.env.dialogs().scriptAnswers({Answer::Yes});
    e.typeInto(field.toLatin1().constData(), typed);
    // Tab leaves the field, and its rule asks whether to add "Neu". The scripted Yes agrees.
    QTest::keyClick(e.get(field.toLatin1().constData()), Qt::Key_Tab);
    QCOMPARE(e.env.dialogs().shown().size(), 1);

    // Masters with a query row must end on exactly that SQL. The others keep their earlier SQL.
    QCOMPARE(data.sql().join(QLatin1Char('\n')), query.isEmpty() ? sqlBefore.join('\n') : query);
    QVERIFY(data.active());
    // After the addition the master is open again and in Browse, not left in Insert.
    QCOMPARE(data.state(), Dataset::State::Browse);
    QStringList held;
    for (int row = 0; row < data.recordCount(); ++row)
        held << data.text(row, data.fieldIndex(textColumn));
    QVERIFY2(held.contains(typed), qPrintable(held.join(", ")));
    QCOMPARE(held.contains(QStringLiteral("Von anderen")), reread);

    // Exactly one row with the typed text is stored, so the entry is not added twice.
    QCOMPARE(e.storedRows(table, textColumn, typed), 1);
    auto rows = e.stored(table);
    for (int row = 0; row < rows->recordCount(); ++row) {
        rows->moveTo(row);
        if (rows->fieldByName(textColumn).asString() != typed)
            continue;
        // The added master row is not marked deleted. A new type also gets zuord 1, so the type
        // query keeps offering it.
        QCOMPARE(rows->fieldByName(QStringLiteral("del")).asBoolean(), false);
        if (table == QLatin1String("Typen"))
            QCOMPARE(rows->fieldByName(QStringLiteral("zuord")).asInteger(), 1);
    }
    // The project keeps the text, and no key of the master row.
    e.save();
    auto projects = e.stored();
    QCOMPARE(projects->recordCount(), 1);
    // The project stores the lookup's text only. All six master key columns stay null.
    for (const char* key : {"TypID", "AuftraggeberID", "Kat", "Prio", "StatusID", "VerantwID"})
        QVERIFY(projects->fieldByName(QLatin1String(key)).isNull());
}

void ProjectEditorTest::tabOrder() {
    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    const QStringList expected{"AdvGlowButton2", "AdvGlowButton1", "PrNummer",    "PRBezeichnung",
                               "PrTyp",          "PrAuftraggeber", "PrKatBez",    "PrPrio",
                               "PrStatus",       "PrVerantw",      "Zeitvon",     "ZeitBis",
                               "PrGesamtZeit",   "PrBudget",       "PrbenBudget", "PrKM",
                               "PrerledigtP",    "PRErledigt",     "PrPreis",     "PrStundensatz",
                               "DBAdvMemo1"};
    // The walk starts on the save button and presses Tab once for each expected name.
    e.get("AdvGlowButton2")->setFocus();
    QStringList walked;
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        // Focus can land on a child inside a composite field, so the loop climbs to the nearest
        // ancestor whose name is expected. It records "?" when there is none.
        while (focus && !expected.contains(focus->objectName()))
            focus = focus->parentWidget();
        walked << (focus ? focus->objectName() : QStringLiteral("?"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(walked, expected);
    // Tabbing through empty fields must not trigger any lookup or date question.
    QCOMPARE(e.env.dialogs().shown().size(), 0);
}

void ProjectEditorTest::rateSetsTheValueOfTheTime_data() {
    QTest::addColumn<QString>("typed");
    // The stored rate.
    QTest::addColumn<QString>("rate");  // stored
    // The value of the project's 90 billable minutes.
    QTest::addColumn<QString>("value"); // of the project's 90 billable minutes
    // 90 minutes are 1.5 hours. At 100 they are worth 150, and at 87,5 they are worth 131,25.
    QTest::newRow("own rate") << "100"
                              << "100"
                              << "150";
    QTest::newRow("cents") << "87,50"
                           << "87,5"
                           << "131,25";
    // Without a rate of its own the client's applies.
    QTest::newRow("emptied") << ""
                             << ""
                             << "120";
}

// The project's own rate in place of the client's: the value of its time follows in the same
// save.
void ProjectEditorTest::rateSetsTheValueOfTheTime() {
    QFETCH(QString, typed);
    QFETCH(QString, rate);
    QFETCH(QString, value);

    Editor e;
    QVERIFY(e.start());
    Connection& connection = e.dm.ADOConnection1;
    addClient(connection, QStringLiteral("Stadtwerke"), QStringLiteral("80"));
    Dataset& p = e.dm.Projekte;
    // The project carries its own rate of 60, which the editor shows before it is changed.
    const int nr = addProject(p, QStringLiteral("Stadtwerke"), QStringLiteral("60"));
    // 90 minutes billable, 60 not.
    addTime(connection, nr, 90, true);
    // The 60 minutes that are not billable must add nothing to the value.
    addTime(connection, nr, 60, false);

    e.form->editProject();
    QVERIFY(e.shown());
    QCOMPARE(e.text("PrStundensatz"), QStringLiteral("60"));
    e.typeInto("PrStundensatz", typed);
    // typeInto with an empty text only selects, so Delete is needed to empty the field.
    if (typed.isEmpty())
        QTest::keyClick(e.get("PrStundensatz"), Qt::Key_Delete);
    e.save();

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    auto projects = e.stored();
    QCOMPARE(projects->fieldByName(QStringLiteral("Stundensatz")).asString(), rate);
    QCOMPARE(projects->fieldByName(QStringLiteral("Leistungswert")).asString(), value);
    // The list's own row shows the new value.
    QCOMPARE(p.fieldByName(QStringLiteral("Leistungswert")).asString(), value);
}

void ProjectEditorTest::clientSetsTheValueOfTheTime_data() {
    QTest::addColumn<QString>("client");
    // The value of the project's 90 billable minutes.
    QTest::addColumn<QString>("value"); // of the project's 90 billable minutes
    // Rate 100 for 1.5 hours gives 150.
    QTest::newRow("the client's rate") << "Bauamt"
                                       << "150";
    // A rounding of 60 minutes takes the 90 minutes up to 120, and 2 hours at 100 give 200.
    QTest::newRow("the client's rounding") << "Stadtwerke"
                                           << "200";
    // A client without a rate, or no client at all, gives a value of 0.
    QTest::newRow("a client without a rate") << "Privat"
                                             << "0";
    QTest::newRow("no client") << ""
                               << "0";
}

// Another client brings its rate and rounding: the value of the project's time (at first 90
// minutes at the first client's 80) follows in the same save.
void ProjectEditorTest::clientSetsTheValueOfTheTime() {
    QFETCH(QString, client);
    QFETCH(QString, value);

    Editor e;
    QVERIFY(e.start());
    Connection& connection = e.dm.ADOConnection1;
    addClient(connection, QStringLiteral("Landkreis"), QStringLiteral("80"));
    addClient(connection, QStringLiteral("Bauamt"), QStringLiteral("100"));
    addClient(connection, QStringLiteral("Stadtwerke"), QStringLiteral("100"),
              QStringLiteral("60"));
    addClient(connection, QStringLiteral("Privat"), QString());
    Dataset& p = e.dm.Projekte;
    const int nr = addProject(p, QStringLiteral("Landkreis"));
    addTime(connection, nr, 90, true);
    // The value is computed once outside the editor and the list is refreshed, so the starting
    // point is 90 minutes at 80 = 120.
    ProjectValue::recomputeProject(connection, nr);
    p.refresh();
    QCOMPARE(p.fieldByName(QStringLiteral("Leistungswert")).asString(), QStringLiteral("120"));

    e.form->editProject();
    QVERIFY(e.shown());
    // The test types the name of an existing client, so no question about a new client is
    // expected.
    e.typeInto("PrAuftraggeber", client);
    if (client.isEmpty())
        QTest::keyClick(e.get("PrAuftraggeber"), Qt::Key_Delete);
    e.save();

    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.env.dialogs().shown().size(), 0);
    auto projects = e.stored();
    // The project stores the client's name as text, including the empty name.
    QCOMPARE(projects->fieldByName(QStringLiteral("Auftraggeber")).asString(), client);
    QCOMPARE(projects->fieldByName(QStringLiteral("Leistungswert")).asString(), value);
    QCOMPARE(p.fieldByName(QStringLiteral("Leistungswert")).asString(), value);
}

// Fixed size, a title without buttons, and the main window waiting: it cannot be minimised away.
void ProjectEditorTest::neverStaysMinimised() {
    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    const Qt::WindowFlags flags = e.form->windowFlags();
    // The window asks for a title bar with no minimise, maximise, close or system menu buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
    // Equal minimum and maximum sizes keep the editor at a fixed size.
    QCOMPARE(e.form->minimumSize(), e.form->maximumSize());
    // Even a direct request to minimise must be undone, which may happen asynchronously, hence the
    // retrying check.
    e.form->showMinimized();
    QTRY_VERIFY(!e.form->isMinimized());
    QVERIFY(e.form->isVisible());
    // Through all of this the new row stays pending.
    QCOMPARE(e.dm.Projekte.state(), Dataset::State::Insert);
}

void ProjectEditorTest::clickThatMadeAFieldAsk_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("button");
    // The number of stored projects expected afterwards. A value of -1 means the editor must stay
    // open.
    QTest::addColumn<int>("projects"); // stored afterwards; -1: the editor stays open

    const int yes = int(Answer::Yes);
    const int no = int(Answer::No);
    const int cancel = int(Answer::Cancel);
    // Yes adds the client and No leaves it as text only. In both cases the save goes on. Cancel
    // stops the save.
    QTest::newRow("new client, Yes, save") << "PrAuftraggeber"
                                           << "Neukunde" << yes << "AdvGlowButton2" << 1;
    QTest::newRow("new client, No, save") << "PrAuftraggeber"
                                          << "Neukunde" << no << "AdvGlowButton2" << 1;
    QTest::newRow("new client, Cancel, save") << "PrAuftraggeber"
                                              << "Neukunde" << cancel << "AdvGlowButton2" << -1;
    QTest::newRow("new client, Yes, cancel") << "PrAuftraggeber"
                                             << "Neukunde" << yes << "AdvGlowButton1" << 0;
    // For an unreadable end date, Yes lets the save go on with the date left empty, and No keeps
    // the editor open.
    QTest::newRow("no date, Yes, save") << "ZeitBis"
                                        << "bald" << yes << "AdvGlowButton2" << 1;
    QTest::newRow("no date, No, save") << "ZeitBis"
                                       << "bald" << no << "AdvGlowButton2" << -1;
}

// The press on a button takes the focus from a field whose rule then asks; the release goes to
// the question box. When the answer lets the field stand, the button's action goes on.
void ProjectEditorTest::clickThatMadeAFieldAsk() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, button);
    QFETCH(int, projects);

    Editor e;
    QVERIFY(e.start());
    e.form->newProject();
    QVERIFY(e.shown());
    e.typeInto("PRBezeichnung", QStringLiteral("Neubau"));
    e.typeInto(field.toLatin1().constData(), typed);
    // The answer is scripted before the press, because the question appears during the press
    // itself.
    e.env.dialogs().scriptAnswers({Answer(answer)});
    auto* pressed = e.get<QPushButton>(button.toLatin1().constData());
    // Only the press is sent. It takes focus from the field, whose rule then asks its question.
    QTest::mousePress(pressed, Qt::LeftButton);
    // Exactly one question appears, however the row ends.
    QCOMPARE(e.env.dialogs().shown().size(), 1);

    if (projects < 0) {
        QVERIFY(e.form->isVisible());
        // When the answer refuses, focus returns to the asking field and the button is not left
        // pressed.
        QCOMPARE(QApplication::focusWidget(), e.get(field.toLatin1().constData()));
        QVERIFY(!pressed->isDown());
        QWidget* asked = e.get(field.toLatin1().constData());
        auto* box = qobject_cast<QComboBox*>(asked);
        // The field keeps the typed text unchanged for correction.
        QCOMPARE(box ? box->currentText() : qobject_cast<QLineEdit*>(asked)->text(), typed);
        QCOMPARE(e.stored()->recordCount(), 0);
        // The release that follows must not carry out the button's action after all.
        QTest::mouseRelease(pressed, Qt::LeftButton);
        QVERIFY(e.form->isVisible());
        return;
    }
    // When the answer lets the field stand, the action already ran during the press, and the
    // editor is gone before the release.
    QVERIFY(!e.form->isVisible());
    QTest::mouseRelease(pressed, Qt::LeftButton);
    QCOMPARE(e.stored()->recordCount(), projects);
    if (projects == 1) {
        auto stored = e.stored();
        QCOMPARE(stored->fieldByName(QStringLiteral("Bezeichnung")).asString(),
                 QStringLiteral("Neubau"));
        if (field == QLatin1String("PrAuftraggeber"))
            QCOMPARE(stored->fieldByName(QStringLiteral("Auftraggeber")).asString(), typed);
        else
            QVERIFY(stored->fieldByName(QStringLiteral("Bis")).isNull());
    }
    // Only the client row answered with Yes adds a row to the client table.
    QCOMPARE(e.storedRows(QStringLiteral("Auftraggeber"), QStringLiteral("Bezeichnung"), typed),
             field == QLatin1String("PrAuftraggeber") && answer == int(Answer::Yes) ? 1 : 0);
}

// The class uses Q_OBJECT in this source file, so the moc output is included at the end.
ORBENTA_TEST_MAIN(ProjectEditorTest)
#include "tst_projecteditor.moc"
