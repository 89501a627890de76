#include "datafixture.h"
#include "testserver.h"

#include <QTest>

#include <atomic>
#include <latch>
#include <thread>

// A write of several steps is stored whole or not at all: a dataset that posted or deleted a row
// inside a write rolled back afterwards shows that row as before, so nothing typed is lost and
// nothing unstored is listed. On the server a write the server broke off to resolve a deadlock
// runs again by itself.
class TestRolledBackWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void postedRowIsBackInItsEdit_data();
    void postedRowIsBackInItsEdit();
    void editBegunInsideTheWriteIsCancelled();
    void deletedRowComesBack();
    void deadlockRunsTheWriteAgain();
};

namespace {

// Runs a write whose last step fails, after the steps given.
void failingWrite(Connection& connection, const std::function<void()>& steps) {
    QVERIFY_THROWS_EXCEPTION(DataError, connection.write([&] {
        steps();
        connection.execute(QStringLiteral("insert into Nirgends (x) values (1)"));
    }));
}

} // namespace

void TestRolledBackWrites::postedRowIsBackInItsEdit_data() {
    QTest::addColumn<bool>("inserting");
    QTest::newRow("new row") << true;
    QTest::newRow("changed row") << false;
}

void TestRolledBackWrites::postedRowIsBackInItsEdit() {
    QFETCH(bool, inserting);
    DataFixture db;
    db.connection.execute("insert into Projects (Bezeichnung) values ('Alt')");
    Dataset projects(db.connection, "Projekte");
    projects.setSql("Select * From Projects");
    projects.open();
    if (inserting)
        projects.append();
    else
        projects.edit();
    projects.fieldByName("Bezeichnung").setAsString("Neu");
    projects.fieldByName("Budget").setAsString("12,5");

    failingWrite(db.connection, [&] { projects.post(); });

    QCOMPARE(projects.state(), inserting ? Dataset::State::Insert : Dataset::State::Edit);
    QCOMPARE(projects.fieldByName("Bezeichnung").asString(), QStringLiteral("Neu"));
    QCOMPARE(projects.fieldByName("Budget").asString(), QStringLiteral("12,5"));
    QCOMPARE(projects.recordCount(), inserting ? 2 : 1);
    QCOMPARE(db.read("Select count(*) as n from Projects", "n"), QStringLiteral("1"));
    QCOMPARE(db.read("Select * from Projects", "Bezeichnung"), QStringLiteral("Alt"));

    // Saving again stores the row once.
    db.connection.write([&] { projects.post(); });
    QCOMPARE(projects.state(), Dataset::State::Browse);
    QCOMPARE(db.read("Select count(*) as n from Projects", "n"),
             inserting ? QStringLiteral("2") : QStringLiteral("1"));
    QCOMPARE(db.read("Select * from Projects order by Nr desc", "Bezeichnung"),
             QStringLiteral("Neu"));
    QCOMPARE(projects.fieldByName("Nr").asString(),
             db.read("Select * from Projects order by Nr desc", "Nr"));
}

// A total written by the write itself is not left in an edit nobody asked for.
void TestRolledBackWrites::editBegunInsideTheWriteIsCancelled() {
    DataFixture db;
    db.connection.execute("insert into Projects (Bezeichnung, GesamtZeit) values ('A', '01:00')");
    Dataset projects(db.connection, "Projekte");
    projects.setSql("Select * From Projects");
    projects.open();

    failingWrite(db.connection, [&] {
        projects.edit();
        projects.fieldByName("GesamtZeit").setAsString("02:00");
        projects.post();
    });

    QCOMPARE(projects.state(), Dataset::State::Browse);
    QCOMPARE(projects.fieldByName("GesamtZeit").asString(), QStringLiteral("01:00"));
    QCOMPARE(db.read("Select * from Projects", "GesamtZeit"), QStringLiteral("01:00"));
}

void TestRolledBackWrites::deletedRowComesBack() {
    DataFixture db;
    for (const char* title : {"A", "B", "C"})
        db.connection.execute(QStringLiteral("insert into Projects (Bezeichnung) values ('%1')")
                                  .arg(QLatin1String(title)));
    Dataset projects(db.connection, "Projekte");
    projects.setSql("Select * From Projects order by Bezeichnung");
    projects.open();
    projects.moveTo(1);

    failingWrite(db.connection, [&] { projects.deleteRecord(); });

    QCOMPARE(projects.recordCount(), 3);
    QCOMPARE(projects.recNo(), 1);
    QCOMPARE(projects.fieldByName("Bezeichnung").asString(), QStringLiteral("B"));
    QCOMPARE(db.read("Select count(*) as n from Projects", "n"), QStringLiteral("3"));

    db.connection.write([&] { projects.deleteRecord(); });
    QCOMPARE(projects.recordCount(), 2);
    QCOMPARE(db.read("Select count(*) as n from Projects", "n"), QStringLiteral("2"));
}

// Two writers that lock two rows in opposite order wait for each other; the server breaks one
// write off, which runs again once the other has ended. Neither user sees an error.
void TestRolledBackWrites::deadlockRunsTheWriteAgain() {
    const QString uri = TestServer::newDatabase();
    {
        Connection setup;
        setup.setConnectionString(uri);
        setup.open();
        setup.execute("insert into Projects (Bezeichnung) values ('eins')");
        setup.execute("insert into Projects (Bezeichnung) values ('zwei')");
    }
    std::latch firstLocks(2);
    std::atomic<int> attempts{0};
    QString failures[2];
    const auto writer = [&](int first, int second, const QString& mark, QString& failure) {
        try {
            Connection connection;
            connection.setConnectionString(uri);
            connection.open();
            bool again = false;
            connection.write([&] {
                ++attempts;
                connection.lockRows("Projects", QStringLiteral("Nr=%1").arg(first));
                // Both hold their first row before either asks for its second.
                if (!again) {
                    again = true;
                    firstLocks.arrive_and_wait();
                }
                connection.lockRows("Projects", QStringLiteral("Nr=%1").arg(second));
                connection.execute(
                    QStringLiteral("update Projects set Bezeichnung = Bezeichnung || '%1'")
                        .arg(mark));
            });
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    };
    std::thread one(writer, 1, 2, QStringLiteral("+"), std::ref(failures[0]));
    std::thread two(writer, 2, 1, QStringLiteral("+"), std::ref(failures[1]));
    one.join();
    two.join();
    QCOMPARE(failures[0], QString());
    QCOMPARE(failures[1], QString());
    // At least one of them ran again (should the server break both off, both do).
    QVERIFY2(attempts.load() >= 3, qPrintable(QString::number(attempts.load())));

    // The write broken off left nothing behind; each of the two is stored once.
    Connection check;
    check.setConnectionString(uri);
    check.open();
    Dataset projects(check, "Projekte");
    projects.setSql("Select * From Projects order by Nr");
    projects.open();
    QCOMPARE(projects.fieldByName("Bezeichnung").asString(), QStringLiteral("eins++"));
    projects.next();
    QCOMPARE(projects.fieldByName("Bezeichnung").asString(), QStringLiteral("zwei++"));
}

ORBENTA_TEST_MAIN(TestRolledBackWrites)
#include "tst_rolledbackwrites.moc"
