/*
 * Tests of the time entry editor, driven through TimeFixture much as a user drives it. Each test
 * starts its own fixture, opens the editor with newEntry or editEntry, types into widgets found by
 * object name, leaves fields, and then saves or cancels. It then checks the stored rows, the task
 * and project totals, and the dialogs the editor showed. Where a save will ask a question, the
 * answers are scripted before save is called. Nullable stored values are read as optional day
 * fractions and compared with a tolerance. Tests paired with a _data method run once per data row.
 */
#include "masterdata/lookupfield.h"
#include "timefixture.h"
#include "timerec/taskchoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

// The exact text of the error the editor shows when the end of the period lies before its start.
// errorsShown matches it word for word, so any other error is not counted.
const QString EffortError =
    QStringLiteral("Das Ende des eingegebenen Zeitraums kann nicht vor dem Begin sein!");

// Counts the shown dialogs of kind Error that have the title "Fehler!" and the effort text.
// effort() compares this count with the fixture's total of shown dialogs to prove that no other
// dialog appeared.
int errorsShown() {
    int count = 0;
    for (const auto& shown : MessageDialogs::instance().shown()) {
        if (shown.kind == Kind::Error && shown.title == QStringLiteral("Fehler!") &&
            shown.text == EffortError)
            ++count;
    }
    return count;
}

// Reads a date or time column as a double in days. A null field gives an empty optional, so a test
// can tell "no effort" apart from an effort of 0. For example, a start time of 00:00:01 reads as
// 1/86400.
std::optional<double> storedValue(Dataset& data, const char* column) {
    Field field = data.fieldByName(QLatin1String(column));
    if (field.isNull())
        return std::nullopt;
    return field.asDateTime();
}

// Two empty optionals count as equal, and an empty one never equals a set one. Two values are
// equal within 1e-9, which absorbs the rounding in day fractions such as 8.5/24 =
// 0.3541666666666667.
bool same(std::optional<double> a, std::optional<double> b) {
    if (!a || !b)
        return !a && !b;
    return qAbs(*a - *b) < 1e-9;
}

} // namespace

// Every slot builds its own TimeFixture, so no test sees the rows or dialogs of another.
class TimeEntryEditorTest : public QObject {
    Q_OBJECT
private slots:
    void newEntryDefaults();
    void effort_data();
    void effort();
    void savingFromADateFieldComputesTheEffort();
    void timeOfDayStoredAndShown();
    void clickingIntoATimeTypesOverIt_data();
    void clickingIntoATimeTypesOverIt();
    void endTimeJudgedWhenLeft_data();
    void endTimeJudgedWhenLeft();
    void forgottenEndTimeLeavesTheTotals();
    void editShowsStoredEffortWithoutRecomputing();
    void periodChecks_data();
    void periodChecks();
    void noToStartQuestionThenCancelStoresNothing();
    void noPeriodLimitsAskNothing();
    void totalsOfOneTask();
    void movingAnEntryFixesBothTotals();
    void removingTheTask();
    void taskDoneSinceKeepsItsTitleAndPeriod();
    void taskOutsideTheChoiceIsNamed_data();
    void taskOutsideTheChoiceIsNamed();
    void unknownTaskCreatesNoRow();
    void projectListRerunWhileOpen();
    void textFieldsHoldTheirColumn_data();
    void textFieldsHoldTheirColumn();
    void engineErrorKeepsTheEditorOpen_data();
    void engineErrorKeepsTheEditorOpen();
    void billable_data();
    void billable();
};

