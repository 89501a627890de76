/*
 * Checks the billing rules as plain function calls on table-driven data: each _data method fills
 * QTest columns with rows, and the slot of the same name fetches one row at a time with QFETCH and
 * compares a single call's result. Amounts are written as texts with a decimal comma and turned
 * into Currency by Currency::fromText; an empty text stands for no value. No slot keeps state for
 * another, so each can be run or changed on its own.
 */
#include "billing/billingservice.h"
#include "billing/effortrounding.h"
#include "billing/money.h"
#include "billing/projectvalue.h"
#include "billing/rates.h"

#include <QTest>

// The rules of billing that need no database: rounding an entry's effort, the rate that
// applies, amounts and VAT to the cent, the next invoice number and the budget thresholds.
class TestBillingRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rounding_data();
    void rounding();
    void effortTakenToWholeSeconds_data();
    void effortTakenToWholeSeconds();
    void roundingChoices();
    void storedRounding_data();
    void storedRounding();
    void mostSpecificRateApplies_data();
    void mostSpecificRateApplies();
    void lineAmount_data();
    void lineAmount();
    void vat_data();
    void vat();
    void invoiceNumber_data();
    void invoiceNumber();
    void budgetMeasure_data();
    void budgetMeasure();
    void budgetCrossing_data();
    void budgetCrossing();
    void budgetWarning();
};

namespace {

// For amounts that must exist: a text that does not parse ends the whole run through qFatal rather
// than dereferencing an empty optional.
Currency money(const char* text) {
    const auto amount = Currency::fromText(QString::fromUtf8(text));
    if (!amount)
        qFatal("no amount: %s", text);
    return *amount;
}

// An empty text maps to no value, so a row can leave a rate, a budget or an expected result unset;
// any other text goes through fromText, whose optional result is passed on as it is.
std::optional<Currency> optionalMoney(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return Currency::fromText(text);
}

} // namespace

// The mode is carried as an int and cast back to EffortRounding::Mode in rounding(), so the column
// needs no enum type.
void TestBillingRules::rounding_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("minutes");
    const int up = int(EffortRounding::Mode::Up);
    const int commercial = int(EffortRounding::Mode::Commercial);
    const int down = int(EffortRounding::Mode::Down);

    // Up takes any remainder to the next interval: 420 seconds, 7 minutes, becomes 15.
    QTest::newRow("7 min, 15 auf") << 7 * 60 << 15 << up << 15;
    // Commercial rounds up from half an interval: 7:30 is 450 of 900 seconds and gives 15, while
    // 7:29 and 7:00 give 0.
    QTest::newRow("7 min, 15 kaufm.") << 7 * 60 << 15 << commercial << 0;
    QTest::newRow("8 min, 15 kaufm.") << 8 * 60 << 15 << commercial << 15;
    QTest::newRow("7:30, 15 kaufm. (Hälfte)") << 7 * 60 + 30 << 15 << commercial << 15;
    QTest::newRow("7:29, 15 kaufm.") << 7 * 60 + 29 << 15 << commercial << 0;
    // Down drops any remainder: 14 minutes becomes 0, and an exact 15 stays 15 in every mode.
    QTest::newRow("14 min, 15 ab") << 14 * 60 << 15 << down << 0;
    QTest::newRow("15 min, 15 auf") << 15 * 60 << 15 << up << 15;
    QTest::newRow("15 min, 15 kaufm.") << 15 * 60 << 15 << commercial << 15;
    QTest::newRow("15 min, 15 ab") << 15 * 60 << 15 << down << 15;
    // One second past a full interval already reaches the next one under Up: 901 seconds gives 30.
    QTest::newRow("15:01, 15 auf") << 15 * 60 + 1 << 15 << up << 30;
    // Intervals need not divide the hour: 13 minutes with 6 gives 18, three sixes.
    QTest::newRow("13 min, 6 auf") << 13 * 60 << 6 << up << 18;
    QTest::newRow("61 min, 60 ab") << 61 * 60 << 60 << down << 60;
    // Exactly half of a 60-minute interval goes up under Commercial: 90 minutes gives 120.
    QTest::newRow("90 min, 60 kaufm.") << 90 * 60 << 60 << commercial << 120;
    QTest::newRow("2 min, 5 auf") << 2 * 60 << 5 << up << 5;
    QTest::newRow("nichts, 15 auf") << 0 << 15 << up << 0;
    // Interval 0 means no interval: seconds go to the nearest whole minute, half up, whatever the
    // mode, so 8:29 gives 8, 8:30 gives 9 even under Down, and 29 seconds gives 0.
    QTest::newRow("keine: exakte Minuten") << 45 * 60 << 0 << up << 45;
    QTest::newRow("keine: 8:29") << 8 * 60 + 29 << 0 << up << 8;
    QTest::newRow("keine: 8:30") << 8 * 60 + 30 << 0 << down << 9;
    QTest::newRow("keine: 29 s") << 29 << 0 << commercial << 0;
    // Negative efforts: 7 minutes below zero gives -15 under Up but 0 under Down, so Up moves away
    // from zero and Down towards it.
    QTest::newRow("negativ, 15 auf") << -7 * 60 << 15 << up << -15;
    QTest::newRow("negativ, 15 ab") << -7 * 60 << 15 << down << 0;
    QTest::newRow("negativ, keine") << -90 * 60 << 0 << up << -90;
    // 360001 seconds, 100 hours and one second, rounds up to 6010 minutes with interval 10.
    QTest::newRow("100 Stunden, 10 auf") << 100 * 3600 + 1 << 10 << up << 6010;
}

