/*
 * Tests how the main window moves between its pages: the tab bar and each page's tool bar, the
 * keys that change page, refresh or toggle search bars, opening and closing a project, the values
 * on the details page, the files page's folder, the project editor's modality and the colour
 * scheme. Each test builds a Started on a fixture database and drives the window through clicks,
 * keys or direct calls of its slots. It then checks the active page, the visible tabs and panels,
 * the datasets' queries and record counts, and what the test shell and message dialogs recorded.
 * Key presses go through keyTarget, so they reach the main window's focus widget as a user's key
 * would.
 */
#include "app/colourschemes.h"
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "app/projectdetailspage.h"
#include "appfixture.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "projects/projecteditor.h"
#include "projects/projectfilespage.h"
#include "projects/projectlist.h"
#include "tasks/tasklist.h"
#include "testserver.h"
#include "timerec/timelist.h"

#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>

namespace {

// The program started on the fixture, the first project current.
struct Started : StartedProgram {
    // No help folder is placed here. Tests that press F1 and expect a chapter call placeManual
    // first.
    bool start() {
        keys = writeFixture(env);
        return launch();
    }
    Navigation& nav() { return *window().navigation(); }
    PageToolBar& bar() { return *window().AdvToolBarPager1(); }
    // The bar's own idea of the active page. shortcuts compares it separately with the tab bar's
    // current index.
    int page() { return bar().activePage(); }
    // Where a key typed by the user goes.
    QWidget* keyTarget() {
        QWidget* focus = QApplication::focusWidget();
        // Only the main window is considered: when the focus lies in another window, the key goes
        // to the main window itself.
        return focus && focus->window() == &window() ? focus : &window();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Key(key) casts back the int that the data rows store keys as.
        QTest::keyClick(keyTarget(), Qt::Key(key), modifiers);
    }
    QList<int> visibleTabs() {
        QList<int> tabs;
        // Walks every page index below PageToolBar::PageCount and returns the visible ones in
        // order, for example {0} before a project is open.
        for (int page = 0; page < PageToolBar::PageCount; ++page)
            if (bar().isTabVisible(page))
                tabs << page;
        return tabs;
    }
    template <typename W = QWidget> W* find(const char* name) {
        return program->find<W>(QLatin1String(name));
    }
    QString caption() { return window().windowTitle(); }
};

// The tabs shown while a project is open. With none open, only tab 0 shows.
const QList<int> ProjectTabs = {1, 2, 3, 4};

} // namespace

// Each *_data slot's rows run its namesake once per row. Every run builds its own Started, so no
// program state carries over between rows.
class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void toolBars();
    void followUpPanelStandsWhileFollowUpsAreDue();
    void shortcuts_data();
    void shortcuts();
    void refreshKey_data();
    void refreshKey();
    void refreshTickSparesTheEditedRow();
    void searchBarKey_data();
    void searchBarKey();
    void keysOfOtherWindowsAreNotOurs();
    void openingAtAPage_data();
    void openingAtAPage();
    void openingTwiceRunsTheEntryActionsAgain();
    void tabClickChangesPage();
    void closingTheProject();
    void detailsShowTheCurrentProject_data();
    void detailsShowTheCurrentProject();
    void amountsOfAnOlderFileShowAsBefore();
    void filesPageCreatesTheFolder_data();
    void filesPageCreatesTheFolder();
    void editorTakesAllInput_data();
    void editorTakesAllInput();
    void savedProjectShowsOnDetails();
    void pagesFitTheDefaultSize();
    void openingWithAnEmptyList();
    void colourSchemeReachesEveryWindow();
};