void TimeEntryEditorTest::newEntryDefaults() {
    // Shortly before midnight, with the project long over.
    const FixedClock clock(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    TimeFixture f;
    QVERIFY(f.start());
    // Before newEntry the caption is plain. The project's name joins it only once an entry is
    // open.
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Zeiterfassung"));
    f.form->newEntry();
    QVERIFY(f.shown());
    // The project name is quoted in single quotes, and the quotes inside it are doubled, so Haus
    // 'Süd' appears as 'Haus ''Süd'''.
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Zeiterfassung zu Projekt: 'Haus ''Süd'''"));
    // Both dates default to today's date from the fixed clock. This holds even one second before
    // midnight.
    QCOMPARE(f.text("DatumVon"), QStringLiteral("28.02.2026"));
    QCOMPARE(f.text("DatumBis"), QStringLiteral("28.02.2026"));
    QCOMPARE(f.get<QTimeEdit>("AdvDateTimePicker1")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(f.get<QTimeEdit>("AdvDateTimePicker2")->text(), QStringLiteral("00:00:00"));
    // The effort is shown as hours and minutes. A new entry shows 00:00 while its stored effort is
    // still null.
    QCOMPARE(f.effortShown(), QStringLiteral("00:00"));
    QCOMPARE(QApplication::focusWidget(), f.get("DBLUEdit1"));
    // The open tasks of the project are offered, none chosen; the persons not marked deleted.
    auto* tasks = f.get<TaskChoice>("DBLookupComboBox1");
    QCOMPARE(tasks->titles(),
             (QStringList{QStringLiteral("Entwurf"), QStringLiteral("Umsetzung")}));
    QCOMPARE(tasks->currentText(), QString());
    QCOMPARE(f.get<LookupField>("Durchgef")->choices(),
             (QStringList{QStringLiteral("Anna Schmidt"), QStringLiteral("Ben Ott")}));
    // The new entry is an insert in the list's own dataset. Its effort stays null until a date or
    // time field is left.
    QCOMPARE(f.dm.Time.state(), Dataset::State::Insert);
    QVERIFY(f.dm.Time.fieldByName(QStringLiteral("Aufwand")).isNull());

    // Leaving a date field at once computes an effort of nothing.
    f.get("DatumVon")->setFocus(Qt::TabFocusReason);
    // Leaving a date field computes the effort. Equal dates without times give 0, so the field
    // goes from null to 0.
    f.leave();
    QVERIFY(!f.dm.Time.fieldByName(QStringLiteral("Aufwand")).isNull());
    QCOMPARE(f.dm.Time.fieldByName(QStringLiteral("Aufwand")).asDateTime(), 0.0);

    f.typeInto("DBLUEdit1", QStringLiteral("Besprechung"));
    f.typeInto("Durchgef", QStringLiteral("Ben Ott"));
    f.typeInto("DBAdvMemo1", QStringLiteral("Protokoll"));
    // Today lies after the end of the project.
    f.env.dialogs().scriptAnswers({Answer::Yes});
    // The scripted Yes answers the question about the project end, so the save completes and the
    // editor closes.
    f.save();
    QVERIFY(!f.form->isVisible());
    // That question is the only dialog, under the title "Projektfehler!"; leaving the field and
    // saving raised nothing else.
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QCOMPARE(f.env.dialogs().shown().first().title, QStringLiteral("Projektfehler!"));
    auto entry = f.lastEntry();
    QCOMPARE(entry->fieldByName(QStringLiteral("PRID")).asInteger(), f.project);
    QCOMPARE(entry->fieldByName(QStringLiteral("Bezeichnung")).asString(),
             QStringLiteral("Besprechung"));
    QCOMPARE(entry->fieldByName(QStringLiteral("Bearbeiter")).asString(),
             QStringLiteral("Ben Ott"));
    QCOMPARE(entry->fieldByName(QStringLiteral("Beschreibung")).asString(),
             QStringLiteral("Protokoll"));
    // With no task chosen, the task number and the task title are both stored null, not as 0 or as
    // empty text.
    QVERIFY(entry->fieldByName(QStringLiteral("AID")).isNull());
    QVERIFY(entry->fieldByName(QStringLiteral("ABezeichnung")).isNull());
    QCOMPARE(DateTimeValue::toDate(entry->fieldByName(QStringLiteral("VonDatum")).asDateTime()),
             QDate(2026, 2, 28));
    // The list's own dataset shows the row without a re-run.
    QCOMPARE(f.dm.Time.recordCount(), 1);
    // A zero effort still brings the project total up to date, and it shows as 00:00.
    QCOMPARE(f.projectTotal(), QStringLiteral("00:00"));
}

// The period typed in, end before start (so that typing the hours passes through no negative
// period with an end time), then the field left.
void TimeEntryEditorTest::effort_data() {
    QTest::addColumn<QString>("vonDate");
    QTest::addColumn<QString>("vonTime");
    QTest::addColumn<QString>("bisDate");
    QTest::addColumn<QString>("bisTime");
    QTest::addColumn<double>("effort"); // NaN: left empty
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("error");

    // A quiet NaN marks rows whose effort must stay null. effort() recognises it because NaN is
    // the only value for which effort == effort is false.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // 09:00 to 17:30 on one day is 8.5 hours, and 8.5 / 24 = 0.3541666666666667 of a day, shown as
    // 08:30.
    QTest::newRow("one day") << "23.06.2009"
                             << "090000"
                             << "23.06.2009"
                             << "173000" << 0.3541666666666667 << "08:30" << false;
    // 22:00 to 01:30 on the next day is 3.5 hours, and 3.5 / 24 = 0.1458333333333333 of a day,
    // shown as 03:30.
    QTest::newRow("past midnight") << "23.06.2009"
                                   << "220000"
                                   << "24.06.2009"
                                   << "013000" << 0.1458333333333333 << "03:30" << false;
    // 22.06. 08:00 to 24.06. 11:00 is 51 hours, which is 2.125 days. The display keeps counting
    // hours and shows 51:00 rather than days.
    QTest::newRow("several days") << "22.06.2009"
                                  << "080000"
                                  << "24.06.2009"
                                  << "110000" << 2.125 << "51:00" << false;
    // An end one hour before the start raises the error once. The effort is stored as 0, never as
    // a negative value.
    QTest::newRow("end before start") << "23.06.2009"
                                      << "090000"
                                      << "23.06.2009"
                                      << "080000" << 0.0 << "00:00" << true;
    // No end time yet: no effort so far, never a negative one.
    QTest::newRow("end time midnight") << "23.06.2009"
                                       << "090000"
                                       << "23.06.2009"
                                       << "000000" << none << "00:00" << false;
    // Without an end date no effort is computed, and the entry is stored with a null effort.
    QTest::newRow("one date only") << "23.06.2009"
                                   << "090000"
                                   << ""
                                   << "173000" << none << "00:00" << false;
}

void TimeEntryEditorTest::effort() {
    QFETCH(QString, vonDate);
    QFETCH(QString, vonTime);
    QFETCH(QString, bisDate);
    QFETCH(QString, bisTime);
    QFETCH(double, effort);
    QFETCH(QString, shown);
    QFETCH(bool, error);

    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    f.typeInto("DatumBis", bisDate);
    f.typeInto("DatumVon", vonDate);
    f.typeTime("AdvDateTimePicker2", bisTime);
    f.typeTime("AdvDateTimePicker1", vonTime);
    f.leave();
    QCOMPARE(f.effortShown(), shown);
    // Raised once, when the start time was left; never while it was typed.
    QCOMPARE(errorsShown(), error ? 1 : 0);
    // The total of shown dialogs must equal the number of effort errors, so no other dialog came
    // up.
    QCOMPARE(f.env.dialogs().shown().size(), errorsShown());
    QCOMPARE(errorsShown() > 0, error);

    f.save();
    QVERIFY(!f.form->isVisible());
    auto entry = f.lastEntry();
    // The NaN rows turn into an expected empty optional; all other rows expect exactly their
    // effort.
    QVERIFY(same(storedValue(*entry, "Aufwand"),
                 effort == effort ? std::optional<double>(effort) : std::nullopt));
}

// Ctrl+S with the focus still in a changed date field: the stored effort belongs to the period
// stored, not to the one before the last change.
void TimeEntryEditorTest::savingFromADateFieldComputesTheEffort() {
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("24.06.2009"));
    // The save comes while the focus is still in DatumBis, with no leave() before it.
    f.save();
    QVERIFY(!f.form->isVisible());
    // 23.06. to 24.06. without times is one full day: an effort of 1.0 and a project total of
    // 24:00.
    QVERIFY(same(storedValue(*f.lastEntry(), "Aufwand"), 1.0));
    QCOMPARE(f.projectTotal(), QStringLiteral("24:00"));
}

void TimeEntryEditorTest::timeOfDayStoredAndShown() {
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("24.06.2009"));
    // The start time is one second past midnight. The end time stays at its default, 00:00:00.
    f.typeTime("AdvDateTimePicker1", QStringLiteral("000001"));
    f.leave();
    f.save();
    QVERIFY(!f.form->isVisible());
    auto entry = f.lastEntry();
    // One second is 1/86400 of a day.
    QVERIFY(same(storedValue(*entry, "VonUhrzeit"), 1.0 / 86400));
    // An end time left at midnight is stored as null, not as 0.
    QVERIFY(!storedValue(*entry, "BisUhrzeit"));
    // From 23.06. 00:00:01 to 24.06. 00:00 is one day less one second.
    QVERIFY(same(storedValue(*entry, "Aufwand"), 1.0 - 1.0 / 86400));

    // Reopened: the empty time shows as midnight, the stored one to the second.
    f.loadTimes();
    f.form->editEntry();
    QVERIFY(f.shown());
    QCOMPARE(f.get<QTimeEdit>("AdvDateTimePicker1")->text(), QStringLiteral("00:00:01"));
    QCOMPARE(f.get<QTimeEdit>("AdvDateTimePicker2")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(f.text("DatumVon"), QStringLiteral("23.06.2009"));
    // 86399 seconds are 23 h 59 min 59 s. The display cuts this to 23:59 rather than rounding up
    // to 24:00.
    QCOMPARE(f.effortShown(), QStringLiteral("23:59"));
    f.cancel();
    QVERIFY(!f.form->isVisible());
}

void TimeEntryEditorTest::clickingIntoATimeTypesOverIt_data() {
    QTest::addColumn<int>("character"); // clicked on, in "HH:mm:ss"
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("effort");
    // Cursor positions in "HH:mm:ss": 1 lies in the hours, 3 in the minutes and 7 in the seconds.
    // Typing "12" fills the section that was clicked.
    QTest::newRow("hours") << 1 << "12:00:00"
                           << "12:00";
    QTest::newRow("minutes") << 3 << "00:12:00"
                             << "00:12";
    // Twelve seconds after a start of midnight shows as 00:00, because the effort is shown only to
    // the minute.
    QTest::newRow("seconds") << 7 << "00:00:12"
                             << "00:00";
}

void TimeEntryEditorTest::clickingIntoATimeTypesOverIt() {
    QFETCH(int, character);
    QFETCH(QString, time);
    QFETCH(QString, effort);
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    auto* field = f.get<QTimeEdit>("AdvDateTimePicker2");
    auto* text = field->findChild<QLineEdit*>();
    QVERIFY(text);
    // Where a click puts the cursor before the character.
    const int y = text->height() / 2;
    int x = 0;
    // Steps through the pixel columns at mid-height until a click there would put the cursor at
    // the wanted position. The QVERIFY that follows fails if no column in the field's width does.
    while (x < text->width() && text->cursorPositionAt(QPoint(x, y)) != character)
        ++x;
    QVERIFY(x < text->width());
    // The click focuses the end time and selects the section under the cursor, so the typed digits
    // go into that section.
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("12"));
    // Only the clicked section changes; the other sections stay at 00.
    QCOMPARE(field->text(), time);
    QCOMPARE(f.effortShown(), effort);
}

