/*
 * Checks the value conversions of the data layer: day-number date-times (whole days counted from
 * 30.12.1899, the fraction as the time of day) to and from QDateTime, their texts, the parsing of
 * dates and times in day.month.year notation, the program's own format letters, and the four-place
 * fixed-point Currency with its text, double and stored forms. Each check is a Qt data-driven
 * pair: the _data slot fills named columns row by row, and the slot of the same name fetches one
 * row per run. initTestCase runs before all of them and fixes the default locale, so the expected
 * texts do not depend on the machine.
 */
#include "data/currency.h"
#include "data/datetimevalue.h"
#include "testsupport.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
// Fractions of a day, the unit of the day-number values: Minute is 1/1440 and Second 1/86400.
constexpr double Minute = 1.0 / (24 * 60);
constexpr double Second = Minute / 60;
// Day number of 5 March 2009 at midnight, counted from day 0 on 30.12.1899.
constexpr double Day5March2009 = 39877;
// A quiet NaN feeds the rows where no value is present; they expect an empty text or a zero
// amount.
const double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showtimeText_data();
    void showtimeText();
    void conversion_data();
    void conversion();
    void parseDate_data();
    void parseDate();
    void parseTime_data();
    void parseTime();
    void daylightSavingChanges_data();
    void daylightSavingChanges();
    void displayTexts_data();
    void displayTexts();
    void formats_data();
    void formats();
    void currencyText_data();
    void currencyText();
    void currencyExact();
    void storedReal_data();
    void storedReal();
    void storedForm_data();
    void storedForm();
};

void TestValues::initTestCase() {
    // A locale with other date and number habits must change none of the texts.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestValues::showtimeText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00";
    QTest::newRow("quarter day") << 0.25 << "06:00";
    // Hours are not wrapped at 24: 1.75 days are 42 hours.
    QTest::newRow("one and three quarter days") << 1.75 << "42:00";
    QTest::newRow("100 hours") << 100.0 / 24 << "100:00";
    QTest::newRow("3 min 59 s, seconds dropped") << 3 * Minute + 59 * Second << "00:03";
    QTest::newRow("one and a half days") << 1.5 << "36:00";
    QTest::newRow("59 min 59 s") << 59 * Minute + 59 * Second << "00:59";
    QTest::newRow("65536 hours, no 16-bit wrap") << 65536.0 / 24 << "65536:00";
    // A negative value keeps only the time of its fraction: -0.25 and -1.25 both show 6 hours, and
    // the whole days are not added.
    QTest::newRow("negative quarter day") << -0.25 << "06:00";
    QTest::newRow("negative adds no days") << -1.25 << "06:00";
    // 0.4 ms under a minute: the rows require rounding to whole milliseconds before the seconds
    // are cut, so 59.9996 s becomes 60.000 s and shows 00:01, while 3 min 59 s still drops its
    // seconds.
    QTest::newRow("a hair under a minute rounds to it") << Minute - 0.0004 / 86400 << "00:01";
    QTest::newRow("NaN") << NaN << "";
}

void TestValues::showtimeText() {
    QFETCH(double, value);
    // QTEST compares the result with the row's "text" column by name.
    QTEST(showtime(value), "text");
}

void TestValues::conversion_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("dateTime");
    const auto at = [](int y, int m, int d, int h = 0, int min = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min));
    };
    QTest::newRow("epoch") << 0.0 << at(1899, 12, 30);
    QTest::newRow("day after epoch, noon") << 1.5 << at(1899, 12, 31, 12);
    // -1.25 is day -1 (29.12.1899) plus a quarter day counted forwards, 06:00, not a point 1.25
    // days before the epoch.
    QTest::newRow("before the epoch, time counts forwards") << -1.25 << at(1899, 12, 29, 6);
    QTest::newRow("5 March 2009 14:07")
        << Day5March2009 + 14.0 / 24 + 7 * Minute << at(2009, 3, 5, 14, 7);
    // Day -36522 is 1.1.1800; the .75 counts forwards from that day's midnight and reaches 18:00.
    QTest::newRow("1800") << -36522.75 << at(1800, 1, 1, 18);
}