void TestBillingRules::rounding() {
    QFETCH(int, seconds);
    QFETCH(int, interval);
    QFETCH(int, mode);
    QFETCH(int, minutes);
    const EffortRounding rounding{interval, EffortRounding::Mode(mode)};
    QCOMPARE(rounding.roundedMinutes(seconds), minutes);
}

// Efforts are differences of stored date-times: the nearest second, never a second too few.
void TestBillingRules::effortTakenToWholeSeconds_data() {
    // Start and end are day counts whose fraction is the time of day, so 9.0 / 24 is 09:00 and end
    // minus start is a duration in days.
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("commercialQuarters");
    const double day = 39987; // 23.06.2009
    // 8.5 hours is 30600 seconds; commercial quarters give 510 minutes, already whole quarters.
    QTest::newRow("09:00 bis 17:30") << day + 9.0 / 24 << day + 17.5 / 24 << qint64(30600) << 510;
    // The end lies on the next day: 22:00 to 01:30 is 3.5 hours, 12600 seconds, 210 minutes.
    QTest::newRow("22:00 bis 01:30")
        << day + 22.0 / 24 << day + 1 + 1.5 / 24 << qint64(12600) << 210;
    // 450 seconds is exactly half a quarter, so commercial rounding gives 15 minutes.
    QTest::newRow("08:00 bis 08:07:30")
        << day + 8.0 / 24 << day + (8.0 * 3600 + 450) / 86400 << qint64(450) << 15;
    // 899 seconds is more than half a quarter and gives 15.
    QTest::newRow("10:00:00 bis 10:14:59")
        << day + 10.0 / 24 << day + (10.0 * 3600 + 899) / 86400 << qint64(899) << 15;
    // From 08:00 the day before to 11:00 the day after is 51 hours, 183600 seconds, 3060 minutes.
    QTest::newRow("mehrere Tage") << day - 1 + 8.0 / 24 << day + 1 + 11.0 / 24 << qint64(183600)
                                  << 3060;
}

void TestBillingRules::effortTakenToWholeSeconds() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(qint64, seconds);
    QFETCH(int, commercialQuarters);
    // effortSeconds turns the day difference into seconds; roundedMinutesOfEffort rounds the same
    // difference with the 15-minute commercial rule.
    QCOMPARE(EffortRounding::effortSeconds(end - start), seconds);
    const EffortRounding quarters{15, EffortRounding::Mode::Commercial};
    QCOMPARE(quarters.roundedMinutesOfEffort(end - start), commercialQuarters);
    // A NaN duration gives 0 seconds.
    QCOMPARE(EffortRounding::effortSeconds(std::nan("")), qint64(0));
}

void TestBillingRules::roundingChoices() {
    // The texts and values line up index by index, so "keine" belongs to interval 0.
    QCOMPARE(EffortRounding::intervalTexts(),
             QStringList({"keine", "5 Minuten", "6 Minuten", "10 Minuten", "15 Minuten",
                          "30 Minuten", "60 Minuten"}));
    QCOMPARE(EffortRounding::intervals(), QList<int>({0, 5, 6, 10, 15, 30, 60}));
    // The mode texts follow the stored codes 0, 1 and 2 that storedRounding maps to Up, Commercial
    // and Down.
    QCOMPARE(EffortRounding::modeTexts(), QStringList({"aufrunden", "kaufmännisch", "abrunden"}));
}

