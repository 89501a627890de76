/*
 * Checks the timeline's pure geometry without any widgets. TimelineScale maps dates to x positions
 * from a first day at a zoom-dependent width per day: 72 pixels at Tag, 16 at Woche and 4 at
 * Monat. TimelineLayout turns an item's dates into a row's bar or marker, done part and follow-up
 * line, and also computes the covered date range and period bands. Data-driven cases give expected
 * pixel values worked out from those widths. Further tests check the header labels, weekend spans,
 * tooltips and zoom names.
 */
#include "timeline/timelineitem.h"
#include "timeline/timelinescale.h"

#include <QTest>

// Registers the enum so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(TimelineZoom)

namespace {

QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// Builds an item with a fixed label; dates left out stay null, which the layout treats as missing.
TimelineItem item(QDate start, QDate end, int percent = 0, QDate followUp = {}) {
    TimelineItem i;
    i.label = QStringLiteral("Angebot schreiben");
    i.start = start;
    i.end = end;
    i.donePercent = percent;
    i.followUp = followUp;
    return i;
}

} // namespace

class TestTimelineScale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void barsStandWhereTheirDatesSay_data();
    void barsStandWhereTheirDatesSay();
    void dateAtIsTheDayUnderThePixel_data();
    void dateAtIsTheDayUnderThePixel();
    void oneDateGivesAMarker_data();
    void oneDateGivesAMarker();
    void donePartFillsTheShareOfTheBar_data();
    void donePartFillsTheShareOfTheBar();
    void followUpAndTodayStandInTheMiddleOfTheirDay();
    void headerLabels_data();
    void headerLabels();
    void weekendsAreSaturdayAndSunday_data();
    void weekendsAreSaturdayAndSunday();
    void coveredRangeHoldsEveryDateAndToday();
    void periodBand();
    void toolTipWritesDatesInGermanForm();
    void zoomNames();
};

// Counted from 30.11.2026, 07.12 is 7 days on: 504 at 72 px, 112 at 16 px, 28 at 4 px. Three days
// inclusive give 216, 48 and 12. 28.12 is day 28, so 448 at Woche, and runs 7 days to 03.01, so
// 112. February starts after 63 days, so 252 at Monat, and 28 days × 4 = 112. Swapped dates give
// the same bar. 28.11 lies 2 days before the first day, so −144 at Tag.
void TestTimelineScale::barsStandWhereTheirDatesSay_data() {
    QTest::addColumn<TimelineZoom>("zoom");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");

    // The scale starts on Monday 30.11.2026; the end day is part of the bar.
    QTest::newRow("Tag") << TimelineZoom::Day << d("07.12.2026") << d("09.12.2026") << 504.0
                         << 216.0;
    QTest::newRow("Woche") << TimelineZoom::Week << d("07.12.2026") << d("09.12.2026") << 112.0
                           << 48.0;
    QTest::newRow("Monat") << TimelineZoom::Month << d("07.12.2026") << d("09.12.2026") << 28.0
                           << 12.0;
    QTest::newRow("Woche, one day")
        << TimelineZoom::Week << d("30.11.2026") << d("30.11.2026") << 0.0 << 16.0;
    QTest::newRow("Woche, over the new year")
        << TimelineZoom::Week << d("28.12.2026") << d("03.01.2027") << 448.0 << 112.0;
    QTest::newRow("Monat, a whole February")
        << TimelineZoom::Month << d("01.02.2027") << d("28.02.2027") << 252.0 << 112.0;
    QTest::newRow("Woche, end before start")
        << TimelineZoom::Week << d("09.12.2026") << d("07.12.2026") << 112.0 << 48.0;
    QTest::newRow("Tag, before the first day")
        << TimelineZoom::Day << d("28.11.2026") << d("29.11.2026") << -144.0 << 144.0;
}

void TestTimelineScale::barsStandWhereTheirDatesSay() {
    QFETCH(TimelineZoom, zoom);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(double, x);
    QFETCH(double, width);

    const TimelineScale scale(zoom, d("30.11.2026"));
    // The row starts at y 40 and is 20 high, so its middle is at 50.
    const TimelineRowGeometry g = TimelineLayout::row(item(start, end), scale, 40, 20);
    QCOMPARE(g.shape, TimelineRowGeometry::Shape::Bar);
    QCOMPARE(g.bar.left(), x);
    QCOMPARE(g.bar.width(), width);
    // Inside its row, centred.
    QVERIFY(g.bar.top() >= 40 && g.bar.bottom() <= 60);
    QCOMPARE(g.bar.center().y(), 50.0);
    QCOMPARE(g.hitRect(), g.bar);
    // Whatever the order of the dates, the bar's left edge falls on the earlier one. Half a pixel
    // inside the right edge falls on the later one.
    QCOMPARE(scale.dateAt(g.bar.left()), std::min(start, end));
    QCOMPARE(scale.dateAt(g.bar.right() - 0.5), std::max(start, end));
}

