/*
 * A non-modal dialog that lists one ListGrid's columns with check boxes and moves them with up and
 * down buttons. showFor fills the list from the grid's columnLayout and keeps the grid in a
 * QPointer, so clicks do nothing to the grid once it is gone. Each tick and each move reaches the
 * grid at once, with list entry i standing for grid position i + 1. The item and button handlers
 * all run through runGuarded.
 */
#include "lists/columnchooser.h"

#include "lists/listgrid.h"
#include "platform/guarded.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

TForm7::TForm7(QWidget* mainWindow)
    // A title without minimise, maximise or close buttons where the window manager honours the
    // hints; the fixed size keeps it from being resized or maximised.
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Help looks this name up in its window table, which gives tabelle.html.
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("Tabelle anpassen"));
    setModal(false);
    setSizeGripEnabled(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ListBox1, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { runGuarded([&] { entryChanged(item); }); });

    AdvGlassButton1 = new QPushButton(this);
    AdvGlassButton1->setObjectName(QStringLiteral("AdvGlassButton1"));
    AdvGlassButton1->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    AdvGlassButton1->setToolTip(QStringLiteral("Nach oben"));
    AdvGlassButton2 = new QPushButton(this);
    AdvGlassButton2->setObjectName(QStringLiteral("AdvGlassButton2"));
    AdvGlassButton2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    AdvGlassButton2->setToolTip(QStringLiteral("Nach unten"));
    AdvGlowButton1 = new QPushButton(QStringLiteral("&Schließen"), this);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    for (QPushButton* button : {AdvGlassButton1, AdvGlassButton2}) {
        button->setFixedSize(40, 40);
        button->setIconSize(QSize(24, 24));
    }
    for (QPushButton* button : {AdvGlassButton1, AdvGlassButton2, AdvGlowButton1}) {
        // With autoDefault and default off, pressing Enter in the dialog clicks none of the three
        // buttons.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    AdvGlowButton1->setMinimumWidth(100);

    connect(AdvGlassButton1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { AdvGlassButton1Click(); }); });
    connect(AdvGlassButton2, &QPushButton::clicked, this,
            [this] { runGuarded([this] { AdvGlassButton2Click(); }); });
    connect(AdvGlowButton1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { AdvGlowButton1Click(); }); });

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(AdvGlassButton1);
    arrows->addWidget(AdvGlassButton2);
    arrows->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addLayout(arrows);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(AdvGlowButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    // The fixed size also fixes the list's height, so a long list scrolls.
    setFixedSize(280, 400);
}

void TForm7::showFor(ListGrid* grid) {
    m_target = grid;
    {
        // Blocking itemChanged while filling keeps the set check states from calling
        // setColumnHidden back on the grid. The blocker ends with the block.
        const QSignalBlocker filling(ListBox1);
        ListBox1->clear();
        if (grid) {
            for (const GridColumn& column : grid->columnLayout()) {
                auto* item = new QListWidgetItem(column.title, ListBox1);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(column.hidden ? Qt::Unchecked : Qt::Checked);
            }
        }
    }
    // With no row current and none selected, the arrow buttons do nothing until the user picks an
    // entry.
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();

    const QWidget* window = parentWidget();
    // The dialog is placed on the main window's screen, or on the primary screen when it has no
    // parent. availableGeometry leaves out taskbars.
    const QScreen* screen = window ? window->screen() : QApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().topLeft());
    show();
    raise();
    activateWindow();
}

ListGrid* TForm7::target() const {
    return m_target;
}

void TForm7::AdvGlassButton1Click() {
    moveSelected(-1);
}

void TForm7::AdvGlassButton2Click() {
    moveSelected(1);
}

void TForm7::AdvGlowButton1Click() {
    hide();
}

// Entry i stands for position i + 1 of the list.
void TForm7::entryChanged(QListWidgetItem* item) {
    // Example: ticking off the third entry (row 2) hides grid position 3.
    if (m_target)
        m_target->setColumnHidden(ListBox1->row(item) + 1, item->checkState() != Qt::Checked);
}

void TForm7::moveSelected(int step) {
    const int entry = ListBox1->currentRow();
    const QListWidgetItem* current = ListBox1->currentItem();
    // A current row alone is not enough, because an entry must also be selected.
    if (!current || !current->isSelected())
        return;
    const int other = entry + step;
    // The top entry cannot move up, and the bottom entry cannot move down.
    if (other < 0 || other >= ListBox1->count())
        return;
    // Entry i stands for position i + 1 of the list.
    if (m_target)
        m_target->moveColumn(entry + 1, other + 1);
    const QSignalBlocker moving(ListBox1);
    ListBox1->insertItem(other, ListBox1->takeItem(entry));
    // Example: moving row 2 up moves grid column 3 to 2. The item is reinserted at row 1 and stays
    // current and selected, so another click moves it again.
    ListBox1->setCurrentRow(other);
}
