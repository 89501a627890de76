/*
 * Builds and runs the task editor dialog over the shared Aufgaben dataset. newTask or editTask
 * puts the row into insert or edit state and fills the unbound date and rule fields. open then
 * shows the window, and save or cancel ends the edit. Dates and the rule are written to the row
 * only in save, after their checks. storeTask then posts the row in one write together with the
 * series work of TaskRecurrence and, when the rate changed, the project's value. m_loaded keeps
 * the rule, dates and open state as loaded, which is the basis for deciding what changed.
 */
#include "tasks/taskeditor.h"

#include "billing/projectvalue.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/donebar.h"
#include "masterdata/datefield.h"
#include "masterdata/entryfocus.h"
#include "masterdata/entryform.h"
#include "masterdata/lookupfield.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "tasks/linkhighlighter.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The client area and field widths are in pixels. ClientWidth and ClientHeight go to
// setClientSize, and the others are fixed or maximum widths of fields.
constexpr int ClientWidth = 729;
constexpr int ClientHeight = 511;
constexpr int TextWidth = 590;
constexpr int ChoiceWidth = 232;
constexpr int DateWidth = 112;
constexpr int PercentWidth = 47;
constexpr int BarWidth = 90;

using EntryForm::named;
using EntryForm::panel;

// All captions of the task editor are bold.
QLabel* label(QWidget* parent, const QString& text) {
    return EntryForm::label(parent, text, EntryForm::Weight::Bold);
}

// The date a field's text denotes; a text that is no date stops the save.
double dateOf(const QString& text) {
    return DateTimeValue::fromDate(
        EntryForm::readDate(text, QStringLiteral("'%1' ist kein gültiges Datum")));
}

// An empty text clears the column. Any other text must read as a date, or the save stops.
void storeDate(Dataset& tasks, const QString& column, const QString& text) {
    Field field = tasks.fieldByName(column);
    if (text.isEmpty())
        field.clear();
    else
        field.setAsDateTime(dateOf(text));
}