// Both directions, and reading back rounds to whole milliseconds.
void TestValues::conversion() {
    QFETCH(double, value);
    QFETCH(QDateTime, dateTime);
    QCOMPARE(DateTimeValue::toDateTime(value), dateTime);
    QCOMPARE(DateTimeValue::toDate(value), dateTime.date());
    QCOMPARE(DateTimeValue::fromDateTime(dateTime), value);
    // An offset of 0.4 ms with the value's sign enlarges the time fraction of either sign (for
    // -1.25 the 06:00 grows by it); reading it back must still give the whole-millisecond
    // date-time.
    const double off = (value < 0 ? -0.0004 : 0.0004) * Second;
    QCOMPARE(DateTimeValue::toDateTime(value + off), dateTime);
}

void TestValues::parseDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: refused
    const QDate march5(2009, 3, 5);
    QTest::newRow("d.M.yyyy") << "5.3.2009" << march5;
    QTest::newRow("dd.MM.yyyy") << "05.03.2009" << march5;
    QTest::newRow("blanks around") << "  5.3.2009 " << march5;
    // Two-digit years are read against the reference year 2026: up to 50 years ahead they stay in
    // this century (76 gives 2076), further ahead they fall into the previous one (77 gives 1977).
    QTest::newRow("yy in the past") << "5.3.09" << march5;
    QTest::newRow("yy this year") << "5.3.26" << QDate(2026, 3, 5);
    QTest::newRow("yy 50 years ahead") << "5.3.76" << QDate(2076, 3, 5);
    QTest::newRow("yy beyond 50 years ahead") << "5.3.77" << QDate(1977, 3, 5);
    // A date without a year takes the reference date's year, 2026.
    QTest::newRow("d.M.") << "5.3." << QDate(2026, 3, 5);
    QTest::newRow("d.M") << "05.3" << QDate(2026, 3, 5);
    QTest::newRow("leap day") << "29.2.2024" << QDate(2024, 2, 29);
    // Impossible calendar dates are refused rather than rolled over into the next month.
    QTest::newRow("31 February") << "31.02.2009" << QDate();
    QTest::newRow("29 February, no leap year") << "29.2.2025" << QDate();
    QTest::newRow("month 13") << "1.13.2009" << QDate();
    QTest::newRow("day 0") << "0.1.2009" << QDate();
    QTest::newRow("year 0") << "1.1.0000" << QDate();
    QTest::newRow("text") << "heute" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("blanks only") << "   " << QDate();
    // Years must have exactly two or four digits.
    QTest::newRow("three-digit year") << "1.1.209" << QDate();
    QTest::newRow("one-digit year") << "1.1.9" << QDate();
    QTest::newRow("five-digit year") << "1.1.20091" << QDate();
    QTest::newRow("extra part") << "1.2.3.4" << QDate();
    QTest::newRow("trailing point after year") << "1.1.2009." << QDate();
    QTest::newRow("day alone") << "5" << QDate();
    QTest::newRow("three-digit day") << "005.3.2009" << QDate();
    QTest::newRow("blanks inside") << "5. 3. 2009" << QDate();
    QTest::newRow("slashes") << "5/3/2009" << QDate();
    QTest::newRow("ISO") << "2009-03-05" << QDate();
    QTest::newRow("sign") << "-5.3.2009" << QDate();
}

void TestValues::parseDate() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The fixed reference date 11.12.2026 keeps the year-less and two-digit-year rows independent
    // of the day the test runs.
    const auto parsed = DateTimeValue::parseShortDate(text, QDate(2026, 12, 11));
    // A refusal is an empty optional; value_or maps it to the invalid QDate the rows use for
    // refused.
    QCOMPARE(parsed.value_or(QDate()), date);
}