// The end time typed digit by digit, or spun up hour by hour, passes through times before the
// start: the effort shown follows every step, the error waits until the field is left.
void TimeEntryEditorTest::endTimeJudgedWhenLeft_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("effort");
    // After "1" the hour is 01, before the 09:00 start, so 00:00 is shown. After "17" it is 17:00,
    // which shows 08:00. The minutes "30" then give 17:30 and 08:30.
    QTest::newRow("typed") << QList<int>{Qt::Key_1, Qt::Key_7, Qt::Key_3, Qt::Key_0} << "17:30:00"
                           << "08:30";
    // Seventeen Up presses spin the hour from 00 to 17. The second press reaches 02:00, still
    // before the start, so 00:00 is still shown.
    QTest::newRow("spun") << QList<int>(17, Qt::Key_Up) << "17:00:00"
                          << "08:00";
}

void TimeEntryEditorTest::endTimeJudgedWhenLeft() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, time);
    QFETCH(QString, effort);
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("23.06.2009"));
    // Four digits fill the hours and minutes, giving 09:00:00.
    f.typeTime("AdvDateTimePicker1", QStringLiteral("0900"));
    f.leave();
    QCOMPARE(f.effortShown(), QStringLiteral("00:00"));

    // A click into the hours of the end time, as people do.
    auto* field = f.get<QTimeEdit>("AdvDateTimePicker2");
    auto* text = field->findChild<QLineEdit*>();
    QVERIFY(text);
    const int y = text->height() / 2;
    int x = 0;
    // Position 1 lies inside the hours, which the currentSection check confirms.
    while (x < text->width() && text->cursorPositionAt(QPoint(x, y)) != 1)
        ++x;
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QVERIFY(field->hasFocus());
    QCOMPARE(field->currentSection(), QDateTimeEdit::HourSection);
    QStringList shown;
    for (const int key : keys) {
        QTest::keyClick(field, Qt::Key(key));
        shown << f.effortShown();
        // No dialog appears while the keys arrive, even though the time passes through values
        // before the start.
        QCOMPARE(f.env.dialogs().shown().size(), 0);
    }
    QCOMPARE(field->text(), time);
    QCOMPARE(f.effortShown(), effort);
    // Before the start at the first step: nothing yet, then the hours as they come.
    QCOMPARE(shown.first(), QStringLiteral("00:00"));
    QCOMPARE(shown.at(1),
             keys.first() == Qt::Key_Up ? QStringLiteral("00:00") : QStringLiteral("08:00"));
    f.leave();
    QCOMPARE(f.env.dialogs().shown().size(), 0);

    // Left with an end before the start: the error, once.
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    // Typing into the hours again gives 08:00:00, one hour before the start. This raises no dialog
    // until the field is left.
    QTest::keyClicks(field, QStringLiteral("0800"));
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    QCOMPARE(field->text(), QStringLiteral("08:00:00"));
    // An end before the start shows 00:00, not a negative duration.
    QCOMPARE(f.effortShown(), QStringLiteral("00:00"));
    f.leave();
    QCOMPARE(errorsShown(), 1);
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    QCOMPARE(f.effortShown(), QStringLiteral("00:00"));
    // Saving is still possible and asks no more.
    f.save();
    QVERIFY(!f.form->isVisible());
    // Saving does not repeat the error it raised on leaving the field.
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    // The effort is stored as 0.
    QVERIFY(same(storedValue(*f.lastEntry(), "Aufwand"), 0.0));
}

