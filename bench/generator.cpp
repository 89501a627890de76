/*
 * Fills an already created database file with reproducible benchmark data. A splitmix64 sequence
 * from one seed drives every choice, so the same seed and size give the same rows, provided the
 * order of draws stays the same. Db holds the sqlite3 handle and turns failures into DataError,
 * and Insert binds one prepared statement column by column and runs it once per row.
 * generateBenchDatabase writes the people, clients and lookup rows, then each project's entries,
 * tasks and project row, all inside one transaction with journaling off. shares spreads the task
 * and entry totals over the projects.
 */
#include "generator.h"

#include "data/dataerror.h"
#include "data/datetimevalue.h"
#include "data/schema.h"
#include "platform/orbentaerror.h"

#include <QDate>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast, and the same sequence on every platform and compiler (the standard
// distributions are not).
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next() {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The modulo keeps the result within 0 .. n-1; an n of 0 or less returns 0 instead of dividing
    // by zero.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); } // 0 .. n-1
    // When hi is below lo, below gets a count of 0 or less and lo comes back.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }    // lo .. hi
    // A percent of 0 is never true and 100 is always true.
    bool chance(int percent) { return below(100) < percent; }
    // The top 53 bits divided by 2^53 give a double in [0, 1) with every step exactly
    // representable.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    template <typename T, size_t N> const T& pick(const std::array<T, N>& a) {
        return a[size_t(below(int(N)))];
    }

private:
    quint64 m_state;
};

using Words = const char*;

// The pick arrays are indexed by random draws, so changing their contents or sizes changes the
// generated data for a given seed.
const std::array<Words, 50> surnames = {
    "Müller",   "Schmidt",  "Schneider", "Fischer",    "Weber",  "Meyer",   "Wagner",  "Becker",
    "Schulz",   "Hoffmann", "Schäfer",   "Koch",       "Bauer",  "Richter", "Klein",   "Wolf",
    "Schröder", "Neumann",  "Schwarz",   "Zimmermann", "Braun",  "Krüger",  "Hofmann", "Hartmann",
    "Lange",    "Schmitt",  "Werner",    "Schmitz",    "Krause", "Meier",   "Lehmann", "Schmid",
    "Schulze",  "Maier",    "Köhler",    "Herrmann",   "König",  "Walter",  "Mayer",   "Huber",
    "Kaiser",   "Fuchs",    "Peters",    "Lang",       "Scholz", "Möller",  "Weiß",    "Jung",
    "Hahn",     "Schubert"};
const std::array<Words, 24> firstNames = {
    "Anna",    "Jürgen", "Markus",  "Sabine", "Thomas", "Claudia", "Stefan",   "Petra",
    "Andreas", "Monika", "Michael", "Birgit", "Frank",  "Susanne", "Matthias", "Katrin",
    "Jörg",    "Heike",  "Uwe",     "Nicole", "Björn",  "Jana",    "Sören",    "Özlem"};
const std::array<Words, 20> trades = {
    "Bäckerei",      "Schreinerei", "Autohaus",      "Elektro",        "Sanitär",
    "Dachdeckerei",  "Metzgerei",   "Steuerkanzlei", "Zahnarztpraxis", "Werbeagentur",
    "Ingenieurbüro", "Druckerei",   "Gärtnerei",     "Malerbetrieb",   "Spedition",
    "Hotel",         "Weingut",     "Augenoptik",    "Apotheke",       "Physiotherapie"};
// An empty legal form means the client name gets no suffix.
const std::array<Words, 5> legalForms = {"GmbH", "KG", "GmbH & Co. KG", "e.K.", ""};
const std::array<Words, 12> cities = {"Freiburg im Breisgau",
                                      "Offenburg",
                                      "Lahr/Schwarzwald",
                                      "Emmendingen",
                                      "Waldkirch",
                                      "Müllheim",
                                      "Breisach am Rhein",
                                      "Titisee-Neustadt",
                                      "Kehl",
                                      "Lörrach",
                                      "Kenzingen",
                                      "Bad Krozingen"};