// Each distinct non-empty text of the column once, in the dataset's order.
QStringList choicesOf(Dataset& master, const QString& column) {
    // An inactive dataset or a missing column gives an empty list, which leaves the combo with
    // only the typed text.
    QStringList texts;
    if (!master.active())
        return texts;
    const int index = master.fieldIndex(column);
    if (index < 0)
        return texts;
    for (int row = 0; row < master.recordCount(); ++row) {
        const QString text = master.text(row, index);
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    return texts;
}

void fillChoices(LookupField* field, const QStringList& texts) {
    // The text from the bound row stays, whether or not it is among the choices.
    const QString typed = field->currentText();
    field->clear();
    field->addItems(texts);
    // Example: a typed "Hoch" that is not in the list makes findText return -1, which clears the
    // selection. setEditText then puts "Hoch" back as free text.
    field->setCurrentIndex(field->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (field->currentText() != typed)
        field->setEditText(typed);
}

} // namespace

// With no active dataset or no current row, this returns a default-constructed TaskProject.
TaskProject TaskProject::fromCurrentRow(Dataset& projects) {
    TaskProject project;
    // Reads the project's number, title and start and end dates, which later bound the task's
    // dates in storePeriodDate.
    if (!projects.active() || projects.recNo() < 0)
        return project;
    project.nr = projects.fieldByName(QStringLiteral("Nr")).asInteger();
    project.title = projects.fieldByName(QStringLiteral("Bezeichnung")).asString();
    project.from = EntryForm::storedDate(projects, QStringLiteral("Von"));
    project.to = EntryForm::storedDate(projects, QStringLiteral("Bis"));
    return project;
}

// m_recurrence runs on the same connection that posts the row, so its queries and updates take
// part in the same write. buildWindow must come before setTabOrder, which chains the widgets it
// creates.
TForm5::TForm5(Tdm& dm, QWidget* mainWindow)
    : EntryDialog(mainWindow, "AdvGlowButton2", "AdvGlowButton1"), m_dm(dm),
      m_recurrence(dm.ADOConnection1) {
    setObjectName(QStringLiteral("Form5"));
    buildWindow();
    setTabOrder();
    setClientSize(ClientWidth, ClientHeight);
}

void TForm5::buildWindow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    QFrame* fields = panel(this, "PN_Aufgabe");
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    DataSource* source = m_dm.AufgabenDS();
    int row = 0;
    const auto addRow = [&](const QString& caption, QWidget* field) {
        grid->addWidget(label(fields, caption), row, 0);
        grid->addWidget(field, row, 1, Qt::AlignLeft);
        ++row;
    };
    // The two long text fields take their design width where the font leaves room for it.
    const auto textField = [&](BoundLineEdit* field) {
        field->setMaximumWidth(TextWidth);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    };

    // The two text fields are placed directly, without the left alignment that addRow gives, so
    // their Expanding policy can widen them up to TextWidth.
    ABezeichnung = named<BoundLineEdit>(fields, "ABezeichnung");
    textField(ABezeichnung);
    ABezeichnung->bind(source, QStringLiteral("ABezeichnung"));
    grid->addWidget(label(fields, QStringLiteral("Bezeichnung:")), row, 0);
    grid->addWidget(ABezeichnung, row++, 1);

    APrio = named<LookupField>(fields, "APrio");
    APrio->setFixedWidth(ChoiceWidth);
    APrio->bind(source, QStringLiteral("APrioBez"));
    APrio->setMasterRule(m_dm.Prioquery, QStringLiteral("Prio"),
                         {MasterRefresh::Reopen, {}, {}, {}});
    addRow(QStringLiteral("Priorität:"), APrio);

    ADelegiert = named<LookupField>(fields, "ADelegiert");
    ADelegiert->setFixedWidth(ChoiceWidth);
    ADelegiert->bind(source, QStringLiteral("ADelegiert"));
    ADelegiert->setMasterRule(m_dm.Verantw, QStringLiteral("Bezeichnung"),
                              {MasterRefresh::OpenIfClosed, {}, {}, {}});
    addRow(QStringLiteral("Delegiert an:"), ADelegiert);

    AVermerk = named<BoundLineEdit>(fields, "AVermerk");
    textField(AVermerk);
    AVermerk->bind(source, QStringLiteral("AVermerk"));
    grid->addWidget(label(fields, QStringLiteral("Vermerk:")), row, 0);
    grid->addWidget(AVermerk, row++, 1);

    AVon = named<DateField>(fields, "AVon");
    ABis = named<DateField>(fields, "ABis");
    AWV = named<DateField>(fields, "AWV");
    AErledigt = named<DateField>(fields, "AErledigt");
    for (DateField* date : {AVon, ABis, AWV, AErledigt})
        date->setFixedWidth(DateWidth);
    auto* period = new QHBoxLayout;
    period->setSpacing(10);
    period->addWidget(AVon);
    period->addWidget(label(fields, QStringLiteral("Bis:")));
    period->addWidget(ABis);
    period->addStretch(1);
    grid->addWidget(label(fields, QStringLiteral("Von:")), row, 0);
    grid->addLayout(period, row, 1);
    ++row;

    // The rule by which the task comes back stands beside the follow-up date it moves.
    auto* followUp = new QHBoxLayout;
    followUp->setSpacing(10);
    followUp->addWidget(AWV);
    followUp->addLayout(buildRecurrenceFields(fields));
    followUp->addStretch(1);
    grid->addWidget(label(fields, QStringLiteral("Wiedervorlage:")), row, 0);
    grid->addLayout(followUp, row, 1);
    ++row;

    AerledigtP = named<BoundSpinBox>(fields, "AerledigtP");
    AerledigtP->setRange(0, 100);
    AerledigtP->setSingleStep(1);
    AerledigtP->setFixedWidth(PercentWidth);
    AerledigtP->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    AerledigtP->bind(source, QStringLiteral("AErledigtP"));
    AdvProgressBar1 = named<DoneBar>(fields, "AdvProgressBar1");
    AdvProgressBar1->setRange(0, 100);
    AdvProgressBar1->setFixedWidth(BarWidth);
    AdvProgressBar1->setValue(AerledigtP->value());
    auto* done = new QHBoxLayout;
    done->setSpacing(6);
    done->addWidget(AerledigtP);
    done->addWidget(new QLabel(QStringLiteral("%"), fields));
    done->addWidget(AdvProgressBar1);
    done->addStretch(1);
    grid->addWidget(label(fields, QStringLiteral("Erledigt:")), row, 0);
    grid->addLayout(done, row, 1);
    ++row;
    // m_opening is set while newTask or editTask load the row, so a value set by the code does not
    // count as a change. Only the user's edits set m_percentageChanged, which save passes on
    // through saved.
    connect(AerledigtP, &QSpinBox::valueChanged, this, [this] {
        if (!m_opening)
            m_percentageChanged = true;
        AerledigtPChange();
    });

    addRow(QStringLiteral("Erledigt am:"), AErledigt);

    // Empty: the project's or the client's rate applies.
    AStundensatz = named<BoundLineEdit>(fields, "AStundensatz");
    AStundensatz->setFixedWidth(DateWidth);
    AStundensatz->bind(source, QStringLiteral("AStundensatz"));
    addRow(QStringLiteral("Stundensatz:"), AStundensatz);
    grid->setColumnStretch(1, 1);
    outer->addWidget(fields);

    QFrame* remarks = panel(this, "PN_Bemerkungen");
    auto* remarksLayout = new QVBoxLayout(remarks);
    remarksLayout->setContentsMargins(10, 6, 10, 8);
    remarksLayout->setSpacing(3);
    remarksLayout->addWidget(label(remarks, QStringLiteral("Bemerkungen:")));
    ABeschreibung = named<BoundMemo>(remarks, "ABeschreibung");
    applyRemarksLook(ABeschreibung);
    ABeschreibung->setTabWidthChars(4);
    ABeschreibung->setMinimumHeight(120);
    ABeschreibung->bind(source, QStringLiteral("ABeschreibung"));
    remarksLayout->addWidget(ABeschreibung, 1);
    outer->addWidget(remarks, 1);

    outer->addLayout(buttonRow());
}

