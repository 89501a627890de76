#pragma once

#include "lists/datasetlist.h"
#include "lists/page.h"

class Tdm;
class TForm5;
class QCheckBox;
class QMenu;
class TimelineView;

// The task list ToDoGrid titled "Aufgabenliste" over the dataset Aufgaben: the tasks of the
// open project, open ones only unless the check box "erledigte Aufgaben anzeigen" is ticked,
// done ones struck out. It adds, edits and deletes tasks with the task editor, also for the
// project selected on the overview. The popup menu PMenu_ToDos hands the entries other parts
// carry out on as signals, which the main window wires. It is the page "Aufgaben" of the main
// window.
class TaskList : public DatasetList, public Page {
    Q_OBJECT
public:
    TaskList(Tdm& dm, QWidget* parentWidget, QObject* parent = nullptr);

    // The editor that add and edit open; set once by the main window.
    void setEditor(TForm5* editor) { m_editor = editor; }

    // Entering the page: the open tasks of the open project, from the first row, with the focus.
    void enter() override;
    void refresh() override { showaufgaben(); }
    Dataset* listDataset() const override { return &dataset(); }
    void toggleSearchBar() override;

    // The design layout of ToDoGrid.
    static ColumnLayout designLayout();
    // The two forms of the base text for the project with the key nr.
    static QString openTasksOf(int nr);
    static QString allTasksOf(int nr);

    // The open tasks of the project with the key nr, in the engine's order.
    void setProject(int nr);
    // Re-runs the task list and moves to its first row.
    void showaufgaben();
    void rerun() override { showaufgaben(); }

    // The timeline TaskTimeline in the grid's place: the same rows in the same order, the same
    // current row. Shown or not, it stays so while the program runs.
    bool timelineShown() const;
    void setTimelineShown(bool shown);
    TimelineView* timeline() const { return m_timeline; }

    QCheckBox* AdvOfficeCheckBox1() const { return m_showDone; }
    QMenu* PMenu_ToDos() const { return m_contextMenu; }
    QMenu* printMenu() const { return m_printMenu; } // the "Drucken" submenu

    // The check box: all tasks of the current project or the open ones; the order stays.
    void AdvOfficeCheckBox1Click();
    // A new task of the current project in the editor; nothing without a project.
    void BTN_AddTodoClick();
    // The same from the overview, for the project selected there.
    void Aufgabehinzufgen1Click();
    // The current task in the editor; nothing when the list is empty.
    void BTN_EditTodoClick();
    // Deletes the current task after asking; its time entries stay.
    void BTN_DelToDoClick();
    void ToDoGridCanSort(int column, bool& allow) { headerClicked(column, allow); }
    // Whether the row is drawn struck out: its cell in the column bound to AErledigt, wherever
    // that stands, shows a date.
    bool ToDoGridGetCellColor(int row) const;

Q_SIGNALS:
    void addTimeEntryRequested();    // "Zeiterfassung hinzufügen"
    void openTimeEntriesRequested(); // "Zeiterfassung öffnen"
    void addFilesRequested();        // "Datei hinzufügen"
    void openFilesRequested();       // "Dateiübersicht öffnen"
    void closeProjectRequested();    // "Projekt schließen"
    void timelineShownChanged(bool shown);

private:
    void buildMenu();
    int currentProjectNr() const;
    bool hasCurrentProject() const;
    void buildTimeline();
    // The rows of Aufgaben as the timeline's items; only while it is shown, else later.
    void timelineRowsChanged();
    void rebuildTimeline();
    void followCursorInTimeline();

    Tdm& m_dm;
    TForm5* m_editor = nullptr;
    QCheckBox* m_showDone = nullptr;
    QMenu* m_contextMenu = nullptr;
    QMenu* m_printMenu = nullptr;
    TimelineView* m_timeline = nullptr;
    bool m_timelineStale = true;
};