// Start 09:00, end on the same day without a time: no effort yet, nothing drops.
void TimeEntryEditorTest::forgottenEndTimeLeavesTheTotals() {
    TimeFixture f;
    QVERIFY(f.start());
    // Two entries on Entwurf. The first runs 09:00 to 17:30. The second has the same start and,
    // for the empty string, no end time.
    for (const char* end : {"173000", ""}) {
        f.form->newEntry();
        QVERIFY(f.shown());
        auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
        tasks->setFocus(Qt::TabFocusReason);
        // Down in the empty task choice selects the first task offered, Entwurf.
        QTest::keyClick(tasks, Qt::Key_Down);
        f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
        f.typeInto("DatumBis", QStringLiteral("23.06.2009"));
        f.typeTime("AdvDateTimePicker1", QStringLiteral("090000"));
        f.leave();
        // The empty string's first character is the terminator, so the second pass never touches
        // the end time.
        if (*end) {
            f.typeTime("AdvDateTimePicker2", QLatin1String(end));
            f.leave();
        }
        f.save();
        QVERIFY(!f.form->isVisible());
    }
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    auto entry = f.lastEntry();
    // The second entry, which has no end time, keeps a null effort.
    QVERIFY(!storedValue(*entry, "Aufwand"));
    // The entry keeps its dates and its start; the end time can follow.
    QVERIFY(same(storedValue(*entry, "VonDatum"), TimeFixture::day(2009, 6, 23)));
    QVERIFY(same(storedValue(*entry, "BisDatum"), TimeFixture::day(2009, 6, 23)));
    // 09:00 is 9/24 = 0.375 of a day.
    QVERIFY(same(storedValue(*entry, "VonUhrzeit"), 0.375));
    QVERIFY(!storedValue(*entry, "BisUhrzeit"));
    // The totals hold only the first entry, 8.5 hours = 0.3541666666666667 of a day, shown as
    // 08:30. The null effort adds nothing.
    QVERIFY(same(f.taskTotal(f.entwurf), 0.3541666666666667));
    QCOMPARE(f.projectTotal(), QStringLiteral("08:30"));
    f.loadTimes();
    // Selects the entry without an end time before reopening it.
    f.dm.Time.last();
    f.form->editEntry();
    QVERIFY(f.shown());
    // The null effort shows as 00:00.
    QCOMPARE(f.effortShown(), QStringLiteral("00:00"));
    f.cancel();
}

void TimeEntryEditorTest::editShowsStoredEffortWithoutRecomputing() {
    TimeFixture f;
    QVERIFY(f.start());
    // The stored effort does not match the period: opening must not change it.
    const int id = f.addEntry(f.entwurf, 0.5);
    f.loadTimes();
    f.form->editEntry();
    QVERIFY(f.shown());
    // Editing an entry also puts the focus on the title field.
    QCOMPARE(QApplication::focusWidget(), f.get("DBLUEdit1"));
    // The stored 0.5 of a day shows as 12:00.
    QCOMPARE(f.effortShown(), QStringLiteral("12:00"));
    QCOMPARE(f.get<QComboBox>("DBLookupComboBox1")->currentText(), QStringLiteral("Entwurf"));
    QCOMPARE(f.text("DatumBis"), QStringLiteral("23.06.2009"));
    f.typeInto("DBLUEdit1", QStringLiteral("Umbenannt"));
    f.save();
    QVERIFY(!f.form->isVisible());
    auto entry = f.entry(id);
    // The rename saves the stored 0.5 unchanged, so the task total stays at 0.5 and the project
    // total at 12:00.
    QVERIFY(same(storedValue(*entry, "Aufwand"), 0.5));
    QCOMPARE(entry->fieldByName(QStringLiteral("Bezeichnung")).asString(),
             QStringLiteral("Umbenannt"));
    // The task title is kept in the entry as well as its number.
    QCOMPARE(entry->fieldByName(QStringLiteral("ABezeichnung")).asString(),
             QStringLiteral("Entwurf"));
    QVERIFY(same(f.taskTotal(f.entwurf), 0.5));
    QCOMPARE(f.projectTotal(), QStringLiteral("12:00"));
}

