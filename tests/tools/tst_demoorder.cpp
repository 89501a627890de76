/*
 * Fills the same demo data into a new database file and into a server database, then reads lists
 * from both through the data layer and compares them. initTestCase must run first: it keeps a
 * FixedClock at 9:30 on the date the demo data is filled with, and holds both Tdm objects for the
 * data-driven test. Each data row gives a query, the field to read and the expected list or its
 * start. The file's list must begin with those values, and the server's list must equal the file's
 * in full. A second test fills tricky titles into fresh databases of both kinds and pins each
 * engine's order.
 */
#include "testserver.h"
#include "testsupport.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "demodata.h"

#include <algorithm>
#include <memory>

// The order of the lists on a database file and on a server database: the same demo data gives
// the same lists on both; where the server's German order (ICU) differs from the program's own,
// both orders are pinned.
namespace {

// The one date used for both fills and for the clock, so the file and the server receive identical
// demo rows.
const QDate Today(2026, 3, 12);

// The values of one field down a list, as the list shows them.
QStringList listOf(Connection& connection, const QString& sql, const QString& field) {
    // Walks the whole result from first to eof, so an empty result gives an empty list; the query
    // is split at newlines into the lines that setSql takes.
    Dataset list(connection, "Liste");
    list.setSql(sql.split('\n'));
    list.open();
    QStringList values;
    for (list.first(); !list.eof(); list.next())
        values << list.fieldByName(field).asString();
    return values;
}

} // namespace

class TestDemoOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demoListsInTheSameOrderOnBothEngines_data();
    void demoListsInTheSameOrderOnBothEngines();
    void whereTheServersOrderDiffers();

private:
    QTemporaryDir m_dir;
    // Held for the whole run and set before either database is filled.
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<Tdm> m_file;
    std::unique_ptr<Tdm> m_server;
};

void TestDemoOrder::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_clock = std::make_unique<FixedClock>(QDateTime(Today, QTime(9, 30)));
    const QString folder = m_dir.path() + "/Demo/";
    QVERIFY(QDir().mkpath(folder));
    // Only the file is created here; the server database comes from TestServer::newDatabase.
    createDatabase(folder + "ORBTData.mdb");
    // Both databases go through the same steps: a Tdm on the temporary folder, its connection
    // pointed at the database, then the demo fill. Any difference in the lists therefore comes
    // from the engine.
    for (auto [dm, database] :
         {std::pair{&m_file, folder}, std::pair{&m_server, TestServer::newDatabase()}}) {
        *dm = std::make_unique<Tdm>(m_dir.path() + "/");
        (*dm)->ADOConnection1.setConnectionString(Tdm::connectionStringFor(database));
        (*dm)->ADOConnection1.open();
        fillDemoData(**dm, Today);
    }
}