// rundung is the stored interval in minutes and rundungArt the stored mode code.
void TestBillingRules::storedRounding_data() {
    QTest::addColumn<int>("rundung");
    QTest::addColumn<int>("rundungArt");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("mode");
    QTest::newRow("leer") << 0 << 0 << 0 << int(EffortRounding::Mode::Up);
    QTest::newRow("15 kaufmännisch") << 15 << 1 << 15 << int(EffortRounding::Mode::Commercial);
    QTest::newRow("30 abrunden") << 30 << 2 << 30 << int(EffortRounding::Mode::Down);
    // An unknown code, 7, falls back to Up while the interval 10 is kept.
    QTest::newRow("unbekannte Art") << 10 << 7 << 10 << int(EffortRounding::Mode::Up);
    // A negative interval becomes 0, while the mode still follows its code 2.
    QTest::newRow("negativ") << -5 << 2 << 0 << int(EffortRounding::Mode::Down);
}

void TestBillingRules::storedRounding() {
    QFETCH(int, rundung);
    QFETCH(int, rundungArt);
    QFETCH(int, interval);
    QFETCH(int, mode);
    const EffortRounding rounding = EffortRounding::fromStored(rundung, rundungArt);
    QCOMPARE(rounding.intervalMinutes, interval);
    QCOMPARE(int(rounding.mode), mode);
}

// The most specific rate that is set wins: task before project before client; an empty text is an
// unset rate.
void TestBillingRules::mostSpecificRateApplies_data() {
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("source");
    QTest::newRow("alle") << "95"
                          << "85"
                          << "75"
                          << "95" << int(RateSource::Task);
    QTest::newRow("ohne Aufgabe") << ""
                                  << "85"
                                  << "75"
                                  << "85" << int(RateSource::Project);
    QTest::newRow("nur Auftraggeber") << ""
                                      << ""
                                      << "75"
                                      << "75" << int(RateSource::Client);
    // A missing project rate is skipped, and the task rate still wins over the client rate.
    QTest::newRow("Aufgabe und Auftraggeber") << "95"
                                              << ""
                                              << "75"
                                              << "95" << int(RateSource::Task);
    // A rate of 0 counts as set, so presence decides, not the amount.
    QTest::newRow("Satz 0 ist gesetzt") << "0"
                                        << "85"
                                        << "75"
                                        << "0" << int(RateSource::Task);
    // With nothing set the rate is no value and the source is None.
    QTest::newRow("keiner") << ""
                            << ""
                            << ""
                            << "" << int(RateSource::None);
}

void TestBillingRules::mostSpecificRateApplies() {
    QFETCH(QString, task);
    QFETCH(QString, project);
    QFETCH(QString, client);
    QFETCH(QString, rate);
    QFETCH(int, source);
    const ResolvedRate resolved =
        resolveRate(optionalMoney(task), optionalMoney(project), optionalMoney(client));
    // Both sides are optionals, so a missing rate must come back as no value, not as zero.
    QCOMPARE(resolved.rate, optionalMoney(rate));
    QCOMPARE(int(resolved.source), source);
}

// The amount is minutes times the rate per hour divided by 60, rounded to the cent with halves
// away from zero; toText writes a comma and no trailing zeros.
void TestBillingRules::lineAmount_data() {
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    // 15 × 85 / 60 = 21.25.
    QTest::newRow("Viertelstunde") << qint64(15) << "85"
                                   << "21,25";
    // 7 × 85 / 60 = 9.9166…, which rounds to 9,92.
    QTest::newRow("7 Minuten") << qint64(7) << "85"
                               << "9,92";
    // 1 × 0.3 / 60 = 0.005, exactly half a cent, which goes up to 0,01.
    QTest::newRow("halber Cent auf") << qint64(1) << "0,3"
                                     << "0,01";
    // 0.2999 / 60 = 0.0049983…, just under half a cent, which gives 0.
    QTest::newRow("knapp unter halbem Cent") << qint64(1) << "0,2999"
                                             << "0";
    // 45 × 95.5 / 60 = 71.625, which rounds to 71,63.
    QTest::newRow("45 zu 95,50") << qint64(45) << "95,5"
                                 << "71,63";
    // -0.005 goes away from zero to -0,01.
    QTest::newRow("negativ, vom Null weg") << qint64(-1) << "0,3"
                                           << "-0,01";
    QTest::newRow("ohne Minuten") << qint64(0) << "120"
                                  << "0";
    // 600000000 × 99999.9999 / 60 = 10000000 × 99999.9999 = 999999999000, exact to the cent.
    QTest::newRow("groß") << qint64(600000000) << "99999,9999"
                          << "999999999000";
}

