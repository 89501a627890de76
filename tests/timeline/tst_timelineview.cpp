/*
 * Drives a TimelineView through painted pixels, the zoom chooser, mouse, keys and tooltips, over
 * five rows that init builds anew for each test with a fixed clock and a one-month period. init
 * and cleanup pair up, so every test starts from the same shown view, and the view is released
 * before the clock. The view's geometry helpers (xOfDay, itemRect, rowAt, headerHeight,
 * labelWidth) turn days and rows into viewport coordinates. The tests check pixel colours, signal
 * counts and the current row against those coordinates.
 */
#include "testsupport.h"
#include "timeline/timelineview.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <memory>

namespace {

// Parses the day.month.year form used throughout, so a malformed text yields an invalid date
// rather than some other day; items pass a default-constructed QDate where a date is absent.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// Builds a row for setItems and keeps the dates as given, so an item may have a start without an
// end (drawn as a marker) or no dates at all (drawn as nothing), as the painting test expects.
TimelineItem item(const char* label, QDate start, QDate end, int percent = 0, bool done = false,
                  QDate followUp = {}) {
    TimelineItem i;
    i.label = QString::fromUtf8(label);
    i.start = start;
    i.end = end;
    i.donePercent = percent;
    i.done = done;
    i.followUp = followUp;
    return i;
}

// A colour counts as grey when its red, green and blue channels are equal; the painting test uses
// this to tell the done bar from the open one.
bool isGrey(QColor c) {
    return c.red() == c.green() && c.green() == c.blue();
}

} // namespace

class TestTimelineView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void paintsWhatTheDatesSay();
    void barsFollowTheZoomChooser_data();
    void barsFollowTheZoomChooser();
    void clickSelectsAndDoubleClickOpens();
    void clicksHitTheRightRowWhenScrolled();
    void keysMoveTheSelectionAndEnterOpens();
    void toolTipNamesTheRowAndItsDates();

private:
    // The clock is created before the view and released after it, so the view's today, the red
    // line in the painting test, comes from this fixed moment.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TimelineView> m_view;
};