void TestTimelineScale::dateAtIsTheDayUnderThePixel_data() {
    QTest::addColumn<TimelineZoom>("zoom");
    QTest::addColumn<double>("x");
    QTest::addColumn<QDate>("day");

    // A Tag day is 72 pixels, so 0 to 71.9 is the first day and 72 begins the next.
    QTest::newRow("Tag, first pixel") << TimelineZoom::Day << 0.0 << d("30.11.2026");
    QTest::newRow("Tag, last pixel of the day") << TimelineZoom::Day << 71.9 << d("30.11.2026");
    QTest::newRow("Tag, next day") << TimelineZoom::Day << 72.0 << d("01.12.2026");
    QTest::newRow("Woche") << TimelineZoom::Week << 112.0 << d("07.12.2026");
    // 128 / 4 = 32 days after 30.11.2026, which is 01.01.2027.
    QTest::newRow("Monat") << TimelineZoom::Month << 128.0 << d("01.01.2027");
    // Positions left of the first day are rounded down, giving the day before, not the first day.
    QTest::newRow("left of the first day") << TimelineZoom::Week << -1.0 << d("29.11.2026");
}

void TestTimelineScale::dateAtIsTheDayUnderThePixel() {
    QFETCH(TimelineZoom, zoom);
    QFETCH(double, x);
    QFETCH(QDate, day);
    const TimelineScale scale(zoom, d("30.11.2026"));
    QCOMPARE(scale.dateAt(x), day);
}

void TestTimelineScale::oneDateGivesAMarker_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<double>("x");

    // A lone date gives a marker at its day's middle. 02.12 is day 2, so 2 × 16 + 8 = 40, and
    // 07.12 gives 7 × 16 + 8 = 120. The y of 10 is the middle of a 20-pixel row.
    QTest::newRow("start only") << d("02.12.2026") << QDate() << 40.0;
    QTest::newRow("end only") << QDate() << d("07.12.2026") << 120.0;
}

void TestTimelineScale::oneDateGivesAMarker() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(double, x);

    const TimelineScale scale(TimelineZoom::Week, d("30.11.2026"));
    const TimelineRowGeometry g = TimelineLayout::row(item(start, end), scale, 0, 20);
    QCOMPARE(g.shape, TimelineRowGeometry::Shape::Marker);
    QCOMPARE(g.marker, QPointF(x, 10));
    // The radius stays within half the row height, so the marker does not leave its row.
    QVERIFY(g.markerRadius > 0 && g.markerRadius <= 10);
    QVERIFY(g.hitRect().contains(g.marker));
    QVERIFY(g.bar.isEmpty());

    // With no date at all there is nothing to draw or click.
    const TimelineRowGeometry none = TimelineLayout::row(item({}, {}), scale, 0, 20);
    QCOMPARE(none.shape, TimelineRowGeometry::Shape::None);
    QVERIFY(none.hitRect().isEmpty());
}

void TestTimelineScale::donePartFillsTheShareOfTheBar_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("width");

    // A bar of ten days at 16 pixels a day.
    QTest::newRow("0 %") << 0 << 0.0;
    // 40 % of 160 is 64. Values above 100 count as 100, and values below 0 count as 0.
    QTest::newRow("40 %") << 40 << 64.0;
    QTest::newRow("100 %") << 100 << 160.0;
    QTest::newRow("above 100 %") << 150 << 160.0;
    QTest::newRow("below 0 %") << -5 << 0.0;
}

void TestTimelineScale::donePartFillsTheShareOfTheBar() {
    QFETCH(int, percent);
    QFETCH(double, width);
    const TimelineScale scale(TimelineZoom::Week, d("30.11.2026"));
    const TimelineRowGeometry g =
        TimelineLayout::row(item(d("07.12.2026"), d("16.12.2026"), percent), scale, 0, 20);
    QCOMPARE(g.bar.width(), 160.0);
    QCOMPARE(g.donePart.left(), g.bar.left());
    QCOMPARE(g.donePart.width(), width);
    QCOMPARE(g.donePart.top(), g.bar.top());
    QCOMPARE(g.donePart.height(), g.bar.height());
}