void TForm5::setTabOrder() {
    const QList<QWidget*> order{
        ABezeichnung, APrio,        ADelegiert,    AVermerk,          AVon,
        ABis,         AWV,          AWiederholung, AWiederholungAlle, AerledigtP,
        AErledigt,    AStundensatz, ABeschreibung, saveButton(),      cancelButton()};
    // Each widget is chained to the one before it, from the description to the cancel button. The
    // progress bar gets no focus, so Tab skips it.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    AdvProgressBar1->setFocusPolicy(Qt::NoFocus);
}

void TForm5::setRemarkTabWidth(int chars) {
    ABeschreibung->setTabWidthChars(chars);
}

void TForm5::newTask(const TaskProject& project) {
    Dataset& tasks = m_dm.Aufgaben;
    // m_opening is restored when this function returns or throws.
    QScopedValueRollback<bool> opening(m_opening, true);
    tasks.append();
    // If setting a field fails, the appended row is dropped so the dataset does not stay in insert
    // state.
    try {
        tasks.fieldByName(QStringLiteral("AProjectnr")).setAsInteger(project.nr);
        // The spinner is bound: a new task is stored with 0 percent.
        tasks.fieldByName(QStringLiteral("AErledigtP")).setAsInteger(0);
    } catch (...) {
        tasks.cancel();
        throw;
    }
    AerledigtP->setValue(0);
    AVon->setText(DateTimeValue::shortDateText(DateTimeValue::today()));
    ABis->clear();
    AWV->clear();
    AErledigt->clear();
    // A new task shows no rule with every 1. noteLoaded(true) then leaves m_loaded empty, so a
    // rule chosen later counts as a change.
    showRule({});
    noteLoaded(true);
    open(project);
}

void TForm5::editTask(const TaskProject& project) {
    Dataset& tasks = m_dm.Aufgaben;
    QScopedValueRollback<bool> opening(m_opening, true);
    // With no row an edit would start a new task of no project, which no list would show.
    if (!tasks.active() || tasks.isEmpty())
        return;
    // The total (AGesamtZeit) is the program's, written with every time entry; it is shown in
    // no field here and is no conflict.
    tasks.editWatching({QStringLiteral("ABezeichnung"), QStringLiteral("APrioBez"),
                        QStringLiteral("ADelegiert"), QStringLiteral("AVermerk"),
                        QStringLiteral("AErledigtP"), QStringLiteral("ABeschreibung"),
                        QStringLiteral("AVon"), QStringLiteral("ABis"), QStringLiteral("AWV"),
                        QStringLiteral("AErledigt"), QStringLiteral("AStundensatz"),
                        QStringLiteral("AWiederholung"), QStringLiteral("AWiederholungAlle")});
    try {
        AerledigtP->reload();
        AVon->setText(EntryForm::dateText(tasks, QStringLiteral("AVon")));
        ABis->setText(EntryForm::dateText(tasks, QStringLiteral("ABis")));
        AWV->setText(EntryForm::dateText(tasks, QStringLiteral("AWV")));
        AErledigt->setText(EntryForm::dateText(tasks, QStringLiteral("AErledigt")));
        // noteLoaded runs before showRule so that the rule shown is the normalised one: a stored
        // unit that does not recur shows as "keine" with every 1.
        noteLoaded(false);
        showRule(m_loaded.rule);
    } catch (...) {
        tasks.cancel();
        throw;
    }
    open(project);
}