void NavigationTest::toolBars() {
    Started s;
    QVERIFY(s.start());
    QTabBar* tabs = s.bar().tabBar();
    QStringList captions;
    for (int page = 0; page < tabs->count(); ++page)
        captions << tabs->tabText(page);
    // The captions keep their &, so the mnemonic letters are part of the check.
    QCOMPARE(captions, (QStringList{QStringLiteral("Übersicht"), QStringLiteral("&Projekt"),
                                    QStringLiteral("&Aufgaben"), QStringLiteral("&Zeitnahme"),
                                    QStringLiteral("&Dateien")}));
    // Right after start no project is open, so only the overview tab shows.
    QCOMPARE(s.visibleTabs(), QList<int>{0});

    // The expected captions of each page's tool buttons from left to right, keyed by the object
    // name of the page's bar.
    const QList<QPair<const char*, QStringList>> pages = {
        {"TAB_Uebersicht",
         {"&Neues Projekt", "Projekt &öffnen", "Projekt &löschen", "&Funktionen", "&Drucken"}},
        {"TAB_Projekt", {"&Bearbeiten", "&Drucken", "Abrechnung…", "S&chließen"}},
        {"TAB_Todos",
         {"&Hinzufügen", "&Bearbeiten", "&Löschen", "&Stoppuhr", "&Zeitplan", "&Drucken",
          "PR S&chließen"}},
        {"TAB_TIME",
         {"&Hinzufügen", "&Bearbeiten", "&Löschen", "&Stoppuhr", "&Drucken", "PR S&chließen"}},
        {"TAB_Files",
         {"Dat. &Hinzufügen", "Datei Ö&ffnen", "&Löschen", "&Neuer Ordner", "PR S&chließen"}},
    };
    for (const auto& [name, expected] : pages) {
        QWidget* page = s.find(name);
        QVERIFY2(page, name);
        QList<QToolButton*> buttons = page->findChildren<QToolButton*>();
        // Sorted by x so the order is the one on screen, not the order of the child list.
        std::sort(buttons.begin(), buttons.end(),
                  [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
        QStringList shown;
        for (QToolButton* button : buttons) {
            shown << button->text();
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!button->icon().isNull());
        }
        if (page->isVisible()) // only the active page's bar is laid out
            QCOMPARE(shown, expected);
        else
            QCOMPARE(QSet<QString>(shown.begin(), shown.end()),
                     QSet<QString>(expected.begin(), expected.end()));
    }
    // The Funktionen button drops down the project list's functions menu itself, the same object.
    QCOMPARE(s.bar().BTN_Funct->menu(), s.window().projectList()->PMenu_Functions());

    // Options at the left end of the tab row, help at the right end.
    QToolButton* options = s.bar().optionsButton;
    QCOMPARE(options->toolTip(), QStringLiteral("Optionen"));
    QStringList entries;
    // The options menu's entries in their order.
    for (QAction* action : options->menu()->actions())
        entries << action->text();
    QCOMPARE(entries,
             (QStringList{QStringLiteral("Datenbankpfad festlegen"),
                          QStringLiteral("Datenbankserver verbinden…"),
                          QStringLiteral("Stammtabellen bearbeiten"),
                          QStringLiteral("Einstellungen"), QStringLiteral("Datensicherung…")}));
    QCOMPARE(s.bar().AdvGlowButton9->text(), QStringLiteral("?"));
    QVERIFY(options->geometry().right() < tabs->geometry().left());
    QVERIFY(s.bar().AdvGlowButton9->geometry().left() > tabs->geometry().right());
}

// Whoever runs the follow-up query, the panel below the project list follows its rows.
void NavigationTest::followUpPanelStandsWhileFollowUpsAreDue() {
    Started s;
    // The stored height is written before start, so the panel opens at 200 the first time it
    // shows.
    SettingsStore(SettingsStore::Scope::User)
        .writeInteger(OrbentaKey, QStringLiteral("WVHeight"), 200);
    QVERIFY(s.start());
    s.window().resize(900, 800);
    QWidget* panel = s.find("PN_WV");
    // Before the follow-up query runs, the panel is hidden.
    QVERIFY(!panel->isVisible());

    Dataset& followUps = s.dm().AWV;
    // Re-runs the follow-up dataset with only its where clause changed. The panel reacts to the
    // dataset opening, not to any particular caller.
    const auto run = [&](const QString& condition) {
        followUps.close();
        followUps.setSql({QStringLiteral("SELECT Projects.Bezeichnung, Aufgaben.*"),
                          QStringLiteral("FROM Projects INNER JOIN Aufgaben ON Projects.Nr = "
                                         "Aufgaben.AProjectnr"),
                          condition});
        followUps.open();
    };
    run(QStringLiteral("where aerledigt is null"));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->height(), 200);
    // A condition that matches no task leaves no rows, and the panel hides again.
    run(QStringLiteral("where Anr=-1"));
    QVERIFY(!panel->isVisible());

    // A height the user gave it is what the next start restores.
    run(QStringLiteral("where aerledigt is null"));
    auto* splitter = s.find<QSplitter>("AdvSplitter1");
    QWidget* handle = splitter->handle(1);
    // Waits until the splitter has placed its handle where its first section ends, so the drag
    // starts from the laid-out position.
    QTRY_COMPARE(handle->y(), splitter->sizes().first()); // laid out as the user sees it
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Dragging the handle 60 pixels up grows the panel below it from 200 to 260.
    QTest::mouseMove(handle, grip - QPoint(0, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 60));
    QCOMPARE(panel->height(), 260);
    // The panel is hidden again before closing, and the dragged 260 must still be what is stored.
    run(QStringLiteral("where Anr=-1"));
    s.window().close();
    QCOMPARE(SettingsStore(SettingsStore::Scope::User)
                 .readInteger(OrbentaKey, QStringLiteral("WVHeight")),
             260);
}

