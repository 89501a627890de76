/*
 * Builds the time entry dialog and runs each opening of it against the current row of Time.
 * newEntry, newEntryOver and editEntry load the editor's own task dataset, reset the per-opening
 * task numbers and copy the period into unbound date and time fields with m_filling set, so that
 * these copies count as no change. Changing a time recomputes the effort at once. Leaving any
 * period field recomputes it and judges an end before the start, and m_periodUnjudged makes saving
 * judge a period changed since. save runs storeEntry, which checks the dates against the task or
 * project limits, writes the period and posts the row together with the effort totals.
 */
#include "timerec/timeentryeditor.h"

#include "data/dataerror.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "masterdata/entryfocus.h"
#include "masterdata/entryform.h"
#include "masterdata/lookupfield.h"
#include "platform/clock.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "timerec/periodfields.h"
#include "timerec/taskchoice.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The client area in pixels, set once by the constructor.
constexpr int ClientWidth = 560;
constexpr int ClientHeight = 430;

using EntryForm::label;
using EntryForm::named;
using EntryForm::storedDate;

QDate readDate(const QString& text) {
    return EntryForm::readDate(text, QStringLiteral("'%1' ist kein gültiges Datum."));
}

// Open tasks are those whose done date (aerledigt) is null; the project number is put into the
// query text as digits.
QString openTasksOf(int project) {
    return QStringLiteral("Select * From Aufgaben where AProjectnr=") + QString::number(project) +
           QStringLiteral(" and aerledigt is null");
}

QString captionFor(const QString& projectTitle) {
    return EntryForm::projectCaption(QStringLiteral("Zeiterfassung zu Projekt: "), projectTitle);
}

} // namespace

// The widgets must exist before setTabOrder chains them, so buildWindow runs first; the task
// choice dataset uses the same connection as the data module.
TForm6::TForm6(Tdm& dm, QWidget* mainWindow)
    : EntryDialog(mainWindow, "AdvGlowButton2", "AdvGlowButton1"), m_dm(dm), m_totals(dm),
      m_taskChoices(dm.ADOConnection1, QStringLiteral("Zeitaufgaben")) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Zeiterfassung"));
    buildWindow();
    setTabOrder();
    setClientSize(ClientWidth, ClientHeight);
}

