#pragma once

#include "lists/columnlayout.h"
#include "lists/sortstate.h"

#include <QObject>
#include <QString>

class Dataset;
class ListGrid;
class ListPanel;
class QAction;
class QMenu;

// What the four lists of the main window share: a dataset re-run from a base text and an order
// text, a sort state changed by header clicks, and a list panel showing it.
class DatasetList : public QObject {
    Q_OBJECT
public:
    // The printed reports the lists' "Drucken" entries ask for. The main window runs them.
    enum class Report {
        ProjectList,     // "Projektliste"
        SingleProject,   // "Einzelprojekt"
        TaskList,        // "Aufgabenliste"
        SingleTask,      // "Einzelaufgabe" of the task list
        TimeList,        // "Zeitnahmen", "Zeiterfassungsliste"
        SingleTimeEntry, // "Einzelzeiterfassung"
        FollowUpList,    // "Wiedervorlagenliste"
        SingleFollowUp,  // "Einzelaufgabe" of the follow-up list
    };
    Q_ENUM(Report)

    DatasetList(Dataset& dataset, ListPanel* panel, QObject* parent = nullptr);

    Dataset& dataset() const { return m_dataset; }
    ListPanel* panel() const { return m_panel; }
    ListGrid* grid() const;

    QString baseText() const { return m_baseText; }
    void setBaseText(const QString& text) { m_baseText = text; }
    SortState& sortState() { return m_sort; }
    const SortState& sortState() const { return m_sort; }
    // Empties the order text (the list shows the engine's order again); the remembered column
    // and direction stay.
    void clearOrderText();

    // Close the dataset, set its text to the base text and the order text as two lines, open.
    void runQuery();
    // The list's own re-run operation (showprojecte, showaufgaben, showtimes, UpdateWV).
    virtual void rerun() = 0;

    // Where the user stands in the list: the current row, by its key, and the scroll position.
    struct Place {
        int row = -1;
        bool hasKey = false;
        qint64 key = 0;
        int top = 0;
        int left = 0;
    };
    Place place() const;
    // After a re-run: the row of that key is the current one again (one gone leaves the cursor
    // at its position), and the list stands scrolled as it was.
    void restorePlace(const Place& place);

    // The header click rule: column 0 is refused; a column whose field the dataset does not
    // have (or no field) is refused; a calculated field sorts by the stored field it is
    // computed from. Otherwise the direction is chosen, the order text set and the list re-run.
    void headerClicked(int column, bool& allow);

    // "Exportieren…" of the list's context menu; nullptr until addLayoutEntries made it.
    QAction* exportAction() const { return m_exportAction; }

Q_SIGNALS:
    void printRequested(DatasetList::Report report);
    void customizeRequested(); // "Tabelle anpassen"
    void exportRequested();    // "Exportieren…"

protected:
    // A named entry of a "Drucken" submenu asking for the report.
    QAction* addPrintEntry(QMenu* menu, const char* name, const QString& caption, Report report);
    // The entries every list's context menu ends with: "Tabelle anpassen" and "Exportieren…".
    void addLayoutEntries(QMenu* menu, const char* customizeName, const char* exportName);

    // What runQuery selects: the base text, to which a list may add computed columns.
    virtual QString selectText() const { return m_baseText; }
    // "order by F dir"; the follow-up list prefixes the table name.
    virtual QString orderTextFor(const QString& field, const QString& direction) const;

private:
    Dataset& m_dataset;
    ListPanel* m_panel;
    QString m_baseText;
    SortState m_sort;
    QAction* m_exportAction = nullptr;
};
