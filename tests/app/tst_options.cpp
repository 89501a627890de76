/*
 * Exercises the options dialog end to end: each test writes an options row into the fixture
 * database, launches the program, drives the dialog with simulated keys and clicks, then checks
 * both the stored row and the values the main window and editors hold in memory. OptionsTable
 * reads and writes the Optionen table over its own connection, so a test can see what reached the
 * database and can change it behind the program's back. Started fixes the start order: fixture,
 * then table, then the optional row, and only then the launch, so the program reads that row on
 * startup. The luminance and contrast helpers compute the ratios the readability test demands.
 */
#include "app/colourschemes.h"
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/optionsdialog.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/listgrid.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projecteditor.h"
#include "stopwatch/absenceoption.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"
#include "timerec/timeentryeditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <cmath>

namespace {

using Row = QVariantList; // ARefresh, Tabstop, FarbSchema; an invalid QVariant is no value

// Reads and writes the options table apart from the program's own data module, as a second program
// would.
struct OptionsTable {
    explicit OptionsTable(const QString& folder)
        : data(connection, QStringLiteral("OptionenElsewhere")) {
        connection.setConnectionString(Tdm::connectionStringFor(folder));
        connection.open();
        // Ordering by ID keeps the order of rows() stable, so a whole list of rows can be compared
        // with QCOMPARE.
        data.setSql(QStringLiteral("Select * From Optionen order by ID"));
    }
    // The stored rows, as another program sees them.
    QList<Row> rows() {
        data.open();
        QList<Row> all;
        // Reopens on every call, so each call sees the table as it is at that moment, including
        // writes the program made since the last call.
        for (int row = 0; row < data.recordCount(); ++row) {
            Row values;
            for (const char* column : {"ARefresh", "Tabstop", "FarbSchema"}) {
                const QVariant value =
                    data.value(row, data.fieldIndex(QString::fromLatin1(column)));
                // A null column becomes an invalid QVariant and anything else an int, so Row{3, 2,
                // QVariant()} tells "no value" apart from 0 and literals match whatever the
                // column's native type is.
                values << (value.isNull() ? QVariant() : QVariant(value.toInt()));
            }
            all << values;
        }
        data.close();
        return all;
    }
    // Puts the values into the first row, made when missing.
    void write(int refresh, int tabStop, int scheme) {
        data.open();
        // Edits whatever record first() lands on; post() commits the values and close() releases
        // the dataset so later reads start fresh.
        data.first();
        data.edit();
        data.fieldByName(QStringLiteral("ARefresh")).setAsInteger(refresh);
        data.fieldByName(QStringLiteral("Tabstop")).setAsInteger(tabStop);
        data.fieldByName(QStringLiteral("FarbSchema")).setAsInteger(scheme);
        data.post();
        data.close();
    }

    Connection connection;
    Dataset data;
};

// The program on the fixture, with an options row when one is given.
struct Started : StartedProgram {
    std::unique_ptr<OptionsTable> table;

    bool start(const std::optional<Row>& options = std::nullopt) {
        // The keys returned by the fixture are kept for later tests, such as webProject and
        // openWebTasks in the refresh tests.
        keys = writeFixture(env);
        table = std::make_unique<OptionsTable>(env.databaseFolder());
        if (options)
            table->write(options->at(0).toInt(), options->at(1).toInt(), options->at(2).toInt());
        // Launching last means the program loads the row just written, not the fixture's defaults.
        return launch();
    }
    TForm12& dialog() { return program->optionsDialog(); }
    // Returns nullptr when no child has that object name; the default QWidget type serves where
    // only identity matters, as in the focus checks.
    template <typename W = QWidget> W* inDialog(const char* name) {
        return dialog().findChild<W*>(QLatin1String(name));
    }

    // "Einstellungen" in the options menu.
    bool openOptions() {
        window().AdvToolBarPager1()->Optionen->trigger();
        // True only when the dialog both became visible and was exposed by the window system, so
        // the keys that follow reach a shown window.
        return dialog().isVisible() && QTest::qWaitForWindowExposed(&dialog());
    }
    // Replaces a field's text as the user does: select all, type.
    void type(const char* field, const QString& text) {
        auto* edit = inDialog<QLineEdit>(field);
        // Clearing with select-all and Delete, then typing one key at a time, lets the field's
        // input filter judge each character, which is what turns "-4x5" into "45" in the first
        // test.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void click(const char* button) {
        QTest::mouseClick(inDialog<QPushButton>(button), Qt::LeftButton);
    }
};

double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        // Linearises one channel in the range 0 to 1; for example 0.02 is at or below 0.03928 and
        // gives 0.02 / 12.92, about 0.00155, while 1.0 gives exactly 1.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white has luminance 1 and black 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance is always on top, so the ratio is at least 1 whatever the argument
    // order; white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What a text widget stands on: the nearest widget that paints its own background.
QColor backgroundOf(QWidget* widget, const ColourScheme& scheme) {
    // Walks up from the widget itself; a widget without a parent is always a window, so the loop
    // returns inside for any non-null widget and the fallback after it is reached only for a null
    // one.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        // The content area is matched by name before the fill check because its background is the
        // scheme's contentBackground rather than its palette's Window colour.
        if (w->objectName() == QLatin1String("contentArea"))
            return scheme.contentBackground;
        // A widget that fills its own background, or a top-level window, shows its palette's
        // Window colour behind its children.
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(QPalette::Window);
    }
    return scheme.panel;
}

} // namespace

