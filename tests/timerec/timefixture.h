/*
 * Fills a database with people, two projects, their tasks and time entries, then shows the time
 * entry editor (TForm6) over a main window. It also offers helpers to type into the editor, save
 * or cancel by shortcut, and read back what the database holds. Rows go in through insert, which
 * returns the new row's first column; the int fields hold those values. start must run first: it
 * connects the data module, inserts the rows, narrows dm.Projekte, dm.Aufgaben and dm.Time to the
 * project, and only then builds the editor.
 */
#pragma once

#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "testsupport.h"
#include "timerec/timeentryeditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <memory>
#include <optional>

// One project "Haus 'Süd'" (01.06.2009 to 30.06.2009) with the open tasks "Entwurf"
// (22.06.2009 to 24.06.2009) and "Umsetzung" (no dates), the done task "Abnahme"
// (01.06.2009 to 10.06.2009) and a second project; the time entry editor over a shown main
// window, the project current, its time entries and open tasks loaded.
struct TimeFixture {
    // Declared first, so it is constructed before the data module and destroyed after it; start
    // hands it dm through connectDataModule.
    TestEnvironment env;
    Tdm dm{QCoreApplication::applicationDirPath() + QLatin1Char('/')};
    QWidget mainWindow;
    // Built only at the end of start, after dm's datasets are open and the main window is shown;
    // it stays null until then.
    std::unique_ptr<TForm6> form;
    // Keys of the inserted rows, filled by start and 0 before it runs.
    int project = 0;
    int otherProject = 0;
    int entwurf = 0;
    int umsetzung = 0;
    int abnahme = 0;

    // Dates travel as the double form DateTimeValue uses, which insert recognises by type and
    // writes as a date-time.
    static double day(int y, int m, int d) { return DateTimeValue::fromDate(QDate(y, m, d)); }

    // Appends one row through a scratch dataset over the whole table and returns the first column
    // of the posted row, which callers use as the new row's key.
    int insert(const QString& table, const QList<QPair<QString, QVariant>>& values) {
        Dataset data(dm.ADOConnection1, QStringLiteral("fill"));
        data.setSql(QStringLiteral("Select * From ") + table);
        data.open();
        data.append();
        for (const auto& [column, value] : values) {
            // The QVariant's type picks the setter: doubles become date-times, so an effort such
            // as 0.25 is stored that way too; ints become integers and anything else text.
            if (value.typeId() == QMetaType::Double)
                data.fieldByName(column).setAsDateTime(value.toDouble());
            else if (value.typeId() == QMetaType::Int)
                data.fieldByName(column).setAsInteger(value.toInt());
            else
                data.fieldByName(column).setAsString(value.toString());
        }
        data.post();
        return data.field(0).asInteger();
    }
    // Creates an active project with Archiv set to 0; a missing period leaves Von and Bis out, so
    // they stay null.
    int addProject(const QString& title, std::optional<double> von, std::optional<double> bis) {
        QList<QPair<QString, QVariant>> values{{QStringLiteral("Bezeichnung"), title},
                                               {QStringLiteral("Archiv"), 0}};
        if (von)
            values.append({QStringLiteral("Von"), *von});
        if (bis)
            values.append({QStringLiteral("Bis"), *bis});
        return insert(QStringLiteral("Projects"), values);
    }
    int addTask(int nr, const QString& title, std::optional<double> von, std::optional<double> bis,
                bool done = false) {
        QList<QPair<QString, QVariant>> values{{QStringLiteral("AProjectnr"), nr},
                                               {QStringLiteral("ABezeichnung"), title}};
        if (von)
            values.append({QStringLiteral("AVon"), *von});
        if (bis)
            values.append({QStringLiteral("ABis"), *bis});
        // A done task gets a fixed done date, and loadTasks filters on that column being null, so
        // done tasks never reach dm.Aufgaben.
        if (done)
            values.append({QStringLiteral("AErledigt"), day(2009, 6, 10)});
        return insert(QStringLiteral("Aufgaben"), values);
    }
    // A stored entry of the project; an effort of NaN leaves it empty.
    int addEntry(int task, double effort, const QString& title = QStringLiteral("Eintrag"),
                 const QString& taskTitle = QString()) {
        QList<QPair<QString, QVariant>> values{{QStringLiteral("PRID"), project},
                                               {QStringLiteral("Bezeichnung"), title},
                                               {QStringLiteral("VonDatum"), day(2009, 6, 23)},
                                               {QStringLiteral("BisDatum"), day(2009, 6, 23)}};
        // Task 0 means no task, and AID is then left out; the entry always belongs to the
        // fixture's project and is dated on a single day.
        if (task != 0)
            values.append({QStringLiteral("AID"), task});
        if (!taskTitle.isEmpty())
            values.append({QStringLiteral("ABezeichnung"), taskTitle});
        // NaN is the only double that compares unequal to itself, so this test drops Aufwand for a
        // NaN effort.
        if (effort == effort)
            values.append({QStringLiteral("Aufwand"), effort});
        return insert(QStringLiteral("PRZeiten"), values);
    }