void TestTimelineScale::followUpAndTodayStandInTheMiddleOfTheirDay() {
    const TimelineScale scale(TimelineZoom::Day, d("30.11.2026"));
    const TimelineRowGeometry g = TimelineLayout::row(
        item(d("01.12.2026"), d("04.12.2026"), 0, d("10.12.2026")), scale, 0, 20);
    QVERIFY(g.hasFollowUp);
    // 10.12 is 10 days after the first day, so 10 × 72, plus half a day (36) for its middle.
    QCOMPARE(g.followUpX, 10 * 72.0 + 36.0);
    // Without a follow-up date, hasFollowUp stays false.
    QVERIFY(!TimelineLayout::row(item(d("01.12.2026"), {}), scale, 0, 20).hasFollowUp);
    QCOMPARE(TimelineLayout::dayMiddle(d("13.12.2026"), scale), 13 * 72.0 + 36.0);
}

void TestTimelineScale::headerLabels_data() {
    QTest::addColumn<TimelineZoom>("zoom");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("subTexts");
    QTest::addColumn<double>("unitWidth");

    // At Tag each unit shows the German weekday abbreviation over its date; 05.12.2026 is a
    // Saturday.
    QTest::newRow("Tag") << TimelineZoom::Day << d("05.12.2026")
                         << QStringList{"Sa", "So", "Mo", "Di"}
                         << QStringList{"05.12.2026", "06.12.2026", "07.12.2026", "08.12.2026"}
                         << 72.0;
    // At Woche each unit is named by its calendar week and dated by its Monday; week 53 of 2026 is
    // followed by week 1.
    QTest::newRow("Woche") << TimelineZoom::Week << d("21.12.2026")
                           << QStringList{"KW 52", "KW 53", "KW 1", "KW 2"}
                           << QStringList{"21.12.2026", "28.12.2026", "04.01.2027", "11.01.2027"}
                           << 112.0;
    // At Monat the unit is the month, with no sub text; January's 31 days × 4 give 124.
    QTest::newRow("Monat") << TimelineZoom::Month << d("01.01.2027")
                           << QStringList{"Januar 2027", "Februar 2027", "März 2027", "April 2027"}
                           << QStringList{"", "", "", ""} << 124.0;
}

void TestTimelineScale::headerLabels() {
    QFETCH(TimelineZoom, zoom);
    QFETCH(QDate, first);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, subTexts);
    QFETCH(double, unitWidth);

    const TimelineScale scale(zoom, first);
    // From inside the first unit to just before the end of the third: the first one is whole.
    const QList<TimelineScale::Label> labels = scale.labels(10, 3 * unitWidth - 1);
    QStringList shown, shownSub;
    for (const TimelineScale::Label& label : labels) {
        shown << label.text;
        shownSub << label.subText;
    }
    QCOMPARE(shown.mid(0, 3), texts.mid(0, 3));
    QCOMPARE(shownSub.mid(0, 3), subTexts.mid(0, 3));
    // Although the range starts at 10, the first label starts at 0 with the unit's full width.
    QCOMPARE(labels.first().x, 0.0);
    QCOMPARE(labels.first().width, unitWidth);
    QCOMPARE(labels.first().first, first);
    QCOMPARE(labels.at(1).x, unitWidth);
    // Consecutive labels leave no gap: each one's first day follows the previous one's last day.
    QCOMPARE(labels.at(1).last.addDays(1), labels.at(2).first);

    // A wider range shows the fourth unit too.
    const QList<TimelineScale::Label> more =
        scale.labels(0, scale.xOf(labels.at(2).last.addDays(1)) + 1);
    QCOMPARE(more.size(), 4);
    QCOMPARE(more.last().text, texts.last());
}

void TestTimelineScale::weekendsAreSaturdayAndSunday_data() {
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QList<QDate>>("saturdays");

    // 16 pixels a day; the range covers the first 17 days.
    QTest::newRow("from a Monday")
        << d("30.11.2026") << QList<QDate>{d("05.12.2026"), d("12.12.2026")};
    // 06.12 is a Sunday, so the weekend that began on 05.12 still shows and starts left of x 0.
    QTest::newRow("from a Sunday: the weekend begun the day before")
        << d("06.12.2026") << QList<QDate>{d("05.12.2026"), d("12.12.2026"), d("19.12.2026")};
    QTest::newRow("from a Saturday")
        << d("05.12.2026") << QList<QDate>{d("05.12.2026"), d("12.12.2026"), d("19.12.2026")};
}

