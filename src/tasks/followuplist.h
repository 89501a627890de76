#pragma once

#include "lists/datasetlist.h"

class Tdm;
class TForm5;
class QMenu;

// The follow-up list WVGrid titled "Wiedervorlagen" over the dataset AWV: the open tasks of all
// projects whose follow-up date has come, ordered by project title unless a header click chose
// another order. Its tasks are edited with the task editor and deleted from the popup menu
// PMenu_WV; the print and layout entries are handed on as signals.
class FollowUpList : public DatasetList {
    Q_OBJECT
public:
    FollowUpList(Tdm& dm, QWidget* parentWidget, QObject* parent = nullptr);

    // The editor that edit opens; set once by the main window.
    void setEditor(TForm5* editor) { m_editor = editor; }

    // The design layout of WVGrid.
    static ColumnLayout designLayout();
    // The follow-up query for an order text (the project title's order while it is empty).
    static QStringList queryFor(const QString& orderText);

    // Re-runs the follow-up list; a failing query is tried once more before its error goes on.
    void UpdateWV();
    void rerun() override { UpdateWV(); }

    QMenu* PMenu_WV() const { return m_contextMenu; }
    QMenu* printMenu() const { return m_printMenu; } // the "Drucken" submenu

    void WVGridCanSort(int column, bool& allow) { headerClicked(column, allow); }
    // Whether the row is drawn struck out: its cell in the column bound to AErledigt shows a
    // date (only rows refreshed in place since the last rebuild can).
    bool WVGridGetCellColor(int row) const;
    // Edits the task of the current follow-up, for its own project.
    void MenuItem3Click();
    // Edits the task of the project as MenuItem3Click does, whether or not it is listed; the
    // follow-up list moves to it where it is. False when there is no such task (any more).
    bool editTask(int task, int project);
    // Deletes the task of the current follow-up after asking, then rebuilds the list.
    void MenuItem23Click();

    // After the task editor saved: a changed percentage rebuilds the list; otherwise, while
    // the panel stands, the rows shown are read again in place.
    void taskSaved(bool percentageChanged, bool panelShown);

protected:
    // The result joins projects and tasks: the project title needs its table's name.
    QString orderTextFor(const QString& field, const QString& direction) const override;

private:
    void buildMenu();
    // Opens Aufgaben on the task alone.
    void openTask(int task);

    Tdm& m_dm;
    TForm5* m_editor = nullptr;
    QMenu* m_contextMenu = nullptr;
    QMenu* m_printMenu = nullptr;
};