void TForm6::buildWindow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(8);

    QFrame* panel = EntryForm::panel(this, "AdvPanel1");
    outer->addWidget(panel, 1);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    DataSource* source = m_dm.TimeDS();

    DBLUEdit1 = named<BoundLineEdit>(panel, "DBLUEdit1");
    DBLUEdit1->bind(source, QStringLiteral("Bezeichnung"));
    grid->addWidget(label(panel, QStringLiteral("Bezeichnung:")), 0, 0);
    grid->addWidget(DBLUEdit1, 0, 1, 1, 4);

    DBLookupComboBox1 = named<TaskChoice>(panel, "DBLookupComboBox1");
    DBLookupComboBox1->setList(m_taskChoices, QStringLiteral("Anr"),
                               QStringLiteral("ABezeichnung"));
    // The callback reads the current Time row, so the outside title always belongs to the entry
    // being edited.
    DBLookupComboBox1->setOutsideTitle([this](int anr) { return outsideTaskTitle(anr); });
    DBLookupComboBox1->bind(source, QStringLiteral("AID"));
    AdvGlowButton3 = named<QToolButton>(panel, "AdvGlowButton3");
    AdvGlowButton3->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    AdvGlowButton3->setToolTip(QStringLiteral("Aufgabe entfernen"));
    AdvGlowButton3->setAutoRaise(true);
    auto* task = new QHBoxLayout;
    task->setSpacing(2);
    task->addWidget(DBLookupComboBox1, 1);
    task->addWidget(AdvGlowButton3);
    grid->addWidget(label(panel, QStringLiteral("Zur Aufgabe:")), 1, 0);
    grid->addLayout(task, 1, 1, 1, 4);

    Durchgef = named<LookupField>(panel, "Durchgef");
    Durchgef->bind(source, QStringLiteral("Bearbeiter"));
    grid->addWidget(label(panel, QStringLiteral("Durchgeführt von:")), 2, 0);
    grid->addWidget(Durchgef, 2, 1, 1, 4);

    DatumVon = named<PeriodDateField>(panel, "DatumVon");
    AdvDateTimePicker1 = named<PeriodTimeField>(panel, "AdvDateTimePicker1");
    grid->addWidget(label(panel, QStringLiteral("Von:")), 3, 0);
    grid->addWidget(DatumVon, 3, 1);
    grid->addWidget(AdvDateTimePicker1, 3, 2);

    DatumBis = named<PeriodDateField>(panel, "DatumBis");
    AdvDateTimePicker2 = named<PeriodTimeField>(panel, "AdvDateTimePicker2");
    Label3 = named<QLabel>(panel, "Label3");
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3->setMinimumWidth(60);
    grid->addWidget(label(panel, QStringLiteral("Bis:")), 4, 0);
    grid->addWidget(DatumBis, 4, 1);
    grid->addWidget(AdvDateTimePicker2, 4, 2);
    grid->addWidget(label(panel, QStringLiteral("Zeitaufwand:")), 4, 3, Qt::AlignRight);
    grid->addWidget(Label3, 4, 4);

    DBAdvMemo1 = named<BoundMemo>(panel, "DBAdvMemo1");
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    DBAdvMemo1->setFont(fixed);
    DBAdvMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    DBAdvMemo1->setTabWidthChars(4);
    DBAdvMemo1->bind(source, QStringLiteral("Beschreibung"));
    grid->addWidget(label(panel, QStringLiteral("Bemerkungen:")), 5, 0, 1, 5);
    grid->addWidget(DBAdvMemo1, 6, 0, 1, 5);
    // The remarks row takes the extra height; columns 1 and 4 share the extra width.
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    outer->addLayout(buttonRow());

    const auto judge = [this] { runGuarded([this] { DatumVonExit(); }); };
    // Programmatic fills run under m_filling and so never mark the period as unjudged.
    const auto changed = [this] {
        if (!m_filling)
            m_periodUnjudged = true;
    };
    for (PeriodDateField* date : {DatumVon, DatumBis}) {
        connect(date, &PeriodDateField::left, this, judge);
        connect(date, &QLineEdit::textChanged, this, changed);
    }
    // A time change also recomputes the effort at once, without judging; a date change only marks
    // the period, and its effort waits until the field is left.
    for (PeriodTimeField* time : {AdvDateTimePicker1, AdvDateTimePicker2}) {
        connect(time, &PeriodTimeField::left, this, judge);
        connect(time, &QTimeEdit::timeChanged, this, [this, changed] {
            changed();
            runGuarded([this] { followPeriod(); });
        });
    }
    connect(AdvGlowButton3, &QToolButton::clicked, this,
            [this] { runGuarded([this] { AdvGlowButton3Click(); }); });
}

void TForm6::setTabOrder() {
    const QList<QWidget*> order{DBLUEdit1,          DBLookupComboBox1,  Durchgef,
                                DatumVon,           AdvDateTimePicker1, DatumBis,
                                AdvDateTimePicker2, AdvGlowButton3,     DBAdvMemo1,
                                saveButton(),       cancelButton()};
    // Links each widget to the next: eleven widgets give ten links, from the title to the cancel
    // button.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // Tab only: a click on the remove button does not take the focus from the field being edited.
    AdvGlowButton3->setFocusPolicy(Qt::TabFocus);
    Label3->setFocusPolicy(Qt::NoFocus);
}

void TForm6::setRemarkTabWidth(int chars) {
    DBAdvMemo1->setTabWidthChars(chars);
}

void TForm6::showEffort(const QString& text) {
    Label3->setText(text);
}