void TForm5::open(const TaskProject& project) {
    m_project = project;
    // The flag is cleared again here, after all loading, so a save counts only the user's edits to
    // the percentage.
    m_percentageChanged = false;
    AdvProgressBar1->setValue(AerledigtP->value());
    setWindowTitle(
        EntryForm::projectCaption(QStringLiteral("Aufgabe zu Projekt: "), project.title));
    showOverMainWindow();
    ABezeichnung->setFocus(Qt::OtherFocusReason);
}

void TForm5::FormShow() {
    // The choices are refilled from the master queries each time the window is shown, keeping the
    // text of the bound row.
    fillChoices(APrio, choicesOf(m_dm.Prioquery, QStringLiteral("Prio")));
    fillChoices(ADelegiert, choicesOf(m_dm.Verantw, QStringLiteral("Bezeichnung")));
}

// Returns false only when the user refuses a date outside the project. Focus then goes back to the
// field and the save stops. Example: with a project start of 01.03, a task start of 28.02 asks the
// question, and No keeps the row unchanged.
bool TForm5::storePeriodDate(DateField* field, const QString& column, bool start) {
    Dataset& tasks = m_dm.Aufgaben;
    const QString text = field->text();
    if (text.isEmpty()) {
        tasks.fieldByName(column).clear();
        return true;
    }
    // Dates are compared as the stored double values. The start is checked only against the
    // project start, and the end only against the project end.
    const double date = dateOf(text);
    // A project without a start or an end sets no limit on that side.
    const std::optional<double>& limit = start ? m_project.from : m_project.to;
    if (limit && (start ? date < *limit : date > *limit)) {
        const QString question =
            start ? QStringLiteral("Die Anfangszeit der Aufgabe liegt vor des Startdatums des "
                                   "Projektes.")
                  : QStringLiteral("Das Ende der Aufgabe liegt nach dem Projektende.");
        const auto answer = MessageDialogs::instance().yesNoQuestion(
            QStringLiteral("Projektfehler!"),
            question + QStringLiteral("\nSoll die Zeit trotzdem übernommen werden?"));
        EntryFocus::regainWindow(this);
        if (answer != MessageDialogs::Answer::Yes) {
            EntryFocus::returnFocus(field);
            return false;
        }
    }
    tasks.fieldByName(column).setAsDateTime(date);
    return true;
}

void TForm5::save() {
    Dataset& tasks = m_dm.Aufgaben;
    bool posted = false;
    bool changed = false;
    bool keptOverConflict = false;
    // A date that cannot be read, a row the engine refuses or deleted meanwhile, or another
    // user's change the user does not want to overwrite keeps the editor open with the row
    // pending, so the user can correct it, copy the texts or cancel.
    TaskRecurrence::Outcome renewal;
    // Steps run in this order: check the rule, write the dates, write the rule, then store. A step
    // that returns early has already shown its own message, so the editor stays as it is.
    const bool ran = runGuarded([&] {
        if (!checkRecurrence())
            return;
        if (!storePeriodDate(AVon, QStringLiteral("AVon"), true))
            return;
        if (!storePeriodDate(ABis, QStringLiteral("ABis"), false))
            return;
        storeDate(tasks, QStringLiteral("AErledigt"), AErledigt->text());
        storeDate(tasks, QStringLiteral("AWV"), AWV->text());
        storeRule();
        changed = m_percentageChanged;
        // A new rate changes what the project's time is worth: stored with the task.
        const bool rateChanged =
            AStundensatz->text() != tasks.fieldByName(QStringLiteral("AStundensatz")).asString();
        posted = storeTask(renewal, rateChanged);
        // Set only when storeTask returned. False there means the user declined to overwrite
        // another user's change.
        keptOverConflict = !posted;
    });
    if (!posted) {
        // When ran is true and keptOverConflict is false, a check returned early. It already
        // showed its own message and put focus back, so there is no error handling here.
        if (!ran || keptOverConflict)
            stayAfterError();
        return;
    }
    finish();
    Q_EMIT saved(changed);
    // renewed is emitted only when the save added the next task of a series.
    if (renewal.copy != 0)
        Q_EMIT renewed(renewal.copy);
}