const std::array<Words, 12> streets = {"Hauptstraße",     "Bahnhofstraße",  "Lindenstraße",
                                       "Industriestraße", "Schillerstraße", "Gewerbepark",
                                       "Kirchplatz",      "Am Mühlbach",    "Rheinstraße",
                                       "Talstraße",       "Weinbergweg",    "Schwarzwaldstraße"};
const std::array<Words, 12> undertakings = {
    "Einführung", "Relaunch",   "Migration",   "Modernisierung", "Erweiterung", "Wartung",
    "Neuaufbau",  "Umstellung", "Optimierung", "Konzeption",     "Erneuerung",  "Anbindung"};
const std::array<Words, 16> objects = {
    "Webshop",           "Warenwirtschaft", "Netzwerk",         "Telefonanlage",
    "Finanzbuchhaltung", "Kundenportal",    "Zeiterfassung",    "Intranet",
    "Serverlandschaft",  "Lagerverwaltung", "Dokumentenablage", "Kassensystem",
    "Terminbuchung",     "Newsletter",      "Firmenwebsite",    "Datensicherung"};
const std::array<Words, 6> types = {"Kundenprojekt", "Festpreisauftrag", "Wartungsvertrag",
                                    "Beratung",      "Schulung",         "Internes Projekt"};
const std::array<Words, 6> categories = {"Webentwicklung",
                                         "Netzwerk & Infrastruktur",
                                         "Softwareentwicklung",
                                         "Marketing & Gestaltung",
                                         "Schulung",
                                         "IT-Support"};
const std::array<Words, 4> priorities = {"1 - Dringend", "2 - Hoch", "3 - Normal", "4 - Niedrig"};
const std::array<Words, 5> states = {"Angebot", "Beauftragt", "In Arbeit", "Wartet auf Kunde",
                                     "Abgeschlossen"};
const std::array<Words, 20> taskTitles = {
    "Anforderungen aufnehmen",   "Angebot erstellen",      "Konzept abstimmen",
    "Entwurf vorstellen",        "Daten übernehmen",       "Schnittstelle anbinden",
    "Testlauf durchführen",      "Abnahme mit dem Kunden", "Schulung der Mitarbeiter",
    "Dokumentation schreiben",   "Fehler beheben",         "Hardware bestellen",
    "Installation vor Ort",      "Rechnung vorbereiten",   "Rückfragen klären",
    "Datensicherung einrichten", "Zugänge einrichten",     "Statusbericht schreiben",
    "Lizenzen prüfen",           "Übergabe an den Support"};
const std::array<Words, 14> entryTitles = {"Besprechung beim Kunden",
                                           "Telefonat",
                                           "Programmierung",
                                           "Test",
                                           "Installation",
                                           "Fahrtzeit",
                                           "Dokumentation",
                                           "Schulung",
                                           "Fernwartung",
                                           "Abstimmung intern",
                                           "Fehleranalyse",
                                           "Datenpflege",
                                           "Konzeptarbeit",
                                           "Vorbereitung"};
// Three of the eight notes are empty and so are stored as null.
const std::array<Words, 8> notes = {"",
                                    "",
                                    "",
                                    "Kunde informiert",
                                    "Wartet auf Rückmeldung",
                                    "Termin vereinbart",
                                    "Unterlagen angefordert",
                                    "Rückruf erbeten"};
// Four of the eight remarks are empty, so about half the picked remarks end up null.
const std::array<Words, 8> remarks = {"",
                                      "",
                                      "",
                                      "",
                                      "Mit dem Kunden telefonisch abgestimmt.",
                                      "Offene Punkte stehen im Protokoll.",
                                      "Weitere Termine folgen nach Rückmeldung.",
                                      "Änderungswünsche aufgenommen und eingeplant."};

// Also the size of the people list, which Bearbeiter, ADelegiert and Verantw are picked from by
// index.
constexpr int PersonCount = 20;
constexpr int ClientCount = 400;

