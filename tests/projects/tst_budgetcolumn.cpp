/*
 * Tests the "Budget %" column of the project overview. Overview builds a data module and a shown
 * list window and seeds projects. It wires the column chooser the way the context menu reaches it
 * and reads cells, positions and painted colours back. The tests check the bar's text and colour
 * against value, budget and flat price. They also check that the column is hidden and absent from
 * the query until chosen, that it sorts, and that the stored column layout keeps it.
 */
#include "data/tdm.h"
#include "headergestures.h"
#include "lists/columnchooser.h"
#include "lists/columnlayout.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "platform/settingsstore.h"
#include "projects/projectlist.h"
#include "seed.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <memory>

namespace {

// Expected bar colours, compared exactly with the pixel grabbed from the viewport.
const QColor Green(0x00, 0xFF, 0x00);
const QColor Yellow(0xFF, 0xE0, 0x00);
const QColor Red(0xFF, 0x40, 0x40);

// The overview over a shown window, with the column chooser "Tabelle anpassen" its context
// menu opens, as the main window wires them.
struct Overview {
    TestEnvironment env;
    Tdm dm{env.rootFolder() + QLatin1Char('/')};
    QWidget window;
    std::unique_ptr<ProjectList> list;
    std::unique_ptr<TForm7> chooser;