void TimeEntryEditorTest::periodChecks_data() {
    QTest::addColumn<bool>("onTask"); // the task Entwurf, 22.06. to 24.06.; else the project
    QTest::addColumn<QString>("von");
    QTest::addColumn<QString>("bis");
    QTest::addColumn<QString>("question"); // first line; empty: none
    QTest::addColumn<bool>("yes");

    const QString taskStart =
        QStringLiteral("Die Anfangszeit der Zeiterfassung liegt vor dem Beginn der Aufgabe.");
    const QString taskEnd =
        QStringLiteral("Das Ende der Zeiterfassung liegt nach dem Ende der Aufgabe.");
    const QString projectStart = QStringLiteral(
        "Die Anfangszeit der Zeiterfassung liegt vor dem Startdatums des Projektes.");
    const QString projectEnd =
        QStringLiteral("Das Ende der Zeiterfassung liegt nach dem Projektende.");

    // Dates equal to the task's limits raise no question, so the limits themselves lie inside the
    // period.
    QTest::newRow("task limits equal") << true << "22.06.2009"
                                       << "24.06.2009"
                                       << "" << true;
    // A start of 21.06. lies one day before the task's start on 22.06.
    QTest::newRow("task start before, no") << true << "21.06.2009"
                                           << "23.06.2009" << taskStart << false;
    QTest::newRow("task start before, yes") << true << "21.06.2009"
                                            << "23.06.2009" << taskStart << true;
    // An end of 25.06. lies one day after the task's end on 24.06.
    QTest::newRow("task end after, no") << true << "23.06.2009"
                                        << "25.06.2009" << taskEnd << false;
    QTest::newRow("task end after, yes") << true << "23.06.2009"
                                         << "25.06.2009" << taskEnd << true;
    // The project runs from 01.06. to 30.06. in these rows; dates equal to those limits ask
    // nothing either.
    QTest::newRow("project limits equal") << false << "01.06.2009"
                                          << "30.06.2009"
                                          << "" << true;
    QTest::newRow("project start before, no") << false << "31.05.2009"
                                              << "02.06.2009" << projectStart << false;
    QTest::newRow("project end after, no") << false << "29.06.2009"
                                           << "01.07.2009" << projectEnd << false;
    QTest::newRow("project end after, yes") << false << "29.06.2009"
                                            << "01.07.2009" << projectEnd << true;
    // Without an end date there is no end to check, so nothing is asked.
    QTest::newRow("no end date") << true << "23.06.2009"
                                 << ""
                                 << "" << true;
}

void TimeEntryEditorTest::periodChecks() {
    QFETCH(bool, onTask);
    QFETCH(QString, von);
    QFETCH(QString, bis);
    QFETCH(QString, question);
    QFETCH(bool, yes);

    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    if (onTask) {
        auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
        tasks->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tasks, Qt::Key_Down); // the first task, Entwurf
        QCOMPARE(tasks->currentText(), QStringLiteral("Entwurf"));
    }
    f.typeInto("DatumVon", von);
    f.typeInto("DatumBis", bis);
    f.typeInto("DBLUEdit1", QStringLiteral("Kontrolle"));
    // Forgets any dialogs shown while typing, so that only the dialogs raised by the save are
    // checked.
    f.env.dialogs().clearShown();
    // An answer is scripted only when a question is expected; with no question there is nothing to
    // answer.
    if (!question.isEmpty())
        f.env.dialogs().scriptAnswers({yes ? Answer::Yes : Answer::No});
    const int before = f.entryCount();
    f.save();

    const auto& shown = f.env.dialogs().shown();
    if (question.isEmpty()) {
        QCOMPARE(shown.size(), 0);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, Kind::YesNoQuestion);
        QCOMPARE(shown.first().title, QStringLiteral("Projektfehler!"));
        // The question's first line is the reason, followed by a fixed line asking whether to
        // store the time anyway.
        QCOMPARE(shown.first().text,
                 question + QStringLiteral("\nSoll die Zeit trotzdem übernommen werden?"));
    }
    if (yes) {
        QVERIFY(!f.form->isVisible());
        QCOMPARE(f.entryCount(), before + 1);
        auto entry = f.lastEntry();
        QCOMPARE(entry->fieldByName(QStringLiteral("ABezeichnung")).asString(),
                 onTask ? QStringLiteral("Entwurf") : QString());
        // With no task, the task number reads back as 0 through asInteger.
        QCOMPARE(entry->fieldByName(QStringLiteral("AID")).asInteger(), onTask ? f.entwurf : 0);
    } else {
        // The dialog stays, nothing is stored, the date asked about has the focus.
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.entryCount(), before);
        const bool startAsked = question.contains(QStringLiteral("Anfangszeit"));
        // After No, the focus goes to DatumVon for a question about the start, and to DatumBis
        // otherwise.
        QCOMPARE(QApplication::focusWidget(), f.get(startAsked ? "DatumVon" : "DatumBis"));
        // The entry stays in its insert, so the user can change the date and save again.
        QCOMPARE(f.dm.Time.state(), Dataset::State::Insert);
    }
}

void TimeEntryEditorTest::noToStartQuestionThenCancelStoresNothing() {
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    // The short form "1.1.2009" is accepted. That date lies before the project's start, so the
    // save asks, and the scripted No keeps the editor open.
    f.typeInto("DatumVon", QStringLiteral("1.1.2009"));
    f.env.dialogs().scriptAnswers({Answer::No});
    f.save();
    QVERIFY(f.form->isVisible());
    // Cancelling after the refused save drops the insert. Nothing is stored, and the list's
    // dataset is back to Browse with no rows.
    f.cancel();
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.entryCount(), 0);
    QCOMPARE(f.dm.Time.recordCount(), 0);
    QCOMPARE(f.dm.Time.state(), Dataset::State::Browse);
}

// A project without a period, and a task without one: nothing to check against.
void TimeEntryEditorTest::noPeriodLimitsAskNothing() {
    TimeFixture f;
    // start(false) sets up the fixture's project without a period.
    QVERIFY(f.start(false));
    for (const bool onTask : {false, true}) {
        f.form->newEntry();
        QVERIFY(f.shown());
        if (onTask) {
            auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
            tasks->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tasks, Qt::Key_Down);
            // A second Down moves on to Umsetzung, the second open task.
            QTest::keyClick(tasks, Qt::Key_Down);
            QCOMPARE(tasks->currentText(), QStringLiteral("Umsetzung"));
        }
        // A period from 1990 to 2030 would cross any limit, yet no dialog appears.
        f.typeInto("DatumVon", QStringLiteral("01.01.1990"));
        f.typeInto("DatumBis", QStringLiteral("31.12.2030"));
        f.save();
        QVERIFY(!f.form->isVisible());
    }
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    QCOMPARE(f.entryCount(), 2);
}