void TestTimelineScale::weekendsAreSaturdayAndSunday() {
    QFETCH(QDate, firstDay);
    QFETCH(QList<QDate>, saturdays);

    const TimelineScale scale(TimelineZoom::Week, firstDay);
    QList<QDate> shown;
    // 17 × 16 = 272 pixels, which covers days 0 to 16 from the first day.
    for (const TimelineScale::Span& span : scale.weekends(0, 17 * 16)) {
        shown << span.first;
        QCOMPARE(span.first.dayOfWeek(), int(Qt::Saturday));
        QCOMPARE(span.last, span.first.addDays(1));
        QCOMPARE(span.x, scale.xOf(span.first));
        // Two days at 16 pixels each.
        QCOMPARE(span.width, 32.0);
    }
    QCOMPARE(shown, saturdays);
}

void TestTimelineScale::coveredRangeHoldsEveryDateAndToday() {
    const QList<TimelineItem> items{item(d("10.03.2027"), d("20.03.2027")),
                                    item({}, d("05.04.2027"), 0, d("02.06.2027"))};
    for (TimelineZoom zoom : {TimelineZoom::Day, TimelineZoom::Week, TimelineZoom::Month}) {
        // This scale is built without a first day; coveredRange picks the range.
        const TimelineScale scale(zoom);
        const auto [first, last] = TimelineLayout::coveredRange(
            items, d("01.03.2027"), d("30.04.2027"), d("13.12.2026"), scale);
        // The range reaches before today (13.12.2026) and past the latest date, the follow-up
        // 02.06.2027. It starts at the beginning of a zoom unit.
        QVERIFY(first < d("13.12.2026"));
        QVERIFY(last > d("02.06.2027"));
        QCOMPARE(scale.unitStart(first), first);
    }
    // Nothing dated: today and its surroundings.
    const auto [first, last] = TimelineLayout::coveredRange({}, {}, {}, d("13.12.2026"),
                                                            TimelineScale(TimelineZoom::Week));
    // 13.12.2026 is a Sunday, and the Monday of its week is 07.12; the range starts one week
    // earlier, on 30.11.
    QCOMPARE(first, d("30.11.2026"));
    QVERIFY(last >= d("20.12.2026"));
}

void TestTimelineScale::periodBand() {
    const TimelineScale scale(TimelineZoom::Week, d("30.11.2026"));
    // The band is an x and a width: 02.12 is day 2, giving 32, and 02.12 to 04.12 inclusive is 3
    // days, giving 48.
    const auto band = TimelineLayout::band(d("02.12.2026"), d("04.12.2026"), scale);
    QVERIFY(band);
    QCOMPARE(band->first, 32.0);
    QCOMPARE(band->second, 48.0);
    // A period missing either end gives no band.
    QVERIFY(!TimelineLayout::band(d("02.12.2026"), {}, scale));
    QVERIFY(!TimelineLayout::band({}, d("02.12.2026"), scale));
}

void TestTimelineScale::toolTipWritesDatesInGermanForm() {
    TimelineItem i = item(d("07.12.2026"), d("09.01.2027"), 40, d("03.01.2027"));
    // Each known date gets its own line, and the percent line comes last.
    QCOMPARE(i.toolTip(), QStringLiteral("Angebot schreiben\nVon: 07.12.2026\nBis: 09.01.2027\n"
                                         "Wiedervorlage: 03.01.2027\n40 % erledigt"));
    i.done = true;
    i.end = QDate();
    i.followUp = QDate();
    // Lines for missing dates are left out, and a done item shows "erledigt" instead of its
    // percent.
    QCOMPARE(i.toolTip(), QStringLiteral("Angebot schreiben\nVon: 07.12.2026\nerledigt"));
}

void TestTimelineScale::zoomNames() {
    QCOMPARE(TimelineScale::zoomNames(), (QStringList{"Tag", "Woche", "Monat"}));
    QCOMPARE(TimelineScale::zoomFromName("Monat"), TimelineZoom::Month);
    // An unknown name gives an empty optional, not a default zoom.
    QVERIFY(!TimelineScale::zoomFromName("Jahr"));
}

// Runs without a GUI: only dates, numbers and strings are computed.
QTEST_GUILESS_MAIN(TestTimelineScale)
#include "tst_timelinescale.moc"