void TForm6::newEntry() {
    Dataset& projects = m_dm.Projekte;
    // The project is the current row of Projekte; its number becomes the new row's PRID.
    const int nr = projects.fieldByName(QStringLiteral("Nr")).asInteger();
    const QString title = projects.fieldByName(QStringLiteral("Bezeichnung")).asString();

    // The open tasks of the project are what a new entry may be booked on.
    loadTaskChoices({openTasksOf(nr)});
    // A new entry has no earlier task, so neither number adds a total on saving.
    m_removedTask = 0;
    m_openedTask = 0;
    m_periodUnjudged = false;
    setWindowTitle(captionFor(title));

    Dataset& times = m_dm.Time;
    times.append();
    times.fieldByName(QStringLiteral("PRID")).setAsInteger(nr);
    {
        // The fields show today and 00:00:00, which counts as no time; m_filling keeps these
        // settings from recomputing the effort or marking the period.
        QScopedValueRollback<bool> filling(m_filling, true);
        const QString today = DateTimeValue::shortDateText(Clock::today());
        DatumVon->setText(today);
        DatumBis->setText(today);
        AdvDateTimePicker1->setDayFraction(0);
        AdvDateTimePicker2->setDayFraction(0);
        showEffort(QStringLiteral("00:00"));
    }
    showOverMainWindow();
    DBLUEdit1->setFocus(Qt::OtherFocusReason);
}

void TForm6::newEntryOver(int task, const QDateTime& from, const QDateTime& to) {
    // newEntry shows the dialog first; the task and period given then overwrite its defaults.
    newEntry();
    if (task != 0)
        m_dm.Time.fieldByName(QStringLiteral("AID")).setAsInteger(task);
    // Integer division drops the milliseconds: 09:30:15.750 is 34215750 ms, 34215 s, 34215 / 86400
    // ≈ 0.39601 of a day.
    const auto timeOfDay = [](const QDateTime& moment) {
        return double(moment.time().msecsSinceStartOfDay() / 1000) / 86400.0;
    };
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        DatumVon->setText(DateTimeValue::shortDateText(from.date()));
        DatumBis->setText(DateTimeValue::shortDateText(to.date()));
        AdvDateTimePicker1->setDayFraction(timeOfDay(from));
        AdvDateTimePicker2->setDayFraction(timeOfDay(to));
    }
    // Computed without judging, so an end before the start shows 00:00 without a message.
    recomputeEffort(false);
}

void TForm6::editEntry() {
    Dataset& times = m_dm.Time;
    // Without a current row the dialog is not shown at all.
    if (!times.active() || times.isEmpty())
        return;
    // The tasks the task list holds now are the choice, in its order.
    loadTaskChoices(
        m_dm.Aufgaben.active()
            ? m_dm.Aufgaben.sql()
            : QStringList{openTasksOf(times.fieldByName(QStringLiteral("PRID")).asInteger())});
    m_removedTask = 0;
    m_periodUnjudged = false;
    // The effort (Aufwand) is shown and computed here from the period, so every column an entry
    // has is this editor's: another user's change to any of them is a conflict.
    times.editWatching({QStringLiteral("Bezeichnung"), QStringLiteral("AID"),
                        QStringLiteral("ABezeichnung"), QStringLiteral("Bearbeiter"),
                        QStringLiteral("Beschreibung"), QStringLiteral("VonDatum"),
                        QStringLiteral("VonUhrzeit"), QStringLiteral("BisDatum"),
                        QStringLiteral("BisUhrzeit"), QStringLiteral("Aufwand")});
    Field task = times.fieldByName(QStringLiteral("AID"));
    // Taken before any change, so moving the entry to another task brings this task's total up to
    // date as well.
    m_openedTask = task.isNull() ? 0 : task.asInteger();
    // Without a current project row the window keeps the title it had before.
    if (m_dm.Projekte.active() && m_dm.Projekte.recNo() >= 0)
        setWindowTitle(
            captionFor(m_dm.Projekte.fieldByName(QStringLiteral("Bezeichnung")).asString()));
    fillPeriod();
    showOverMainWindow();
    // Shown now, a task outside the choice can be named.
    DBLookupComboBox1->reload();
    DBLUEdit1->setFocus(Qt::OtherFocusReason);
}

// Reads the stored row afresh rather than the edited one; a missing row or a null AID gives 0.
int TForm6::storedTaskOf(int entry) {
    Dataset stored(m_dm.ADOConnection1, QStringLiteral("GespeicherteAufgabe"));
    stored.setSql(QStringLiteral("Select AID from PRZeiten where ID=") + QString::number(entry));
    stored.open();
    Field task = stored.fieldByName(QStringLiteral("AID"));
    return stored.isEmpty() || task.isNull() ? 0 : task.asInteger();
}

// The choice has a dataset of its own: the task list behind the editor keeps its rows.
void TForm6::loadTaskChoices(const QStringList& sql) {
    // Closed first, so that the new query is the one opened.
    m_taskChoices.close();
    m_taskChoices.setSql(sql);
    m_taskChoices.open();
}

