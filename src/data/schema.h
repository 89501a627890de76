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
inline constexpr int SchemaVersion = 4;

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