// Entries on one task, through the editor: each save brings both totals up to date.
void TimeEntryEditorTest::totalsOfOneTask() {
    TimeFixture f;
    QVERIFY(f.start());
    const struct {
        const char* from;
        const char* to;
    } periods[] = {{"090000", "180000"}, {"080000", "200000"}};
    for (const auto& period : periods) {
        f.form->newEntry();
        QVERIFY(f.shown());
        auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
        tasks->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tasks, Qt::Key_Down);
        f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
        f.typeInto("DatumBis", QStringLiteral("23.06.2009"));
        // The end time is typed before the start time, so typing never passes through a negative
        // period.
        f.typeTime("AdvDateTimePicker2", QLatin1String(period.to));
        f.typeTime("AdvDateTimePicker1", QLatin1String(period.from));
        f.leave();
        f.save();
        QVERIFY(!f.form->isVisible());
    }
    QVERIFY(same(f.taskTotal(f.entwurf), 0.875));
    QCOMPARE(f.projectTotal(), QStringLiteral("21:00"));
    // A negative effort (stored by an older version) counts with its sign.
    f.addEntry(f.entwurf, -0.125);

    // An entry with an empty effort adds nothing.
    f.form->newEntry();
    QVERIFY(f.shown());
    auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
    tasks->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tasks, Qt::Key_Down);
    // Emptying the end date leaves this entry's effort null.
    f.typeInto("DatumBis", QString());
    f.save();
    QVERIFY(!f.form->isVisible());
    QVERIFY(!storedValue(*f.lastEntry(), "Aufwand"));
    // After this save the totals include the entry written directly with -0.125. That gives 0.875
    // − 0.125 = 0.75 of a day, which is 21 − 3 = 18 hours.
    QVERIFY(same(f.taskTotal(f.entwurf), 0.75));
    QCOMPARE(f.projectTotal(), QStringLiteral("18:00"));
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    // The task choice is back on the open tasks of the project.
    QCOMPARE(f.dm.Aufgaben.recordCount(), 2);
}

void TimeEntryEditorTest::movingAnEntryFixesBothTotals() {
    TimeFixture f;
    QVERIFY(f.start());
    // Entwurf gets 0.25 + 0.5 = 0.75 and Umsetzung gets 0.125, so the project holds 0.875 in all.
    f.addEntry(f.entwurf, 0.25);
    f.addEntry(f.entwurf, 0.5);
    f.addEntry(f.umsetzung, 0.125);
    f.loadTimes();
    f.dm.Time.first(); // the first entry, 0.25 on Entwurf
    f.form->editEntry();
    QVERIFY(f.shown());
    auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
    tasks->setFocus(Qt::TabFocusReason);
    // Down moves the choice from the entry's Entwurf to the next task, Umsetzung.
    QTest::keyClick(tasks, Qt::Key_Down);
    QCOMPARE(tasks->currentText(), QStringLiteral("Umsetzung"));
    f.save();
    QVERIFY(!f.form->isVisible());
    // Entwurf loses the 0.25 and drops to 0.5. Umsetzung gains it and rises to 0.375. The project
    // stays at 0.875 = 21:00.
    QVERIFY(same(f.taskTotal(f.entwurf), 0.5));
    QVERIFY(same(f.taskTotal(f.umsetzung), 0.375));
    QCOMPARE(f.projectTotal(), QStringLiteral("21:00"));
    // There are still three rows, so moving the entry updated it rather than adding one.
    QCOMPARE(f.lastEntry()->recordCount(), 3);
}

void TimeEntryEditorTest::removingTheTask() {
    TimeFixture f;
    QVERIFY(f.start());
    const int id = f.addEntry(f.entwurf, 0.25);
    f.loadTimes();
    f.form->editEntry();
    QVERIFY(f.shown());
    // This button clears the task choice and records the task it removed in removedTask().
    QTest::mouseClick(f.get<QToolButton>("AdvGlowButton3"), Qt::LeftButton);
    QCOMPARE(f.get<QComboBox>("DBLookupComboBox1")->currentText(), QString());
    QCOMPARE(f.form->removedTask(), f.entwurf);
    f.save();
    QVERIFY(!f.form->isVisible());
    auto entry = f.entry(id);
    // Removing the task stores both the task number and the task title as null.
    QVERIFY(entry->fieldByName(QStringLiteral("AID")).isNull());
    QVERIFY(entry->fieldByName(QStringLiteral("ABezeichnung")).isNull());
    // The task has no entry left: its total is 0, which the task list shows as nothing.
    QVERIFY(same(f.taskTotal(f.entwurf), 0.0));
    // The entry's 0.25 of a day stays in the project total as 06:00.
    QCOMPARE(f.projectTotal(), QStringLiteral("06:00"));

    // Reopened, the removed task number is forgotten.
    f.form->editEntry();
    QVERIFY(f.shown());
    QCOMPARE(f.form->removedTask(), 0);
    f.cancel();
}

void TimeEntryEditorTest::taskDoneSinceKeepsItsTitleAndPeriod() {
    TimeFixture f;
    QVERIFY(f.start());
    // An entry of 0.25 on the done task Abnahme, with the entry title "Abnahmetermin".
    const int id = f.addEntry(f.abnahme, 0.25, QStringLiteral("Abnahmetermin"));
    f.loadTimes();
    f.form->editEntry();
    QVERIFY(f.shown());
    // Not among the choices; the entry still carries it.
    QCOMPARE(f.get<TaskChoice>("DBLookupComboBox1")->currentText(), QString());
    QCOMPARE(f.get<TaskChoice>("DBLookupComboBox1")->shownText(),
             QStringLiteral("Abnahme (erledigt)"));
    // 23.06. lies after the end of the done task (10.06.), not of the project.
    f.env.dialogs().scriptAnswers({Answer::Yes});
    f.save();
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.env.dialogs().shown().size(), 1);
    // The only question is about the task's end, not the project's.
    QCOMPARE(f.env.dialogs().shown().first().text,
             QStringLiteral("Das Ende der Zeiterfassung liegt nach dem Ende der Aufgabe.\nSoll "
                            "die Zeit trotzdem übernommen werden?"));
    auto entry = f.entry(id);
    QCOMPARE(entry->fieldByName(QStringLiteral("AID")).asInteger(), f.abnahme);
    // The entry keeps the done task's number and carries its title.
    QCOMPARE(entry->fieldByName(QStringLiteral("ABezeichnung")).asString(),
             QStringLiteral("Abnahme"));
    // The done task's total holds the entry's 0.25.
    QVERIFY(same(f.taskTotal(f.abnahme), 0.25));
}

