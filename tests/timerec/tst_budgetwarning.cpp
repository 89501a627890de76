#include "app/projectdetailspage.h"
#include "lists/listpanel.h"
#include "timefixture.h"
#include "timerec/timelist.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

using Answer = MessageDialogs::Answer;
using Kind = MessageDialogs::Kind;

namespace {

// The fixture's project "Haus 'Süd'" without a period, at 100 € an hour with a budget of
// 1.000 € (or a flat price), and its time list with the editor.
struct BudgetFixture : TimeFixture {
    FixedClock clock{QDateTime(QDate(2026, 11, 2), QTime(10, 0))};
    std::unique_ptr<TimeList> list;

    bool startList(const QString& budget = QStringLiteral("1000"),
                   const QString& flatPrice = QString()) {
        if (!start(false))
            return false;
        Dataset& projects = dm.Projekte;
        projects.edit();
        projects.fieldByName(QStringLiteral("Stundensatz")).setAsString(QStringLiteral("100"));
        projects.fieldByName(QStringLiteral("Budget")).setAsString(budget);
        projects.fieldByName(QStringLiteral("Pauschalpreis")).setAsString(flatPrice);
        projects.post();
        list = std::make_unique<TimeList>(dm, &mainWindow);
        auto* layout = new QVBoxLayout(&mainWindow);
        layout->addWidget(list->panel());
        list->setEditor(form.get());
        list->enter();
        return true;
    }
    // A new entry of that many whole hours, typed as the user does, and saved.
    void book(int hours, const QString& title = QStringLiteral("Arbeit")) {
        list->PMenu_Time()->findChild<QAction*>("Zeiterfassunghinzufgen3")->trigger();
        QVERIFY(shown());
        typeInto("DBLUEdit1", title);
        typeTime("AdvDateTimePicker1", QStringLiteral("080000"));
        leave();
        typeTime("AdvDateTimePicker2",
                 QStringLiteral("%1").arg(8 + hours, 2, 10, QLatin1Char('0')) + "0000");
        leave();
        save();
        QVERIFY(!form->isVisible());
    }
    void deleteEntry(const QString& title) {
        Dataset& times = dm.Time;
        for (int row = 0; row < times.recordCount(); ++row) {
            if (times.text(row, times.fieldIndex("Bezeichnung")) == title)
                times.moveTo(row);
        }
        QCOMPARE(times.fieldByName("Bezeichnung").asString(), title);
        env.dialogs().scriptAnswers({Answer::Yes});
        list->PMenu_Time()->findChild<QAction*>("Zeiterfassunglschen1")->trigger();
    }
    // The messages shown since the last look, then forgotten.
    QStringList messagesSinceLastLook() {
        QStringList texts;
        for (const MessageDialogs::Shown& shown : env.dialogs().shown())
            if (shown.kind == Kind::Message)
                texts << shown.text;
        env.dialogs().clearShown();
        return texts;
    }
    QString storedValue() {
        return stored("Select Leistungswert From Projects where Nr=" + QString::number(project))
            ->fieldByName("Leistungswert")
            .asString();
    }
};

QString warning(int percent) {
    return QStringLiteral("Das Budget des Projekts 'Haus 'Süd'' ist zu %1 % verbraucht.")
        .arg(percent);
}

} // namespace

class BudgetWarningTest : public QObject {
    Q_OBJECT
private slots:
    void warnsOncePerCrossing();
    void measuredAgainstTheFlatPrice();
    void detailsPage_data();
    void detailsPage();
};

// 75 % and 100 % each warn when a save takes the project across, once: not again while the value
// stays above, again after it fell below.
void BudgetWarningTest::warnsOncePerCrossing() {
    BudgetFixture f;
    QVERIFY(f.startList());
    f.book(7, "Sieben");
    QCOMPARE(f.messagesSinceLastLook(), QStringList());
    QCOMPARE(f.storedValue(), QStringLiteral("700"));

    f.book(1);
    QCOMPARE(f.messagesSinceLastLook(), QStringList{warning(80)});
    QCOMPARE(f.storedValue(), QStringLiteral("800"));
    f.book(1);
    QCOMPARE(f.messagesSinceLastLook(), QStringList());

    f.book(2, "Zwei");
    QCOMPARE(f.messagesSinceLastLook(), QStringList{warning(110)});
    f.book(1);
    QCOMPARE(f.messagesSinceLastLook(), QStringList());

    // Below 100 % again (no warning going down), then across once more.
    f.deleteEntry("Zwei");
    QCOMPARE(f.messagesSinceLastLook(),
             QStringList()); // the question is no message
    QCOMPARE(f.storedValue(), QStringLiteral("1000"));
    f.deleteEntry("Sieben");
    QCOMPARE(f.messagesSinceLastLook(), QStringList());
    QCOMPARE(f.storedValue(), QStringLiteral("300"));
    f.book(7, "Sieben");
    QCOMPARE(f.messagesSinceLastLook(), QStringList{warning(100)});
}

// With a flat price the hours are measured against it, whatever the budget.
void BudgetWarningTest::measuredAgainstTheFlatPrice() {
    BudgetFixture f;
    QVERIFY(f.startList(QStringLiteral("100"), QStringLiteral("400")));
    f.book(2);
    QCOMPARE(f.messagesSinceLastLook(), QStringList());
    f.book(1);
    QCOMPARE(f.messagesSinceLastLook(), QStringList{warning(75)});
}

void BudgetWarningTest::detailsPage_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("budget");
    QTest::addColumn<QString>("flatPrice");
    QTest::addColumn<QString>("shown");
    QTest::newRow("share of the budget") << "1234,5"
                                         << "2000"
                                         << ""
                                         << "1.234,50 € (61 % des Budgets)";
    QTest::newRow("beyond the budget") << "2600"
                                       << "2000"
                                       << ""
                                       << "2.600,00 € (130 % des Budgets)";
    QTest::newRow("flat price") << "1234,5"
                                << "2000"
                                << "1500"
                                << "1.234,50 € (82 % des Pauschalpreises)";
    QTest::newRow("no budget") << "99,995"
                               << ""
                               << ""
                               << "100,00 €";
    QTest::newRow("nothing yet") << ""
                                 << "2000"
                                 << ""
                                 << "0,00 € (0 % des Budgets)";
}

// Beside the stored "verbrauchtes Budget" the page shows what the time is worth and how much of
// the budget (or flat price) that is, following the row.
void BudgetWarningTest::detailsPage() {
    QFETCH(QString, value);
    QFETCH(QString, budget);
    QFETCH(QString, flatPrice);
    QFETCH(QString, shown);
    BudgetFixture f;
    QVERIFY(f.start());
    ProjectDetailsPage page(f.dm);
    auto* label = page.findChild<QLabel*>("DBLeistungswert");
    QVERIFY(label);
    Dataset& projects = f.dm.Projekte;
    projects.edit();
    projects.fieldByName("Leistungswert").setAsString(value);
    projects.fieldByName("Budget").setAsString(budget);
    projects.fieldByName("Pauschalpreis").setAsString(flatPrice);
    projects.post();
    QCOMPARE(label->text(), shown);
    QCOMPARE(page.budgetValue(), label);
    bool captioned = false;
    for (const QLabel* caption : page.findChildren<QLabel*>())
        captioned = captioned || caption->text() == QStringLiteral("Wert der Zeiten:");
    QVERIFY(captioned);
}

ORBENTA_TEST_MAIN(BudgetWarningTest)
#include "tst_budgetwarning.moc"
