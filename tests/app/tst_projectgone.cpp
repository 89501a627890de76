/*
 * Checks how the main window reacts when the project open on its details page is deleted through a
 * second, separate database connection. OpenProject launches the program on the written fixture,
 * opens the web project and gives each test ways to delete it elsewhere, to search the loaded
 * project list and to find where keystrokes should go. nextActionCloses runs one user action per
 * data row after the deletion. It then expects exactly one message, the overview page and a list
 * without the deleted project. projectStillThereChangesNothing sends the same keys without a
 * deletion and expects no message.
 */
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "appfixture.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "projects/projecteditor.h"

#include <QApplication>
#include <QToolButton>

namespace {

// The program on the fixture with the web project open on its details page.
struct OpenProject : StartedProgram {
    // Returns false instead of failing, so the caller's QVERIFY reports the failure. Success needs
    // both the project page to be active and the window title to name the project, which confirms
    // that the open click took effect.
    bool start() {
        keys = writeFixture(env);
        if (!launch())
            return false;
        QTest::mouseClick(bar().BTN_OpenPR, Qt::LeftButton);
        return bar().activePage() == PageToolBar::Projekt &&
               window().windowTitle() == QStringLiteral("Orbenta - Webseite Relaunch");
    }
    PageToolBar& bar() { return *window().AdvToolBarPager1(); }
    // Another user's program deletes the project, on a connection of its own.
    void deletedElsewhere() {
        // A Connection of its own on the same connection string, so the delete bypasses the
        // program's data objects. The test then relies on the program's next action to notice that
        // the row is gone.
        Connection other;
        other.setConnectionString(env.connectionString());
        other.open();
        other.execute(QStringLiteral("delete from Projects where Nr=") +
                      QString::number(keys.webProject));
    }
    // Scans every loaded row of the project dataset, comparing the Nr field as an integer. An
    // empty dataset gives false.
    bool listHoldsProject(int nr) {
        Dataset& projects = dm().Projekte;
        const int key = projects.fieldIndex(QStringLiteral("Nr"));
        for (int row = 0; row < projects.recordCount(); ++row)
            if (projects.value(row, key).toInt() == nr)
                return true;
        return false;
    }
    // Key clicks go to the focused widget when it belongs to the main window, and otherwise to the
    // window itself. This way they still reach the window's shortcuts when focus is null or lies
    // in another window.
    QWidget* keyTarget() {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == &window() ? focus : &window();
    }
};

} // namespace

class ProjectGoneTest : public QObject {
    Q_OBJECT
private slots:
    void nextActionCloses_data();
    void nextActionCloses();
    void projectStillThereChangesNothing();
};

void ProjectGoneTest::nextActionCloses_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("next page") << QStringLiteral("Ctrl+Tab");
    QTest::newRow("F5") << QStringLiteral("F5");
    QTest::newRow("Bearbeiten") << QStringLiteral("BTN_PREdit");
}

// The user's next action tells that another user deleted the project, closes its pages and
// shows the overview without it.
void ProjectGoneTest::nextActionCloses() {
    QFETCH(QString, action);
    OpenProject s;
    QVERIFY(s.start());
    s.deletedElsewhere();

    if (action == QLatin1String("Ctrl+Tab"))
        QTest::keyClick(s.keyTarget(), Qt::Key_Tab, Qt::ControlModifier);
    else if (action == QLatin1String("F5"))
        QTest::keyClick(s.keyTarget(), Qt::Key_F5);
    else
        QTest::mouseClick(s.bar().BTN_PREdit, Qt::LeftButton);

    const auto& shown = s.env.dialogs().shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(shown.first().text,
             QStringLiteral("Das Projekt wurde inzwischen von einem anderen Benutzer gelöscht."));
    QCOMPARE(s.bar().activePage(), int(PageToolBar::Uebersicht));
    QCOMPARE(s.window().windowTitle(), QStringLiteral("Orbenta"));
    QVERIFY(s.program->editor().isHidden());
    QVERIFY(!s.listHoldsProject(s.keys.webProject));
    QVERIFY(s.listHoldsProject(s.keys.closingProject));
}

void ProjectGoneTest::projectStillThereChangesNothing() {
    OpenProject s;
    QVERIFY(s.start());
    QTest::keyClick(s.keyTarget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(s.bar().activePage(), int(PageToolBar::Todos));
    QTest::keyClick(s.keyTarget(), Qt::Key_F5);
    QCOMPARE(s.bar().activePage(), int(PageToolBar::Todos));
    QCOMPARE(s.env.dialogs().shown().size(), 0);
}

ORBENTA_TEST_MAIN(ProjectGoneTest)
#include "tst_projectgone.moc"