void TestValues::parseTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");      // of the day; -1: refused
    QTest::addColumn<QString>("dateTime"); // the same text read as a date-time
    // The dateTime column reads the same text through parseDateTime: a time alone lands on day 0,
    // 30.12.1899.
    QTest::newRow("H:mm") << "8:30" << 8 * 3600 + 30 * 60 << "30.12.1899 08:30:00";
    QTest::newRow("HH:mm:ss") << "08:30:15" << 8 * 3600 + 30 * 60 + 15 << "30.12.1899 08:30:15";
    QTest::newRow("blanks around") << " 23:59:59 " << 86399 << "30.12.1899 23:59:59";
    // displayText leaves the time out at exactly midnight, hence the bare date.
    QTest::newRow("midnight") << "0:00" << 0 << "30.12.1899";
    // 24:00 is refused as a time of day, as are minute or second 60; minutes need two digits.
    QTest::newRow("24:00") << "24:00" << -1 << "";
    QTest::newRow("minute 60") << "9:60" << -1 << "";
    QTest::newRow("second 60") << "9:00:60" << -1 << "";
    QTest::newRow("one-digit minutes") << "9:5" << -1 << "";
    QTest::newRow("hours alone") << "9" << -1 << "";
    // A date before the time is no time of day, but parseDateTime reads both parts.
    QTest::newRow("date first") << "5.3.2009 8:30" << -1 << "05.03.2009 08:30:00";
}

// A time of day to the second, alone or after a date.
void TestValues::parseTime() {
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QFETCH(QString, dateTime);
    const auto time = DateTimeValue::parseTimeOfDay(text);
    QCOMPARE(time.has_value(), seconds >= 0);
    // The fraction of a day times 86400, rounded, gives the seconds: 8:30 is 0.354166… of a day,
    // 30600 s.
    if (time)
        QCOMPARE(std::llround(*time * 86400), seconds);
    const auto value = DateTimeValue::parseDateTime(text, QDate(2026, 12, 11));
    QCOMPARE(value ? DateTimeValue::displayText(*value) : QString(), dateTime);
}

void TestValues::daylightSavingChanges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("seconds"); // of the day, as typed
    // The rows put times inside the hour skipped on 29 March and the hour repeated on 25 October.
    const QDate spring(2026, 3, 29), autumn(2026, 10, 25);
    QTest::newRow("spring, before the change") << "29.03.2026 01:59:59" << spring << 7199;
    // 02:30 is kept as typed, 9000 s after midnight, whether or not the local zone has such a time
    // that night.
    QTest::newRow("spring, the hour the clocks skip") << "29.03.2026 02:30" << spring << 9000;
    QTest::newRow("spring, after the change") << "29.03.2026 03:00" << spring << 10800;
    QTest::newRow("autumn, the hour that comes twice") << "25.10.2026 02:30" << autumn << 9000;
    QTest::newRow("autumn, midnight") << "25.10.2026" << autumn << 0;
    QTest::newRow("autumn, late evening") << "25.10.2026 23:59:59" << autumn << 86399;
}

