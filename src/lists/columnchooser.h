#pragma once

#include <QDialog>
#include <QPointer>

class ListGrid;
class QListWidget;
class QPushButton;

// The column chooser "Tabelle anpassen": the titles of one list's columns in position order,
// each with a check box that shows or hides its column (the optional columns start hidden),
// and two buttons that move the selected column one position to the left or to the right in
// that list at once. It stays open beside the main window (not modal), at the top-left corner
// of the screen, and is created once at start and hidden until a list asks for it.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* mainWindow = nullptr);

    // Fills the list with the current titles of the grid's columns, makes the grid the one the
    // buttons work on, and shows the chooser with no entry selected. Opening it for another
    // list while it is shown switches to that list.
    void showFor(ListGrid* grid);
    ListGrid* target() const;

    // Up: the selected column one position to the left.
    void AdvGlassButton1Click();
    // Down: the selected column one position to the right.
    void AdvGlassButton2Click();
    // "&Schließen".
    void AdvGlowButton1Click();

private:
    void moveSelected(int step);
    void entryChanged(class QListWidgetItem* item);

    QPointer<ListGrid> m_target;
    QListWidget* ListBox1;
    QPushButton* AdvGlassButton1;
    QPushButton* AdvGlassButton2;
    QPushButton* AdvGlowButton1;
};