void TestDemoOrder::demoListsInTheSameOrderOnBothEngines_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("field");
    // The whole list, or its start for the long ones.
    QTest::addColumn<QStringList>("expected");
    // Adds one data row; the expected lists hold the field's text as listOf reads it.
    const auto row = [](const char* name, const QString& sql, const QString& field,
                        const QStringList& expected) {
        QTest::newRow(name) << sql << field << expected;
    };
    // The sorted rows append an order by line to this base query after a newline, which listOf
    // passes on as a further line.
    const QString overview = "Select * From Projects\nwhere archiv=0";
    // Unsorted, a list comes in key order; an edited row keeps its place.
    row("Projektübersicht", overview, "Bezeichnung",
        {"Relaunch Online-Shop", "Netzwerkmodernisierung Werkstatt und Büro",
         "CRM-Einführung Verkauf und Service", "Kundenportal für Zählerstände",
         "Frühjahrskampagne Social Media", "IT-Wartungsvertrag Praxis",
         "Schulung Microsoft 365 für Büro und Lager", "Online-Weinverkauf mit Versand",
         "Buchungssystem und Zimmerverwaltung", "Dokumentenmanagement und Scan-Arbeitsplätze",
         "Serverumzug ins Rechenzentrum"});
    const QStringList byTitle = {"Buchungssystem und Zimmerverwaltung",
                                 "CRM-Einführung Verkauf und Service",
                                 "Dokumentenmanagement und Scan-Arbeitsplätze",
                                 "Frühjahrskampagne Social Media",
                                 "IT-Wartungsvertrag Praxis",
                                 "Kundenportal für Zählerstände",
                                 "Netzwerkmodernisierung Werkstatt und Büro",
                                 "Online-Weinverkauf mit Versand",
                                 "Relaunch Online-Shop",
                                 "Schulung Microsoft 365 für Büro und Lager",
                                 "Serverumzug ins Rechenzentrum"};
    row("Projektübersicht nach Bezeichnung", overview + "\norder by Bezeichnung asc", "Bezeichnung",
        byTitle);
    // Reversing the ascending titles gives the descending order only because no two titles are
    // equal.
    QStringList descending = byTitle;
    std::reverse(descending.begin(), descending.end());
    row("Projektübersicht nach Bezeichnung absteigend", overview + "\norder by Bezeichnung desc",
        "Bezeichnung", descending);
    // Projects of the same client or person in key order among themselves.
    row("Projektübersicht nach Auftraggeber", overview + "\norder by Auftraggeber asc",
        "Bezeichnung",
        {"CRM-Einführung Verkauf und Service", "Serverumzug ins Rechenzentrum",
         "Relaunch Online-Shop", "Frühjahrskampagne Social Media",
         "Schulung Microsoft 365 für Büro und Lager", "Buchungssystem und Zimmerverwaltung",
         "Dokumentenmanagement und Scan-Arbeitsplätze", "Netzwerkmodernisierung Werkstatt und Büro",
         "Kundenportal für Zählerstände", "Online-Weinverkauf mit Versand",
         "IT-Wartungsvertrag Praxis"});
    row("Projektübersicht nach Verantwortlichem absteigend", overview + "\norder by Verantw desc",
        "Bezeichnung",
        {"CRM-Einführung Verkauf und Service", "Buchungssystem und Zimmerverwaltung",
         "Frühjahrskampagne Social Media", "Dokumentenmanagement und Scan-Arbeitsplätze",
         "Netzwerkmodernisierung Werkstatt und Büro", "IT-Wartungsvertrag Praxis",
         "Serverumzug ins Rechenzentrum", "Schulung Microsoft 365 für Büro und Lager",
         "Relaunch Online-Shop", "Kundenportal für Zählerstände",
         "Online-Weinverkauf mit Versand"});
    // Open tasks due up to now(), joined to their project's title; a project with two such tasks
    // appears twice, as IT-Wartungsvertrag Praxis does.
    row("Wiedervorlagen",
        "Select Projects.Bezeichnung, Aufgaben.*\nFROM Projects INNER JOIN Aufgaben ON "
        "Projects.Nr = Aufgaben.AProjectnr\nwhere awv<=now() and aerledigt is null\n"
        "order by Bezeichnung",
        "Bezeichnung",
        {"Buchungssystem und Zimmerverwaltung", "CRM-Einführung Verkauf und Service",
         "Dokumentenmanagement und Scan-Arbeitsplätze", "IT-Wartungsvertrag Praxis",
         "IT-Wartungsvertrag Praxis", "Kundenportal für Zählerstände",
         "Kundenportal für Zählerstände", "Netzwerkmodernisierung Werkstatt und Büro",
         "Online-Weinverkauf mit Versand", "Relaunch Online-Shop", "Relaunch Online-Shop",
         "Serverumzug ins Rechenzentrum"});
    // The demo data writes the effort totals into some tasks after all of them: on the server
    // those rows move, which the list must not show.
    row("Aufgaben", "Select * From Aufgaben", "ABezeichnung",
        {"Anforderungen mit der Filialleitung abstimmen", "Entwurf Startseite und Produktseiten",
         "Schnittstelle zur Warenwirtschaft", "Zahlungsarten PayPal und Kreditkarte einrichten",
         "Produktfotos einpflegen", "Bestandsaufnahme vor Ort"});
    // The tasks of project 1 are the first five rows of the unfiltered list, in the same key
    // order.
    row("Aufgaben eines Projekts", "Select * From Aufgaben where AProjectnr=1", "ABezeichnung",
        {"Anforderungen mit der Filialleitung abstimmen", "Entwurf Startseite und Produktseiten",
         "Schnittstelle zur Warenwirtschaft", "Zahlungsarten PayPal und Kreditkarte einrichten",
         "Produktfotos einpflegen"});
    // Only the first six sorted titles are pinned; the server still has to match the file's whole
    // list.
    row("Aufgaben nach Bezeichnung", "Select * From Aufgaben order by ABezeichnung asc",
        "ABezeichnung",
        {"Abschlusstest und Dokumentation", "Anbindung der Werkstattplanung",
         "Anforderungen der Rezeption", "Anforderungen mit der Filialleitung abstimmen",
         "Angebot ausarbeiten", "Anmeldung mit Kunden- und Zählernummer"});
    row("Zeiten", "Select * From PRZeiten", "Bezeichnung",
        {"Workshop Filialleitung", "Anforderungen zusammenfassen", "Entwürfe gestalten",
         "Vorstellung der Entwürfe", "Artikelimport programmieren"});
    // The unsorted master lists come in key order, so the sorted rows beside them show each
    // engine's order on the same texts.
    row("Typen", "Select * From Typen where not del", "Bezeichnung",
        {"Kundenprojekt", "Festpreisauftrag", "Wartungsvertrag", "Beratung", "Schulung"});
    row("Typen nach Bezeichnung", "Select * From Typen where not del order by Bezeichnung",
        "Bezeichnung",
        {"Beratung", "Festpreisauftrag", "Kundenprojekt", "Schulung", "Wartungsvertrag"});
    row("Auftraggeber", "Select * From Auftraggeber where not del", "Bezeichnung",
        {"Bäckerei Hoffmann GmbH", "Schreinerei Maier & Söhne", "Autohaus Brenner KG",
         "Stadtwerke Lahr GmbH", "Blauwerk Werbeagentur", "Zahnarztpraxis Dr. Schäfer",
         "Elektro Ziegler GmbH", "Weingut Kessler", "Hotel Schwarzwaldblick",
         "Kanzlei Wagner & Partner"});
    row("Auftraggeber nach Bezeichnung",
        "Select * From Auftraggeber where not del order by Bezeichnung", "Bezeichnung",
        {"Autohaus Brenner KG", "Bäckerei Hoffmann GmbH", "Blauwerk Werbeagentur",
         "Elektro Ziegler GmbH", "Hotel Schwarzwaldblick", "Kanzlei Wagner & Partner",
         "Schreinerei Maier & Söhne", "Stadtwerke Lahr GmbH", "Weingut Kessler",
         "Zahnarztpraxis Dr. Schäfer"});
    row("Kategorien", "Select * From Kategorien where not del", "Bezeichnung",
        {"Webentwicklung", "Netzwerk & Infrastruktur", "Softwareentwicklung",
         "Marketing & Gestaltung", "Schulung", "IT-Support"});
    row("Kategorien nach Bezeichnung",
        "Select * From Kategorien where not del order by Bezeichnung", "Bezeichnung",
        {"IT-Support", "Marketing & Gestaltung", "Netzwerk & Infrastruktur", "Schulung",
         "Softwareentwicklung", "Webentwicklung"});
    // Sorted by the Prio text itself, whose leading digit gives the order 1 to 4.
    row("Prioritäten", "Select * From Prio where not del order by Prio", "Prio",
        {"1 - Dringend", "2 - Hoch", "3 - Normal", "4 - Niedrig"});
    row("Status", "Select * From Status where not del", "Bezeichnung",
        {"Angebot", "Beauftragt", "In Arbeit", "Wartet auf Kunde", "Abgeschlossen"});
    row("Status nach Bezeichnung", "Select * From Status where not del order by Bezeichnung",
        "Bezeichnung", {"Abgeschlossen", "Angebot", "Beauftragt", "In Arbeit", "Wartet auf Kunde"});
    row("Verantwortliche nach Bezeichnung",
        "Select * From HumanResources where not del order by Bezeichnung", "Bezeichnung",
        {"Anna Schneider", "Jürgen Weiß", "Markus Öztürk", "Sabine Groß", "Thomas Krämer"});
}

