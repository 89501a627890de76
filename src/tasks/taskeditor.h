#pragma once

#include "masterdata/entrydialog.h"
#include "tasks/recurrence.h"

#include <QString>
#include <optional>

class Tdm;
class Dataset;
class BoundLineEdit;
class BoundMemo;
class BoundSpinBox;
class DateField;
class LookupField;
class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;

// The project a task belongs to, as the editor needs it: the caption names it, and Save checks
// the task's dates against its period. An empty start or end is no limit.
struct TaskProject {
    int nr = 0;
    QString title;
    std::optional<double> from;
    std::optional<double> to;

    // The current row of a project dataset (Projekte, or a single project read afresh).
    static TaskProject fromCurrentRow(Dataset& projects);
};

// The task editor: edits the current row of Aufgaben directly. Title, priority, delegate, note,
// percentage and remarks are bound to the row; the four dates are copied in and out here. The
// showing, the keys and the buttons are those of every entry dialog (EntryDialog).
class TForm5 : public EntryDialog {
    Q_OBJECT
public:
    TForm5(Tdm& dm, QWidget* mainWindow);

    // Appends a task of the project to Aufgaben and shows the editor with 0 % and today as its
    // start. Aufgaben must be open.
    void newTask(const TaskProject& project);
    // Shows the editor on the current row of Aufgaben, which must hold one.
    void editTask(const TaskProject& project);

    // Runs at every showing: both choice lists from their master datasets as they are open now.
    void FormShow() override;
    void save() override;   // AdvGlowButton2, Ctrl+S
    void cancel() override; // AdvGlowButton1, Ctrl+B
    void AdvGlowButton2Click() { save(); }
    void AdvGlowButton1Click() { cancel(); }
    void AerledigtPChange();

    // The tab width of the remarks memo in characters (the options' tab stop).
    void setRemarkTabWidth(int chars);

    const TaskProject& project() const { return m_project; }

Q_SIGNALS:
    // After a successful save, once the editor is hidden: whether the user changed the done
    // percentage while it was open (the follow-up list is then rebuilt, else refreshed).
    void saved(bool percentageChanged);
    // After such a save: marking a recurring task done added the next task of its series, with
    // the key copy (the task list is to be re-run so that it shows).
    void renewed(int copy);

private:
    void buildWindow();
    void setTabOrder();
    void open(const TaskProject& project);
    // Step 1 and 2 of Save: false when the user keeps the dialog open to correct the date.
    bool storePeriodDate(DateField* field, const QString& column, bool start);

    // "Wiederholung:" and "alle ... <unit>" beside the follow-up date.
    QLayout* buildRecurrenceFields(QWidget* parent);
    RecurrenceRule shownRule() const;
    void showRule(const RecurrenceRule& rule);
    void AWiederholungChange();
    // Notes the rule and the dates the task had when the editor opened.
    void noteLoaded(bool newTask);
    // A recurring task needs a date to move; false (after saying so) when it has none.
    bool checkRecurrence();
    // Writes the rule into the row, as far as the user changed it.
    void storeRule();
    // Posts the row and keeps its series in one write; false when the user keeps the editor
    // open over another user's change.
    bool storeTask(TaskRecurrence::Outcome& outcome, bool rateChanged);

    Tdm& m_dm;
    TaskProject m_project;
    bool m_opening = false;
    bool m_percentageChanged = false;

    TaskRecurrence m_recurrence;
    struct Loaded {
        RecurrenceRule rule;
        std::optional<double> from, to, followUp;
        bool open = true;
    };
    Loaded m_loaded;

    BoundLineEdit* ABezeichnung = nullptr;
    LookupField* APrio = nullptr;
    LookupField* ADelegiert = nullptr;
    BoundLineEdit* AVermerk = nullptr;
    DateField* AVon = nullptr;
    DateField* ABis = nullptr;
    DateField* AWV = nullptr;
    BoundSpinBox* AerledigtP = nullptr;
    QProgressBar* AdvProgressBar1 = nullptr;
    DateField* AErledigt = nullptr;
    BoundLineEdit* AStundensatz = nullptr;
    BoundMemo* ABeschreibung = nullptr;
    QComboBox* AWiederholung = nullptr;
    QSpinBox* AWiederholungAlle = nullptr;
    QLabel* AWiederholungEinheit = nullptr;
};