// Dates and times are wall-clock values: the nights the clocks change move none of them, in
// whatever time zone the program runs.
void TestValues::daylightSavingChanges() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(int, seconds);
    const auto value = DateTimeValue::parseDateTime(text, QDate(2026, 12, 11));
    QVERIFY(value);
    QCOMPARE(DateTimeValue::toDate(*value), date);
    // The value minus its day's midnight, in seconds, must be exactly the typed time.
    QCOMPARE(std::llround((*value - DateTimeValue::fromDate(date)) * 86400), seconds);
    const QString shown = DateTimeValue::displayText(*value);
    // The display text must parse back to the same value.
    QCOMPARE(DateTimeValue::parseDateTime(shown, QDate(2026, 12, 11)), value);
    // The program's format letters (mm after hh as minutes) must agree with Qt's own format of the
    // date and of the seconds counted from 00:00.
    QCOMPARE(DateTimeValue::formatted(*value, QStringLiteral("dd.mm.yyyy hh:mm:ss")),
             date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
                 QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss")));
    // A period over the night of the change is as long as the clock faces say.
    const double before = *DateTimeValue::parseDateTime(
        date.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 22:00"));
    // From 22:00 to midnight are 2 h, so for 02:30 the period is 7200 + 9000 = 16200 s, which
    // showtime shows as 04:30, neither shortened nor stretched by the change.
    const int length = 2 * 3600 + seconds;
    QCOMPARE(std::llround((*value - before) * 86400), length);
    QCOMPARE(showtime(*value - before), QString("%1:%2")
                                            .arg(length / 3600, 2, 10, QLatin1Char('0'))
                                            .arg(length / 60 % 60, 2, 10, QLatin1Char('0')));
}

void TestValues::displayTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("display");
    QTest::newRow("midnight") << Day5March2009 << "05.03.2009"
                              << "05.03.2009";
    // 12:07:09: half a day plus 7 min and 9 s.
    QTest::newRow("with time") << Day5March2009 + 0.5 + 7 * Minute + 9 * Second << "05.03.2009"
                               << "05.03.2009 12:07:09";
    QTest::newRow("one second past midnight") << Day5March2009 + Second << "05.03.2009"
                                              << "05.03.2009 00:00:01";
    // The date is shown even on day 0, so a time alone still reads as 30.12.1899.
    QTest::newRow("time of day alone, on day 0") << 0.75 << "30.12.1899"
                                                 << "30.12.1899 18:00:00";
    // 46367 is 11.12.2026; the short date keeps all four year digits.
    QTest::newRow("two-digit year not used") << 46367.0 << "11.12.2026"
                                             << "11.12.2026";
    QTest::newRow("NaN") << NaN << ""
                         << "";
}

void TestValues::displayTexts() {
    QFETCH(double, value);
    QTEST(DateTimeValue::shortDateText(value), "shortDate");
    QTEST(DateTimeValue::displayText(value), "display");
}

void TestValues::formats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // 14:07:09 on 5 March 2009, the value the format rows render.
    const double afternoon = Day5March2009 + 14.0 / 24 + 7 * Minute + 9 * Second;
    // Colons between the date parts are kept as separators; the letters around them still read as
    // day, month and year.
    QTest::newRow("time list date") << Day5March2009 << "dd:mm:yyyy"
                                    << "05:03:2009";
    QTest::newRow("time list time") << 0.5 << "HH:mm"
                                    << "12:00";
    // mm is the month unless it follows an hour, then it is minutes, so one format gives both 03
    // and 07.
    QTest::newRow("m after an hour is minutes") << afternoon << "dd.mm.yyyy hh:mm:ss"
                                                << "05.03.2009 14:07:09";
    // Single letters print without leading zeros; n is minutes and yy the last two year digits.
    QTest::newRow("single letters, yy") << afternoon << "d.m.yy h:n:s"
                                        << "5.3.09 14:7:9";
    // Format letters are read regardless of case.
    QTest::newRow("upper case, nn") << afternoon << "DD.MM.YYYY HH.NN"
                                    << "05.03.2009 14.07";
    // Characters that are no format letters pass through unchanged.
    QTest::newRow("literals kept") << afternoon << "[dd] Tag; hh"
                                   << "[05] Tag; 14";
}

void TestValues::formats() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QTEST(DateTimeValue::formatted(value, format), "text");
}

