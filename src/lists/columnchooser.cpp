#include "lists/columnchooser.h"

#include "lists/listgrid.h"
#include "platform/guarded.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TForm7::TForm7(QWidget* mainWindow)
    // A title without minimise, maximise or close buttons where the window manager honours the
    // hints; the fixed size keeps it from being resized or maximised.
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("Tabelle anpassen"));
    setModal(false);
    setSizeGripEnabled(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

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
    // Filled for each list: a check box named after the column's field ("BudgetPAnzeigen").
    m_optional = new QWidget(this);
    m_optional->setObjectName(QStringLiteral("WeitereSpalten"));
    auto* optional = new QVBoxLayout(m_optional);
    optional->setContentsMargins(0, 0, 0, 0);
    optional->addWidget(new QLabel(QStringLiteral("Weitere Spalten:"), m_optional));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(AdvGlowButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_optional);
    layout->addLayout(bottom);
    setFixedSize(280, 400);
}

void TForm7::showFor(ListGrid* grid) {
    m_target = grid;
    fillEntries();
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
    offerOptionalColumns();

    const QWidget* window = parentWidget();
    const QScreen* screen = window ? window->screen() : QApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().topLeft());
    show();
    raise();
    activateWindow();
}

void TForm7::fillEntries() {
    ListBox1->clear();
    if (m_target) {
        for (const GridColumn& column : m_target->columnLayout())
            ListBox1->addItem(column.title);
    }
}

void TForm7::offerOptionalColumns() {
    for (QCheckBox* box : m_optional->findChildren<QCheckBox*>())
        delete box;
    const ColumnLayout columns = m_target ? m_target->optionalColumns() : ColumnLayout();
    m_optional->setVisible(!columns.isEmpty());
    for (const GridColumn& column : columns) {
        auto* box = new QCheckBox(column.title, m_optional);
        box->setObjectName(column.field + QStringLiteral("Anzeigen"));
        box->setChecked(m_target->showsField(column.field));
        m_optional->layout()->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, field = column.field](bool shown) {
            runGuarded([&] {
                if (!m_target)
                    return;
                m_target->setOptionalColumnShown(field, shown);
                // The entries follow the positions; the column shown stands last.
                fillEntries();
            });
        });
    }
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

void TForm7::moveSelected(int step) {
    const int entry = ListBox1->currentRow();
    const QListWidgetItem* current = ListBox1->currentItem();
    if (!current || !current->isSelected())
        return;
    const int other = entry + step;
    if (other < 0 || other >= ListBox1->count())
        return;
    // Entry i stands for position i + 1 of the list.
    if (m_target)
        m_target->moveColumn(entry + 1, other + 1);
    ListBox1->insertItem(other, ListBox1->takeItem(entry));
    ListBox1->setCurrentRow(other);
}
