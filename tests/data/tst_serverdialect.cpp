#include "data/datetimevalue.h"
#include "data/pgdialect.h"
#include "data/pgengine.h"
#include "testsupport.h"

#include <QDateTime>
#include <QTest>

// The program's statements as the server runs them: the lists keep the order they have on the
// database file, now() is the program's clock, ? are the server's $n.
class TestServerDialect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void translate_data();
    void translate();
    void nowIsTheProgramsClock();
    void keyOrder_data();
    void keyOrder();
    void tablesOnTheServer();
};

void TestServerDialect::translate_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("server");
    QTest::newRow("no order") << "Select * from Projects where archiv=0"
                              << "Select * from Projects where archiv=0";
    QTest::newRow("ascending: empty values first")
        << "Select * from Projects\norder by Bezeichnung asc"
        << "Select * from Projects\norder by Bezeichnung asc NULLS FIRST";
    QTest::newRow("descending: empty values last")
        << "Select * from Projects\norder by Von desc"
        << "Select * from Projects\norder by Von desc NULLS LAST";
    QTest::newRow("several terms, no direction")
        << "SELECT * FROM Aufgaben ORDER BY AWV, Aufgaben.ABezeichnung DESC;"
        << "SELECT * FROM Aufgaben ORDER BY AWV NULLS FIRST, Aufgaben.ABezeichnung DESC NULLS "
           "LAST;";
    QTest::newRow("given nulls kept") << "select * from Typen order by ID nulls last"
                                      << "select * from Typen order by ID nulls last";
    QTest::newRow("placeholders") << "UPDATE \"projects\" SET \"bezeichnung\"=? WHERE \"nr\"=?"
                                  << "UPDATE \"projects\" SET \"bezeichnung\"=$1 WHERE \"nr\"=$2";
    QTest::newRow("texts untouched")
        << "select * from Projects where Bezeichnung='Wer? order by now()'"
        << "select * from Projects where Bezeichnung='Wer? order by now()'";
}

void TestServerDialect::translate() {
    QFETCH(QString, program);
    QFETCH(QString, server);
    PgEngine engine(QStringLiteral("postgresql:///orbenta"), 5000);
    QCOMPARE(engine.translate(program), server);
}

void TestServerDialect::nowIsTheProgramsClock() {
    FixedClock clock(QDateTime(QDate(2009, 3, 5), QTime(12, 0)));
    PgEngine engine(QStringLiteral("postgresql:///orbenta"), 5000);
    QCOMPARE(engine.translate("select * from Aufgaben where awv<=now() and aerledigt is null"),
             QString("select * from Aufgaben where awv<=CAST(%1 AS double precision) and "
                     "aerledigt is null")
                 .arg(QString::number(DateTimeValue::now(), 'g', 17)));
}

void TestServerDialect::keyOrder_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("server");
    QTest::newRow("unsorted") << "Select * From Aufgaben where AProjectnr=3"
                              << "Select * From Aufgaben where AProjectnr=3 ORDER BY anr";
    QTest::newRow("equal rows by key")
        << "Select * from Projects\norder by Bezeichnung asc NULLS FIRST;"
        << "Select * from Projects\norder by Bezeichnung asc NULLS FIRST, nr";
    QTest::newRow("join kept")
        << "SELECT Projects.Bezeichnung, Aufgaben.* FROM Projects INNER JOIN Aufgaben ON "
           "Projects.Nr = Aufgaben.AProjectnr"
        << "SELECT Projects.Bezeichnung, Aufgaben.* FROM Projects INNER JOIN Aufgaben ON "
           "Projects.Nr = Aufgaben.AProjectnr";
    QTest::newRow("list of tables kept") << "select * from Projects, Aufgaben"
                                         << "select * from Projects, Aufgaben";
    QTest::newRow("sum kept") << "Select SUM(Aufwand) as summeaufwand from PRZeiten where PRID=1"
                              << "Select SUM(Aufwand) as summeaufwand from PRZeiten where PRID=1";
    QTest::newRow("subquery kept")
        << "select * from Aufgaben where AProjectnr in (select Nr from Projects)"
        << "select * from Aufgaben where AProjectnr in (select Nr from Projects)";
    QTest::newRow("unknown table kept") << "select * from pg_class"
                                        << "select * from pg_class";
    QTest::newRow("writes kept") << "delete from Projects where Nr=1"
                                 << "delete from Projects where Nr=1";
    QTest::newRow("words in texts do not count")
        << "select * from Typen where Bezeichnung='join order by'"
        << "select * from Typen where Bezeichnung='join order by' ORDER BY id";
}

void TestServerDialect::keyOrder() {
    QFETCH(QString, program);
    QFETCH(QString, server);
    const auto keyOf = [](const QString& table) {
        return QHash<QString, QString>{{"projects", "nr"}, {"aufgaben", "anr"}, {"typen", "id"}}
            .value(table);
    };
    QCOMPARE(PgDialect::withKeyOrder(program, keyOf), server);
}

void TestServerDialect::tablesOnTheServer() {
    const QString sql = PgEngine::serverSchemaSql();
    QVERIFY(sql.contains("Nr integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    QVERIFY(sql.contains("Bezeichnung varchar(255) COLLATE german"));
    QVERIFY(sql.contains("Beschreibung text COLLATE german"));
    QVERIFY(sql.contains("Von double precision"));
    QVERIFY(sql.contains("Budget numeric(19,4)"));
    QVERIFY(sql.contains("del boolean NOT NULL DEFAULT false"));
    QVERIFY(!sql.contains("DATETIME"));
    QVERIFY(!sql.contains("CURRENCY"));
}

ORBENTA_TEST_MAIN(TestServerDialect)
#include "tst_serverdialect.moc"