void TestBillingRules::lineAmount() {
    QFETCH(qint64, minutes);
    QFETCH(QString, rate);
    QFETCH(QString, amount);
    QCOMPARE(BillingMoney::lineAmount(minutes, *Currency::fromText(rate)).toText(), amount);
}

// VAT is net times percent / 100, rounded to the cent with halves away from zero.
void TestBillingRules::vat_data() {
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("vat");
    QTest::newRow("19 %") << "100"
                          << "19"
                          << "19";
    // 0.05 × 0.19 = 0.0095, which rounds to 0,01.
    QTest::newRow("halber Cent auf") << "0,05"
                                     << "19"
                                     << "0,01";
    // 10.5 × 0.165 = 1.7325, which rounds to 1,73.
    QTest::newRow("16,5 %") << "10,5"
                            << "16,5"
                            << "1,73";
    // 0.03 × 0.165 = 0.00495, under half a cent, which gives 0.
    QTest::newRow("16,5 % klein") << "0,03"
                                  << "16,5"
                                  << "0";
    // 33.33 × 0.07 = 2.3331, which gives 2,33.
    QTest::newRow("7 %") << "33,33"
                         << "7"
                         << "2,33";
    // -10 × 0.195 = -1,95, with the sign kept.
    QTest::newRow("negativ") << "-10"
                             << "19,5"
                             << "-1,95";
    QTest::newRow("0 %") << "1234,56"
                         << "0"
                         << "0";
}

void TestBillingRules::vat() {
    QFETCH(QString, net);
    QFETCH(QString, percent);
    QFETCH(QString, vat);
    QCOMPARE(BillingMoney::vatOf(*Currency::fromText(net), *Currency::fromText(percent)).toText(),
             vat);
}

// The proposal is one above the highest number among the used ones that fit the pattern for the
// given date; an empty pattern gives numbers shaped R-year-three digits.
void TestBillingRules::invoiceNumber_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QString>("next");
    const QDate november(2026, 11, 30);
    QTest::newRow("erste") << "" << november << QStringList() << "R-2026-001";
    // The highest of 2, 13 and 9 counts, whatever the order, so 13 becomes 014.
    QTest::newRow("nach der höchsten")
        << "" << november << QStringList({"R-2026-002", "R-2026-013", "R-2026-009"})
        << "R-2026-014";
    // Numbers of 2026 do not fit a 2027 date, so the count starts again at 001.
    QTest::newRow("neues Jahr") << "" << QDate(2027, 1, 4) << QStringList({"R-2026-013"})
                                << "R-2027-001";
    // Another prefix or a letter among the digits keeps a number from counting; only 007 counts,
    // so 008 follows.
    QTest::newRow("andere Muster zählen nicht")
        << "" << november << QStringList({"X-2026-500", "R-2026-01a", "R-2026-007"})
        << "R-2026-008";
    // The number grows past its width: 999 becomes 1000.
    QTest::newRow("mehr Stellen") << "" << november << QStringList({"R-2026-999"}) << "R-2026-1000";
    // {JJ} is a two-digit year and {MM} the month; RE2602-40 belongs to February and is ignored,
    // so RE2603-09 gives 10.
    QTest::newRow("Monat und Jahr kurz") << "RE{JJ}{MM}-{NN}" << QDate(2026, 3, 2)
                                         << QStringList({"RE2603-09", "RE2602-40"}) << "RE2603-10";
    // {NNNN} pads to four digits: 0099 gives 0100, and "x" is ignored.
    QTest::newRow("nur Nummer") << "{NNNN}" << november << QStringList({"0099", "x"}) << "0100";
    // {TT} is the day, and {N} allows a single digit: 4 gives 5.
    QTest::newRow("Tag") << "{JJJJ}{MM}{TT}/{N}" << november << QStringList({"20261130/4"})
                         << "20261130/5";
    // A pattern without a number placeholder gets a hyphen and three digits appended: Rechnung-004
    // gives Rechnung-005.
    QTest::newRow("ohne Nummer im Muster")
        << "Rechnung" << november << QStringList({"Rechnung-004"}) << "Rechnung-005";
    // Placeholders are read in either case, and used numbers fit regardless of letter case, so
    // "R-2026-005" counts while the proposal keeps the pattern's lower-case "r".
    QTest::newRow("Groß und klein")
        << "r-{jjjj}-{nnn}" << november << QStringList({"R-2026-005"}) << "r-2026-006";
}