void TestTimelineView::init() {
    // Thursday 10.12.2026, noon.
    m_clock = std::make_unique<FixedClock>(QDateTime(d("10.12.2026"), QTime(12, 0)));
    m_view = std::make_unique<TimelineView>();
    // Wide enough for the label column and several weeks at the default week zoom; the zoom test
    // narrows it to 500 so that month zoom runs out of chart.
    m_view->resize(900, 400);
    m_view->setRowHeight(22);
    // Five rows in this order: an open bar, 40 % done, with a follow-up; a done bar; a start-only
    // item; and two rows without dates that later serve as empty rows for the background and today
    // checks.
    m_view->setItems({
        item("Entwurf", d("07.12.2026"), d("16.12.2026"), 40, false, d("18.12.2026")),
        item("Abnahme", d("01.12.2026"), d("04.12.2026"), 100, true),
        item("Termin beim Kunden", d("09.12.2026"), {}),
        item("ohne Datum", {}, {}),
        item("leer", {}, {}),
    });
    // Days before the period's start lie outside it and are shaded differently, which the last
    // checks of the painting test rely on.
    m_view->setPeriod(d("01.12.2026"), d("31.12.2026"));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestTimelineView::cleanup() {
    // The reverse of the order in init, so the view never outlives the clock.
    m_view.reset();
    m_clock.reset();
}

void TestTimelineView::paintsWhatTheDatesSay() {
    TimelineView& v = *m_view;
    QCOMPARE(v.zoom(), TimelineZoom::Week);
    // Week is the zoom a new view starts with; every day sampled below, on both sides of the
    // period's start, must lie inside the grabbed viewport.
    v.scrollToDate(d("30.11.2026"));
    const QImage image = v.viewport()->grab().toImage();
    const int rowHeight = v.rowHeight();
    // Rows start below the header and are rowHeight apart; with a height of 22, row 2's middle is
    // at header + 44 + 11.
    auto rowMiddle = [&](int row) { return v.headerHeight() + row * rowHeight + rowHeight / 2; };
    // The middle of a day's column, truncated to a whole pixel; sampling there stays away from the
    // column edges where neighbouring days meet.
    auto dayMiddle = [&](QDate day) { return int(v.xOfDay(day) + v.scale().pixelsPerDay() / 2); };
    auto pixel = [&](int x, int y) { return image.pixelColor(x, y); };

    // The open bar: its done part (40 % of ten days: the first four) differs from the rest,
    // neither grey.
    const QRect bar = v.itemRect(0);
    QCOMPARE(bar.left(), int(v.xOfDay(d("07.12.2026"))));
    // The bar spans its start and end days inclusive: ten days at 16 pixels a day in week zoom
    // give 160 pixels.
    QCOMPARE(bar.width(), 10 * 16);
    // The bar's second day lies in the done part (the first four of ten days at 40 %) and its
    // eighth day in the open part; the done part must be mostly green.
    const QColor donePart = pixel(dayMiddle(d("08.12.2026")), rowMiddle(0));
    const QColor openPart = pixel(dayMiddle(d("14.12.2026")), rowMiddle(0));
    QVERIFY(donePart != openPart);
    QVERIFY(donePart.green() > donePart.red() && donePart.green() > donePart.blue());
    QVERIFY(!isGrey(openPart));
    // The done task is grey.
    QVERIFY(isGrey(pixel(dayMiddle(d("02.12.2026")), rowMiddle(1))));
    // The follow-up: a mark at the top of the row on its day, nothing there beside it.
    const int followUpTop = v.headerHeight() + 3;
    // Three pixels below the header is the top of row 0; the follow-up day is two days past the
    // bar's end, and 12 pixels right of its middle lies in the next day's column, where nothing is
    // drawn at that height.
    QVERIFY(pixel(dayMiddle(d("18.12.2026")), followUpTop) !=
            pixel(dayMiddle(d("18.12.2026")) + 12, followUpTop));
    // The marker at its day's middle.
    QVERIFY(v.itemRect(2).contains(QPoint(dayMiddle(d("09.12.2026")), rowMiddle(2))));
    // A start-only item gets a marker whose rectangle holds its day's middle; 12 pixels to the
    // right, in the next day, the row shows only background.
    QVERIFY(pixel(dayMiddle(d("09.12.2026")), rowMiddle(2)) !=
            pixel(dayMiddle(d("09.12.2026")) + 12, rowMiddle(2)));
    // An item without dates yields an empty rectangle, so rows 3 and 4 show only background, which
    // the checks below use.
    QVERIFY(v.itemRect(3).isEmpty());

    // Today (10.12.2026) a red line across the rows.
    for (int row : {3, 4}) {
        // Rows 3 and 4 hold no bars, so the colour in today's column comes from the today line
        // alone; red must exceed green by more than 80.
        const QColor today = pixel(dayMiddle(d("10.12.2026")), rowMiddle(row));
        QVERIFY2(today.red() > today.green() + 80, qPrintable(today.name()));
    }
    // In an empty row: a weekend day is shaded unlike a working day, inside and outside the
    // project's period, and the period differs from the days outside it.
    const QColor weekendInside = pixel(dayMiddle(d("12.12.2026")), rowMiddle(4));
    const QColor workdayInside = pixel(dayMiddle(d("15.12.2026")), rowMiddle(4));
    const QColor weekendOutside = pixel(dayMiddle(d("29.11.2026")), rowMiddle(4));
    const QColor workdayOutside = pixel(dayMiddle(d("27.11.2026")), rowMiddle(4));
    QVERIFY(weekendInside != workdayInside);
    QVERIFY(weekendOutside != workdayOutside);
    QVERIFY(workdayInside != workdayOutside);
}

void TestTimelineView::barsFollowTheZoomChooser_data() {
    QTest::addColumn<int>("keyPresses"); // Up from "Woche"; negative: Down
    QTest::addColumn<TimelineZoom>("zoom");
    QTest::addColumn<int>("barWidth");      // ten days
    QTest::addColumn<bool>("keepsLeftDay"); // false: scrolled as far as the chart goes

    // Up from Woche lands on Tag: ten days at 72 pixels a day give 720, and the day at the left
    // edge can stay there.
    QTest::newRow("Tag") << 1 << TimelineZoom::Day << 720 << true;
    // Down lands on Monat at 4 pixels a day, 40 for the bar; in the narrowed view the chart is
    // then too short to keep the day at the left edge, so the scroll bar ends at its maximum.
    QTest::newRow("Monat") << -1 << TimelineZoom::Month << 40 << false;
}

void TestTimelineView::barsFollowTheZoomChooser() {
    QFETCH(int, keyPresses);
    QFETCH(TimelineZoom, zoom);
    QFETCH(int, barWidth);
    QFETCH(bool, keepsLeftDay);

    // Narrower than in init, so that month zoom leaves too little chart to keep the scrolled-to
    // day at the label edge.
    m_view->resize(500, 400);
    auto* chooser = m_view->findChild<QComboBox*>("TimelineZoom");
    QVERIFY(chooser);
    QCOMPARE(chooser->currentText(), QStringLiteral("Woche"));
    QSignalSpy zoomed(m_view.get(), &TimelineView::zoomChanged);
    m_view->scrollToDate(d("07.12.2026"));
    // After scrollToDate the day's x equals labelWidth: the chart area begins right after the
    // label column, and this is the position a zoom change should keep.
    QCOMPARE(int(m_view->xOfDay(d("07.12.2026"))), m_view->labelWidth());
    QTest::keyClick(chooser, keyPresses > 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(chooser->currentText(), TimelineScale::zoomName(zoom));
    QCOMPARE(m_view->zoom(), zoom);
    // One key press changes the zoom once, so exactly one zoomChanged is expected.
    QCOMPARE(zoomed.count(), 1);
    QCOMPARE(m_view->itemRect(0).width(), barWidth);
    // The day at the left edge stays there, as far as the chart reaches.
    if (keepsLeftDay)
        QCOMPARE(int(m_view->xOfDay(d("07.12.2026"))), m_view->labelWidth());
    else
        QCOMPARE(m_view->horizontalScrollBar()->value(), m_view->horizontalScrollBar()->maximum());
}

void TestTimelineView::clickSelectsAndDoubleClickOpens() {
    QSignalSpy selected(m_view.get(), &TimelineView::rowSelected);
    QSignalSpy opened(m_view.get(), &TimelineView::openRequested);
    m_view->ensureVisible(2);
    // itemRect is in viewport coordinates, so its centre is a point on the bar; a single click
    // selects but does not open.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->itemRect(2).center());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
    QCOMPARE(m_view->currentRow(), 2);
    QCOMPARE(opened.count(), 0);

    // A click on the row's label selects it too; a click into the header does nothing.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      QPoint(20, m_view->headerHeight() + m_view->rowHeight() / 2));
    // x = 20 lies in the label column and y in the middle of row 0, so the label click selects row
    // 0.
    QCOMPARE(m_view->currentRow(), 0);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      QPoint(m_view->labelWidth() + 30, m_view->headerHeight() / 2));
    // The click in the header band changed neither the current row nor the signal count, which
    // stays at two.
    QCOMPARE(m_view->currentRow(), 0);
    QCOMPARE(selected.count(), 2);

    m_view->ensureVisible(1);
    // Row 1 is the done bar; a double-click on it emits openRequested with its row and also makes
    // it current.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, m_view->itemRect(1).center());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 1);
    QCOMPARE(m_view->currentRow(), 1);
}

void TestTimelineView::clicksHitTheRightRowWhenScrolled() {
    QList<TimelineItem> many;
    // 300 rows of 22 pixels cannot fit in 400, so rows near the end need vertical scrolling; the
    // dates repeat every 40 rows, keeping the bars inside a short span.
    for (int i = 0; i < 300; ++i)
        many << item("Aufgabe", d("01.12.2026").addDays(i % 40), d("03.12.2026").addDays(i % 40));
    m_view->setItems(many);
    QSignalSpy selected(m_view.get(), &TimelineView::rowSelected);
    m_view->ensureVisible(250);
    // ensureVisible must have scrolled, so the checks below pass only if itemRect and rowAt both
    // account for the vertical offset.
    QVERIFY(m_view->verticalScrollBar()->value() > 0);
    const QRect rect = m_view->itemRect(250);
    QVERIFY(m_view->viewport()->rect().contains(rect.center()));
    QCOMPARE(m_view->rowAt(rect.center()), 250);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 250);
    // Choosing a row from outside scrolls it into sight without a signal.
    m_view->setCurrentRow(10);
    QCOMPARE(selected.count(), 1);
    // x = 5 lies in the label column; rowAt still maps the scrolled y back to row 10.
    QCOMPARE(m_view->rowAt(QPoint(5, m_view->itemRect(10).center().y())), 10);
}