void TestValues::currencyText_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("valid");
    // Amounts are integers scaled by 10000, four decimal places: 1234,5 is 12345000.
    QTest::addColumn<qint64>("scaled");
    QTest::addColumn<QString>("text");
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("decimal comma") << "1234,5" << true << qint64(12345000) << "1234,5";
    QTest::newRow("negative") << "-0,25" << true << qint64(-2500) << "-0,25";
    // A point groups thousands and is dropped; toText shows no grouping and no trailing zeros.
    QTest::newRow("grouping points") << "1.234,50" << true << qint64(12345000) << "1234,5";
    QTest::newRow("thousands point") << "1.500" << true << qint64(15000000) << "1500";
    QTest::newRow("two thousands points")
        << "1.500.000" << true << qint64(15000000000) << "1500000";
    QTest::newRow("negative, grouped, comma")
        << "-2.000,5" << true << qint64(-20005000) << "-2000,5";
    QTest::newRow("grouped, trailing comma") << "12.345," << true << qint64(123450000) << "12345";
    QTest::newRow("whole number") << " 1234 " << true << qint64(12340000) << "1234";
    QTest::newRow("trailing zeros dropped") << "-3,50" << true << qint64(-35000) << "-3,5";
    QTest::newRow("four places") << "0,0001" << true << qint64(1) << "0,0001";
    // Places beyond the fourth are accepted only when they are zeros.
    QTest::newRow("zeros beyond four places") << "1,000000" << true << qint64(10000) << "1";
    QTest::newRow("no whole part") << ",5" << true << qint64(5000) << "0,5";
    QTest::newRow("zero") << "0" << true << qint64(0) << "0";
    // The qint64 maximum 9223372036854775807 read with the decimal comma four places from the
    // right; one unit more overflows and is refused.
    QTest::newRow("largest, 19 digits")
        << "922337203685477,5807" << true << max << "922337203685477,5807";
    QTest::newRow("smallest, 19 digits")
        << "-922337203685477,5808" << true << min << "-922337203685477,5808";
    QTest::newRow("five places") << "1,00001" << false << qint64(0) << "";
    QTest::newRow("overflow by one") << "922337203685477,5808" << false << qint64(0) << "";
    QTest::newRow("overflow, 20 digits") << "99999999999999999999" << false << qint64(0) << "";
    QTest::newRow("empty") << "" << false << qint64(0) << "";
    QTest::newRow("sign alone") << "-" << false << qint64(0) << "";
    QTest::newRow("letters") << "12a" << false << qint64(0) << "";
    // A currency sign after the amount is refused.
    QTest::newRow("currency sign") << "12,50 €" << false << qint64(0) << "";
    QTest::newRow("misplaced grouping") << "1.23,5" << false << qint64(0) << "";
    QTest::newRow("two commas") << "1,2,3" << false << qint64(0) << "";
    // A point that groups no three digits is refused, never read as the decimal separator.
    QTest::newRow("point, one place") << "1.5" << false << qint64(0) << "";
    QTest::newRow("point, two places") << "1.50" << false << qint64(0) << "";
    QTest::newRow("point, four places") << "1.5000" << false << qint64(0) << "";
    QTest::newRow("points, uneven groups") << "12.34.5" << false << qint64(0) << "";
    QTest::newRow("point after a zero") << "0.500" << false << qint64(0) << "";
    QTest::newRow("point first") << ".500" << false << qint64(0) << "";
    QTest::newRow("point last") << "1500." << false << qint64(0) << "";
    QTest::newRow("point in the decimals") << "1,500.5" << false << qint64(0) << "";
    // The group before the first point has one to three digits.
    QTest::newRow("four-digit first group") << "1500.000" << false << qint64(0) << "";
    QTest::newRow("blank inside") << "1 234,5" << false << qint64(0) << "";
}

void TestValues::currencyText() {
    QFETCH(QString, input);
    QFETCH(bool, valid);
    QFETCH(qint64, scaled);
    // fromText gives an empty optional for each refused input; scaled value and text are checked
    // only for accepted rows.
    const auto value = Currency::fromText(input);
    QCOMPARE(value.has_value(), valid);
    if (valid) {
        QCOMPARE(value->scaled(), scaled);
        QTEST(value->toText(), "text");
    }
}

