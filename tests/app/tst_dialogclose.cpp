// The program's fixed dialogs on a real X server with a window manager (run-under-x.sh starts
// both; ORBENTA_X_WM chooses which). They ask for no close button, yet some window managers
// draw one (openbox does): closing a dialog through the window manager cancels it.
#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "lists/columnchooser.h"
#include "masterdata/mastertableseditor.h"
#include "projects/projecteditor.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

namespace {

// Asks the window manager to close the window, as its close button does.
bool closeThroughWindowManager(QWidget* window) {
    // Runs wmctrl with -i (window given by numeric id) and -c (close it gently); this counts as
    // success only if the process finishes within waitForFinished's default 30 seconds and exits
    // with 0.
    QProcess wmctrl;
    wmctrl.start(QStringLiteral("wmctrl"),
                 {QStringLiteral("-ic"), QString::number(window->winId())});
    return wmctrl.waitForFinished() && wmctrl.exitCode() == 0;
}

// True once the native window has non-zero frame margins, that is once the window manager has
// framed it; the tests wait for this so the close request goes to a window the manager already
// handles.
bool framed(QWidget* window) {
    return window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
}

// Counts rows through a connection of its own, apart from the program's data module, so the count
// shows only what reached the database file.
int storedRows(const QString& databaseFolder, const QString& sql) {
    Connection connection;
    connection.setConnectionString(Tdm::connectionStringFor(databaseFolder));
    connection.open();
    Dataset rows(connection, QStringLiteral("rows"));
    rows.setSql(sql);
    rows.open();
    return rows.recordCount();
}

} // namespace

class DialogCloseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closeButtonCancels_data();
    void closeButtonCancels();
    void minimisedComesBack_data();
    void minimisedComesBack();
};

// Every test here needs X: wmctrl and the window frames only exist with the xcb platform, so the
// run stops at once on any other.
void DialogCloseTest::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "run under an X server (tests/app/run-under-x.sh)");
}

// Each row name is also the window title the dialog must show, which the test compares after
// opening it.
void DialogCloseTest::closeButtonCancels_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("options") << "Optionen";
    QTest::newRow("project editor") << "Neues Projekt";
    QTest::newRow("master tables") << "Stammtabellen bearbeiten";
    QTest::newRow("column chooser") << "Tabelle anpassen";
}

// For each dialog: count stored rows, open it, type something, close it through the window
// manager, then check that nothing was stored, no dataset is left editing and no message appeared.
void DialogCloseTest::closeButtonCancels() {
    QFETCH(QString, dialog);
    StartedProgram s;
    s.keys = writeFixture(s.env);
    QVERIFY(s.launch());
    TTMSForm1& window = s.window();
    const QString folder = s.env.databaseFolder();
    const int projects = storedRows(folder, QStringLiteral("Select * From Projects"));
    const int types = storedRows(folder, QStringLiteral("Select * From Typen"));

    QWidget* shown = nullptr;
    if (dialog == QLatin1String("Optionen")) {
        window.AdvToolBarPager1()->Optionen->trigger();
        shown = &s.program->optionsDialog();
    } else if (dialog == QLatin1String("Neues Projekt")) {
        s.program->find<QToolButton>(QStringLiteral("BTN_NewPR"))->click();
        shown = &s.program->editor();
    } else if (dialog == QLatin1String("Stammtabellen bearbeiten")) {
        window.AdvToolBarPager1()->Stammtabellenbearbeiten1->trigger();
        shown = &s.program->masterTablesEditor();
    } else {
        s.program->columnChooser().showFor(nullptr);
        shown = &s.program->columnChooser();
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(shown->windowTitle(), dialog);
    // The dialog asks for no close button; the test still closes it the way a window manager that
    // draws one would.
    QVERIFY(!(shown->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(QTest::qWaitFor([&] { return framed(shown); }));

    // Something typed that the cancel drops.
    if (dialog == QLatin1String("Neues Projekt")) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X-1"));
    } else if (dialog == QLatin1String("Stammtabellen bearbeiten")) {
        auto* tables = shown->findChild<QComboBox*>(QStringLiteral("AdvComboBox1"));
        tables->setCurrentIndex(tables->findText(QStringLiteral("Projekttypen")));
        auto* grid = shown->findChild<QTableView*>(QStringLiteral("Stammtabelle"));
        grid->setFocus();
        // With Projekttypen chosen, Insert on the grid starts an entry there; afterwards the Typen
        // count must be unchanged and the dataset back in Browse.
        QTest::keyClick(grid, Qt::Key_Insert);
    }

    QVERIFY(closeThroughWindowManager(shown));
    QVERIFY(QTest::qWaitFor([&] { return !shown->isVisible(); }));
    // An enabled main window and no modal widget show that closing ended the dialog's modal state,
    // not only hid it.
    QVERIFY(window.isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(storedRows(folder, QStringLiteral("Select * From Projects")), projects);
    QCOMPARE(storedRows(folder, QStringLiteral("Select * From Typen")), types);
    QCOMPARE(s.dm().Projekte.state(), Dataset::State::Browse);
    QCOMPARE(s.dm().Typen.state(), Dataset::State::Browse);
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

void DialogCloseTest::minimisedComesBack_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("options") << "Optionen";
    QTest::newRow("master tables") << "Stammtabellen bearbeiten";
}

// A dialog the main window waits for does not stay minimised (openbox offers a minimise button
// and takes the main window along): the program would be gone from the screen.
void DialogCloseTest::minimisedComesBack() {
    QFETCH(QString, dialog);
    StartedProgram s;
    s.keys = writeFixture(s.env);
    QVERIFY(s.launch());
    QAction* entry = dialog == QLatin1String("Optionen")
                         ? s.window().AdvToolBarPager1()->Optionen
                         : s.window().AdvToolBarPager1()->Stammtabellenbearbeiten1;
    entry->trigger();
    // Taken as the application's active modal widget, so these two entries must leave their dialog
    // modal right after trigger returns.
    QWidget* shown = QApplication::activeModalWidget();
    QVERIFY(shown);
    QCOMPARE(shown->windowTitle(), dialog);
    QVERIFY(QTest::qWaitFor([&] { return framed(shown); }));

    // After asking for a minimised dialog, the test waits (qWaitFor's default five seconds) until
    // neither the dialog nor the main window is minimised and the dialog is visible again.
    shown->showMinimized();
    QVERIFY(QTest::qWaitFor([&] {
        return !(shown->windowState() & Qt::WindowMinimized) &&
               !(s.window().windowState() & Qt::WindowMinimized) && shown->isVisible();
    }));
    QVERIFY(QTest::qWaitForWindowExposed(shown));
}

ORBENTA_TEST_MAIN(DialogCloseTest)
#include "tst_dialogclose.moc"