void TestDemoOrder::demoListsInTheSameOrderOnBothEngines() {
    QFETCH(QString, sql);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    // mid checks only the expected start, so long lists need not be written out, while the
    // server's list must match the file's in full.
    const QStringList onFile = listOf(m_file->ADOConnection1, sql, field);
    QCOMPARE(onFile.mid(0, expected.size()), expected);
    QCOMPARE(listOf(m_server->ADOConnection1, sql, field), onFile);
}

void TestDemoOrder::whereTheServersOrderDiffers() {
    // The titles mix punctuation, symbols, digits, _, and ß against ss, where the two orders part,
    // and umlauts and case, which both engines order alike.
    const QStringList titles = {"Bau-Abschnitt", "Bau(alt)", "Bau.Neu", "Bau_2",    "Bau2",
                                "Bau 3",         "Bau & Co", "Bau+",    "Straße 1", "Strasse 2",
                                "Straßenbau",    "Strasse",  "Maße",    "Masse",    "Müller",
                                "Muller",        "MÜLLER",   "Bau/4",   "Bau'5",    "Bau#"};
    const QString folder = m_dir.path() + "/Reihenfolge/";
    QVERIFY(QDir().mkpath(folder));
    createDatabase(folder + "ORBTData.mdb");
    // orders[0] holds the file's list and orders[1] the server's, in the loop's order.
    QStringList orders[2];
    int i = 0;
    // The file's folder and a fresh server database, each opened through its own Connection.
    for (const QString& database : {folder, TestServer::newDatabase()}) {
        Connection connection;
        connection.setConnectionString(Tdm::connectionStringFor(database));
        connection.open();
        // Single quotes are doubled so Bau'5 goes in as one literal.
        for (const QString& title : titles)
            connection.execute("insert into Projects (Bezeichnung, Archiv) values ('" +
                               QString(title).replace("'", "''") + "', 0)");
        orders[i++] =
            listOf(connection, "Select * From Projects order by Bezeichnung", "Bezeichnung");
    }
    // The file: signs in the order of their codes, before the digits, "_" after them; ß is ss,
    // and texts equal so come in key order, as do those differing in case alone.
    QCOMPARE(orders[0],
             QStringList({"Bau & Co", "Bau 3",         "Bau#",     "Bau'5",     "Bau(alt)",
                          "Bau+",     "Bau-Abschnitt", "Bau.Neu",  "Bau/4",     "Bau2",
                          "Bau_2",    "Maße",          "Masse",    "Muller",    "Müller",
                          "MÜLLER",   "Strasse",       "Straße 1", "Strasse 2", "Straßenbau"}));
    // The server (ICU): punctuation before symbols, "_" first of them; ß after ss.
    QCOMPARE(orders[1],
             QStringList({"Bau & Co", "Bau 3",    "Bau_2",    "Bau-Abschnitt", "Bau.Neu",
                          "Bau'5",    "Bau(alt)", "Bau/4",    "Bau#",          "Bau+",
                          "Bau2",     "Masse",    "Maße",     "Muller",        "Müller",
                          "MÜLLER",   "Strasse",  "Straße 1", "Strasse 2",     "Straßenbau"}));
}

ORBENTA_TEST_MAIN(TestDemoOrder)
#include "tst_demoorder.moc"