void NavigationTest::shortcuts_data() {
    QTest::addColumn<int>("from"); // 0: no project open
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");

    // Modifiers are stored as ints and added together; the flags are distinct bits, so + gives the
    // same value as |.
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    // Ctrl+Tab and Ctrl+PageDown step forward and wrap from 4 to 1. Ctrl+PageUp and Ctrl+Shift+Tab
    // step back and wrap from 1 to 4.
    QTest::newRow("Ctrl+Tab 1 -> 2") << 1 << int(Qt::Key_Tab) << ctrl << 2;
    QTest::newRow("Ctrl+Tab 4 -> 1") << 4 << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+PageDown 3 -> 4") << 3 << int(Qt::Key_PageDown) << ctrl << 4;
    QTest::newRow("Ctrl+PageDown 4 -> 1") << 4 << int(Qt::Key_PageDown) << ctrl << 1;
    QTest::newRow("Ctrl+PageUp 1 -> 4") << 1 << int(Qt::Key_PageUp) << ctrl << 4;
    QTest::newRow("Ctrl+PageUp 3 -> 2") << 3 << int(Qt::Key_PageUp) << ctrl << 2;
    QTest::newRow("Ctrl+Shift+Tab 2 -> 1") << 2 << int(Qt::Key_Backtab) << ctrl + shift << 1;
    QTest::newRow("Ctrl+Shift+Tab 1 -> 4") << 1 << int(Qt::Key_Backtab) << ctrl + shift << 4;
    // Tab with Ctrl+Shift steps back like Backtab, while Shift added to Ctrl+PageDown cancels the
    // step. With Alt also held, Backtab steps forward, and Alt beside Ctrl+PageUp still steps
    // back.
    QTest::newRow("Ctrl+Shift+Tab as Tab") << 3 << int(Qt::Key_Tab) << ctrl + shift << 2;
    QTest::newRow("Ctrl+Shift+PageDown nothing") << 2 << int(Qt::Key_PageDown) << ctrl + shift << 2;
    QTest::newRow("Ctrl+Alt+Shift+Tab next")
        << 2 << int(Qt::Key_Backtab) << ctrl + shift + alt << 3;
    QTest::newRow("Ctrl+Alt+PageUp previous") << 2 << int(Qt::Key_PageUp) << ctrl + alt << 1;
    // Ctrl with a digit from 1 to 4 jumps to that page. Alt beside Ctrl still counts; Shift does
    // not.
    QTest::newRow("Ctrl+1") << 3 << int(Qt::Key_1) << ctrl << 1;
    QTest::newRow("Ctrl+2") << 1 << int(Qt::Key_2) << ctrl << 2;
    QTest::newRow("Ctrl+3") << 1 << int(Qt::Key_3) << ctrl << 3;
    QTest::newRow("Ctrl+4") << 1 << int(Qt::Key_4) << ctrl << 4;
    QTest::newRow("Ctrl+Alt+1") << 3 << int(Qt::Key_1) << ctrl + alt << 1;
    QTest::newRow("Ctrl+Shift+1 nothing") << 3 << int(Qt::Key_1) << ctrl + shift << 3;
    QTest::newRow("Ctrl+Shift+! nothing") << 3 << int(Qt::Key_Exclam) << ctrl + shift << 3;
    // Key_Exclam does nothing with Ctrl+Shift but goes to page 1 once Alt is added.
    QTest::newRow("Ctrl+Alt+Shift+! page 1") << 3 << int(Qt::Key_Exclam) << ctrl + shift + alt << 1;
    // A digit from the keypad does not count, 5 is no page, and Alt without Ctrl does nothing.
    QTest::newRow("Ctrl+keypad 2 nothing")
        << 1 << int(Qt::Key_2) << ctrl + int(Qt::KeypadModifier) << 1;
    QTest::newRow("Ctrl+5 nothing") << 1 << int(Qt::Key_5) << ctrl << 1;
    QTest::newRow("Alt+2 nothing") << 1 << int(Qt::Key_2) << alt << 1;
    QTest::newRow("Tab alone nothing") << 2 << int(Qt::Key_Tab) << 0 << 2;
    // On the overview no project is open, so none of these keys moves.
    QTest::newRow("Ctrl+Tab on the overview nothing") << 0 << int(Qt::Key_Tab) << ctrl << 0;
    QTest::newRow("Ctrl+PageUp on the overview nothing") << 0 << int(Qt::Key_PageUp) << ctrl << 0;
    QTest::newRow("Ctrl+2 on the overview nothing") << 0 << int(Qt::Key_2) << ctrl << 0;
}

void NavigationTest::shortcuts() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    Started s;
    QVERIFY(s.start());
    // Page 0 needs no opening, since the program starts on the overview.
    if (from != 0)
        s.nav().openAt(from);
    QCOMPARE(s.page(), from);

    s.press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(s.page(), to);
    QCOMPARE(s.bar().tabBar()->currentIndex(), to);
    // Bars indexed by page; the bar of the page the key landed on must be showing.
    const char* toolBars[] = {"TAB_Uebersicht", "TAB_Projekt", "TAB_Todos", "TAB_TIME",
                              "TAB_Files"};
    QVERIFY(s.find(toolBars[to])->isVisible());
    QCOMPARE(s.visibleTabs(), to == 0 ? QList<int>{0} : ProjectTabs);
    // No key may raise a message, including the keys that change nothing.
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

void NavigationTest::refreshKey_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("modifiers"); // -1: a tick of the refresh timer instead of F5
    QTest::addColumn<QString>("rerun"); // the dataset re-run; empty: none

    const int tick = -1;
    // Each key or tick re-runs only the list of the page shown: Projekte on the overview, Aufgaben
    // on the tasks page, Time on the time entries page. The details and files pages re-run none,
    // and modifiers do not stop F5.
    QTest::newRow("overview") << 0 << 0 << QStringLiteral("Projekte");
    QTest::newRow("overview, Ctrl+Shift")
        << 0 << int(Qt::ControlModifier | Qt::ShiftModifier) << QStringLiteral("Projekte");
    QTest::newRow("details") << 1 << 0 << QString();
    QTest::newRow("tasks") << 2 << 0 << QStringLiteral("Aufgaben");
    QTest::newRow("tasks, Alt") << 2 << int(Qt::AltModifier) << QStringLiteral("Aufgaben");
    QTest::newRow("time entries") << 3 << int(Qt::ShiftModifier) << QStringLiteral("Time");
    QTest::newRow("files") << 4 << 0 << QString();
    QTest::newRow("tick on the overview") << 0 << tick << QStringLiteral("Projekte");
    QTest::newRow("tick on the details") << 1 << tick << QString();
    QTest::newRow("tick on the tasks") << 2 << tick << QStringLiteral("Aufgaben");
    QTest::newRow("tick on the time entries") << 3 << tick << QStringLiteral("Time");
}