void TForm5::cancel() {
    // If cancelling the row fails, the editor stays open with the error handled instead of
    // closing.
    if (!runGuarded([&] { m_dm.Aufgaben.cancel(); })) {
        stayAfterError();
        return;
    }
    finish();
}

void TForm5::AerledigtPChange() {
    AdvProgressBar1->setValue(AerledigtP->value());
}

QLayout* TForm5::buildRecurrenceFields(QWidget* parent) {
    AWiederholung = named<QComboBox>(parent, "AWiederholung");
    AWiederholung->addItems(RecurrenceRule::unitChoices());
    AWiederholungAlle = named<QSpinBox>(parent, "AWiederholungAlle");
    // every is limited to 1 to MaxEvery. Values outside this range are brought into it by
    // showRule.
    AWiederholungAlle->setRange(1, RecurrenceRule::MaxEvery);
    AWiederholungAlle->setFixedWidth(PercentWidth);
    AWiederholungEinheit = named<QLabel>(parent, "AWiederholungEinheit");
    // Reserves the width of "Wochen" so the row does not shift when the unit text changes.
    AWiederholungEinheit->setMinimumWidth(
        AWiederholungEinheit->fontMetrics().horizontalAdvance(QStringLiteral("Wochen")));
    connect(AWiederholung, &QComboBox::currentIndexChanged, this,
            [this] { AWiederholungChange(); });

    auto* fields = new QHBoxLayout;
    fields->setSpacing(6);
    fields->addSpacing(12);
    fields->addWidget(label(parent, QStringLiteral("Wiederholung:")));
    fields->addWidget(AWiederholung);
    fields->addSpacing(6);
    fields->addWidget(new QLabel(QStringLiteral("alle"), parent));
    fields->addWidget(AWiederholungAlle);
    fields->addWidget(AWiederholungEinheit);
    // Run once here so that the spin box state and the unit text match the first item before any
    // signal.
    AWiederholungChange();
    return fields;
}

RecurrenceRule TForm5::shownRule() const {
    // An index of -1, when nothing is selected, counts as None. Any other index is taken as the
    // unit, because of the order of unitChoices.
    const int unit = AWiederholung->currentIndex();
    return {unit < 0 ? int(RecurrenceRule::None) : unit, AWiederholungAlle->value()};
}

void TForm5::showRule(const RecurrenceRule& rule) {
    // A unit that does not recur shows as "keine". every is clamped, so 0 shows as 1 and 150 shows
    // as 99.
    AWiederholung->setCurrentIndex(rule.recurs() ? rule.unit : int(RecurrenceRule::None));
    AWiederholungAlle->setValue(std::clamp(rule.every, 1, RecurrenceRule::MaxEvery));
    // Called explicitly because the combo sends no signal when its index stays the same.
    AWiederholungChange();
}

void TForm5::AWiederholungChange() {
    const RecurrenceRule rule = shownRule();
    // every only means something for a rule that recurs, so the spin box is enabled only then.
    AWiederholungAlle->setEnabled(rule.recurs());
    AWiederholungEinheit->setText(RecurrenceRule::unitText(rule.unit));
}

void TForm5::noteLoaded(bool newTask) {
    Dataset& tasks = m_dm.Aufgaben;
    // For a new task m_loaded stays empty: open, no rule, no dates.
    m_loaded = {};
    if (newTask)
        return;
    m_loaded.rule = {tasks.fieldByName(QStringLiteral("AWiederholung")).asInteger(),
                     tasks.fieldByName(QStringLiteral("AWiederholungAlle")).asInteger()};
    // Any rule that does not recur is normalised to the default, so a stored unit 0 with every 5
    // compares equal to "keine" with 1.
    if (!m_loaded.rule.recurs())
        m_loaded.rule = {};
    m_loaded.from = EntryForm::storedDate(tasks, QStringLiteral("AVon"));
    m_loaded.to = EntryForm::storedDate(tasks, QStringLiteral("ABis"));
    m_loaded.followUp = EntryForm::storedDate(tasks, QStringLiteral("AWV"));
    m_loaded.open = tasks.fieldByName(QStringLiteral("AErledigt")).isNull();
}

