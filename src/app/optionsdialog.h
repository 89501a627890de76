#pragma once

#include "masterdata/entrydialog.h"

#include <functional>

class BillingOptionsGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class Tdm;

// The three option values the main window keeps in memory for the whole run.
struct OptionValues {
    int refreshMinutes = 0; // 0: no automatic refresh
    int tabStop = 0;        // tab width of the editors' remark memos, in characters
    int scheme = 0;         // colour scheme number, 0 to 6
    // Desktop reminders of due follow-ups (a setting of the user).
    bool showReminders = true;
};

// The options dialog "Optionen": the refresh interval, the tab width of the editors' remark
// memos, the colour scheme and the group "Abrechnung" (VAT, sender, invoice numbers). Modal over
// the whole program, a fixed size, centred on the main window. A scheme chosen in the list is
// applied at once and taken back by "A&bbrechen", by Escape and by the window's close button;
// "&Speichern" (the default button) writes the changed values into the single row of
// `Optionen` and hands them to the main window.
class TForm12 : public EntryDialog {
    Q_OBJECT
public:
    // What the dialog asks of the main window.
    struct Hooks {
        std::function<void(int scheme)> applyScheme;     // setfarbschema
        std::function<void(int minutes)> refreshChanged; // stored; restart the refresh
        std::function<void(int chars)> tabStopChanged;   // stored; apply to the memos
        std::function<void(int scheme)> schemeChanged;   // stored; applied already
        // Stored in the user's settings.
        std::function<void(bool shown)> remindersChanged;
    };

    // The refresh interval and the tab width accept these values; others are refused.
    static constexpr int MaxRefreshMinutes = 24 * 60;
    static constexpr int MinTabStop = 2;
    static constexpr int MaxTabStop = 32;

    TForm12(Tdm& dm, QWidget* mainWindow);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Fills the fields with the values in memory and shows the dialog.
    void showOptions(const OptionValues& current);

    void save() override;   // "&Speichern"
    void cancel() override; // "A&bbrechen"
    // A scheme chosen in the list recolours every window before anything is saved.
    void AdvComboBox1Change(int index);

    QLineEdit* AdvEdit1() const { return m_refresh; }
    QLineEdit* AdvEdit2() const { return m_tabStop; }
    QComboBox* AdvComboBox1() const { return m_schemes; }
    BillingOptionsGroup* billingGroup() const { return m_billing; }
    QCheckBox* CB_Erinnerungen() const { return m_reminders; }
    // "Abwesenheit nach … Minuten": kept per user in the settings store, not in `Optionen`.
    QLineEdit* EDT_Abwesenheit() const { return m_absence; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The refresh field stands in the gap of its label, between "alle" and "Minuten.".
    void placeRefreshField();
    // False after telling the user why the text is no number within [low, high].
    bool acceptNumber(QLineEdit* field, int low, int high, const QString& refusal);
    void writeOptions(bool refresh, bool tabStop, bool scheme, bool billing);
    // The billing group shows what the table holds now.
    void loadBillingOptions();

    Tdm& m_dm;
    Hooks m_hooks;
    OptionValues m_current;
    QLabel* m_refreshLabel = nullptr;
    QLineEdit* m_refresh = nullptr;
    QLineEdit* m_tabStop = nullptr;
    QComboBox* m_schemes = nullptr;
    BillingOptionsGroup* m_billing = nullptr;
    QCheckBox* m_reminders = nullptr;
    QLineEdit* m_absence = nullptr;
    int m_absenceMinutes = 0; // as stored when the dialog opened
};