// F5 and the refresh timer show what another session added since, on the list of the page.
void NavigationTest::refreshKey() {
    QFETCH(int, page);
    QFETCH(int, modifiers);
    QFETCH(QString, rerun);
    Started s;
    QVERIFY(s.start());
    if (page != 0)
        s.nav().openAt(page);
    const QString folder = s.env.dbPath();
    // One new row per table, added by another session. Tasks and time entries go to the web
    // project, so they fall inside the open project's lists once re-read.
    addRowElsewhere(folder, QStringLiteral("Projects"), QStringLiteral("Bezeichnung"),
                    QStringLiteral("Neu"), QStringLiteral("Archiv"), 0);
    addRowElsewhere(folder, QStringLiteral("Aufgaben"), QStringLiteral("ABezeichnung"),
                    QStringLiteral("Neu"), QStringLiteral("AProjectnr"), s.keys.webProject);
    addRowElsewhere(folder, QStringLiteral("PRZeiten"), QStringLiteral("Bezeichnung"),
                    QStringLiteral("Neu"), QStringLiteral("PRID"), s.keys.webProject);

    Tdm& dm = s.dm();
    // Counts taken before the refresh. An inactive dataset is recorded as -1, so it must still be
    // inactive afterwards.
    QList<Dataset*> lists = {&dm.Projekte, &dm.Aufgaben, &dm.Time};
    QList<int> before;
    for (Dataset* data : lists)
        before << (data->active() ? data->recordCount() : -1);

    // A negative modifier marks the timer rows; Timer1Timer is called directly instead of waiting
    // for the timer.
    if (modifiers < 0)
        s.window().Timer1Timer();
    else
        s.press(Qt::Key_F5, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(s.page(), page);
    for (int i = 0; i < lists.size(); ++i) {
        // Only the dataset named by the row gains exactly one record. On the tasks page, for
        // example, Aufgaben goes from n to n+1 while Projekte and Time keep their counts.
        const int expected = lists[i]->name() == rerun ? before[i] + 1 : before[i];
        QCOMPARE(lists[i]->active() ? lists[i]->recordCount() : -1, expected);
    }
}

// A tick while the project editor has the list's row in hand leaves the row to the editor.
void NavigationTest::refreshTickSparesTheEditedRow() {
    Started s;
    QVERIFY(s.start());
    TForm3& editor = s.program->editor();
    // Starting a new project puts Projekte into insert while the editor shows.
    s.window().projectList()->BTN_NewPRClick();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // The tick must leave Projekte in insert with its count of 3 unchanged.
    s.window().Timer1Timer();
    QCOMPARE(s.dm().Projekte.state(), Dataset::State::Insert);
    QCOMPARE(s.dm().Projekte.recordCount(), 3);
    // Cancels the editor, so the insert is not left pending.
    editor.AdvGlowButton1Click();
}

void NavigationTest::searchBarKey_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("list"); // whose search bar toggles; empty: none

    // Ctrl+F toggles the search bar of the task list or the time list, and only on their own
    // pages. Alt beside Ctrl still works, Shift beside Ctrl does not, and the overview and the
    // details and files pages toggle no bar.
    QTest::newRow("overview") << 0 << int(Qt::ControlModifier) << QString();
    QTest::newRow("details") << 1 << int(Qt::ControlModifier) << QString();
    QTest::newRow("tasks") << 2 << int(Qt::ControlModifier) << QStringLiteral("tasks");
    QTest::newRow("time entries") << 3 << int(Qt::ControlModifier) << QStringLiteral("times");
    QTest::newRow("time entries, Ctrl+Alt")
        << 3 << int(Qt::ControlModifier | Qt::AltModifier) << QStringLiteral("times");
    QTest::newRow("tasks, Ctrl+Shift only takes Tab")
        << 2 << int(Qt::ControlModifier | Qt::ShiftModifier) << QString();
    QTest::newRow("files") << 4 << int(Qt::ControlModifier) << QString();
}

void NavigationTest::searchBarKey() {
    QFETCH(int, page);
    QFETCH(int, modifiers);
    QFETCH(QString, list);
    Started s;
    QVERIFY(s.start());
    if (page != 0)
        s.nav().openAt(page);
    // All three lists are checked after each press, so a press on one page never opens another
    // page's bar.
    const QList<QPair<QString, ListPanel*>> panels = {
        {QStringLiteral("projects"), s.window().projectList()->panel()},
        {QStringLiteral("tasks"), s.window().taskList()->panel()},
        {QStringLiteral("times"), s.window().timeList()->panel()},
    };
    // The first press shows at most one bar; the second press of the same key must leave every bar
    // hidden again.
    s.press(Qt::Key_F, Qt::KeyboardModifiers(modifiers));
    for (const auto& [name, panel] : panels)
        QCOMPARE(panel->searchBarVisible(), name == list);
    s.press(Qt::Key_F, Qt::KeyboardModifiers(modifiers));
    for (const auto& [name, panel] : panels)
        QVERIFY(!panel->searchBarVisible());
}

// Keys typed into the project editor are the editor's.
void NavigationTest::keysOfOtherWindowsAreNotOurs() {
    Started s;
    QVERIFY(s.start());
    s.nav().openAt(1);
    TForm3& editor = s.program->editor();
    s.window().detailsPage()->BTN_PREditClick();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // The manual is placed only now, so the F1 below finds a chapter.
    placeManual(s.program->programFolder());
    QWidget* field = editor.findChild<QWidget*>(QStringLiteral("PrNummer"));
    // Ctrl+Tab typed into the editor's field must leave the main window on page 1.
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_F1);
    QCOMPARE(s.page(), 1);
    // F1 is the editor's: its own chapter, not the page's.
    QCOMPARE(s.env.shell().openedDocuments(),
             QStringList{s.program->programFolder() + QStringLiteral("help/projekteditor.html")});
    // Cancels the editor.
    editor.AdvGlowButton1Click();
}

void NavigationTest::openingAtAPage_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("panels");

    const QStringList details = {QStringLiteral("PN_PRData1"), QStringLiteral("PN_PRData2"),
                                 QStringLiteral("PN_PRBemerkungen")};
    // The bar button, the list's context menu entry and Enter in the grid all land on the details
    // page; the functions menu entries land on the tasks, time entries or files page. panels names
    // the panels that must show; every other panel must be hidden.
    QTest::newRow("button") << QStringLiteral("BTN_OpenPR") << 1 << details;
    QTest::newRow("context menu") << QStringLiteral("Men_OpenPR") << 1 << details;
    QTest::newRow("Enter in the list") << QStringLiteral("Enter") << 1 << details;
    QTest::newRow("tasks") << QStringLiteral("MenuItem6") << 2
                           << QStringList{QStringLiteral("PN_Todos"), QStringLiteral("PN_ToDoBem")};
    QTest::newRow("time entries") << QStringLiteral("Zeiterfassungffnen1") << 3
                                  << QStringList{QStringLiteral("PN_Time"),
                                                 QStringLiteral("PN_TimeBem")};
    QTest::newRow("files") << QStringLiteral("Dateibersichtffnen1") << 4
                           << QStringList{QStringLiteral("PN_Files")};
}