void TestValues::currencyExact() {
    // Decimal text becomes exact scaled integers, so 0,1 + 0,2 is exactly 3000, a sum plain
    // doubles miss in the last bit.
    const auto tenth = Currency::fromText("0,1");
    const auto fifth = Currency::fromText("0,2");
    QVERIFY(tenth && fifth);
    QCOMPARE(*tenth + *fifth, Currency::fromScaled(3000));
    QCOMPARE((*tenth + *fifth).toText(), "0,3");
    // fromDouble rounds each double to four places before the addition, so 0.1 and 0.2 become 1000
    // and 2000 and their binary error does not reach the sum.
    QCOMPARE(Currency::fromDouble(0.1) + Currency::fromDouble(0.2), Currency::fromScaled(3000));
    // Rounded from the decimal form, half away from zero.
    QCOMPARE(Currency::fromDouble(1.00005).scaled(), 10001);
    QCOMPARE(Currency::fromDouble(-1.00005).scaled(), -10001);
    // 0.123449 is rounded once to four places, giving 1234; rounding first to five places would
    // give 0.12345 and then 1235.
    QCOMPARE(Currency::fromDouble(0.123449).scaled(), 1234);
    // NaN yields zero.
    QCOMPARE(Currency::fromDouble(NaN).scaled(), 0);
}

// Numbers in a currency column, as the program or another tool wrote them: rounded to four
// places, and beyond the range no amount at all.
void TestValues::storedReal_data() {
    QTest::addColumn<double>("real");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("scaled");
    QTest::newRow("whole") << 1500.0 << true << qint64(15000000);
    QTest::newRow("cents") << 1500.5 << true << qint64(15005000);
    // 0.123456 rounded to four places is 0,1235, scaled 1235.
    QTest::newRow("rounded to four places") << 0.123456 << true << qint64(1235);
    QTest::newRow("half away from zero") << -2.00005 << true << qint64(-20001);
    // 922337203685477.5 is exact as a double; times 10000 it is 9223372036854775000, under the
    // qint64 maximum 9223372036854775807.
    QTest::newRow("largest") << 922337203685477.5 << true << qint64(9223372036854775000);
    // The next double, .625, scales to 9223372036854776250, beyond the maximum, so no amount
    // results.
    QTest::newRow("beyond the range") << 922337203685477.625 << false << qint64(0);
    QTest::newRow("1e300") << 1e300 << false << qint64(0);
    QTest::newRow("-1e300") << -1e300 << false << qint64(0);
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
    QTest::newRow("NaN") << NaN << false << qint64(0);
}

void TestValues::storedReal() {
    QFETCH(double, real);
    QFETCH(bool, valid);
    QFETCH(qint64, scaled);
    // Out-of-range, infinite and NaN numbers give an empty optional rather than a clamped amount.
    const auto value = Currency::fromStoredReal(real);
    QCOMPARE(value.has_value(), valid);
    if (valid)
        QCOMPARE(value->scaled(), scaled);
}

// What the file holds reads back as the very amount: whole amounts over the whole range, others
// up to 15 significant digits; the rest is refused before it is written.
void TestValues::storedForm_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("storable");
    QTest::newRow("smallest place") << "0,0001" << true;
    QTest::newRow("negative") << "-12,34" << true;
    // 15 significant digits, the most a double carries through decimal and back, so the real form
    // reads back unchanged.
    QTest::newRow("15 digits") << "99.999.999.999,9999" << true;
    QTest::newRow("-15 digits") << "-99.999.999.999,9999" << true;
    // Whole amounts are written as integers, so even the largest whole part the scaled range
    // allows is storable.
    QTest::newRow("largest whole") << "922.337.203.685.477" << true;
    QTest::newRow("smallest whole") << "-922.337.203.685.477" << true;
    // 18 significant digits with a fraction would not survive a double and are refused before
    // writing.
    QTest::newRow("18 digits") << "12.345.678.901.234,5678" << false;
    QTest::newRow("largest") << "922.337.203.685.477,5807" << false;
}

void TestValues::storedForm() {
    QFETCH(QString, amount);
    QFETCH(bool, storable);
    const auto value = Currency::fromText(amount);
    QVERIFY(value);
    QCOMPARE(value->isStorable(), storable);
    if (!storable)
        return;
    // The read path mirrors the writer: whole amounts as integer units, the rest as a real rounded
    // back to four places; either must give the same amount.
    const auto read = value->isWhole() ? Currency::fromStoredInteger(value->wholeUnits())
                                       : Currency::fromStoredReal(value->storedReal());
    QCOMPARE(read, value);
}

ORBENTA_TEST_MAIN(TestValues)
#include "tst_values.moc"