// A task done or deleted since the entry was booked is named in the choice, marked, as the entry
// stores it; removing it from the entry leaves the choice empty.
void TimeEntryEditorTest::taskOutsideTheChoiceIsNamed_data() {
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("stored"); // the entry's own task title
    QTest::addColumn<QString>("shown");
    // A title stored in the entry takes precedence over the task's own, marked as done.
    QTest::newRow("done") << false << "Abnahme alt"
                          << "Abnahme alt (erledigt)";
    // With no title stored, the name comes from the task itself, Abnahme.
    QTest::newRow("done, no title stored") << false << ""
                                           << "Abnahme (erledigt)";
    // For a task number with no task row, only the stored title is available, and it is marked as
    // deleted.
    QTest::newRow("deleted") << true << "Altlast"
                             << "Altlast (gelöscht)";
}

void TimeEntryEditorTest::taskOutsideTheChoiceIsNamed() {
    QFETCH(bool, deleted);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TimeFixture f;
    QVERIFY(f.start());
    // 9999 is a task number with no task row behind it.
    f.addEntry(deleted ? 9999 : f.abnahme, 0.25, QStringLiteral("Eintrag"), stored);
    f.loadTimes();
    f.form->editEntry();
    QVERIFY(f.shown());
    auto* choice = f.get<TaskChoice>("DBLookupComboBox1");
    QCOMPARE(choice->shownText(), shown);
    // The list of choices still holds only the project's open tasks; the marked name is shown
    // without being one of them.
    QCOMPARE(choice->titles(),
             (QStringList{QStringLiteral("Entwurf"), QStringLiteral("Umsetzung")}));
    QTest::mouseClick(f.get<QToolButton>("AdvGlowButton3"), Qt::LeftButton);
    // Removing the task clears the shown name as well.
    QCOMPARE(choice->shownText(), QString());
    f.cancel();
    QVERIFY(!f.form->isVisible());
}

void TimeEntryEditorTest::unknownTaskCreatesNoRow() {
    TimeFixture f;
    QVERIFY(f.start());
    // Counts the task rows before the test, so the end can prove that none was added.
    const int tasksBefore = f.stored(QStringLiteral("Select * From Aufgaben"))->recordCount();
    const int id = f.addEntry(9999, 0.5);
    f.loadTimes();
    f.form->editEntry();
    QVERIFY(f.shown());
    // Saves the entry with the unknown task unchanged.
    f.save();
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    // No task row is created for the unknown number, and the entry keeps 9999.
    QCOMPARE(f.stored(QStringLiteral("Select * From Aufgaben"))->recordCount(), tasksBefore);
    QCOMPARE(f.entry(id)->fieldByName(QStringLiteral("AID")).asInteger(), 9999);
    // The entry's 0.5 of a day still counts toward the project, as 12:00.
    QCOMPARE(f.projectTotal(), QStringLiteral("12:00"));
}

// The project list re-run while the editor is open (the refresh timer on the overview): the
// total goes to the entry's own project, not to the row that is current now.
void TimeEntryEditorTest::projectListRerunWhileOpen() {
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    // Re-running the project list sorted by number makes otherProject the current row, as the next
    // check confirms.
    f.dm.Projekte.close();
    f.dm.Projekte.setSql(QStringLiteral("Select * from Projects order by Nr"));
    f.dm.Projekte.open();
    QCOMPARE(f.dm.Projekte.fieldByName(QStringLiteral("Nr")).asInteger(), f.otherProject);
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("24.06.2009"));
    f.save();
    QVERIFY(!f.form->isVisible());
    // The full day goes to the project the entry was opened for.
    QCOMPARE(f.projectTotal(), QStringLiteral("24:00"));
    // The other project's stored total stays empty, and so does the total in the re-run row.
    QCOMPARE(f.stored(QStringLiteral("Select * From Projects where Nr=") +
                      QString::number(f.otherProject))
                 ->fieldByName(QStringLiteral("GesamtZeit"))
                 .asString(),
             QString());
    QCOMPARE(f.dm.Projekte.fieldByName(QStringLiteral("GesamtZeit")).asString(), QString());
}

void TimeEntryEditorTest::engineErrorKeepsTheEditorOpen_data() {
    QTest::addColumn<QString>("change"); // what the engine refuses
    QTest::addColumn<QString>("table");
    // The engine refuses inserting the entry itself.
    QTest::newRow("the entry") << "INSERT"
                               << "PRZeiten";
    // The entry was written already; the entry and both totals go together or not at all.
    QTest::newRow("the task total") << "UPDATE"
                                    << "Aufgaben";
    QTest::newRow("the project total") << "UPDATE"
                                       << "Projects";
}