void NavigationTest::openingAtAPage() {
    QFETCH(QString, how);
    QFETCH(int, page);
    QFETCH(QStringList, panels);
    Started s;
    QVERIFY(s.start());
    // The current project at start is the web project; its key feeds the expected queries and
    // counts.
    const QString nr = QString::number(s.keys.webProject);
    if (how == QLatin1String("BTN_OpenPR")) {
        QTest::mouseClick(s.bar().BTN_OpenPR, Qt::LeftButton);
    } else if (how == QLatin1String("Enter")) {
        ListGrid* grid = s.window().projectList()->grid();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    } else {
        QAction* action = s.window().projectList()->findChild<QAction*>(how);
        if (!action) // the menus belong to the list's panel
            action = s.window().findChild<QAction*>(how);
        QVERIFY(action);
        action->trigger();
    }
    QCOMPARE(s.page(), page);
    // The caption names the opened project after the program name.
    QCOMPARE(s.caption(), QStringLiteral("Orbenta - Webseite Relaunch"));
    QCOMPARE(s.visibleTabs(), ProjectTabs);

    const QStringList all = {QStringLiteral("PN_Uebersicht"), QStringLiteral("PN_PRData1"),
                             QStringLiteral("PN_PRData2"),    QStringLiteral("PN_PRBemerkungen"),
                             QStringLiteral("PN_Todos"),      QStringLiteral("PN_ToDoBem"),
                             QStringLiteral("PN_Time"),       QStringLiteral("PN_TimeBem"),
                             QStringLiteral("PN_Files")};
    // Every panel is checked both ways: those in panels must show, all the others must be hidden.
    for (const QString& name : all) {
        QWidget* panel = s.program->find(name);
        QVERIFY2(panel, qPrintable(name));
        QVERIFY2(panel->isVisible() == panels.contains(name), qPrintable(name));
    }

    Tdm& dm = s.dm();
    // The exact first line the task list's query must have, built from the project's key.
    const QString openTasks = QStringLiteral("Select * From Aufgaben where AProjectnr=") + nr +
                              QStringLiteral(" and aerledigt is null");
    switch (page) {
    case 1:
        // 40 is the fixture's done value for the web project, the same value as the details row
        // Erledigt.
        QCOMPARE(s.find<QProgressBar>("PRErledigtBar")->value(), 40);
        break;
    case 2:
        QCOMPARE(dm.Aufgaben.sql().first(), openTasks);
        QCOMPARE(dm.Aufgaben.recordCount(), s.keys.openWebTasks);
        // Entering the tasks page puts the keyboard on the task grid, and entering the time page
        // on the time grid.
        QCOMPARE(QApplication::focusWidget(), s.window().taskList()->grid());
        break;
    case 3:
        // The task choice of the time entry editor: one line, no order.
        QCOMPARE(dm.Aufgaben.sql(), QStringList{openTasks});
        QCOMPARE(dm.Aufgaben.recordCount(), s.keys.openWebTasks);
        QCOMPARE(dm.Time.sql().first(), QStringLiteral("Select * From PRZeiten where PRID=") + nr);
        QCOMPARE(dm.Time.recordCount(), s.keys.webTimeEntries);
        QCOMPARE(QApplication::focusWidget(), s.window().timeList()->grid());
        break;
    case 4:
        // The files page's root is the database folder joined with the project number text.
        QCOMPARE(s.window().filesPage()->rootFolder(), s.env.databaseFolder() + "P-100");
        break;
    }
}

void NavigationTest::openingTwiceRunsTheEntryActionsAgain() {
    Started s;
    QVERIFY(s.start());
    // Counts every time the task dataset opens.
    QSignalSpy taskRuns(&s.dm().Aufgaben, &Dataset::afterOpen);
    QAction* openTasks = s.window().projectList()->PMenu_Functions()->findChild<QAction*>(
        QStringLiteral("MenuItem6"));
    QVERIFY(openTasks);
    openTasks->trigger();
    QCOMPARE(s.page(), 2);
    QCOMPARE(taskRuns.size(), 1);
    // Triggering the same entry while already on the page runs the task query again: one open per
    // trigger.
    openTasks->trigger();
    QCOMPARE(s.page(), 2);
    QCOMPARE(taskRuns.size(), 2);

    // The done bar is set again on every entry of the details page.
    QProgressBar* bar = s.find<QProgressBar>("PRErledigtBar");
    s.window().projectList()->BTN_OpenPRClick();
    QCOMPARE(bar->value(), 40);
    // Zeroing the bar by hand shows whether entering the details page sets it again.
    bar->setValue(0);
    s.window().projectList()->BTN_OpenPRClick();
    QCOMPARE(s.page(), 1);
    QCOMPARE(bar->value(), 40);
    // Entering the details page does not open the task dataset again.
    QCOMPARE(taskRuns.size(), 2);
}

