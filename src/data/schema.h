#pragma once

#include <QString>

class Connection;

// The version of the schema this program writes and reads, kept in the file as
// PRAGMA user_version. Each step up has its upgrade in upgradeSchema.
//   0  the first databases: text columns declared with the collation GERMAN
//   1  no collation in the tables (any SQLite tool reads the file); the program applies it
//   2  the index AufgabenFaellig on the follow-up dates of the open tasks
//   3  amounts as plain numbers (1,5 as 1.5); before, as a count of ten-thousandths (15000)
//   4  hourly rates, rounding, billable and billed time entries, billings (Abrechnungen),
//      recurring tasks, the running stopwatch (Stoppuhr)
//   5  unique indexes: one stopwatch per user, each invoice number once (AddedIndexesOfVersion5)
//   6  the index ZeitenMonat on the month of each time entry's date, for the effort by month
inline constexpr int SchemaVersion = 6;

// The month of a time entry's date (VonDatum) as the number yyyymm, in the very text the index
// ZeitenMonat holds it on the file (onServer false) or on the server: the engines find the
// index for an expression only when it is written alike.
QString entryMonthSql(bool onServer);

// A column that a later version added to a table of an earlier one, with its type as the
// schema declares it.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* type;
};

// What version 4 added: these columns, the tables AddedTablesOfVersion4 and the indexes
// AddedIndexesOfVersion4 (both written as in the schema).
inline constexpr AddedColumn AddedColumnsOfVersion4[] = {
    {"Projects", "Stundensatz", "CURRENCY"},
    {"Projects", "Leistungswert", "CURRENCY"},
    {"Aufgaben", "AStundensatz", "CURRENCY"},
    {"Aufgaben", "AWiederholung", "INTEGER"},
    {"Aufgaben", "AWiederholungAlle", "INTEGER"},
    {"Aufgaben", "ASerie", "INTEGER"},
    {"PRZeiten", "Abrechenbar", "YESNO NOT NULL DEFAULT 1"},
    {"PRZeiten", "AbrechnungID", "INTEGER"},
    {"PRZeiten", "RechnungNr", "TEXT(50)"},
    {"PRZeiten", "RechnungDatum", "DATETIME"},
    {"PRZeiten", "AbrMinuten", "INTEGER"},
    {"PRZeiten", "AbrSatz", "CURRENCY"},
    {"PRZeiten", "AbrBetrag", "CURRENCY"},
    {"Auftraggeber", "Stundensatz", "CURRENCY"},
    {"Auftraggeber", "Rundung", "INTEGER"},
    {"Auftraggeber", "RundungArt", "INTEGER"},
    {"Optionen", "MwStSatz", "CURRENCY"},
    {"Optionen", "Absender", "LONGTEXT"},
    {"Optionen", "RechnungMuster", "TEXT(255)"},
};
inline constexpr const char* AddedTablesOfVersion4[] = {"Abrechnungen", "Stoppuhr"};
inline constexpr const char* AddedIndexesOfVersion4[] = {"ZeitenAbrechnung", "AufgabenSerie"};

// What version 5 added: unique indexes (written as in the schema), each made where it is
// missing after the rows that would break it are settled.
struct AddedUniqueIndex {
    const char* index;
    const char* table;
    const char* column;
    // Stoppuhr: the stopwatch only ever keeps one row per user; of several (two sessions that
    // started at the same moment before the index) the newest stays, the others go.
    // Abrechnungen: a billing's number is on its invoice and in its entries; nothing tells which
    // of two equal numbers is wrong, so such a database keeps them and goes without the index,
    // the billing's own check before each new number its guard as before.
    bool keepNewestOnly;
};
inline constexpr AddedUniqueIndex AddedUniqueIndexesOfVersion5[] = {
    {"StoppuhrBenutzer", "Stoppuhr", "Benutzer", true},
    {"AbrechnungenNummer", "Abrechnungen", "RechnungNr", false},
};
// Deletes all but the newest row (the highest ID) of each value of the index's column.
QString olderDuplicatesDeletion(const AddedUniqueIndex& added);
// One row for each value of the index's column that more than one row holds.
QString duplicatesQuery(const AddedUniqueIndex& added);

// The statement of one table or index of the schema ("CREATE TABLE Stoppuhr (...)"), without
// the closing semicolon; empty when the schema has none of that name.
QString schemaStatementOf(const QString& name);

// The schema of ORBTData.mdb as SQL (every table and column, with the types the data layer
// knows them by, and the indexes the lists and effort totals need).
QString schemaSql();

// Writes a new, empty database with the full schema of this version to the given file. Throws
// DataError when the file exists already or cannot be written.
void createDatabase(const QString& file);

// Brings the open database up to this program's schema, in one write transaction: a failure
// leaves it as it was. A database of a newer program is refused with a German message, so that
// this one neither misreads nor damages it. A file without any table is none of ours and stays
// untouched. Throws DataError.
void upgradeSchema(Connection& connection);