class Db {
public:
    // The flags carry no create flag, so the file must already exist; generateBenchDatabase calls
    // createDatabase first.
    explicit Db(const QString& file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            fail("Öffnen");
    }
    // Insert objects declared after the Db in the same scope are destroyed first, so their
    // statements are finalized before this close.
    ~Db() { sqlite3_close(m_db); }
    sqlite3* handle() const { return m_db; }

    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Returns the first column of the first row as text, or an empty string when there is no row
    // or the value is null.
    std::string text(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(sql);
        std::string result;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return result;
    }
    // Names the failed step or SQL together with SQLite's own message for the connection.
    [[noreturn]] void fail(const char* what) const {
        throw DataError(QStringLiteral("Die Testdatenbank kann nicht geschrieben werden (%1): %2")
                            .arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT, bound column by column and run once per row.
class Insert {
public:
    Insert(Db& db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_st, nullptr) != SQLITE_OK)
            db.fail(sql);
    }
    ~Insert() { sqlite3_finalize(m_st); }

    // The column counter is incremented before binding, so the first bind of a row goes to
    // parameter 1, where SQLite's numbering starts.
    Insert& integer(qint64 v) {
        sqlite3_bind_int64(m_st, ++m_col, v);
        return *this;
    }
    Insert& real(double v) {
        sqlite3_bind_double(m_st, ++m_col, v);
        return *this;
    }
    Insert& null() {
        sqlite3_bind_null(m_st, ++m_col);
        return *this;
    }
    // Empty text is stored as empty (null), as the program stores it.
    Insert& text(const std::string& v) {
        if (v.empty())
            sqlite3_bind_null(m_st, ++m_col);
        else
            sqlite3_bind_text(m_st, ++m_col, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& text(const char* v) { return text(std::string(v)); }
    Insert& realOrNull(bool present, double v) { return present ? real(v) : null(); }

    // Each row must bind exactly as many columns as the statement has placeholders, in placeholder
    // order. The reset keeps the old bindings, so a row that binds fewer would reuse the previous
    // row's values in the unbound columns.
    void run() {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            m_db.fail("Einfügen");
        sqlite3_reset(m_st);
        // Starts the next row again at parameter 1.
        m_col = 0;
    }

private:
    Db& m_db;
    sqlite3_stmt* m_st = nullptr;
    int m_col = 0;
};

// Splits `total` among `parts` unevenly but reproducibly; the shares add up to total exactly.
std::vector<int> shares(Random& random, int parts, int total) {
    // A parts count of 0 or less gives an empty vector.
    std::vector<double> weights(size_t(std::max(parts, 0)));
    double sum = 0;
    for (double& w : weights) {
        // The weights lie between 0.3 and 1.7, so no share's weight is more than about 5.7 times
        // another's.
        w = 0.3 + 1.4 * random.unit();
        sum += w;
    }
    std::vector<int> result(weights.size());
    double running = 0;
    qint64 given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        const qint64 upTo = i + 1 == weights.size() ? total : qint64(total * (running / sum) + 0.5);
        result[i] = int(upTo - given);
        given = upTo;
    }
    return result;
}

struct TaskRow {
    qint64 anr;
    std::string title;
    // The sum of the Aufwand values of the entries assigned to this task, in days.
    double total = 0;
    // Tells a task without entries apart from one whose entries add up to 0; only the first gets a
    // null AGesamtZeit.
    bool hasEntries = false;
};

// Computed from i alone, with no random draw: i = 1 takes firstNames[1] and surnames[10].
std::string personName(int i) {
    return std::string(firstNames[size_t(i) % firstNames.size()]) + " " +
           surnames[size_t(i * 7 + 3) % surnames.size()];
}

struct Client {
    std::string name;
    std::string surname;
};

// The draws come in a fixed order (surname, trade, legal form), and the trade name reuses the
// drawn surname.
Client makeClient(Random& random) {
    Client c;
    c.surname = random.pick(surnames);
    c.name = std::string(random.pick(trades)) + " " + c.surname;
    const std::string form = random.pick(legalForms);
    if (!form.empty())
        c.name += " " + form;
    return c;
}

// Whole euros from 1 to maxEuros, written as decimal text.
std::string money(Random& random, int maxEuros) {
    return std::to_string(random.between(1, maxEuros));
}

} // namespace

// The order of every random call below is part of the output: moving, adding or removing one
// changes all later rows for the same seed.
void generateBenchDatabase(const QString& file, const BenchSize& size, quint64 seed) {
    createDatabase(file);

    Db db(file);
    Random random(seed);

    // Speed over safety while the file is being made: a broken run leaves a file nobody uses.
    const std::string journalMode = db.text("PRAGMA journal_mode");
    db.exec("PRAGMA journal_mode=OFF");
    db.exec("PRAGMA synchronous=OFF");
    // A negative cache size counts kibibytes, so this asks for 128 MiB of page cache.
    db.exec("PRAGMA cache_size=-131072");
    // IMMEDIATE takes the write lock at once, and every insert up to the COMMIT at the end is part
    // of this one transaction.
    db.exec("BEGIN IMMEDIATE");

    // The names are kept because later rows refer to people by name text, not by key.
    std::vector<std::string> people;
    {
        Insert hr(db, "INSERT INTO HumanResources (Bezeichnung, Ort, Email, Telefon) "
                      "VALUES (?, ?, ?, ?)");
        for (int i = 0; i < PersonCount; ++i) {
            people.push_back(personName(i));
            hr.text(people.back())
                .text(random.pick(cities))
                .text("mitarbeiter" + std::to_string(i + 1) + "@example.de")
                .text("0761 4589-" + std::to_string(20 + i))
                .run();
        }
    }
    std::vector<Client> clients;
    {
        Insert client(db, "INSERT INTO Auftraggeber (Bezeichnung, StrasseNr, PLZ, Ort) "
                          "VALUES (?, ?, ?, ?)");
        for (int i = 0; i < ClientCount; ++i) {
            clients.push_back(makeClient(random));
            client.text(clients.back().name)
                .text(std::string(random.pick(streets)) + " " +
                      std::to_string(random.between(1, 120)))
                .text(std::to_string(random.between(77600, 79999)))
                .text(random.pick(cities))
                .run();
        }
        Insert type(db, "INSERT INTO Typen (Bezeichnung, zuord) VALUES (?, 1)");
        for (const char* t : types)
            type.text(t).run();
        Insert category(db, "INSERT INTO Kategorien (Bezeichnung, pos) VALUES (?, ?)");
        // The positions count from 1 in array order.
        int pos = 1;
        for (const char* c : categories)
            category.text(c).integer(pos++).run();
        Insert prio(db, "INSERT INTO Prio (Prio, pos) VALUES (?, ?)");
        pos = 1;
        for (const char* p : priorities)
            prio.text(p).integer(pos++).run();
        Insert state(db, "INSERT INTO Status (Bezeichnung) VALUES (?)");
        for (const char* s : states)
            state.text(s).run();
        db.exec("INSERT INTO Optionen (ARefresh, Tabstop, FarbSchema) VALUES (0, 4, 0)");
    }

    // The three large inserts are prepared once and reused for every project.
    Insert project(db, "INSERT INTO Projects (Nr, Pojektnummer, Bezeichnung, Typ, Auftraggeber, "
                       "KatBez, PrioBez, Status, Verantw, Von, Bis, Erledigt, ErledigtP, Archiv, "
                       "Beschreibung, Budget, benBudget, Pauschalpreis, Gesamtkm, GesamtZeit) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert task(db, "INSERT INTO Aufgaben (Anr, AProjectnr, ABezeichnung, ADelegiert, APrioBez, "
                    "AVon, ABis, AWV, AErledigt, AErledigtP, AVermerk, ABeschreibung, AGesamtZeit) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert entry(db, "INSERT INTO PRZeiten (ID, PRID, AID, ABezeichnung, Bezeichnung, "
                     "Beschreibung, Bearbeiter, VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, "
                     "Aufwand) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

    // The first and last whole day numbers; every project, task and entry date falls between them.
    const int firstDay = int(DateTimeValue::fromDate(QDate(2016, 1, 1)));
    const int lastDay = int(DateTimeValue::fromDate(QDate(2025, 12, 31)));
    // Both splits are drawn before any project row, and their shares add up exactly to size.tasks
    // and size.entries. With no projects, both are empty and the loop below never runs.
    const std::vector<int> tasksOf = shares(random, size.projects, size.tasks);
    const std::vector<int> entriesOf = shares(random, size.projects, size.entries);

    // Task keys and entry IDs keep counting across projects, so they are unique in the whole
    // database.
    qint64 nextAnr = 1;
    qint64 nextId = 1;
    std::vector<TaskRow> rows;
    for (int p = 0; p < size.projects; ++p) {
        const qint64 nr = p + 1;
        // A project starts at least 30 days before the last day and runs 14 to 400 days, but ends
        // no later than the last day.
        const int from = random.between(firstDay, lastDay - 30);
        const int to = std::min(lastDay, from + random.between(14, 400));
        // Only projects that ended more than 120 days before the last day can be done, and then
        // only with an 85 percent chance.
        const bool projectDone = to < lastDay - 120 && random.chance(85);
        const Client& client = clients[size_t(random.below(ClientCount))];
        // from counts days from 1899-12-30, so adding it to that date gives the calendar year used
        // in the project number.
        const std::string year = std::to_string(QDate(1899, 12, 30).addDays(from).year());

        // The tasks and entries come first: the project row carries their total.
        rows.clear();
        double projectTotal = 0;
        for (int t = 0; t < tasksOf[size_t(p)]; ++t) {
            TaskRow row;
            row.anr = nextAnr++;
            row.title = random.pick(taskTitles);
            // One task in five gets a part number from 2 to 4 added to its title.
            if (random.chance(20))
                row.title += " (Teil " + std::to_string(random.between(2, 4)) + ")";
            rows.push_back(std::move(row));
        }
        struct EntryRow {
            int task; // index into rows, -1: AID 0, -2: AID empty
            int day;
            int fromSlot; // quarter hours since midnight
            int toSlot;   // may pass midnight
        };
        std::vector<EntryRow> entries;
        entries.reserve(size_t(entriesOf[size_t(p)]));
        for (int e = 0; e < entriesOf[size_t(p)]; ++e) {
            EntryRow row;
            const int roll = random.below(100);
            // Rolls of 85 and above, and every roll when the project has no tasks, leave the entry
            // without a task; the parity of the roll then picks -1 or -2. Otherwise another draw
            // picks one of the project's tasks.
            row.task =
                rows.empty() || roll >= 85 ? (roll % 2 ? -1 : -2) : random.below(int(rows.size()));
            row.day = random.between(from, to);
            // One entry in a hundred starts between 21:00 and 22:45 and lasts 2 to 5 hours, so it
            // ends after midnight.
            if (random.chance(1)) {
                row.fromSlot = random.between(84, 91); // night work past midnight
                row.toSlot = row.fromSlot + random.between(8, 20);
            } else {
                // Slot 28 is 07:00 and slot 64 is 16:00; a length of 1 to 32 quarter hours can
                // reach slot 96, which is midnight of the next day.
                row.fromSlot = random.between(28, 64);
                row.toSlot = row.fromSlot + random.between(1, 32);
            }
            entries.push_back(row);
        }

        for (const EntryRow& e : entries) {
            const double vonDatum = e.day;
            const double vonUhrzeit = e.fromSlot / 96.0;
            // The integer division gives whole days passed. With fromSlot 88 and toSlot 100, the
            // entry runs from 22:00 to 01:00 on the next day, and aufwand is 12/96 = 0.125 days,
            // which is three hours.
            const double bisDatum = e.day + e.toSlot / 96;
            const double bisUhrzeit = (e.toSlot % 96) / 96.0;
            const double aufwand = (bisDatum + bisUhrzeit) - (vonDatum + vonUhrzeit);
            projectTotal += aufwand;
            entry.integer(nextId++).integer(nr);
            // An entry with a task carries that task's key and title; -1 stores AID 0 and -2
            // stores AID as null, and in both cases ABezeichnung is null.
            if (e.task >= 0) {
                TaskRow& t = rows[size_t(e.task)];
                t.total += aufwand;
                t.hasEntries = true;
                entry.integer(t.anr).text(t.title);
            } else {
                if (e.task == -1)
                    entry.integer(0);
                else
                    entry.null();
                entry.null();
            }
            // The remaining columns are bound in the INSERT's order, from Bezeichnung to Aufwand.
            entry.text(random.pick(entryTitles))
                .text(random.pick(remarks))
                .text(people[size_t(random.below(PersonCount))])
                .real(vonDatum)
                .real(vonUhrzeit)
                .real(bisDatum)
                .real(bisUhrzeit)
                .real(aufwand)
                .run();
        }

        // Tasks are written only after all their entries, because AGesamtZeit needs the totals
        // gathered there.
        for (const TaskRow& t : rows) {
            const int aVon = random.between(from, to);
            const int aBis = std::min(to, aVon + random.between(0, 30));
            // Every task of a finished project is done; otherwise 45 percent are.
            const bool done = projectDone || random.chance(45);
            const bool followUp = random.chance(60);
            // A task that is done gets a completion date 0 to 5 days after ABis and 100 percent;
            // an open one gets 0 to 90 percent in steps of ten. A follow-up date, 1 to 45 days
            // after AVon, is present for 60 percent of tasks.
            task.integer(t.anr)
                .integer(nr)
                .text(t.title)
                .text(people[size_t(random.below(PersonCount))])
                .text(random.pick(priorities))
                .real(aVon)
                .real(aBis)
                .realOrNull(followUp, aVon + random.between(1, 45))
                .realOrNull(done, aBis + random.between(0, 5))
                .integer(done ? 100 : random.between(0, 9) * 10)
                .text(random.pick(notes))
                .text(random.pick(remarks))
                .realOrNull(t.hasEntries, t.total)
                .run();
        }

        // An open project gets 0 to 95 percent in steps of five.
        const int percent = projectDone ? 100 : random.between(0, 19) * 5;
        // Budgets run from 1,000 to 60,000 in steps of 100.
        const int budget = random.between(10, 600) * 100;
        // The used budget is budget times percent plus up to 99.99: a budget of 20,000 at 35
        // percent gives 7,000.00 to 7,099.99. An open project never takes the last state,
        // Abgeschlossen, because below(4) stops short of it.
        project.integer(nr)
            .text("P" + year + "-" + std::to_string(nr))
            .text(std::string(random.pick(undertakings)) + " " + random.pick(objects) + " " +
                  client.surname)
            .text(random.pick(types))
            .text(client.name)
            .text(random.pick(categories))
            .text(random.pick(priorities))
            .text(projectDone ? "Abgeschlossen" : states[size_t(random.below(4))])
            .text(people[size_t(random.below(PersonCount))])
            .real(from)
            .real(to)
            .realOrNull(projectDone, to + random.between(0, 10))
            .integer(percent)
            .integer(projectDone && random.chance(70) ? 1 : 0)
            .text(random.pick(remarks))
            .integer(budget)
            .real((budget * percent + random.between(0, 9999)) / 100.0); // euros and cents
        // Three projects in ten get a flat price equal to their budget; the rest get null.
        if (random.chance(30))
            project.integer(budget);
        else
            project.null();
        // Gesamtkm is text from 1 to 800, and GesamtZeit is the summed Aufwand of all the
        // project's entries, formatted by showtime.
        project.text(money(random, 800)).text(showtime(projectTotal).toStdString()).run();
    }

    db.exec("COMMIT");
    // Writes back the journal mode read before generation, now that the transaction has committed.
    db.exec(("PRAGMA journal_mode=" + journalMode).c_str());
}

GeneratedDatabase::GeneratedDatabase(const BenchSize& size) {
    // Throws when the temporary folder could not be made; otherwise the database is written inside
    // it as ORBTData.mdb.
    if (!temporary.isValid())
        throw OrbentaError(QStringLiteral("no temporary folder"));
    folder = temporary.path() + QLatin1Char('/');
    file = folder + QStringLiteral("ORBTData.mdb");
    generateBenchDatabase(file, size);
}

void checkSqlite(sqlite3* db, int rc) {
    // SQLITE_ROW and SQLITE_DONE count as success, so the results of a step pass as well as those
    // of a prepare or bind.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw OrbentaError(QString::fromUtf8(sqlite3_errmsg(db)));
}

double storedDay(const QDate& date) {
    // Days since 1899-12-30: 1900-01-01 gives 2, and earlier dates give negative numbers.
    return double(QDate(1899, 12, 30).daysTo(date));
}