// A tab click changes the page once; the active tab changes nothing.
void NavigationTest::tabClickChangesPage() {
    Started s;
    QVERIFY(s.start());
    s.nav().openAt(1);
    // The spy starts after openAt, so only the tab clicks are counted.
    QSignalSpy taskRuns(&s.dm().Aufgaben, &Dataset::afterOpen);
    QTabBar* tabs = s.bar().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QCOMPARE(s.page(), 2);
    QCOMPARE(taskRuns.size(), 1);
    // A second click on the tab that is already active causes no further open.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QCOMPARE(taskRuns.size(), 1);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
    QCOMPARE(s.page(), 4);
    QVERIFY(s.find("PN_Files")->isVisible());
}

void NavigationTest::closingTheProject() {
    // The close buttons of pages 1 to 4, indexed by page minus one.
    const char* closeButtons[] = {"BTN_PRClosePR", "BTN_PRClosePRTodos", "BTN_PRClosePRTime",
                                  "AdvGlowButton8"};
    // A fresh program for each page, so every close starts from the same state.
    for (int page = 1; page <= 4; ++page) {
        Started s;
        QVERIFY(s.start());
        s.nav().openAt(3); // Aufgaben and Time are open now
        // Switches to the page whose close button is clicked next.
        s.nav().AdvToolBarPager1Change(page);
        Dataset& projects = s.dm().Projekte;
        // An edit left unsaved, which closing must cancel.
        projects.edit();
        projects.fieldByName(QStringLiteral("Bezeichnung")).setAsString(QStringLiteral("Halb"));

        QTest::mouseClick(s.find<QToolButton>(closeButtons[page - 1]), Qt::LeftButton);
        QCOMPARE(s.page(), 0);
        QCOMPARE(s.caption(), QStringLiteral("Orbenta"));
        QCOMPARE(s.visibleTabs(), QList<int>{0});
        QVERIFY(s.find("PN_Uebersicht")->isVisible());
        for (const char* panel : {"PN_PRData1", "PN_Todos", "PN_Time", "PN_Files"})
            QVERIFY(!s.find(panel)->isVisible());
        QVERIFY(!s.dm().Aufgaben.active());
        QVERIFY(!s.dm().Time.active());
        // The unsaved change is gone.
        QCOMPARE(projects.state(), Dataset::State::Browse);
        QCOMPARE(projects.fieldByName(QStringLiteral("Bezeichnung")).asString(),
                 QStringLiteral("Webseite Relaunch"));
        // After closing, the keyboard returns to the project list's grid.
        QCOMPARE(QApplication::focusWidget(), s.window().projectList()->grid());
    }
}

void NavigationTest::detailsShowTheCurrentProject_data() {
    // Each row holds a caption of the details page, its value for the web project, then its value
    // for the closing project, all as valueOf reads them.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("closing");

    QTest::newRow("number") << "Projektnummer:"
                            << "P-100"
                            << "";
    QTest::newRow("title") << "Projektbezeichnung:"
                           << "Webseite Relaunch"
                           << "Jahresabschluss";
    QTest::newRow("type") << "Projekttyp:"
                          << "Intern"
                          << "Intern";
    QTest::newRow("client") << "Auftraggeber:"
                            << "Müller GmbH"
                            << "Müller GmbH";
    QTest::newRow("category") << "Kategorie:"
                              << "Entwicklung"
                              << "Entwicklung";
    QTest::newRow("priority") << "Priorität:"
                              << "hoch"
                              << "hoch";
    QTest::newRow("state") << "Status:"
                           << "in Arbeit"
                           << "in Arbeit";
    QTest::newRow("responsible") << "Verantwortlicher:"
                                 << "Anna Schmidt"
                                 << "Anna Schmidt";
    QTest::newRow("period") << "Zeitraum:"
                            << "01.03.2009\n31.12.2009"
                            << "01.03.2009\n31.12.2009";
    QTest::newRow("effort") << "Gesamt. Zeitaufwand:"
                            << "12:30"
                            << "12:30";
    QTest::newRow("budget") << "Budget:"
                            << "1500,5"
                            << "1500,5";
    QTest::newRow("used budget") << "verbrauchtes Budget:"
                                 << "300"
                                 << "300";
    QTest::newRow("kilometres") << "Kilometer Gesamt:"
                                << "120 km"
                                << "120 km";
    QTest::newRow("done") << "Erledigt:"
                          << "40"
                          << "75";
    QTest::newRow("done on") << "Erledigt am:"
                             << ""
                             << "";
    QTest::newRow("flat price") << "Pauschalpreis:"
                                << "999,99"
                                << "999,99";
    QTest::newRow("remarks") << "Bemerkungen:"
                             << "Erste Zeile\n\tEingerückt"
                             << "Belege sammeln";
}

namespace {

// What stands beside a caption of the details page, as the user reads it.
QString valueOf(QWidget* page, const QString& caption) {
    // Finds the caption label by its exact text. BoundLabels are skipped because they hold values,
    // not captions.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() != caption || qobject_cast<BoundLabel*>(label))
            continue;
        QWidget* panel = label->parentWidget();
        auto* form = qobject_cast<QFormLayout*>(panel->layout());
        if (!form) // the remarks: the memo below the caption
            return panel->findChild<QPlainTextEdit*>()->toPlainText();
        int row = -1;
        QFormLayout::ItemRole role;
        // Finds the caption's row in the form; the value is the widget in the field role of that
        // same row.
        form->getWidgetPosition(label, &row, &role);
        QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
        // A progress bar reads as its number and a single BoundLabel as its text. Any other widget
        // reads as its BoundLabels joined by newlines.
        if (auto* bar = qobject_cast<QProgressBar*>(field))
            return QString::number(bar->value());
        if (auto* value = qobject_cast<BoundLabel*>(field))
            return value->text();
        QStringList lines; // the period: its lines top to bottom
        for (BoundLabel* value : field->findChildren<BoundLabel*>())
            lines << value->text();
        return lines.join(QLatin1Char('\n'));
    }
    // A caption that is not found yields this marker, so the comparison fails with a readable
    // value.
    return QStringLiteral("<no caption>");
}

} // namespace