void TestBillingRules::invoiceNumber() {
    QFETCH(QString, pattern);
    QFETCH(QDate, date);
    QFETCH(QStringList, used);
    QFETCH(QString, next);
    QCOMPARE(BillingService::proposeInvoiceNumber(pattern, date, used), next);
}

// The measure is the flat price when it is set and not zero, else the budget when it is not zero,
// else no value.
void TestBillingRules::budgetMeasure_data() {
    QTest::addColumn<QString>("budget");
    QTest::addColumn<QString>("flatPrice");
    QTest::addColumn<QString>("measure");
    QTest::newRow("Budget") << "1000"
                            << ""
                            << "1000";
    QTest::newRow("Pauschalpreis statt Budget") << "1000"
                                                << "500"
                                                << "500";
    // A flat price of 0 counts as unset, so the budget is used.
    QTest::newRow("Pauschalpreis 0") << "1000"
                                     << "0"
                                     << "1000";
    QTest::newRow("nur Pauschalpreis") << ""
                                       << "800"
                                       << "800";
    QTest::newRow("keins") << ""
                           << ""
                           << "";
    // A budget of 0 gives no measure.
    QTest::newRow("Budget 0") << "0"
                              << ""
                              << "";
}

void TestBillingRules::budgetMeasure() {
    QFETCH(QString, budget);
    QFETCH(QString, flatPrice);
    QFETCH(QString, measure);
    QCOMPARE(BudgetUse::measure(optionalMoney(budget), optionalMoney(flatPrice)),
             optionalMoney(measure));
}

// threshold is the mark, 75 or 100, passed when moving from before to after, or 0 if none; percent
// is after as a share of the measure.
void TestBillingRules::budgetCrossing_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("measure");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("percent");
    QTest::newRow("über 75") << "700"
                             << "800"
                             << "1000" << 75 << 80;
    // Already above 75 before the change, so nothing is crossed.
    QTest::newRow("schon über 75") << "800"
                                   << "900"
                                   << "1000" << 0 << 90;
    // Reaching exactly 75 % counts as crossing.
    QTest::newRow("genau 75") << "749,99"
                              << "750"
                              << "1000" << 75 << 75;
    // 999.99 / 1000 is 99.999 %, reported as 99, so the percent is cut down, not rounded.
    QTest::newRow("knapp unter 100") << "990"
                                     << "999,99"
                                     << "1000" << 0 << 99;
    QTest::newRow("genau 100") << "999,99"
                               << "1000"
                               << "1000" << 100 << 100;
    // Passing 75 and 100 in one step reports 100.
    QTest::newRow("beide auf einmal") << "100"
                                      << "1200"
                                      << "1000" << 100 << 120;
    QTest::newRow("schon über 100") << "1100"
                                    << "1200"
                                    << "1000" << 0 << 120;
    // A falling amount crosses nothing.
    QTest::newRow("gefallen") << "800"
                              << "700"
                              << "1000" << 0 << 70;
    // Without a measure, threshold and percent are both 0.
    QTest::newRow("ohne Maß") << "0"
                              << "5000"
                              << "" << 0 << 0;
}

void TestBillingRules::budgetCrossing() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, measure);
    QFETCH(int, threshold);
    QFETCH(int, percent);
    const BudgetUse::Crossing crossing = BudgetUse::crossing(
        *Currency::fromText(before), *Currency::fromText(after), optionalMoney(measure));
    QCOMPARE(crossing.threshold, threshold);
    QCOMPARE(crossing.percent, percent);
}

void TestBillingRules::budgetWarning() {
    QCOMPARE(BudgetUse::warningText("Umbau Süd", 80),
             QString("Das Budget des Projekts 'Umbau Süd' ist zu 80 % verbraucht."));
    // 1 / 3 gives 33 and -1 / 3 gives -34, so the percent is taken towards minus infinity.
    QCOMPARE(BudgetUse::percent(money("1"), money("3")), std::optional<int>(33));
    QCOMPARE(BudgetUse::percent(money("-1"), money("3")), std::optional<int>(-34));
    // Without a measure there is no percent at all.
    QCOMPARE(BudgetUse::percent(money("1"), std::nullopt), std::nullopt);
}

// Runs without a GUI application, since no test here uses widgets.
QTEST_GUILESS_MAIN(TestBillingRules)
#include "tst_billingrules.moc"