bool TForm5::checkRecurrence() {
    // A rule needs at least one of Von, Bis or Wiedervorlage, because only dates that are present
    // move to the next task. Text made only of spaces counts as empty here.
    if (!shownRule().recurs())
        return true;
    if (!AVon->text().trimmed().isEmpty() || !ABis->text().trimmed().isEmpty() ||
        !AWV->text().trimmed().isEmpty())
        return true;
    MessageDialogs::instance().error(
        QStringLiteral("Wiederholung"),
        QStringLiteral("Eine Aufgabe, die sich wiederholt, braucht ein Datum, das weiterrückt: "
                       "Von, Bis oder Wiedervorlage."));
    EntryFocus::regainWindow(this);
    EntryFocus::returnFocus(AWV);
    return false;
}

void TForm5::storeRule() {
    const RecurrenceRule rule = shownRule();
    const RecurrenceRule& before = m_loaded.rule;
    // Example: loaded unit 0 with every 3, normalised to None and 1, while "keine" is shown. This
    // counts as the same, so nothing is written. A rule that does not recur clears
    // AWiederholungAlle.
    const bool same =
        rule.recurs() ? rule.unit == before.unit && rule.every == before.every : !before.recurs();
    if (same)
        return;
    Dataset& tasks = m_dm.Aufgaben;
    tasks.fieldByName(QStringLiteral("AWiederholung")).setAsInteger(rule.unit);
    if (rule.recurs())
        tasks.fieldByName(QStringLiteral("AWiederholungAlle")).setAsInteger(rule.every);
    else
        tasks.fieldByName(QStringLiteral("AWiederholungAlle")).clear();
}

bool TForm5::storeTask(TaskRecurrence::Outcome& outcome, bool rateChanged) {
    Dataset& tasks = m_dm.Aufgaben;
    Connection& connection = m_dm.ADOConnection1;
    // A new task has no key yet and gets 0, for which lockSeriesOf locks nothing.
    const int anr = tasks.state() == Dataset::State::Insert
                        ? 0
                        : tasks.fieldByName(QStringLiteral("Anr")).asInteger();
    const RecurrenceRule rule = shownRule();
    const RecurrenceRule& before = m_loaded.rule;
    TaskRecurrence::Change change;
    change.wasOpen = m_loaded.open;
    // The dates are compared after save wrote them into the row. every counts only for a rule that
    // recurs.
    change.ruleOrDatesChanged =
        rule.unit != before.unit || (rule.recurs() && rule.every != before.every) ||
        EntryForm::storedDate(tasks, QStringLiteral("AVon")) != m_loaded.from ||
        EntryForm::storedDate(tasks, QStringLiteral("ABis")) != m_loaded.to ||
        EntryForm::storedDate(tasks, QStringLiteral("AWV")) != m_loaded.followUp;

    // The task and what its series needs are stored whole or not at all; the question about
    // another user's change is asked between two attempts, never inside a write.
    const auto store = [&](bool overChanges) {
        // The lock, the post, the series work and the rate recompute all run in one write, in that
        // order. taskStored reads the key after post, so a new task also has its key there.
        connection.write([&] {
            m_recurrence.lockSeriesOf(anr);
            if (overChanges)
                tasks.postOverChanges();
            else
                tasks.post();
            outcome = m_recurrence.taskStored(tasks.fieldByName(QStringLiteral("Anr")).asInteger(),
                                              change);
            if (rateChanged)
                ProjectValue::recomputeTask(connection,
                                            tasks.fieldByName(QStringLiteral("Anr")).asInteger());
        });
    };
    try {
        store(false);
        return true;
    } catch (const RowConflict& conflict) {
        // Only a change made by another user leads to the question. Any other conflict goes on to
        // runGuarded.
        if (conflict.reason() != RowConflict::Reason::Changed)
            throw;
    }
    // If the user refuses, storeTask returns false and the row stays pending in the editor.
    if (!EntryForm::agreesToStoreOverChanges())
        return false;
    // The second try overwrites the other user's change. Any failure now goes to runGuarded like
    // the first.
    store(true);
    return true;
}