QString TForm6::outsideTaskTitle(int anr) {
    Dataset& times = m_dm.Time;
    // Without a current row, unless a row is being inserted, there is no entry to name a task for;
    // the empty title makes the choice show nothing.
    if (!times.active() || (times.recNo() < 0 && times.state() != Dataset::State::Insert))
        return {};
    try {
        // The title copied into the entry comes first: a deleted task copied as "Test" reads "Test
        // (gelöscht)", and a done task with no copy shows its own title followed by " (erledigt)".
        QString title = times.fieldByName(QStringLiteral("ABezeichnung")).asString();
        Dataset task(m_dm.ADOConnection1, QStringLiteral("ZeitAufgabe"));
        task.setSql(QStringLiteral("Select * From Aufgaben where Anr=") + QString::number(anr));
        task.open();
        if (task.isEmpty())
            return title.isEmpty() ? QStringLiteral("(gelöscht)")
                                   : title + QStringLiteral(" (gelöscht)");
        if (title.isEmpty())
            title = task.fieldByName(QStringLiteral("ABezeichnung")).asString();
        if (!task.fieldByName(QStringLiteral("AErledigt")).isNull())
            title += QStringLiteral(" (erledigt)");
        return title;
    } catch (const DataError&) {
        // Only a hint in the choice: an unreadable task shows no title.
        return {};
    }
}

// The stored period as it is: the effort is not recomputed while the fields are filled.
void TForm6::fillPeriod() {
    // A missing time gives 0, which the field shows as 00:00:00; the effort label shows the stored
    // value rather than one computed anew.
    QScopedValueRollback<bool> filling(m_filling, true);
    Dataset& times = m_dm.Time;
    DatumVon->setText(EntryForm::dateText(times, QStringLiteral("VonDatum")));
    DatumBis->setText(EntryForm::dateText(times, QStringLiteral("BisDatum")));
    AdvDateTimePicker1->setDayFraction(storedDate(times, QStringLiteral("VonUhrzeit")).value_or(0));
    AdvDateTimePicker2->setDayFraction(storedDate(times, QStringLiteral("BisUhrzeit")).value_or(0));
    const auto effort = storedDate(times, QStringLiteral("Aufwand"));
    showEffort(effort ? showtime(*effort) : QStringLiteral("00:00"));
}

void TForm6::FormShow() {
    // Refreshed on every showing, so persons changed since the last opening are offered.
    Durchgef->setChoicesFrom(m_dm.Verantw, QStringLiteral("Bezeichnung"));
}

void TForm6::AdvGlowButton3Click() {
    Dataset& times = m_dm.Time;
    Field task = times.fieldByName(QStringLiteral("AID"));
    // Remembered so that saving brings the removed task's total up to date too.
    m_removedTask = task.isNull() ? 0 : task.asInteger();
    task.clear();
}

void TForm6::DatumVonExit() {
    recomputeEffort(true);
}

void TForm6::followPeriod() {
    recomputeEffort(false);
}

// Example: a period from day N at 10:00 to day N+1 at 09:30 gives 1 + 0.395833 − 0.416667 =
// 0.979167 days, 23.5 hours, passed to showtime.
void TForm6::recomputeEffort(bool judge) {
    if (m_filling)
        return;
    // The flag is cleared even when a missing or unreadable date ends the computation below.
    if (judge)
        m_periodUnjudged = false;
    // Either date missing, or a text that is no date (the date rule deals with it): the effort
    // stays as it is.
    if (DatumVon->text().isEmpty() || DatumBis->text().isEmpty())
        return;
    const auto von = DateTimeValue::parseShortDate(DatumVon->text());
    const auto bis = DateTimeValue::parseShortDate(DatumBis->text());
    if (!von || !bis)
        return;
    const double endTime = AdvDateTimePicker2->dayFraction();
    // Whole days and the times of day apart, so that no rounding of large day numbers creeps in.
    const double difference = double(bis->toJulianDay() - von->toJulianDay()) + endTime -
                              AdvDateTimePicker1->dayFraction();

    Dataset& times = m_dm.Time;
    // The effort field is written only while Time is in edit or insert; the label follows in any
    // state.
    const bool editing =
        times.state() == Dataset::State::Edit || times.state() == Dataset::State::Insert;
    Field effort = times.fieldByName(QStringLiteral("Aufwand"));
    if (difference >= 0) {
        if (editing)
            effort.setAsDateTime(difference);
        showEffort(showtime(difference));
        return;
    }
    // The end time is not given yet: no effort so far, rather than a negative one.
    if (endTime == 0) {
        if (editing)
            effort.clear();
        showEffort(QStringLiteral("00:00"));
        return;
    }
    // Any other negative period stores an effort of 0.
    if (editing)
        effort.setAsDateTime(0);
    showEffort(QStringLiteral("00:00"));
    // A time still being typed or spun passes through such values: only a period the user has
    // finished with is an error.
    if (!judge)
        return;
    MessageDialogs::instance().error(
        QStringLiteral("Fehler!"),
        QStringLiteral("Das Ende des eingegebenen Zeitraums kann nicht vor dem Begin sein!"));
    // Brings the dialog back to the front after the message has closed.
    EntryFocus::regainWindow(this);
}