void NavigationTest::detailsShowTheCurrentProject() {
    QFETCH(QString, label);
    QFETCH(QString, web);
    QFETCH(QString, closing);
    Started s;
    QVERIFY(s.start());
    QWidget* page = s.window().detailsPage();
    s.window().projectList()->BTN_OpenPRClick();
    QCOMPARE(valueOf(page, label), web);

    // Closes, moves to the next project in the list and opens again, so the page must fill from
    // the new current row.
    s.window().navigation()->BTN_PRClosePRClick();
    s.dm().Projekte.next();
    s.window().projectList()->BTN_OpenPRClick();
    QCOMPARE(s.caption(), QStringLiteral("Orbenta - Jahresabschluss"));
    QCOMPARE(valueOf(page, label), closing);
}

// A file that an older version wrote, its amounts counted in ten-thousandths, shows the same
// amounts in the list and on the details page.
void NavigationTest::amountsOfAnOlderFileShowAsBefore() {
    // Only a database file can be rewritten as an older file, so with a test server the case is
    // skipped.
    if (TestServer::enabled())
        QSKIP("a database file's case");
    Started s;
    // The fixture is written without launching, so the file can be changed before the program
    // opens it.
    s.keys = writeFixture(s.env);
    {
        // A connection of its own, scoped to this block, which ends before the program launches.
        Connection older;
        older.setConnectionString(s.env.connectionString());
        older.open();
        // Each amount column is stored as an integer count of ten-thousandths: 1500.5 becomes
        // 15005000.
        for (const char* column : {"Budget", "benBudget", "Pauschalpreis"})
            older.execute(
                QString("update Projects set %1 = cast(round(%1 * 10000) as integer)").arg(column));
        // Marks the file with the user_version of an older file.
        older.execute("PRAGMA user_version=2");
    }
    QVERIFY(s.launch());

    QAbstractItemModel* list = s.window().projectList()->grid()->model();
    // Searches the header for the Gen. Budget column. If none matches, budget ends at columnCount.
    int budget = 0;
    while (budget < list->columnCount() &&
           list->headerData(budget, Qt::Horizontal).toString() != "Gen. Budget")
        ++budget;
    // Shown in German form with a comma: the stored 15005000 reads as 1500,5.
    QCOMPARE(list->index(0, budget).data().toString(), QString("1500,5"));

    QWidget* page = s.window().detailsPage();
    s.window().projectList()->BTN_OpenPRClick();
    QCOMPARE(valueOf(page, "Budget:"), QString("1500,5"));
    QCOMPARE(valueOf(page, "verbrauchtes Budget:"), QString("300"));
    QCOMPARE(valueOf(page, "Pauschalpreis:"), QString("999,99"));
}

void NavigationTest::filesPageCreatesTheFolder_data() {
    QTest::addColumn<bool>("withNumber");
    QTest::newRow("by number text") << true;
    QTest::newRow("by key") << false;
}

void NavigationTest::filesPageCreatesTheFolder() {
    QFETCH(bool, withNumber);
    Started s;
    QVERIFY(s.start());
    // The key case moves to the closing project, whose expected folder is named by its key.
    if (!withNumber)
        s.dm().Projekte.next();
    const QString folder =
        s.env.databaseFolder() +
        (withNumber ? QStringLiteral("P-100") : QString::number(s.keys.closingProject));
    // The folder must not exist beforehand, so finding it afterwards shows that entering the page
    // created it.
    QVERIFY(!QFileInfo::exists(folder));
    s.nav().openAt(4);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(s.window().filesPage()->rootFolder(), folder);
    // Leaving and entering again finds it there.
    s.press(Qt::Key_Tab, Qt::ControlModifier);
    s.press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(s.page(), 4);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

void NavigationTest::editorTakesAllInput_data() {
    QTest::addColumn<QString>("open"); // the command that shows the editor
    QTest::addColumn<QString>("way");  // the way out

    // Eight rows in all: each way out for each way in.
    for (const QString& open : {QStringLiteral("BTN_NewPR"), QStringLiteral("BTN_PREdit")}) {
        for (const QString& way : {QStringLiteral("save"), QStringLiteral("cancel"),
                                   QStringLiteral("Ctrl+S"), QStringLiteral("Ctrl+B")})
            QTest::newRow(qPrintable(open + QLatin1Char(' ') + way)) << open << way;
    }
}

// Shown without blocking, the editor takes all input until it is left, whichever way.
void NavigationTest::editorTakesAllInput() {
    QFETCH(QString, open);
    QFETCH(QString, way);
    Started s;
    QVERIFY(s.start());
    // The manual is placed so that F1 could open a chapter. Nothing opened then shows the key
    // never reached the main window.
    placeManual(s.program->programFolder());
    if (open == QLatin1String("BTN_PREdit"))
        s.nav().openAt(1);
    TForm3& editor = s.program->editor();
    QTest::mouseClick(s.find<QToolButton>(qPrintable(open)), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Window-modal without blocking: the click returns at once, and the editor is the active modal
    // widget.
    QCOMPARE(editor.windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), &editor);

    // The main window takes no key while the editor stands.
    QTest::keyClick(s.window().windowHandle(), Qt::Key_F1);
    QVERIFY(s.env.shell().openedDocuments().isEmpty());

    // Keys go to the editor's focus widget, or to the editor itself when nothing has focus.
    QWidget* field = editor.focusWidget() ? editor.focusWidget() : &editor;
    // AdvGlowButton2 saves and AdvGlowButton1 cancels; Ctrl+S and Ctrl+B are the keyboard ways
    // out.
    if (way == QLatin1String("save"))
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("AdvGlowButton2")),
                          Qt::LeftButton);
    else if (way == QLatin1String("cancel"))
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("AdvGlowButton1")),
                          Qt::LeftButton);
    else if (way == QLatin1String("Ctrl+S"))
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    else
        QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);

    // Waits for the editor to hide, then for the main window to be active again, before pressing
    // F1.
    QTRY_VERIFY(!editor.isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), &s.window());
    // Every way out leaves Projekte browsing, with no insert or edit pending.
    QCOMPARE(s.dm().Projekte.state(), Dataset::State::Browse);
    QTest::keyClick(s.window().windowHandle(), Qt::Key_F1);
    // Now the main window takes F1 and opens one chapter.
    QCOMPARE(s.env.shell().openedDocuments().size(), 1);
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