// QtTest runs the slots in declaration order; each slot ending in _data supplies the rows for the
// slot declared right after it.
class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogShowsTheValuesInMemory();
    void saveRules_data();
    void saveRules();
    void refusedInput_data();
    void refusedInput();
    void savingWithoutChangeWritesNothing();
    void failedStoreChangesNothing();
    void onlyChangedColumnsAreWritten();
    void absenceOption_data();
    void absenceOption();
    void choosingASchemeRecoloursAtOnceAndCancelRestores_data();
    void choosingASchemeRecoloursAtOnceAndCancelRestores();
    void savedSchemeStaysAndIsStored();
    void refreshTickRunsTheActivePagesList_data();
    void refreshTickRunsTheActivePagesList();
    void refreshSkipsWhileAnEditorHoldsChanges();
    void textIsReadableInEveryScheme_data();
    void textIsReadableInEveryScheme();
};

void OptionsTest::dialogShowsTheValuesInMemory() {
    Started s;
    // Refresh 15, tab stop 6, scheme 3, all distinct so each field can be matched with its column.
    QVERIFY(s.start(Row{15, 6, 3}));
    QVERIFY(s.openOptions());
    TForm12& dialog = s.dialog();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Optionen"));
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    // Equal minimum and maximum size makes the dialog fixed in size; the flag check also rules out
    // close, minimise and maximise buttons.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
    QCOMPARE(s.inDialog<QLineEdit>("AdvEdit1")->text(), QStringLiteral("15"));
    QCOMPARE(s.inDialog<QLineEdit>("AdvEdit2")->text(), QStringLiteral("6"));
    auto* schemes = s.inDialog<QComboBox>("AdvComboBox1");
    // Scheme 3 selects the fourth name in the list checked below, so the combo index follows the
    // stored scheme number.
    QCOMPARE(schemes->currentText(), QStringLiteral("Office 2003 Blau"));
    QStringList names;
    for (int i = 0; i < schemes->count(); ++i)
        names << schemes->itemText(i);
    QCOMPARE(names, (QStringList{"Office 2007 Blau", "Office 2007 Schwarz", "Office 2007 Silber",
                                 "Office 2003 Blau", "Office 2003 Classic", "Office 2003 Olive",
                                 "Office 2003 Silber"}));
    // A non-editable combo lets the user pick only from the listed schemes.
    QVERIFY(!schemes->isEditable());

    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // Texts are compared exactly, spaces included: the refresh label carries a run of spaces where
    // the refresh field sits.
    for (const char* text :
         {"Automatische Aktualisierung der Tabellen  alle                    Minuten.",
          "(Bei Eingabe von 0 wird keine Automatische Aktualisierung durchgeführt.)",
          "Tabstops bei Bemerkungsfeldern:", "(Niedrigster Möglicher Wert ist 2.)", "Farbschema"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    // The refresh field stands in the gap, neither over "alle" nor over "Minuten.".
    auto* label = s.inDialog<QLabel>("Label1");
    auto* refresh = s.inDialog<QLineEdit>("AdvEdit1");
    const QFontMetrics metrics(label->font());
    const QString text = label->text();
    // gapStart is the pixel advance of the label text up to the end of "alle" (its index plus its
    // 4 characters); gapEnd is the advance up to the first letter of "Minuten".
    const int gapStart =
        metrics.horizontalAdvance(text.left(text.indexOf(QStringLiteral("alle")) + 4));
    const int gapEnd =
        metrics.horizontalAdvance(text.left(text.indexOf(QStringLiteral("Minuten"))));
    QVERIFY(refresh->geometry().left() >= gapStart);
    QVERIFY(refresh->geometry().right() < gapEnd);
    QVERIFY(refresh->alignment() & Qt::AlignRight);
    // The ampersand marks the mnemonic letter, S for saving and b for cancelling.
    QCOMPARE(s.inDialog<QPushButton>("BTN_Speichern")->text(), QStringLiteral("&Speichern"));
    // Being the default button is what lets Return in a field save, which saveRules relies on.
    QVERIFY(s.inDialog<QPushButton>("BTN_Speichern")->isDefault());
    QCOMPARE(s.inDialog<QPushButton>("BTN_Abbrechen")->text(), QStringLiteral("A&bbrechen"));

    // Centred on the main window.
    const QPoint offset = dialog.frameGeometry().center() - s.window().frameGeometry().center();
    // Up to 3 pixels of offset on each axis is tolerated; on failure the message prints the actual
    // offset.
    QVERIFY2(qAbs(offset.x()) <= 3 && qAbs(offset.y()) <= 3,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    // Digits only: a sign or a letter is not taken.
    s.type("AdvEdit1", QStringLiteral("-4x5"));
    // The minus sign and the letter were refused key by key, leaving only the digits.
    QCOMPARE(refresh->text(), QStringLiteral("45"));
    s.click("BTN_Abbrechen");
    QVERIFY(!dialog.isVisible());
    // Cancelling after an edit leaves the stored row exactly as the test wrote it.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{15, 6, 3})});
}

// Each row names whether an options row exists, the typed texts, the row expected afterwards and
// the refresh minutes and tab width expected in memory.
void OptionsTest::saveRules_data() {
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<QString>("tabStop");
    QTest::addColumn<Row>("stored");
    QTest::addColumn<int>("refreshMinutes");
    QTest::addColumn<int>("tabWidth");

    // The stored row before is 5 minutes, tab stop 4, scheme 0.
    QTest::newRow("empty tab stop leaves 2") << true << "5"
                                             << "" << Row{5, 2, 0} << 5 << 2;
    QTest::newRow("tab stop 0 leaves 2") << true << "5"
                                         << "0" << Row{5, 2, 0} << 5 << 2;
    QTest::newRow("tab stop 1 leaves 2") << true << "5"
                                         << "1" << Row{5, 2, 0} << 5 << 2;
    QTest::newRow("tab stop 3 gives 3") << true << "5"
                                        << "3" << Row{5, 3, 0} << 5 << 3;
    // An empty refresh field stores 0, which also stops the timer.
    QTest::newRow("empty refresh stops the refresh") << true << ""
                                                     << "4" << Row{0, 4, 0} << 0 << 4;
    // 1440 minutes is a full day and 32 the widest tab stop; refusedInput shows that 1441 and 33
    // are refused.
    QTest::newRow("highest values") << true << "1440"
                                    << "32" << Row{1440, 32, 0} << 1440 << 32;
    QTest::newRow("leading zero writes the same number") << true << "07"
                                                         << "4" << Row{7, 4, 0} << 7 << 4;
    // Without a row the dialog shows 0 and 0; the tab stop becomes 2 on the first save.
    QTest::newRow("empty table gets its row") << false << "3"
                                              << "0" << Row{3, 2, QVariant()} << 3 << 2;
}

void OptionsTest::saveRules() {
    QFETCH(bool, withRow);
    QFETCH(QString, refresh);
    QFETCH(QString, tabStop);
    QFETCH(Row, stored);
    QFETCH(int, refreshMinutes);
    QFETCH(int, tabWidth);
    Started s;
    // Tests with a row start from refresh 5, tab stop 4, scheme 0, matching the comment in the
    // data slot.
    QVERIFY(s.start(withRow ? std::optional<Row>(Row{5, 4, 0}) : std::nullopt));
    // Without a row there are no refresh minutes, so the timer is not running at start.
    QCOMPARE(s.window().Timer1()->isActive(), withRow);

    QVERIFY(s.openOptions());
    s.type("AdvEdit1", refresh);
    s.type("AdvEdit2", tabStop);
    // Enter saves from the field.
    QTest::keyClick(s.inDialog<QLineEdit>("AdvEdit2"), Qt::Key_Return);

    QVERIFY(!s.dialog().isVisible());
    QCOMPARE(s.table->rows(), QList<Row>{stored});
    QCOMPARE(s.window().refreshMinutes(), refreshMinutes);
    QCOMPARE(s.window().tabStop(), tabWidth);
    QCOMPARE(s.window().Timer1()->isActive(), refreshMinutes != 0);
    if (refreshMinutes != 0)
        QCOMPARE(s.window().Timer1()->interval(), refreshMinutes * 60000);
    // The tab width reaches the memo field of all three editors, not only the one in view.
    for (QWidget* editor : {static_cast<QWidget*>(&s.program->editor()),
                            static_cast<QWidget*>(&s.program->taskEditor()),
                            static_cast<QWidget*>(&s.program->timeEditor())}) {
        auto* memo = editor->findChild<BoundMemo*>();
        QVERIFY(memo);
        QCOMPARE(memo->tabWidthChars(), tabWidth);
    }
    // The program's own options dataset is closed again once the save is done.
    QVERIFY(!s.dm().Optionen.active());
    // An accepted save shows no message at all.
    QVERIFY(s.env.dialogs().shown().isEmpty());

    // The dialog opens again on the new values.
    QVERIFY(s.openOptions());
    // Reopening shows the applied values, so an empty or too small tab stop now reads "2".
    QCOMPARE(s.inDialog<QLineEdit>("AdvEdit1")->text(), QString::number(refreshMinutes));
    QCOMPARE(s.inDialog<QLineEdit>("AdvEdit2")->text(), QString::number(tabWidth));
}

void OptionsTest::refusedInput_data() {
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<QString>("tabStop");
    QTest::addColumn<QString>("refused");

    // One minute more than the highest accepted refresh.
    QTest::newRow("refresh beyond a day") << "1441"
                                          << "4"
                                          << "AdvEdit1";
    // Far beyond the 1440 limit, refused like 1441.
    QTest::newRow("refresh beyond 32 bits") << "999999999"
                                            << "4"
                                            << "AdvEdit1";
    QTest::newRow("tab stop beyond 32") << "5"
                                        << "33"
                                        << "AdvEdit2";
    // "00" is refused, while a single "0" in saveRules is accepted and raised to 2.
    QTest::newRow("tab stop 00") << "5"
                                 << "00"
                                 << "AdvEdit2";
}

void OptionsTest::refusedInput() {
    QFETCH(QString, refresh);
    QFETCH(QString, tabStop);
    QFETCH(QString, refused);
    Started s;
    QVERIFY(s.start(Row{5, 4, 0}));
    QVERIFY(s.openOptions());
    s.type("AdvEdit1", refresh);
    s.type("AdvEdit2", tabStop);
    s.click("BTN_Speichern");

    // Exactly one message: the first refused field is reported, not every one.
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    const auto& shown = s.env.dialogs().shown().first();
    QCOMPARE(shown.kind, MessageDialogs::Kind::Error);
    QCOMPARE(shown.title, QStringLiteral("Ungültige Eingabe"));
    QVERIFY(s.dialog().isVisible());
    // Focus is put on the field at fault so the user can correct it straight away.
    QCOMPARE(QApplication::focusWidget(), s.inDialog(qPrintable(refused)));
    // Neither the table nor the values in memory change, and the timer keeps its old 5-minute
    // interval.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{5, 4, 0})});
    QCOMPARE(s.window().refreshMinutes(), 5);
    QCOMPARE(s.window().tabStop(), 4);
    QCOMPARE(s.window().Timer1()->interval(), 5 * 60000);

    // Put right, the same dialog saves.
    s.type(qPrintable(refused), QStringLiteral("9"));
    s.click("BTN_Speichern");
    QVERIFY(!s.dialog().isVisible());
    QCOMPARE(s.table->rows().size(), 1);
}

void OptionsTest::savingWithoutChangeWritesNothing() {
    Started s;
    QVERIFY(s.start(Row{5, 4, 1}));
    // Another program changes the row; the dialog compares with the values in memory.
    s.table->write(7, 8, 2);
    QVERIFY(s.openOptions());
    s.click("BTN_Speichern");
    QVERIFY(!s.dialog().isVisible());
    // Saving with nothing changed writes nothing, so the other program's values survive in the
    // table.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{7, 8, 2})});
    // The in-memory values stay those loaded at start, not the ones now in the table.
    QCOMPARE(s.window().refreshMinutes(), 5);
    QCOMPARE(s.window().colourScheme(), 1);
}

// The table cannot take the row: the error reaches the user, the dialog stays open and the
// values in memory stay as they were.
void OptionsTest::failedStoreChangesNothing() {
    Started s;
    QVERIFY(s.start(Row{5, 4, 1}));
    // Dropping the table through the test's own connection makes the program's next write fail.
    s.table->connection.execute(QStringLiteral("DROP TABLE Optionen"));
    QVERIFY(s.openOptions());
    s.type("AdvEdit1", QStringLiteral("9"));
    s.type("AdvEdit2", QStringLiteral("3"));
    s.click("BTN_Speichern");

    QCOMPARE(s.env.dialogs().shown().size(), 1);
    // The failure is reported in the program's general error box, not as invalid input.
    QCOMPARE(s.env.dialogs().shown().first().title, QStringLiteral("Orbenta"));
    QVERIFY(s.dialog().isVisible());
    // The options dataset is closed even after the failed write.
    QVERIFY(!s.dm().Optionen.active());
    QCOMPARE(s.window().refreshMinutes(), 5);
    QCOMPARE(s.window().tabStop(), 4);
    QCOMPARE(s.window().Timer1()->interval(), 5 * 60000);
    // The editors keep the old tab width; nothing is applied when the store fails.
    QCOMPARE(s.program->taskEditor().findChild<BoundMemo*>()->tabWidthChars(), 4);
    s.click("BTN_Abbrechen");
    QVERIFY(!s.dialog().isVisible());
}

void OptionsTest::absenceOption_data() {
    // With no stored value the field shows 10, as checked after the dialog opens.
    QTest::addColumn<int>("before"); // 0: none stored
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // 0: none stored; -1: refused, as before
    QTest::newRow("25") << 0 << "25" << 25;
    QTest::newRow("lowest") << 30 << "1" << 1;
    QTest::newRow("highest") << 0 << "240" << 240;
    // Typing the shown default when nothing is stored leaves the settings store without a value.
    QTest::newRow("the default unchanged stores nothing") << 0 << "10" << 0;
    // 0, 241 and an empty field are all outside 1 to 240 and are refused with the same message.
    QTest::newRow("0") << 30 << "0" << -1;
    QTest::newRow("241") << 0 << "241" << -1;
    QTest::newRow("empty") << 30 << "" << -1;
}

// "Abwesenheit nach … Minuten" is the user's own, in the settings store; the table keeps the
// other options as they are.
void OptionsTest::absenceOption() {
    QFETCH(int, before);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    Started s;
    QVERIFY(s.start(Row{5, 4, 0}));
    // Only a nonzero before is written, so rows with 0 start with no stored value at all.
    if (before != 0)
        AbsenceOption::setMinutes(before);
    // Reads the user-scope settings afresh on each call and yields an empty optional when no value
    // is stored.
    const auto storedValue = [] {
        return SettingsStore(SettingsStore::Scope::User)
            .readInteger(OrbentaKey, QStringLiteral("AbwesenheitMinuten"));
    };
    QVERIFY(s.openOptions());
    QCOMPARE(s.inDialog<QLabel>("LBL_Abwesenheit")->text(), QStringLiteral("Abwesenheit nach"));
    QCOMPARE(s.inDialog<QLabel>("LBL_AbwesenheitMinuten")->text(), QStringLiteral("Minuten"));
    QCOMPARE(s.inDialog<QLineEdit>("EDT_Abwesenheit")->text(),
             QString::number(before != 0 ? before : 10));

    s.type("EDT_Abwesenheit", typed);
    s.click("BTN_Speichern");
    // In every case the options table stays as written, since the absence minutes live in the
    // settings store.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{5, 4, 0})});
    if (stored < 0) {
        QCOMPARE(s.env.dialogs().shown().size(), 1);
        const auto& shown = s.env.dialogs().shown().first();
        QCOMPARE(shown.kind, MessageDialogs::Kind::Error);
        QCOMPARE(shown.title, QStringLiteral("Ungültige Eingabe"));
        QCOMPARE(shown.text,
                 QStringLiteral("Eine Abwesenheit kann nach 1 bis 240 Minuten erkannt werden."));
        QVERIFY(s.dialog().isVisible());
        QCOMPARE(QApplication::focusWidget(), s.inDialog("EDT_Abwesenheit"));
        // A refused value leaves the store as it was before the dialog opened.
        QCOMPARE(storedValue(), before != 0 ? std::optional<int>(before) : std::nullopt);
        // Cancelling closes the dialog that the refusal kept open.
        s.click("BTN_Abbrechen");
        return;
    }
    QVERIFY(s.env.dialogs().shown().isEmpty());
    QVERIFY(!s.dialog().isVisible());
    QCOMPARE(storedValue(), stored != 0 ? std::optional<int>(stored) : std::nullopt);
    QVERIFY(s.openOptions());
    // After a save, reopening shows what AbsenceOption now reports, such as 10 when nothing was
    // stored.
    QCOMPARE(s.inDialog<QLineEdit>("EDT_Abwesenheit")->text(),
             QString::number(AbsenceOption::minutes()));
}

void OptionsTest::onlyChangedColumnsAreWritten() {
    Started s;
    QVERIFY(s.start(Row{5, 4, 1}));
    // Another program changes every column after the launch.
    s.table->write(7, 8, 2);
    QVERIFY(s.openOptions());
    s.type("AdvEdit2", QStringLiteral("3"));
    s.click("BTN_Speichern");
    // Only the tab stop the user changed is written; refresh and scheme keep the other program's 7
    // and 2.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{7, 3, 2})});
    QCOMPARE(s.window().tabStop(), 3);
    // The refresh minutes in memory stay the 5 loaded at start.
    QCOMPARE(s.window().refreshMinutes(), 5);
}

// Each row names one way of leaving the dialog without saving.
void OptionsTest::choosingASchemeRecoloursAtOnceAndCancelRestores_data() {
    QTest::addColumn<QString>("cancelBy");
    QTest::newRow("A&bbrechen") << "button";
    QTest::newRow("Escape in the list") << "escape";
    QTest::newRow("Escape in a field") << "escape in field";
    QTest::newRow("the window's close button") << "close";
}

void OptionsTest::choosingASchemeRecoloursAtOnceAndCancelRestores() {
    QFETCH(QString, cancelBy);
    Started s;
    // Refresh 0 keeps the timer out of the way; scheme 1 is the starting point.
    QVERIFY(s.start(Row{0, 4, 1}));
    const ColourScheme& black = *colourScheme(1);
    const ColourScheme& olive = *colourScheme(5);
    QWidget* content = s.program->find(QStringLiteral("contentArea"));
    // grab() renders the widget, so the sampled pixel, 2 in from the bottom right corner, is the
    // colour actually painted.
    QCOMPARE(content->grab().toImage().pixelColor(content->width() - 2, content->height() - 2),
             black.contentBackground);

    QVERIFY(s.openOptions());
    auto* schemes = s.inDialog<QComboBox>("AdvComboBox1");
    schemes->setFocus();
    // Four Down presses from index 1 reach index 5, the scheme fetched as olive above.
    for (int step = 1; step <= 4; ++step)
        QTest::keyClick(schemes, Qt::Key_Down);
    QCOMPARE(schemes->currentText(), QStringLiteral("Office 2003 Olive"));

    // Every window at once, also one made only now; nothing stored yet.
    QDialog later;
    const QList<QWidget*> windows = {&s.window(),
                                     &s.dialog(),
                                     &s.program->editor(),
                                     &s.program->taskEditor(),
                                     &s.program->timeEditor(),
                                     &s.program->newFolderDialog(),
                                     &s.program->deletionWindow(),
                                     &later};
    for (QWidget* window : windows) {
        // The deletion window is left out of the palette check both here and after cancelling.
        if (window != &s.program->deletionWindow()) // white by design
            QCOMPARE(window->palette().color(QPalette::Window), olive.panel);
    }
    QCOMPARE(content->grab().toImage().pixelColor(content->width() - 2, content->height() - 2),
             olive.contentBackground);
    // So far the choice is only a preview: the table row and the window's scheme number are still
    // 1.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{0, 4, 1})});
    QCOMPARE(s.window().colourScheme(), 1);

    if (cancelBy == QLatin1String("button")) {
        s.click("BTN_Abbrechen");
    } else if (cancelBy == QLatin1String("escape")) {
        QTest::keyClick(schemes, Qt::Key_Escape);
    } else if (cancelBy == QLatin1String("escape in field")) {
        // Escape cancels even after a field was edited and while the field holds focus.
        s.type("AdvEdit2", QStringLiteral("8"));
        QTest::keyClick(s.inDialog<QLineEdit>("AdvEdit2"), Qt::Key_Escape);
    } else {
        s.dialog().close(); // as the window manager's close button does
    }
    QVERIFY(!s.dialog().isVisible());
    // After any way of closing, the main window is usable again and no modal window remains.
    QVERIFY(s.window().isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
    // Every window returns to scheme 1, including the dialog created during the preview.
    for (QWidget* window : windows) {
        if (window != &s.program->deletionWindow())
            QCOMPARE(window->palette().color(QPalette::Window), black.panel);
    }
    QCOMPARE(content->grab().toImage().pixelColor(content->width() - 2, content->height() - 2),
             black.contentBackground);
    QCOMPARE(s.table->rows(), QList<Row>{(Row{0, 4, 1})});
    QCOMPARE(s.window().colourScheme(), 1);
}

void OptionsTest::savedSchemeStaysAndIsStored() {
    Started s;
    QVERIFY(s.start(Row{0, 4, 1}));
    QVERIFY(s.openOptions());
    auto* schemes = s.inDialog<QComboBox>("AdvComboBox1");
    schemes->setFocus();
    // Up from index 1 reaches index 0.
    QTest::keyClick(schemes, Qt::Key_Up);
    QCOMPARE(schemes->currentText(), QStringLiteral("Office 2007 Blau"));
    s.click("BTN_Speichern");
    // Saving stores the scheme number and applies it to the main window.
    QCOMPARE(s.table->rows(), QList<Row>{(Row{0, 4, 0})});
    QCOMPARE(s.window().colourScheme(), 0);
    QCOMPARE(s.window().palette().color(QPalette::Window), colourScheme(0)->panel);
    // The next opening cancels back to the saved scheme.
    QVERIFY(s.openOptions());
    // The combo pointer from the first opening is reused, so this relies on the dialog being the
    // same object each time it opens.
    QTest::keyClick(schemes, Qt::Key_Down);
    s.click("BTN_Abbrechen");
    // Cancel restores the scheme saved in this session, 0, not the 1 the program started with.
    QCOMPARE(s.window().palette().color(QPalette::Window), colourScheme(0)->panel);
}

// Each row gives a page index and the datasets a tick must reopen there; the project details and
// files pages reopen none.
void OptionsTest::refreshTickRunsTheActivePagesList_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("rerun");

    QTest::newRow("overview") << 0 << QStringList{"Projekte", "AWV"};
    QTest::newRow("project details") << 1 << QStringList{};
    QTest::newRow("tasks") << 2 << QStringList{"Aufgaben"};
    QTest::newRow("time entries") << 3 << QStringList{"Time"};
    QTest::newRow("files") << 4 << QStringList{};
}

// A tick is F5 on the active page: the list the page shows is run again, with the rows another
// program added meanwhile.
void OptionsTest::refreshTickRunsTheActivePagesList() {
    QFETCH(int, page);
    QFETCH(QStringList, rerun);
    Started s;
    // A refresh of 2 minutes starts the timer with an interval of 120,000 ms.
    QVERIFY(s.start(Row{2, 4, 0}));
    QTimer* timer = s.window().Timer1();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2 * 60000);
    // The program starts on page 0, so only other pages are opened through navigation.
    if (page != 0)
        s.window().navigation()->openAt(page);
    QCOMPARE(s.window().AdvToolBarPager1()->activePage(), page);

    Tdm& dm = s.dm();
    QMap<QString, QSignalSpy*> opened;
    // One spy per dataset records afterOpen, keyed by dataset name; the spies are heap objects
    // freed by qDeleteAll below.
    for (Dataset* data : {&dm.Projekte, &dm.AWV, &dm.Aufgaben, &dm.Time})
        opened.insert(data->name(), new QSignalSpy(data, &Dataset::afterOpen));
    // -1 marks a closed task dataset; the count is used only on the tasks page, where it is
    // expected to be open.
    const int tasksBefore = dm.Aufgaben.active() ? dm.Aufgaben.recordCount() : -1;
    // A task under the web project is added through the database directly, as another program
    // would.
    addRowElsewhere(s.env.databaseFolder(), QStringLiteral("Aufgaben"),
                    QStringLiteral("ABezeichnung"), QStringLiteral("Neu von draußen"),
                    QStringLiteral("AProjectnr"), s.keys.webProject);

    // The timer's slot is called directly, standing for one tick, so the test need not wait two
    // minutes.
    s.window().Timer1Timer();

    QStringList reopened;
    for (auto it = opened.cbegin(); it != opened.cend(); ++it) {
        // Any afterOpen emission at all counts the dataset as reopened.
        if (!it.value()->isEmpty())
            reopened << it.key();
    }
    qDeleteAll(opened);
    // Both lists are sorted so the expected names may be given in any order.
    reopened.sort();
    rerun.sort();
    QCOMPARE(reopened, rerun);
    if (page == 2) {
        // On the tasks page the rerun list includes the outside row, both in the dataset and in
        // the grid.
        QCOMPARE(dm.Aufgaben.recordCount(), tasksBefore + 1);
        QCOMPARE(s.window().taskList()->grid()->model()->rowCount(), tasksBefore + 1);
    }
    // The timer goes on at its interval.
    QVERIFY(timer->isActive());
    // Calling the slot leaves the timer running at the same interval.
    QCOMPARE(timer->interval(), 2 * 60000);
}

void OptionsTest::refreshSkipsWhileAnEditorHoldsChanges() {
    Started s;
    QVERIFY(s.start(Row{2, 4, 0}));
    s.window().navigation()->openAt(PageToolBar::Todos);
    Tdm& dm = s.dm();
    // Before the edit the task list holds exactly the fixture's open web tasks.
    QCOMPARE(dm.Aufgaben.recordCount(), s.keys.openWebTasks);
    QTest::mouseClick(s.window().AdvToolBarPager1()->BTN_EditTodo, Qt::LeftButton);
    QVERIFY(s.program->taskEditor().isVisible());
    auto* title = s.program->taskEditor().findChild<QLineEdit*>(QStringLiteral("ABezeichnung"));
    QVERIFY(title);
    // Replacing the title puts the task dataset into edit mode with an unsaved change.
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Neu geplant"));
    addRowElsewhere(s.env.databaseFolder(), QStringLiteral("Aufgaben"),
                    QStringLiteral("ABezeichnung"), QStringLiteral("Neu von draußen"),
                    QStringLiteral("AProjectnr"), s.keys.webProject);

    // The spy is attached only now, so opens during setup are not counted.
    QSignalSpy opened(&dm.Aufgaben, &Dataset::afterOpen);
    s.window().Timer1Timer();
    // With unsaved changes the tick reopens nothing: the edit state and the typed title both
    // survive.
    QVERIFY(opened.isEmpty());
    QCOMPARE(dm.Aufgaben.state(), Dataset::State::Edit);
    QCOMPARE(title->text(), QStringLiteral("Neu geplant"));

    // Saved, the next tick runs the list with both rows.
    QTest::keyClick(title, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!s.program->taskEditor().isVisible());
    s.window().Timer1Timer();
    // Exactly one reopen, and the list now has one row more, the one added from outside.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(dm.Aufgaben.recordCount(), s.keys.openWebTasks + 1);
}

void OptionsTest::textIsReadableInEveryScheme_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QColor>("background");
    // One expected content background per scheme, in scheme number order; at(number) needs an
    // entry for every number below ColourSchemeCount.
    const QList<QColor> backgrounds = {QColor(0xBF, 0xDB, 0xFF), QColor(0x3A, 0x3A, 0x3A),
                                       QColor(0xD0, 0xD4, 0xDD), QColor(0xC4, 0xDA, 0xFA),
                                       QColor(0xFF, 0xFF, 0xFF), QColor(0xEA, 0xF0, 0xCF),
                                       QColor(0xD8, 0xD8, 0xE6)};
    for (int number = 0; number < ColourSchemeCount; ++number)
        QTest::newRow(qPrintable(colourScheme(number)->name)) << number << backgrounds.at(number);
}

// WCAG asks a contrast of at least 4.5 to 1 for text; every text role on the background it is
// drawn on, and every label and check box of every window as the scheme leaves it.
void OptionsTest::textIsReadableInEveryScheme() {
    QFETCH(int, number);
    QFETCH(QColor, background);
    const ColourScheme& scheme = *colourScheme(number);
    // The content background is pinned per scheme, so a changed colour is caught even when it
    // still passes the contrast check.
    QCOMPARE(scheme.contentBackground, background);
    // Every scheme must carry the default GridLook, so the selected-row pairs below are the same
    // in each.
    QCOMPARE(scheme.grid, GridLook()); // the selected row alike in every scheme

    // The palette the scheme gives windows; its text roles are checked against the roles they are
    // painted on.
    const QPalette palette = windowPalette(scheme);
    const QList<std::tuple<const char*, QColor, QColor>> pairs = {
        {"window text", palette.color(QPalette::WindowText), palette.color(QPalette::Window)},
        {"button text", palette.color(QPalette::ButtonText), palette.color(QPalette::Button)},
        {"field text", palette.color(QPalette::Text), palette.color(QPalette::Base)},
        {"alternate rows", palette.color(QPalette::Text), palette.color(QPalette::AlternateBase)},
        {"selected text", palette.color(QPalette::HighlightedText),
         palette.color(QPalette::Highlight)},
        {"tool tips", palette.color(QPalette::ToolTipText), palette.color(QPalette::ToolTipBase)},
        {"placeholder", palette.color(QPalette::PlaceholderText), palette.color(QPalette::Base)},
        {"text on the content area", scheme.text, scheme.contentBackground},
        {"tool bar top", scheme.barText, scheme.barTop},
        {"tool bar bottom", scheme.barText, scheme.barBottom},
        {"active page", scheme.barText, scheme.pageTop},
        {"button top", scheme.text, scheme.buttonTop},
        {"button bottom", scheme.text, scheme.buttonBottom},
        {"header top", scheme.headerText, scheme.headerTop},
        {"header bottom", scheme.headerText, scheme.headerBottom},
        {"hovered", Qt::black, HoverTop},
        {"hovered bottom", Qt::black, HoverBottom},
        {"pressed", Qt::black, PressedTop},
        {"pressed bottom", Qt::black, PressedBottom},
        {"selected row upper", scheme.grid.selectedText, scheme.grid.upperFrom},
        {"selected row upper end", scheme.grid.selectedText, scheme.grid.upperTo},
        {"selected row lower", scheme.grid.selectedText, scheme.grid.lowerFrom},
        {"selected row lower end", scheme.grid.selectedText, scheme.grid.lowerTo},
    };
    for (const auto& [what, text, ground] : pairs) {
        const double ratio = contrast(text, ground);
        // On failure the message names the pair, both colours and the ratio to two decimals.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4")
                                              .arg(QLatin1String(what), text.name(), ground.name())
                                              .arg(ratio, 0, 'f', 2)));
    }

    // Every window as it stands with the scheme applied.
    Started s;
    // The program is launched with this scheme stored, so its windows show the scheme as applied
    // at startup.
    QVERIFY(s.start(Row{0, 4, number}));
    QList<QWidget*> windows = {&s.window(),
                               &s.dialog(),
                               &s.program->editor(),
                               &s.program->taskEditor(),
                               &s.program->timeEditor(),
                               &s.program->newFolderDialog(),
                               &s.program->deletionWindow()};
    int checked = 0;
    for (QWidget* window : windows) {
        QList<QWidget*> texts;
        for (QLabel* label : window->findChildren<QLabel*>())
            texts << label;
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            texts << box;
        for (QWidget* text : texts) {
            // Polishing first applies style and palette, so the colour read below is the one the
            // widget would be drawn with.
            text->ensurePolished();
            // The ink is judged against the nearest painted background found by walking up the
            // parents.
            const QColor ground = backgroundOf(text, scheme);
            const QColor ink = text->palette().color(QPalette::WindowText);
            const double ratio = contrast(ink, ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 in %2: %3 on %4 is %5")
                                                  .arg(text->objectName(), window->objectName(),
                                                       ink.name(), ground.name())
                                                  .arg(ratio, 0, 'f', 2)));
            ++checked;
        }
    }
    // More than 40 checked widgets guards against the loop passing because few or no widgets were
    // found.
    QVERIFY(checked > 40);
}

ORBENTA_TEST_MAIN(OptionsTest)
#include "tst_options.moc"
