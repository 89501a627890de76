#pragma once

#include "data/tdm.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>

class MasterTableGrid;
class MasterTableModel;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

// "Stammtabellen bearbeiten": the names of one of the six master tables in a one-column grid,
// edited in place on the data module's master dataset. A row is stored when the user leaves it
// or presses Enter; Insert or moving down past the last row starts a new one, which is dropped
// while it has no name; Ctrl+Delete removes a row after a confirmation; Esc discards the change
// of the current row. Created once, hidden; every opening is modal over the main window and
// shows the table chosen last.
class TForm11 : public QDialog {
    Q_OBJECT
public:
    // The entries of the drop-down list, in their order.
    struct Entry {
        QString caption;
        Dataset Tdm::*dataset; // the data module's dataset it edits
        QString field;         // the field shown, which also titles the column
    };
    static const QVector<Entry>& entries();

    TForm11(Tdm& dm, QWidget* mainWindow);
    ~TForm11() override;

    // Shows the dialog centred over the main window, which takes no input until it closes.
    void showModal();

    // A new entry chosen in the drop-down list: the grid shows that table.
    void AdvComboBox1Change(int index);
    // The grid's keys: Enter stores the current row, Esc discards its change, Insert and Down
    // past the last row start a new one, Ctrl+Delete deletes. True when the key was taken.
    bool StammtabelleKeyDown(QKeyEvent* event);
    // "S&chließen" (also Alt+C and the window's close button): the pending row is ended as on
    // leaving it, then the dialog closes; when the row cannot be stored the user hears why and
    // the dialog stays. Nothing stays pending until the next opening.
    void SchliessenClick();

    // The dataset the grid shows; nullptr before a table is chosen.
    Dataset* boundDataset() const { return m_bound; }

    QLabel* Label1 = nullptr;
    QComboBox* AdvComboBox1 = nullptr;
    MasterTableGrid* Stammtabelle = nullptr;
    QPushButton* Schliessen = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    friend class MasterTableGrid;

    // Makes the current row of the grid the dataset's; the change of the row left is stored
    // first. False when it could not be stored (the cursor stays).
    bool moveToRow(int row);
    // Ends the change of the current row: stored when the row has a name; otherwise a new row
    // is dropped and an erased name comes back. False when storing failed (the error has been
    // shown; the row stays in editing).
    bool storePending();
    bool nameIsBlank() const;
    bool editingRow() const; // a new row or a changed one, not stored yet
    // Drops the current row when it is a new one without a name.
    void dropEmptyNewRow();
    bool newRowIsEmpty() const;
    void startNewRow();
    void deleteCurrentRow();
    void discardChange();
    void focusChanged(QWidget* old, QWidget* now);

    Tdm& m_dm;
    QPointer<QWidget> m_mainWindow;
    Dataset* m_bound = nullptr;
    int m_boundEntry = -1;
    MasterTableModel* m_model = nullptr;
};
