/*
 * Builds and runs the options dialog for the refresh interval, tab width, colour scheme, absence
 * minutes, reminders and the billing group. showOptions fills the fields from the in-memory
 * OptionValues and the stored absence value, then shows the dialog. save compares each field with
 * those values and checks only the changed ones. It stores absence and reminders through their own
 * option classes and the table values through writeOptions, then passes them to the main window
 * through the hooks. A scheme picked in the list is applied at once through applyScheme, and
 * cancel puts the stored one back. The refresh field is a child of its label and is moved into the
 * label's gap on show, resize, font and style changes.
 */
#include "app/optionsdialog.h"

#include "app/billingoptions.h"
#include "app/colourschemes.h"
#include "data/dataerror.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "reminders/reminderoption.h"
#include "stopwatch/absenceoption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int DesignWidth = 500;
constexpr int DesignHeight = 214;
constexpr int NumberWidth = 60;

// The label text is made of these three pieces; placeRefreshField measures the first two to put
// the field over the run of spaces, so editing either one moves or resizes the field.
const QString RefreshBeforeGap = QStringLiteral("Automatische Aktualisierung der Tabellen  alle ");
const QString RefreshGap = QStringLiteral("                   ");
const QString RefreshAfterGap = QStringLiteral("Minuten.");

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* caption = new QLabel(text, parent);
    caption->setObjectName(QLatin1String(name));
    // Plain text, so no caption is read as rich text.
    caption->setTextFormat(Qt::PlainText);
    return caption;
}

// Digits only: a sign or a fraction has no meaning for either field.
QLineEdit* numberField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    // Nine digits stay below the int maximum (999999999 < 2147483647), so the toInt calls in save
    // cannot overflow.
    field->setMaxLength(9);
    return field;
}

} // namespace