TForm6::TaskPeriod TForm6::chosenTask(int anr) {
    TaskPeriod task;
    const auto read = [&](Dataset& tasks) {
        task.found = true;
        task.title = tasks.fieldByName(QStringLiteral("ABezeichnung")).asString();
        task.von = storedDate(tasks, QStringLiteral("AVon"));
        task.bis = storedDate(tasks, QStringLiteral("ABis"));
    };
    // The task choice stands on the chosen task.
    Dataset& tasks = m_taskChoices;
    if (tasks.active()) {
        const int key = tasks.fieldIndex(QStringLiteral("Anr"));
        for (int row = 0; key >= 0 && row < tasks.recordCount(); ++row) {
            // Rows with a null key are skipped; the first row with a matching key is used.
            if (!tasks.isNull(row, key) && tasks.value(row, key).toInt() == anr) {
                tasks.moveTo(row);
                read(tasks);
                return task;
            }
        }
    }
    // A task done since the entry was booked is not among the choices: its own row counts.
    Dataset one(m_dm.ADOConnection1, QStringLiteral("ZeitAufgabe"));
    one.setSql(QStringLiteral("Select * From Aufgaben where Anr=") + QString::number(anr));
    one.open();
    // A task found in neither place leaves found false and both limits empty.
    if (!one.isEmpty())
        read(one);
    return task;
}

// A yes keeps the date. A no returns the focus to the date field and stops the saving, leaving the
// dialog open.
bool TForm6::periodAccepted(const QString& title, const QString& firstLine,
                            PeriodDateField* field) {
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        title, firstLine + QStringLiteral("\nSoll die Zeit trotzdem übernommen werden?"));
    EntryFocus::regainWindow(this);
    if (answer == MessageDialogs::Answer::Yes)
        return true;
    EntryFocus::returnFocus(field);
    return false;
}