void TimeEntryEditorTest::engineErrorKeepsTheEditorOpen() {
    QFETCH(QString, change);
    QFETCH(QString, table);
    TimeFixture f;
    QVERIFY(f.start());
    // An existing entry of 0.25 on Entwurf, so that a lost update would show in the totals.
    f.addEntry(f.entwurf, 0.25);
    f.loadTimes();
    // From here on the engine refuses the given change on the given table for this connection.
    OrbentaTest::blockChanges(f.dm.ADOConnection1, table, change);
    f.form->newEntry();
    QVERIFY(f.shown());
    auto* tasks = f.get<QComboBox>("DBLookupComboBox1");
    tasks->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tasks, Qt::Key_Down);
    QCOMPARE(tasks->currentText(), QStringLiteral("Entwurf"));
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("23.06.2009"));
    // An end at 12:00 with the start left at midnight is 12 hours, 0.5 of a day.
    f.typeTime("AdvDateTimePicker2", QStringLiteral("120000"));
    f.typeInto("DBLUEdit1", QStringLiteral("Skizzen"));
    f.save();

    QVERIFY(f.form->isVisible());
    const auto shown = f.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    // The engine's refusal is shown under the title "Orbenta", with a text containing "gesperrt".
    QCOMPARE(shown[0].title, QStringLiteral("Orbenta"));
    QVERIFY2(shown[0].text.contains(QStringLiteral("gesperrt")), qPrintable(shown[0].text));
    // Only the earlier entry is stored, even in the rows where the insert came before the refused
    // update.
    QCOMPARE(f.entryCount(), 1);
    // The task total is null and the project total empty, just as before this save.
    QVERIFY(same(f.taskTotal(f.entwurf), std::nullopt));
    QCOMPARE(f.projectTotal(), QString());
    // Everything typed is still there.
    QCOMPARE(f.text("DBLUEdit1"), QStringLiteral("Skizzen"));
    QCOMPARE(tasks->currentText(), QStringLiteral("Entwurf"));
    QCOMPARE(f.text("DatumBis"), QStringLiteral("23.06.2009"));
    QCOMPARE(f.effortShown(), QStringLiteral("12:00"));

    // Once the engine lets it, saving again stores the entry once and both totals.
    OrbentaTest::allowChanges(f.dm.ADOConnection1, table);
    f.save();
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.entryCount(), 2);
    // 0.25 + 0.5 = 0.75 of a day, 18:00. The entry count of 2 shows the retry stored the new entry
    // exactly once.
    QVERIFY(same(f.taskTotal(f.entwurf), 0.75));
    QCOMPARE(f.projectTotal(), QStringLiteral("18:00"));
}

// The title and the person take as many characters as their columns hold, and no more.
void TimeEntryEditorTest::textFieldsHoldTheirColumn_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::newRow("title") << "DBLUEdit1"
                           << "Bezeichnung";
    QTest::newRow("person") << "Durchgef"
                            << "Bearbeiter";
}

void TimeEntryEditorTest::textFieldsHoldTheirColumn() {
    QFETCH(QString, field);
    QFETCH(QString, column);
    TimeFixture f;
    QVERIFY(f.start());
    f.form->newEntry();
    QVERIFY(f.shown());
    f.typeInto("DatumVon", QStringLiteral("23.06.2009"));
    f.typeInto("DatumBis", QStringLiteral("23.06.2009"));
    const QByteArray name = field.toLatin1();
    // Types 260 characters into the field under test.
    f.typeInto(name.constData(), QString(260, QLatin1Char('z')));
    f.save();
    QVERIFY(!f.form->isVisible());
    QCOMPARE(f.env.dialogs().shown().size(), 0);
    // 255 characters are stored and no dialog appears; the remaining five are dropped.
    QCOMPARE(f.lastEntry()->fieldByName(column).asString(), QString(255, QLatin1Char('z')));
}

void TimeEntryEditorTest::billable_data() {
    QTest::addColumn<int>("storedBefore"); // -1: a new entry
    QTest::addColumn<bool>("click");       // the box clicked (by its key) before the end
    QTest::addColumn<bool>("save");        // else cancelled
    QTest::addColumn<int>("storedAfter");  // -1: no entry

    // A new entry starts out billable.
    QTest::newRow("new, as it comes") << -1 << false << true << 1;
    QTest::newRow("new, not billable") << -1 << true << true << 0;
    QTest::newRow("new, cancelled") << -1 << true << false << -1;
    QTest::newRow("billable, kept") << 1 << false << true << 1;
    QTest::newRow("billable, taken off") << 1 << true << true << 0;
    QTest::newRow("not billable, kept") << 0 << false << true << 0;
    QTest::newRow("not billable, made billable") << 0 << true << true << 1;
    // A click followed by Cancel leaves the stored value as it was.
    QTest::newRow("not billable, clicked, cancelled") << 0 << true << false << 0;
}

void TimeEntryEditorTest::billable() {
    QFETCH(int, storedBefore);
    QFETCH(bool, click);
    QFETCH(bool, save);
    QFETCH(int, storedAfter);

    // Within the project's period, so that saving asks nothing.
    const FixedClock clock(QDateTime(QDate(2009, 6, 23), QTime(10, 0)));
    TimeFixture f;
    QVERIFY(f.start());
    int id = 0;
    if (storedBefore >= 0) {
        id = f.addEntry(0, 0.25);
        Dataset entry(f.dm.ADOConnection1, QStringLiteral("fill"));
        entry.setSql(QStringLiteral("Select * From PRZeiten where ID=") + QString::number(id));
        entry.open();
        entry.edit();
        // Sets Abrechenbar through a separate dataset, so the editor opens on a stored value.
        entry.fieldByName(QStringLiteral("Abrechenbar")).setAsBoolean(storedBefore == 1);
        entry.post();
        f.loadTimes();
        f.form->editEntry();
    } else {
        f.form->newEntry();
    }
    QVERIFY(f.shown());
    auto* box = f.get<QCheckBox>("CB_Abrechenbar");
    QCOMPARE(box->text(), QStringLiteral("Abrechenbar"));
    // A new entry (-1) is checked just like a stored billable one; only 0 shows unchecked.
    QCOMPARE(box->isChecked(), storedBefore != 0);
    if (click) {
        box->setFocus(Qt::TabFocusReason);
        // Space toggles the focused box, as a click would.
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(box->isChecked(), storedBefore == 0);
    }
    if (save)
        f.save();
    else
        f.cancel();
    QVERIFY(!f.form->isVisible());

    // The test holds at most one entry. A cancelled new entry leaves none.
    auto stored = f.lastEntry();
    if (storedAfter < 0) {
        QCOMPARE(stored->recordCount(), 0);
        return;
    }
    QCOMPARE(stored->recordCount(), 1);
    QCOMPARE(stored->fieldByName(QStringLiteral("Abrechenbar")).asBoolean(), storedAfter == 1);
}

ORBENTA_TEST_MAIN(TimeEntryEditorTest)
#include "tst_timeentryeditor.moc"