void TestTimelineView::keysMoveTheSelectionAndEnterOpens() {
    QSignalSpy selected(m_view.get(), &TimelineView::rowSelected);
    QSignalSpy opened(m_view.get(), &TimelineView::openRequested);
    m_view->setFocus();
    // Setting the row from code emits no rowSelected, so the counts below cover key presses only:
    // three after two Downs and one Up.
    m_view->setCurrentRow(0);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_view->currentRow(), 2);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_view->currentRow(), 1);
    QCOMPARE(selected.count(), 3);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QTest::keyClick(m_view.get(), Qt::Key_Up); // stays on the first row
    QCOMPARE(m_view->currentRow(), 0);
    // The first Up reaches row 0 and signals; the second finds no row above and emits nothing,
    // leaving the count at four.
    QCOMPARE(selected.count(), 4);
    // End jumps to the last of the five rows, index 4, and Return then requests opening that row.
    QTest::keyClick(m_view.get(), Qt::Key_End);
    QCOMPARE(m_view->currentRow(), 4);
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 4);
}

void TestTimelineView::toolTipNamesTheRowAndItsDates() {
    m_view->ensureVisible(0);
    const QPoint pos = m_view->itemRect(0).center();
    // A tooltip event with local and global positions goes straight to the viewport; the tip lists
    // label, start, end, follow-up and percentage, one per line.
    QHelpEvent help(QEvent::ToolTip, pos, m_view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(m_view->viewport(), &help);
    QCOMPARE(QToolTip::text(), QStringLiteral("Entwurf\nVon: 07.12.2026\nBis: 16.12.2026\n"
                                              "Wiedervorlage: 18.12.2026\n40 % erledigt"));
    // Hides the tip so it does not stay up into the next test.
    QToolTip::hideText();
}

ORBENTA_TEST_MAIN(TestTimelineView)
#include "tst_timelineview.moc"