    bool start(bool projectPeriod = true) {
        // Must come before the inserts, which go through dm.ADOConnection1.
        env.connectDataModule(dm);
        // Three people, the last one marked deleted through its del column.
        insert(QStringLiteral("HumanResources"),
               {{QStringLiteral("Bezeichnung"), QStringLiteral("Anna Schmidt")}});
        insert(QStringLiteral("HumanResources"),
               {{QStringLiteral("Bezeichnung"), QStringLiteral("Ben Ott")}});
        insert(QStringLiteral("HumanResources"),
               {{QStringLiteral("Bezeichnung"), QStringLiteral("Alt")},
                {QStringLiteral("del"), QStringLiteral("Wahr")}});
        otherProject = addProject(QStringLiteral("Anderes"), day(2009, 1, 1), day(2009, 12, 31));
        // With projectPeriod false the project keeps its title but gets no Von and Bis, for tests
        // that need a project without dates.
        project = projectPeriod
                      ? addProject(QStringLiteral("Haus 'Süd'"), day(2009, 6, 1), day(2009, 6, 30))
                      : addProject(QStringLiteral("Haus 'Süd'"), std::nullopt, std::nullopt);
        entwurf = addTask(project, QStringLiteral("Entwurf"), day(2009, 6, 22), day(2009, 6, 24));
        umsetzung = addTask(project, QStringLiteral("Umsetzung"), std::nullopt, std::nullopt);
        abnahme =
            addTask(project, QStringLiteral("Abnahme"), day(2009, 6, 1), day(2009, 6, 10), true);
        // A task of the other project, which the filters below keep out of dm.Aufgaben.
        addTask(otherProject, QStringLiteral("Fremd"), std::nullopt, std::nullopt);

        dm.Verantw.open();
        // dm.Projekte shows only rows with the fixture project's number.
        dm.Projekte.setSql(QStringLiteral("Select * from Projects where Nr=") +
                           QString::number(project));
        dm.Projekte.open();
        loadTasks();
        loadTimes();

        mainWindow.resize(1000, 700);
        mainWindow.show();
        env.dialogs().setMainWindow(&mainWindow);
        // The editor is created only after the datasets are open and the main window is shown.
        form = std::make_unique<TForm6>(dm, &mainWindow);
        // As the task list re-runs for the open project.
        form->effortTotals().setTaskListRerun([this] { loadTasks(); });
        // True once the main window is active; callers wrap start in QVERIFY.
        return QTest::qWaitForWindowActive(&mainWindow);
    }
    // Reopens dm.Aufgaben with the project's open tasks only: Entwurf and Umsetzung, not the done
    // Abnahme and not the other project's task.
    void loadTasks() {
        dm.Aufgaben.close();
        dm.Aufgaben.setSql(QStringLiteral("Select * From Aufgaben where AProjectnr=") +
                           QString::number(project) + QStringLiteral(" and aerledigt is null"));
        dm.Aufgaben.open();
    }
    // Reopens dm.Time over every stored entry of the project, so running it again picks up entries
    // added since.
    void loadTimes() {
        dm.Time.close();
        dm.Time.setSql(QStringLiteral("Select * From PRZeiten where PRID=") +
                       QString::number(project));
        dm.Time.open();
    }
    bool shown() {
        // Waits, within QTest's timeout, until the editor is the active window.
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); });
    }

    // Finds an editor child by object name; the result is null when no child of that name and type
    // exists.
    template <typename W = QWidget> W* get(const char* name) {
        return form->findChild<W*>(QLatin1String(name));
    }
    QString text(const char* name) { return get<QLineEdit>(name)->text(); }
    QString effortShown() { return get<QLabel>("Label3")->text(); }
    void typeInto(const char* name, const QString& text) {
        QWidget* field = get(name);
        field->setFocus(Qt::TabFocusReason);
        // Ctrl+A selects the whole content so the typed text replaces it; an empty text deletes
        // the selection instead.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    // A time field as the user types it when tabbing in: "HHmmss", from the hours on.
    void typeTime(const char* name, const QString& digits) {
        // Unlike typeInto there is no Ctrl+A: the digits go in as keystrokes right after focus
        // arrives by tab.
        QWidget* field = get(name);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, digits);
    }
    // These act on whatever widget has focus: Tab moves focus on, and Ctrl+S and Ctrl+B are the
    // keys the tests use to save and to cancel.
    void leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
    void save() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier); }
    void cancel() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier); }

    // What the database holds, read afresh.
    std::unique_ptr<Dataset> stored(const QString& sql) {
        // A separate dataset on the same connection reads the database directly, apart from
        // dm.Time and the editor; the caller owns it.
        auto check = std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("check"));
        check->setSql(sql);
        check->open();
        return check;
    }
    std::unique_ptr<Dataset> entry(int id) {
        return stored(QStringLiteral("Select * From PRZeiten where ID=") + QString::number(id));
    }
    std::unique_ptr<Dataset> lastEntry() {
        // Highest ID first, so the current row after opening is the most recently inserted entry.
        return stored(QStringLiteral("Select * From PRZeiten order by ID desc"));
    }
    int entryCount() { return stored(QStringLiteral("Select * From PRZeiten"))->recordCount(); }
    std::optional<double> taskTotal(int anr) {
        auto task =
            stored(QStringLiteral("Select * From Aufgaben where Anr=") + QString::number(anr));
        Field total = task->fieldByName(QStringLiteral("AGesamtZeit"));
        // A task with no accumulated time reads as nullopt rather than 0.
        if (total.isNull())
            return std::nullopt;
        return total.asDateTime();
    }
    QString projectTotal() {
        // Returned as text, so tests can compare it before and after an action to show that the
        // total did not change.
        return stored(QStringLiteral("Select * From Projects where Nr=") + QString::number(project))
            ->fieldByName(QStringLiteral("GesamtZeit"))
            .asString();
    }
};