TForm12::TForm12(Tdm& dm, QWidget* mainWindow)
    : EntryDialog(mainWindow, "BTN_Speichern", "BTN_Abbrechen"), m_dm(dm) {
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Optionen"));
    // Nothing else in the program takes input while the options are open.
    setWindowModality(Qt::ApplicationModal);
    // Enter saves, from every field.
    saveButton()->setDefault(true);
    saveButton()->setAutoDefault(true);
    // Nothing long is typed here: Escape cancels as the close button does.
    setEscapeCancels(true);

    m_refreshLabel = label(this, "Label1", RefreshBeforeGap + RefreshGap + RefreshAfterGap);
    m_refreshLabel->setContentsMargins(0, 0, 0, 0);
    m_refreshLabel->setIndent(0);
    // The filter lets placeRefreshField follow the label's resizes and font changes.
    m_refreshLabel->installEventFilter(this);
    // The field is the label's child and not in any layout; only placeRefreshField positions it.
    m_refresh = numberField(m_refreshLabel, "AdvEdit1");
    // The label must be at least as tall as the edit it carries.
    m_refreshLabel->setMinimumHeight(m_refresh->sizeHint().height());

    m_tabStop = numberField(this, "AdvEdit2");
    m_tabStop->setFixedWidth(NumberWidth);

    m_schemes = new QComboBox(this);
    m_schemes->setObjectName(QStringLiteral("AdvComboBox1"));
    m_schemes->setEditable(false);
    m_schemes->addItems(colourSchemeNames());
    // The scheme is applied through runGuarded, as the stores in save are, so a failure is handled
    // there instead of escaping the signal.
    connect(m_schemes, &QComboBox::currentIndexChanged, this,
            [this](int index) { runGuarded([&] { AdvComboBox1Change(index); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(4);
    layout->addWidget(m_refreshLabel);
    layout->addWidget(
        label(this, "Label2",
              QStringLiteral(
                  "(Bei Eingabe von 0 wird keine Automatische Aktualisierung durchgeführt.)")));
    layout->addSpacing(10);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(8);
    tabRow->addWidget(label(this, "Label3", QStringLiteral("Tabstops bei Bemerkungsfeldern:")));
    tabRow->addWidget(m_tabStop);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);
    layout->addWidget(label(this, "Label4", QStringLiteral("(Niedrigster Möglicher Wert ist 2.)")));
    layout->addSpacing(10);
    auto* schemeRow = new QHBoxLayout;
    schemeRow->setSpacing(8);
    schemeRow->addWidget(label(this, "Label5", QStringLiteral("Farbschema")));
    schemeRow->addWidget(m_schemes);
    schemeRow->addStretch(1);
    layout->addLayout(schemeRow);
    layout->addSpacing(10);
    m_absence = numberField(this, "EDT_Abwesenheit");
    m_absence->setFixedWidth(NumberWidth);
    auto* absenceRow = new QHBoxLayout;
    absenceRow->setSpacing(8);
    absenceRow->addWidget(label(this, "LBL_Abwesenheit", QStringLiteral("Abwesenheit nach")));
    absenceRow->addWidget(m_absence);
    absenceRow->addWidget(label(this, "LBL_AbwesenheitMinuten", QStringLiteral("Minuten")));
    absenceRow->addStretch(1);
    layout->addLayout(absenceRow);
    layout->addSpacing(10);
    m_reminders = new QCheckBox(QStringLiteral("Erinnerungen anzeigen"), this);
    m_reminders->setObjectName(QStringLiteral("CB_Erinnerungen"));
    layout->addWidget(m_reminders);
    m_billing = new BillingOptionsGroup(this);
    layout->addWidget(m_billing);
    layout->addStretch(1);
    layout->addLayout(buttonRow());

    // Tab order follows the rows from top to bottom, through the billing group's three fields, to
    // the two buttons.
    setTabOrder(m_refresh, m_tabStop);
    setTabOrder(m_tabStop, m_schemes);
    setTabOrder(m_schemes, m_absence);
    setTabOrder(m_absence, m_reminders);
    setTabOrder(m_reminders, m_billing->vatField());
    setTabOrder(m_billing->vatField(), m_billing->senderField());
    setTabOrder(m_billing->senderField(), m_billing->patternField());
    setTabOrder(m_billing->patternField(), saveButton());
    setTabOrder(saveButton(), cancelButton());

    // The design's size, wider where the font needs it so no text is cut.
    const QSize needed = layout->totalSizeHint();
    // For example, a needed width of 540 stays 540, while 450 is raised to the design's 500.
    setClientSize(qMax(DesignWidth, needed.width()), qMax(DesignHeight, needed.height()));
}

void TForm12::showOptions(const OptionValues& current) {
    // m_current is the base that save compares against and that cancel takes the scheme from.
    m_current = current;
    m_refresh->setText(QString::number(current.refreshMinutes));
    m_tabStop->setText(QString::number(current.tabStop));
    {
        // Selecting the scheme in force applies nothing.
        const QSignalBlocker quiet(m_schemes);
        // A scheme outside the list leaves no selection (-1), which AdvComboBox1Change ignores and
        // save does not count as a change.
        m_schemes->setCurrentIndex(
            current.scheme >= 0 && current.scheme < m_schemes->count() ? current.scheme : -1);
    }
    loadBillingOptions();
    m_reminders->setChecked(current.showReminders);
    // Read again at every opening, so save compares with what is stored now, not with a value from
    // an earlier showing.
    m_absenceMinutes = AbsenceOption::minutes();
    m_absence->setText(QString::number(m_absenceMinutes));
    showOverMainWindow();
    m_refresh->setFocus(Qt::OtherFocusReason);
    // Selected, so typing replaces the old number.
    m_refresh->selectAll();
}

void TForm12::AdvComboBox1Change(int index) {
    // No selection (-1) applies nothing.
    if (index >= 0 && m_hooks.applyScheme)
        m_hooks.applyScheme(index);
}

void TForm12::cancel() {
    // The scheme chosen in the list goes; the stored one comes back.
    if (m_hooks.applyScheme)
        m_hooks.applyScheme(m_current.scheme);
    finish();
}

void TForm12::save() {
    // Normalised before comparing. An empty refresh means 0 (off), and an empty, 0 or 1 tab width
    // becomes the minimum 2. For example, with 4 stored and the field emptied, the text becomes
    // "2" and counts as a change.
    if (m_refresh->text().isEmpty())
        m_refresh->setText(QStringLiteral("0"));
    const QString tabStop = m_tabStop->text();
    if (tabStop.isEmpty() || tabStop == QLatin1String("0") || tabStop == QLatin1String("1"))
        m_tabStop->setText(QStringLiteral("2"));

    // A text in another form ("05") counts as a change and writes the same number.
    const bool refreshChanged = m_refresh->text() != QString::number(m_current.refreshMinutes);
    const bool tabStopChanged = m_tabStop->text() != QString::number(m_current.tabStop);
    const bool schemeChanged =
        m_schemes->currentIndex() >= 0 && m_schemes->currentIndex() != m_current.scheme;
    const bool billingChanged = m_billing->changed();
    const bool absenceChanged = m_absence->text() != QString::number(m_absenceMinutes);
    const bool remindersChanged = m_reminders->isChecked() != m_current.showReminders;
    // With nothing changed, the dialog closes without touching the table or the settings.
    if (!refreshChanged && !tabStopChanged && !schemeChanged && !billingChanged &&
        !absenceChanged && !remindersChanged) {
        finish();
        return;
    }
    // Only what is written is checked; a value stored by another tool may stand unchanged.
    if (refreshChanged &&
        !acceptNumber(m_refresh, 0, MaxRefreshMinutes,
                      QStringLiteral("Die automatische Aktualisierung ist alle 0 bis %1 Minuten "
                                     "möglich (0 schaltet sie aus).")
                          .arg(MaxRefreshMinutes)))
        return;
    // Every check runs before anything is stored, so a refusal leaves everything unwritten, with
    // focus on the refused field.
    if (tabStopChanged &&
        !acceptNumber(m_tabStop, MinTabStop, MaxTabStop,
                      QStringLiteral("Die Tabstops bei Bemerkungsfeldern können %1 bis %2 "
                                     "Zeichen breit sein.")
                          .arg(MinTabStop)
                          .arg(MaxTabStop)))
        return;
    if (absenceChanged &&
        !acceptNumber(m_absence, AbsenceOption::MinMinutes, AbsenceOption::MaxMinutes,
                      QStringLiteral("Eine Abwesenheit kann nach %1 bis %2 Minuten erkannt "
                                     "werden.")
                          .arg(AbsenceOption::MinMinutes)
                          .arg(AbsenceOption::MaxMinutes)))
        return;
    // The billing group checks its own fields; on refusal the dialog stays open.
    if (billingChanged && !m_billing->accept()) {
        stayAfterError();
        return;
    }

    // A failure to store reaches the user as the error box; the dialog stays open.
    if (absenceChanged && !runGuarded([&] {
            AbsenceOption::setMinutes(m_absence->text().toInt());
            // m_absenceMinutes follows only after setMinutes returns, so if a later store fails
            // and the user saves again, absence is no longer seen as changed.
            m_absenceMinutes = m_absence->text().toInt();
        })) {
        stayAfterError();
        return;
    }
    // The reminders are the user's own too, in the settings, not in the shared database.
    if (remindersChanged &&
        !runGuarded([&] { ReminderOption::setShown(m_reminders->isChecked()); })) {
        stayAfterError();
        return;
    }
    if (remindersChanged) {
        m_current.showReminders = m_reminders->isChecked();
        if (m_hooks.remindersChanged)
            m_hooks.remindersChanged(m_current.showReminders);
    }
    // If writeOptions throws, the hooks below are not called and m_current keeps the old values,
    // so a second save still sees these four as changed.
    if ((refreshChanged || tabStopChanged || schemeChanged || billingChanged) && !runGuarded([&] {
            writeOptions(refreshChanged, tabStopChanged, schemeChanged, billingChanged);
        })) {
        stayAfterError();
        return;
    }

    // Stored: the main window takes the new values.
    if (refreshChanged && m_hooks.refreshChanged)
        m_hooks.refreshChanged(m_refresh->text().toInt());
    if (tabStopChanged && m_hooks.tabStopChanged)
        m_hooks.tabStopChanged(m_tabStop->text().toInt());
    if (schemeChanged && m_hooks.schemeChanged)
        m_hooks.schemeChanged(m_schemes->currentIndex());
    // The texts are valid numbers here: each either passed acceptNumber or equals the number it
    // was compared with.
    m_current = {m_refresh->text().toInt(), m_tabStop->text().toInt(),
                 schemeChanged ? m_schemes->currentIndex() : m_current.scheme,
                 m_reminders->isChecked()};
    finish();
}

bool TForm12::acceptNumber(QLineEdit* field, int low, int high, const QString& refusal) {
    bool ok = false;
    // Parsed as 64 bits, so a long digit string is refused by its range. The validator allows only
    // digits, so parsing fails only on an empty text, for example an emptied absence field.
    const qlonglong value = field->text().toLongLong(&ok);
    if (ok && value >= low && value <= high)
        return true;
    MessageDialogs::instance().error(QStringLiteral("Ungültige Eingabe"), refusal);
    stayAfterError();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

// Writes the changed columns into the first row of Optionen, which is made when missing. A
// failure leaves the table and the values in memory as they were.
void TForm12::writeOptions(bool refresh, bool tabStop, bool scheme, bool billing) {
    Dataset& options = m_dm.Optionen;
    // Opened here and closed on both paths, so the table does not stay open between showings.
    options.open();
    try {
        options.first();
        options.edit(); // with no row, a new one
        if (refresh)
            options.fieldByName(QStringLiteral("ARefresh")).setAsInteger(m_refresh->text().toInt());
        if (tabStop)
            options.fieldByName(QStringLiteral("Tabstop")).setAsInteger(m_tabStop->text().toInt());
        if (scheme)
            options.fieldByName(QStringLiteral("FarbSchema"))
                .setAsInteger(m_schemes->currentIndex());
        if (billing)
            m_billing->write(options);
        options.post();
    } catch (...) {
        options.close();
        throw;
    }
    options.close();
}

void TForm12::loadBillingOptions() {
    Dataset& options = m_dm.Optionen;
    // Leaves the dataset as it found it: it is opened and closed here only when it was closed on
    // entry.
    const bool wasOpen = options.active();
    try {
        if (!wasOpen)
            options.open();
        options.first();
        m_billing->load(options);
    } catch (const DataError&) {
        // Unreadable, the group shows the defaults. Only what the user changes is written, so
        // nothing stored is overwritten by them; a table that cannot be written is reported by
        // the save.
        if (!wasOpen)
            options.close();
        // This second load runs after the dataset was closed, when it was opened here.
        m_billing->load(options);
        return;
    }
    if (!wasOpen)
        options.close();
}

// For example, if "…alle " measures 300 px and the gap 90 px, the field stands at x 300, 86 px
// wide, centred vertically in the label.
void TForm12::placeRefreshField() {
    const QFontMetrics metrics(m_refreshLabel->font());
    const int left = metrics.horizontalAdvance(RefreshBeforeGap);
    const int width = metrics.horizontalAdvance(RefreshGap);
    const int height = m_refresh->sizeHint().height();
    m_refresh->setGeometry(left, (m_refreshLabel->height() - height) / 2, width - 4, height);
}

void TForm12::showEvent(QShowEvent* event) {
    EntryDialog::showEvent(event);
    // Placed after the base class has shown the dialog.
    placeRefreshField();
}

void TForm12::changeEvent(QEvent* event) {
    EntryDialog::changeEvent(event);
    // Font and style changes alter the measured widths and the edit's height, so the field is
    // placed again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placeRefreshField();
}

bool TForm12::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_refreshLabel &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        placeRefreshField();
    // Every event is passed on; the filter only watches.
    return EntryDialog::eventFilter(watched, event);
}
