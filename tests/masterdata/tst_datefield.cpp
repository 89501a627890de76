/*
 * Tests a date input field by driving it with simulated keys inside a small window, then checking
 * what happens when the user leaves it, opens its calendar or looks at its button. Each test
 * builds a Window whose TestEnvironment records every message dialog and hands back the answers
 * scripted in advance, so a question raised on leaving can be answered Yes or No with no user. The
 * leaving rows feed one test that compares the question shown, the text kept and where the focus
 * ends. Further tests cover asking again, the focus handed back past the next field, picking a day
 * in the calendar and the calendar button's icon.
 */
#include "masterdata/datefield.h"
#include "testsupport.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

using Answer = MessageDialogs::Answer;

namespace {

// The exact title and text a question about an invalid date must carry; leaving compares the first
// recorded dialog against both.
const QString Title = QStringLiteral("Fehler");
const QString Question =
    QStringLiteral("Ihre Eingabe entspricht nicht einem Datum. Soll die Eingabe gelöscht werden?\n"
                   "Bei \"Nein\" erhält das Feld wieder den Fokus bis ein korrektes Datum "
                   "eingegeben wurde.");

// A window with the date field and another one after it to leave it for.
struct Window {
    // Declared first, so it is built before the widgets and destroyed after the window that owns
    // them.
    TestEnvironment env;
    QWidget window;
    // Both fields are children of window, which deletes them; date is the field under test and
    // next only gives Tab a place to go.
    DateField* date = new DateField(&window);
    DateField* next = new DateField(&window);

    Window() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(date);
        layout->addWidget(next);
        // Showing and activating here is not enough on its own: every test still verifies ready()
        // before it sends keys, so focus and key events reach an active window.
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    // Counts every recorded dialog of any kind, not only date questions.
    int questions() const { return env.dialogs().shown().size(); }
    // Types the text into the empty field and leaves it with Tab.
    void typeAndLeave(const QString& text) {
        // Focus first so the keys and the Tab reach date; with an empty text keyClicks sends
        // nothing and the Tab alone leaves the field.
        date->setFocus();
        QTest::keyClicks(date, text);
        QTest::keyClick(date, Qt::Key_Tab);
    }
};

} // namespace

class DateFieldTest : public QObject {
    Q_OBJECT
private slots:
    void leaving_data();
    void leaving();
    void noAsksAgainUntilDate();
    void returningFocusLeavesNextFieldAlone();
    void calendarPicksDay_data();
    void calendarPicksDay();
    void buttonShowsCalendarIcon();
};

void DateFieldTest::leaving_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("focusBack");

    // Valid dates, a two-digit year among them, pass without a question and keep their text as
    // typed. An impossible day, letters or month 13 raise exactly one question: Yes empties the
    // field and lets the focus move on, while No keeps the text and puts the focus back on date.
    QTest::newRow("empty") << QString() << -1 << QString() << false;
    QTest::newRow("date") << "05.03.2009" << -1 << "05.03.2009" << false;
    QTest::newRow("short year") << "5.3.09" << -1 << "5.3.09" << false;
    QTest::newRow("impossible day, Yes") << "31.02.2009" << int(Answer::Yes) << QString() << false;
    QTest::newRow("letters, Yes") << "morgen" << int(Answer::Yes) << QString() << false;
    QTest::newRow("letters, No") << "morgen" << int(Answer::No) << "morgen" << true;
    QTest::newRow("month 13, No") << "1.13.2009" << int(Answer::No) << "1.13.2009" << true;
}

void DateFieldTest::leaving() {
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(QString, textAfter);
    QFETCH(bool, focusBack);

    Window w;
    QVERIFY(w.ready());
    // Only rows that expect a question script an answer; for the others the final
    // unexpectedQuestions check must stay at 0.
    if (answer >= 0)
        w.env.dialogs().scriptAnswers({Answer(answer)});
    w.typeAndLeave(text);

    if (answer < 0) {
        QCOMPARE(w.questions(), 0);
    } else {
        QCOMPARE(w.questions(), 1);
        const auto& shown = w.env.dialogs().shown().first();
        // Kind, title and text of the single question are all compared, so any change to the
        // wording breaks these rows.
        QCOMPARE(shown.kind, MessageDialogs::Kind::YesNoQuestion);
        QCOMPARE(shown.title, Title);
        QCOMPARE(shown.text, Question);
    }
    QCOMPARE(w.date->text(), textAfter);
    QCOMPARE(QApplication::focusWidget(), focusBack ? static_cast<QWidget*>(w.date) : w.next);
    QCOMPARE(w.env.dialogs().unexpectedQuestions(), 0);
}

void DateFieldTest::noAsksAgainUntilDate() {
    Window w;
    QVERIFY(w.ready());
    // Two No answers, one for each of the two Tabs on the invalid text.
    w.env.dialogs().scriptAnswers({Answer::No, Answer::No});
    // 3.3.20099 has a five-digit year; the single Backspace later drops its last 9 and leaves
    // 3.3.2009.
    w.typeAndLeave(QStringLiteral("3.3.20099"));
    QCOMPARE(QApplication::focusWidget(), w.date);
    QTest::keyClick(w.date, Qt::Key_Tab);
    // Each Tab on a text that is still no date asks anew, so there are two questions and the focus
    // stays on date.
    QCOMPARE(w.questions(), 2);
    QCOMPARE(QApplication::focusWidget(), w.date);
    QCOMPARE(w.date->text(), QStringLiteral("3.3.20099"));

    // Corrected, it lets the user go.
    QTest::keyClick(w.date, Qt::Key_Backspace);
    QTest::keyClick(w.date, Qt::Key_Tab);
    // Still two: the corrected text is left without a further question and the focus reaches next.
    QCOMPARE(w.questions(), 2);
    QCOMPARE(QApplication::focusWidget(), w.next);
    QCOMPARE(w.date->text(), QStringLiteral("3.3.2009"));
}