    // Opens Projekte on the all-projects query so that add() can append rows before the list
    // exists.
    bool start() {
        env.connectDataModule(dm);
        dm.Projekte.setSql(ProjectList::AllProjects);
        dm.Projekte.open();
        return true;
    }
    // nullptr leaves a value, budget or flat price empty, so the share has nothing to divide or
    // nothing to show.
    int add(const QString& title, const char* value, const char* budget,
            const char* flatPrice = nullptr) {
        return Seed::project(dm.Projekte,
                             {{"Bezeichnung", title},
                              {"Archiv", 0},
                              {"Leistungswert", value ? QVariant(value) : QVariant()},
                              {"Budget", budget ? QVariant(budget) : QVariant()},
                              {"Pauschalpreis", flatPrice ? QVariant(flatPrice) : QVariant()}});
    }
    // show() builds the list, wires the chooser and then calls showprojecte, which sets the query
    // the list runs (ActiveProjects, as hiddenUntilChosen checks). It returns false if the window
    // is never exposed.
    bool show() {
        window.resize(1400, 500);
        list = std::make_unique<ProjectList>(dm, &window);
        list->panel()->setGeometry(0, 0, 1400, 500);
        chooser = std::make_unique<TForm7>(&window);
        QObject::connect(list.get(), &DatasetList::customizeRequested, chooser.get(),
                         [this] { chooser->showFor(list->grid()); });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        list->showprojecte();
        return true;
    }
    ListGrid* grid() { return list->grid(); }
    // "Tabelle anpassen" in the list's context menu, then the tick of "Budget %", its last entry.
    void showBudgetColumn(bool shown) {
        list->PMenue_Uebersicht()->findChild<QAction*>("MainGridcustomize")->trigger();
        QVERIFY(chooser->isVisible());
        auto* entries = chooser->findChild<QListWidget*>("ListBox1");
        QCOMPARE(entries->count(), 17);
        const int entry = position(ProjectList::BudgetShareField) - 1;
        QCOMPARE(entries->item(entry)->text(), QStringLiteral("Budget %"));
        QCOMPARE(entries->item(entry)->checkState(), shown ? Qt::Unchecked : Qt::Checked);
        entries->setFocus();
        entries->setCurrentRow(entry);
        QTest::keyClick(entries, Qt::Key_Space);
        QCOMPARE(entries->item(entry)->checkState(), shown ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(grid()->isColumnHidden(entry + 1), !shown);
    }
    // Scans the 1-based positions of the column layout; returns -1 if the field is not there.
    int position(const QString& field) {
        for (int p = 1; p <= grid()->columnLayout().size(); ++p)
            if (grid()->fieldAt(p) == field)
                return p;
        return -1;
    }
    // Finds a row by the text in the Bezeichnung column; returns -1 if none matches.
    int row(const QString& title) {
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            if (grid()->cellText(r, position("Bezeichnung")) == title)
                return r;
        return -1;
    }
    // The colour the bar fills the cell with at its left end, as the screen shows it.
    QColor barColour(int row, int position) {
        const QModelIndex index =
            grid()->model()->index(row, grid()->horizontalHeader()->logicalIndex(position));
        grid()->scrollTo(index);
        const QRect cell = grid()->visualRect(index);
        const QImage image = grid()->viewport()->grab().toImage();
        return image.pixelColor(cell.left() + 5, cell.center().y());
    }
    QStringList chooserEntries() {
        QStringList texts;
        auto* entries = chooser->findChild<QListWidget*>("ListBox1");
        for (int i = 0; i < entries->count(); ++i)
            texts << entries->item(i)->text();
        return texts;
    }
};

} // namespace

class BudgetColumnTest : public QObject {
    Q_OBJECT
private slots:
    void barByShare_data();
    void barByShare();
    void hiddenUntilChosen();
    void sortsByTheShare();
    void keptInTheLayout();
};

void BudgetColumnTest::barByShare_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("budget");
    QTest::addColumn<QString>("flatPrice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("74 %") << "740"
                          << "1000"
                          << ""
                          << "74 %" << Green;
    // 749,99 of 1000 is 74.999 %: the text drops the fraction and shows 74 %, and the colour is
    // still green.
    QTest::newRow("just below 75 %") << "749,99"
                                     << "1000"
                                     << ""
                                     << "74 %" << Green;
    QTest::newRow("75 %") << "750"
                          << "1000"
                          << ""
                          << "75 %" << Yellow;
    QTest::newRow("99 %") << "999,99"
                          << "1000"
                          << ""
                          << "99 %" << Yellow;
    QTest::newRow("100 %") << "1000"
                           << "1000"
                           << ""
                           << "100 %" << Red;
    QTest::newRow("130 %") << "1300"
                           << "1000"
                           << ""
                           << "130 %" << Red;
    // Without a value the share is 0 %, and the sampled pixel shows no bar colour.
    QTest::newRow("no value yet") << ""
                                  << "1000"
                                  << ""
                                  << "0 %" << QColor(Qt::white);
    // The flat price, not the budget, is what the hours are measured against.
    QTest::newRow("flat price") << "1500"
                                << "100000"
                                << "2000"
                                << "75 %" << Yellow;
    // Without a budget or flat price the cell stays empty.
    QTest::newRow("no budget") << "1500"
                               << ""
                               << ""
                               << "" << QColor(Qt::white);
}

// Green below 75 %, yellow from 75 %, red from 100 % (the bar full, the text the real share).
void BudgetColumnTest::barByShare() {
    QFETCH(QString, value);
    QFETCH(QString, budget);
    QFETCH(QString, flatPrice);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    Overview o;
    QVERIFY(o.start());
    // The first row is the current one, drawn selected: the project looked at stands second.
    o.add("Erstes", nullptr, nullptr);
    // The byte arrays outlive the add call, so the constData pointers stay valid while it reads
    // them.
    const QByteArray v = value.toUtf8(), b = budget.toUtf8(), p = flatPrice.toUtf8();
    o.add("Projekt", value.isEmpty() ? nullptr : v.constData(),
          budget.isEmpty() ? nullptr : b.constData(),
          flatPrice.isEmpty() ? nullptr : p.constData());
    QVERIFY(o.show());
    o.showBudgetColumn(true);
    const int column = o.position(ProjectList::BudgetShareField);
    QCOMPARE(column, 17);
    QCOMPARE(headerTitle(o.grid(), column), QStringLiteral("Budget %"));
    // Row 1 is "Projekt"; column 17 is the last of the 17 positions.
    QCOMPARE(o.grid()->cellText(1, column), text);
    QCOMPARE(o.barColour(1, column), colour);
}

// Hidden at first; shown through the chooser it stands last and the list computes it, hidden
// again the list runs its plain text once more.
void BudgetColumnTest::hiddenUntilChosen() {
    Overview o;
    QVERIFY(o.start());
    o.add("Halb", "500", "1000");
    QVERIFY(o.show());
    QCOMPARE(o.position(ProjectList::BudgetShareField), 17);
    QVERIFY(o.grid()->isColumnHidden(17));
    QVERIFY(o.grid()->columnLayout().last().hidden);
    // Before the column is chosen, the list runs its plain query and the dataset has no share
    // field.
    QCOMPARE(o.dm.Projekte.sql().first(), ProjectList::ActiveProjects);
    QCOMPARE(o.dm.Projekte.fieldIndex(ProjectList::BudgetShareField), -1);

    o.showBudgetColumn(true);
    QCOMPARE(o.chooserEntries().last(), QStringLiteral("Budget %"));
    // Choosing the column adds the field to the dataset: 500 of 1000 shows 50 %, while baseText
    // keeps the plain query.
    QVERIFY(o.dm.Projekte.fieldIndex(ProjectList::BudgetShareField) >= 0);
    QCOMPARE(o.grid()->cellText(0, 17), QStringLiteral("50 %"));
    QCOMPARE(o.list->baseText(), ProjectList::ActiveProjects);

    // Hiding it again returns to the plain query without the field.
    o.showBudgetColumn(false);
    QVERIFY(o.grid()->isColumnHidden(17));
    QCOMPARE(o.dm.Projekte.sql().first(), ProjectList::ActiveProjects);
    QCOMPARE(o.dm.Projekte.fieldIndex(ProjectList::BudgetShareField), -1);
}

// A header click sorts by the share as by any column; projects without a budget come first
// going up, on either engine.
void BudgetColumnTest::sortsByTheShare() {
    Overview o;
    QVERIFY(o.start());
    // Shares: Drittel 33 %, Ohne none, Über 130 %, Pauschal 900 of its flat price 1000, so 90 %,
    // not 900 % of its budget.
    o.add("Drittel", "100", "300");
    o.add("Ohne", "100", nullptr);
    o.add("Über", "1300", "1000");
    o.add("Pauschal", "900", "100", "1000");
    QVERIFY(o.show());
    o.showBudgetColumn(true);
    // Reads column 2, which holds the titles, top to bottom.
    const auto titles = [&o] {
        QStringList texts;
        for (int r = 0; r < o.grid()->model()->rowCount(); ++r)
            texts << o.grid()->cellText(r, 2);
        return texts;
    };
    // Column 17 may lie beyond the 1400-pixel window, so it is scrolled into view before its
    // header is clicked.
    o.grid()->scrollTo(o.grid()->model()->index(0, o.grid()->horizontalHeader()->logicalIndex(17)));
    clickHeader(o.grid(), 17);
    QCOMPARE(o.list->sortState().orderText, QStringLiteral("order by BudgetP asc"));
    // Ascending puts the project without a budget first; the second click reverses the order.
    QCOMPARE(titles(), (QStringList{"Ohne", "Drittel", "Pauschal", "Über"}));
    o.grid()->scrollTo(o.grid()->model()->index(0, o.grid()->horizontalHeader()->logicalIndex(17)));
    clickHeader(o.grid(), 17);
    QCOMPARE(titles(), (QStringList{"Über", "Pauschal", "Drittel", "Ohne"}));
    QCOMPARE(o.grid()->cellText(0, 17), QStringLiteral("130 %"));
}

// Shown, the column is stored with the layout and comes back shown at its place; hidden again,
// the layout stores no more than the design's positions.
void BudgetColumnTest::keptInTheLayout() {
    Overview o;
    QVERIFY(o.start());
    o.add("Halb", "500", "1000");
    QVERIFY(o.show());
    o.showBudgetColumn(true);
    // Moves the column to position 2, so the positions from 2 to 17 of the design shift by one.
    o.grid()->moveColumn(17, 2);
    const ColumnLayout design = ProjectList::designLayout();
    SettingsStore user(SettingsStore::Scope::User);
    writeColumnLayout(user, "MainGrid", o.grid()->columnLayout(), design);
    const QString key = OrbentaKey + QStringLiteral("\\MainGrid");
    // The stored entry for position 2 names the share field and marks it shown.
    QCOMPARE(user.readString(key, "Field2"), ProjectList::BudgetShareField);
    QCOMPARE(user.readString(key, "FieldHidden2"), QStringLiteral("0"));

    // Applying the design hides the column again and drops the field, so reading the stored layout
    // below is what brings it back.
    o.grid()->setColumnLayout(design);
    QVERIFY(o.grid()->isColumnHidden(17));
    QCOMPARE(o.dm.Projekte.fieldIndex(ProjectList::BudgetShareField), -1);
    const ColumnLayout read =
        readColumnLayout(SettingsStore(SettingsStore::Scope::User), "MainGrid", design);
    QCOMPARE(read.at(1).field, ProjectList::BudgetShareField);
    QVERIFY(!read.at(1).hidden);
    // Index 16, position 17, now holds Pauschalpreis, moved there by the shift.
    QCOMPARE(read.at(16).field, QStringLiteral("Pauschalpreis"));
    // The stored layout, as the start applies it, runs the list with the share once more.
    o.grid()->setColumnLayout(read);
    QVERIFY(!o.grid()->isColumnHidden(2));
    QCOMPARE(o.grid()->cellText(0, 2), QStringLiteral("50 %"));

    // Hidden again, the share field still stands at position 2 of the stored layout, marked
    // hidden.
    o.showBudgetColumn(false);
    writeColumnLayout(user, "MainGrid", o.grid()->columnLayout(), design);
    QCOMPARE(user.valueNames(key).size(), 34);
    QVERIFY(readColumnLayout(SettingsStore(SettingsStore::Scope::User), "MainGrid", design)
                .at(1)
                .hidden);
}

ORBENTA_TEST_MAIN(BudgetColumnTest)
#include "tst_budgetcolumn.moc"