bool TForm6::storeEntry() {
    Dataset& times = m_dm.Time;
    // A row that left its edit meanwhile is edited again: saving stores it and the totals.
    if (times.state() == Dataset::State::Browse)
        times.edit();
    // Saved straight from a changed period field: the effort must belong to the period stored.
    if (m_periodUnjudged)
        DatumVonExit();

    Field taskField = times.fieldByName(QStringLiteral("AID"));
    const int anr = taskField.isNull() ? 0 : taskField.asInteger();
    const TaskPeriod task = anr != 0 ? chosenTask(anr) : TaskPeriod{};
    std::optional<double> limitVon;
    std::optional<double> limitBis;
    // With a task, only the task's limits count, even when they are empty; without one, the
    // project's limits apply, but only if Projekte has a current row.
    if (anr != 0) {
        limitVon = task.von;
        limitBis = task.bis;
    } else if (m_dm.Projekte.active() && m_dm.Projekte.recNo() >= 0) {
        limitVon = storedDate(m_dm.Projekte, QStringLiteral("Von"));
        limitBis = storedDate(m_dm.Projekte, QStringLiteral("Bis"));
    }
    const QString title = QStringLiteral("Projektfehler!");

    // Only the dates take part in the checks; a period without a limit is not checked.
    if (const QString text = DatumVon->text(); !text.isEmpty()) {
        const QDate date = readDate(text);
        // Only a date before the limit's day asks; a no ends the saving before any column is
        // written.
        if (limitVon && date < DateTimeValue::toDate(*limitVon) &&
            !periodAccepted(title,
                            anr != 0
                                ? QStringLiteral("Die Anfangszeit der Zeiterfassung liegt vor dem "
                                                 "Beginn der Aufgabe.")
                                : QStringLiteral("Die Anfangszeit der Zeiterfassung liegt vor dem "
                                                 "Startdatums des Projektes."),
                            DatumVon))
            return false;
        // Stored as the whole date, with no time of day.
        times.fieldByName(QStringLiteral("VonDatum")).setAsDateTime(DateTimeValue::fromDate(date));
    } else {
        times.fieldByName(QStringLiteral("VonDatum")).clear();
    }
    if (const QString text = DatumBis->text(); !text.isEmpty()) {
        const QDate date = readDate(text);
        if (limitBis && date > DateTimeValue::toDate(*limitBis) &&
            !periodAccepted(
                title,
                anr != 0
                    ? QStringLiteral("Das Ende der Zeiterfassung liegt nach dem Ende der Aufgabe.")
                    : QStringLiteral("Das Ende der Zeiterfassung liegt nach dem Projektende."),
                DatumBis))
            return false;
        times.fieldByName(QStringLiteral("BisDatum")).setAsDateTime(DateTimeValue::fromDate(date));
    } else {
        times.fieldByName(QStringLiteral("BisDatum")).clear();
    }

    // 00:00:00 and no time are the same: such a time is stored empty.
    const auto storeTime = [&](const QString& column, const PeriodTimeField* field) {
        const double time = field->dayFraction();
        if (time == 0)
            times.fieldByName(column).clear();
        else
            times.fieldByName(column).setAsDateTime(time);
    };
    storeTime(QStringLiteral("VonUhrzeit"), AdvDateTimePicker1);
    storeTime(QStringLiteral("BisUhrzeit"), AdvDateTimePicker2);

    // Without a task the entry carries no task title; a task found nowhere (deleted since)
    // leaves the title the entry copied.
    Field taskTitle = times.fieldByName(QStringLiteral("ABezeichnung"));
    // A task found in the choices or in Aufgaben copies its current title into the entry.
    if (anr == 0)
        taskTitle.clear();
    else if (task.found)
        taskTitle.setAsString(task.title);

    const int project = times.fieldByName(QStringLiteral("PRID")).asInteger();
    // The entry and both totals are stored together or not at all; on failure the row is back
    // in its edit with everything typed. The question about another user's change comes
    // between two attempts, never while a write holds its locks.
    QList<int> concerned{anr, m_removedTask, m_openedTask};
    bool overChanges = false;
    // At most two attempts: a first post and, once the user agrees, a post over the changes. Any
    // other conflict, and any conflict on the second attempt, goes to the caller.
    for (;;) {
        try {
            m_totals.store([&] { overChanges ? times.postOverChanges() : times.post(); }, concerned,
                           project);
            break;
        } catch (const RowConflict& conflict) {
            if (conflict.reason() != RowConflict::Reason::Changed || overChanges)
                throw;
        }
        // A refusal leaves the row in its edit and the dialog open, so that the user's input is
        // kept.
        if (!EntryForm::agreesToStoreOverChanges()) {
            stayAfterError();
            return false;
        }
        overChanges = true;
        // The task the other user gave the entry needs its total too.
        concerned << storedTaskOf(times.fieldByName(QStringLiteral("ID")).asInteger());
    }
    return true;
}

void TForm6::save() {
    bool stored = false;
    // A failure inside storeEntry keeps the dialog open. If storeEntry returns false, the user
    // declined a question and the dialog stays as it is.
    if (!runGuarded([&] { stored = storeEntry(); })) {
        stayAfterError();
        return;
    }
    if (stored) {
        // Emitted before finish, while the stored row is still the current row of Time.
        Q_EMIT saved();
        finish();
    }
}

void TForm6::cancel() {
    // The dialog closes only after the cancel has succeeded.
    if (!runGuarded([&] { m_dm.Time.cancel(); })) {
        stayAfterError();
        return;
    }
    finish();
}