// The field the user was heading for loses the focus again without having been left by the user.
void DateFieldTest::returningFocusLeavesNextFieldAlone() {
    Window w;
    QVERIFY(w.ready());
    // next holds an invalid text as well, so if the focus handed back to date counted as leaving
    // next, next would ask a second question; exactly one question and next's untouched text show
    // it does not.
    w.next->setText(QStringLiteral("auch kein Datum"));
    w.env.dialogs().scriptAnswers({Answer::No});
    w.typeAndLeave(QStringLiteral("kein Datum"));
    QCOMPARE(w.questions(), 1);
    QCOMPARE(w.env.dialogs().unexpectedQuestions(), 0);
    QCOMPARE(QApplication::focusWidget(), w.date);
    QCOMPARE(w.next->text(), QStringLiteral("auch kein Datum"));
}

void DateFieldTest::calendarPicksDay_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("shown");   // the day the calendar opens on
    QTest::addColumn<QDateTime>("now"); // the clock's; invalid: the machine's
    const QDate today = QDate::currentDate();
    // F4 and Alt+Down both open the calendar; the expected year 2020 shows that the two-digit year
    // typed here is read in the 2000s.
    QTest::newRow("F4 on a date") << int(Qt::Key_F4) << Qt::KeyboardModifiers() << "28.2.20"
                                  << QDate(2020, 2, 28) << QDateTime();
    // Text that is no date opens the calendar on today, as read when the rows are built.
    QTest::newRow("Alt+Down on no date")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << "bald" << today
        << QDateTime();
    // Picking across the nights the clocks change.
    QTest::newRow("F4 before the spring change")
        << int(Qt::Key_F4) << Qt::KeyboardModifiers() << "27.3.2026" << QDate(2026, 3, 27)
        << QDateTime();
    // now is fixed at half past eleven in the evening, so the calendar has to open on that same
    // day and not on the following one.
    QTest::newRow("Alt+Down on no date, at the autumn change")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << "bald"
        << QDate(2026, 10, 24) << QDateTime(QDate(2026, 10, 24), QTime(23, 30));
}

void DateFieldTest::calendarPicksDay() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, typed);
    QFETCH(QDate, shown);
    QFETCH(QDateTime, now);
    // A FixedClock exists only for rows with a valid now and lives until the test function
    // returns; the other rows run on the machine's clock.
    std::optional<FixedClock> clock;
    if (now.isValid())
        clock.emplace(now);

    Window w;
    QVERIFY(w.ready());
    // Opening the calendar is no leaving: nothing is asked, whatever the text.
    w.date->setFocus();
    QTest::keyClicks(w.date, typed);
    QTest::keyClick(w.date, Qt::Key(key), modifiers);
    QVERIFY(w.date->calendarVisible());
    QCOMPARE(w.questions(), 0);
    QCOMPARE(w.date->calendar()->selectedDate(), shown);

    // After opening, the focus is expected inside the calendar, so the arrow and Return keys go to
    // that focused child.
    QWidget* inCalendar = QApplication::focusWidget();
    QVERIFY(inCalendar && w.date->calendar()->isAncestorOf(inCalendar));
    // Two Right presses move the selection two days on and Return takes it, so the field must show
    // shown plus two days, formatted dd.MM.yyyy with leading zeros and a four-digit year, whatever
    // form was typed.
    QTest::keyClick(inCalendar, Qt::Key_Right);
    QTest::keyClick(inCalendar, Qt::Key_Right);
    QTest::keyClick(inCalendar, Qt::Key_Return);

    QVERIFY(!w.date->calendarVisible());
    QCOMPARE(w.date->text(), shown.addDays(2).toString(QStringLiteral("dd.MM.yyyy")));
    // QTRY_COMPARE polls, since the focus may come back to the field only after further events
    // once the calendar closes.
    QTRY_COMPARE(QApplication::focusWidget(), w.date);
    QCOMPARE(w.questions(), 0);
}

// The button beside the text shows a calendar, not an arrow, and opens the calendar.
void DateFieldTest::buttonShowsCalendarIcon() {
    Window w;
    QVERIFY(w.ready());
    // The button is found by the object name of its QAction among the field's children; renaming
    // that object makes this lookup fail.
    auto* button = w.date->findChild<QAction*>(QStringLiteral("calendarButton"));
    QVERIFY(button);
    const QIcon icon = button->icon();
    QVERIFY(!icon.isNull());
    // Both icons are rendered at 16 by 16 so the two images can be compared as a whole.
    const QImage shown = icon.pixmap(16, 16).toImage();
    const QImage arrow =
        w.date->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(16, 16).toImage();
    QVERIFY(shown != arrow);
    // The colour check runs only when the theme has no x-office-calendar icon.
    if (QIcon::fromTheme(QStringLiteral("x-office-calendar")).isNull()) {
        // The program's own: a sheet with a red head.
        bool red = false;
        // Scans the pixel row at y = 4 across the full width; a single pixel with red above 150
        // and green and blue below 100 is enough.
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, 4);
            red = red || (pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100);
        }
        QVERIFY(red);
    }
    // Triggering the action must open the calendar without any question.
    button->trigger();
    QVERIFY(w.date->calendarVisible());
    QCOMPARE(w.questions(), 0);
}

ORBENTA_TEST_MAIN(DateFieldTest)
#include "tst_datefield.moc"