// The editor's save shows on the details page: the bound values at once, the done bar by the
// editor's word.
void NavigationTest::savedProjectShowsOnDetails() {
    Started s;
    QVERIFY(s.start());
    s.window().projectList()->BTN_OpenPRClick();
    TForm3& editor = s.program->editor();
    QTest::mouseClick(s.bar().BTN_PREdit, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Sets the done value and the memo in the editor before saving.
    editor.findChild<QSpinBox*>(QStringLiteral("PrerledigtP"))->setValue(90);
    editor.findChild<QPlainTextEdit*>(QStringLiteral("DBAdvMemo1"))
        ->setPlainText(QStringLiteral("Neu geschrieben"));
    QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("AdvGlowButton2")),
                      Qt::LeftButton);
    QTRY_VERIFY(!editor.isVisible());
    // The bar shows 90 right after the save.
    QCOMPARE(s.find<QProgressBar>("PRErledigtBar")->value(), 90);
    QCOMPARE(s.find<QPlainTextEdit>("PN_PRBemerkungenMemo")->toPlainText(),
             QStringLiteral("Neu geschrieben"));
    QCOMPARE(s.dm().Projekte.fieldByName(QStringLiteral("Beschreibung")).asString(),
             QStringLiteral("Neu geschrieben"));
    QCOMPARE(s.caption(), QStringLiteral("Orbenta - Webseite Relaunch"));
}

// The window keeps the size it opened at: changing the page never makes it grow by itself.
void NavigationTest::pagesFitTheDefaultSize() {
    Started s;
    QVERIFY(s.start());
    TTMSForm1& window = s.window();
    const QSize opened = window.frameGeometry().size();
    QCOMPARE(opened, QSize(848, 461));
    // Visits every project page, some of them twice, letting layouts settle after each switch.
    for (int page : {1, 2, 3, 4, 2, 1}) {
        s.nav().openAt(page);
        // processEvents lets pending layout requests run, so any growth would show in the frame
        // size.
        QApplication::processEvents();
        QCOMPARE(window.frameGeometry().size(), opened);
    }
    s.nav().BTN_PRClosePRClick();
    QApplication::processEvents();
    QCOMPARE(window.frameGeometry().size(), opened);
}

// Nothing refuses opening while the list is empty: the pages stand with empty fields.
void NavigationTest::openingWithAnEmptyList() {
    // A database with no projects in it.
    TestEnvironment env;
    env.createDatabase();
    storeDatabase(env);
    RunningProgram program(env);
    QVERIFY(program.show());
    QCOMPARE(program.dm().Projekte.recordCount(), 0);
    Navigation& nav = *program.window().navigation();
    for (int page = 1; page <= 4; ++page) {
        nav.openAt(page);
        QCOMPARE(program.window().AdvToolBarPager1()->activePage(), page);
        // With no current project, the caption ends in an empty name.
        QCOMPARE(program.window().windowTitle(), QStringLiteral("Orbenta - "));
    }
    QCOMPARE(program.dm().Aufgaben.recordCount(), 0);
    QCOMPARE(program.dm().Time.recordCount(), 0);
    // With no project, the files folder's name is 0.
    QCOMPARE(program.window().filesPage()->rootFolder(), env.databaseFolder() + "0");
    nav.BTN_PRClosePRClick();
    QCOMPARE(program.window().windowTitle(), QStringLiteral("Orbenta"));
    QVERIFY(env.dialogs().shown().isEmpty());
}

// Defines main for NavigationTest. The slot defined below is still declared in the class, so the
// runner includes it.
ORBENTA_TEST_MAIN(NavigationTest)
// A scheme reaches the main window, its dialogs and a dialog made only afterwards; a number
// without a scheme changes nothing.
void NavigationTest::colourSchemeReachesEveryWindow() {
    Started s;
    QVERIFY(s.start());
    // Panel colours of schemes 0 and 5, read from the scheme table.
    const QColor design = colourScheme(0)->panel;
    const QColor olive = colourScheme(5)->panel;
    QCOMPARE(s.window().palette().color(QPalette::Window), design);

    s.window().setfarbschema(5);
    // A dialog created after the change must take the scheme's palette as well.
    QDialog later;
    for (QWidget* window :
         {static_cast<QWidget*>(&s.window()), static_cast<QWidget*>(&s.program->editor()),
          static_cast<QWidget*>(&later)})
        QCOMPARE(window->palette().color(QPalette::Window), olive);
    // The grid look stays the default GridLook under this scheme.
    QCOMPARE(ListGrid::applicationLook(), GridLook());

    // 7 is a number without a scheme, so the palette keeps the olive of scheme 5.
    s.window().setfarbschema(7);
    QCOMPARE(later.palette().color(QPalette::Window), olive);
    // Going back to 0 restores the design panel colour, even on the later dialog.
    s.window().setfarbschema(0);
    QCOMPARE(later.palette().color(QPalette::Window), design);
}

#include "tst_navigation.moc"
