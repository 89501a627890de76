-- ORBTData.mdb: every table and column of the program.
--
-- The declared type names tell the data layer each column's type; SQLite stores them so:
--   counter    INTEGER PRIMARY KEY AUTOINCREMENT   numbered by the engine, never reused
--   integer    INTEGER                             may be empty
--   text(n)    TEXT(n)                             UTF-8; the data layer refuses more than n
--                                                  characters
--   memo       LONGTEXT                            UTF-8 of any length
--   date-time  DATETIME                            REAL days since 30.12.1899 (whole days may
--                                                  come back as INTEGER; both read alike)
--   currency   CURRENCY                            a plain number: INTEGER when whole, else
--                                                  REAL (1,5 as 1.5); read back rounded to four
--                                                  places, exact to 15 significant digits
--   yes/no     YESNO NOT NULL DEFAULT 0            0 or 1
--
-- The references between the tables (AProjectnr, PRID, AID) are not enforced: deleting a
-- task keeps its time entries, deleting a project is done by explicit statements.
-- The tables declare no collation, so that any SQLite tool reads and queries the file. The
-- program sorts and compares texts case-insensitively in German order (Ä with A, ß as ss) by
-- applying its collation GERMAN in its own statements.
-- The file's PRAGMA user_version is the schema version (SchemaVersion in schema.h); the
-- program sets it when it writes a new database and upgrades older ones when opening them.

CREATE TABLE Projects (
    Nr INTEGER PRIMARY KEY AUTOINCREMENT,
    Pojektnummer TEXT(255),
    Bezeichnung TEXT(255),
    Typ TEXT(255),
    TypID INTEGER,
    Auftraggeber TEXT(255),
    AuftraggeberID INTEGER,
    KatBez TEXT(255),
    Kat INTEGER,
    PrioBez TEXT(255),
    Prio INTEGER,
    Status TEXT(255),
    StatusID INTEGER,
    Verantw TEXT(255),
    VerantwID INTEGER,
    Von DATETIME,
    Bis DATETIME,
    Erledigt DATETIME,
    ErledigtP INTEGER,
    WV DATETIME,
    Archiv INTEGER DEFAULT 0,
    Beschreibung LONGTEXT,
    anzahlaufgaben INTEGER,
    Budget CURRENCY,
    benBudget CURRENCY,
    Pauschalpreis CURRENCY,
    Gesamtkm TEXT(50),
    GesamtZeit TEXT(50),
    -- billing: the hourly rate for the project's time (a task's or the client's rate otherwise)
    Stundensatz CURRENCY,
    -- the value of its billable time at its rates, billed and unbilled, kept like GesamtZeit
    Leistungswert CURRENCY
);

CREATE TABLE Aufgaben (
    Anr INTEGER PRIMARY KEY AUTOINCREMENT,
    AProjectnr INTEGER,
    ABezeichnung TEXT(255),
    ADelegiert TEXT(50),
    ADelegiertID INTEGER,
    APrioBez TEXT(255),
    APrio INTEGER,
    AVon DATETIME,
    ABis DATETIME,
    AWV DATETIME,
    AErledigt DATETIME,
    AErledigtP INTEGER,
    AVermerk TEXT(255),
    ABeschreibung LONGTEXT,
    AGesamtZeit DATETIME,
    AArchiv INTEGER,
    AStundensatz CURRENCY,
    -- a recurring task: 0 none, 1 daily, 2 weekly, 3 monthly, 4 yearly, every AWiederholungAlle
    AWiederholung INTEGER,
    AWiederholungAlle INTEGER,
    -- the first task of its series (its dates hold the days of the month the series keeps)
    ASerie INTEGER
);

CREATE TABLE PRZeiten (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PRID INTEGER,
    AID INTEGER,
    ABezeichnung TEXT(255),
    Bezeichnung TEXT(255),
    Beschreibung LONGTEXT,
    Bearbeiter TEXT(255),
    VonDatum DATETIME,
    VonUhrzeit DATETIME,
    BisDatum DATETIME,
    BisUhrzeit DATETIME,
    Aufwand DATETIME,
    Abrechenbar YESNO NOT NULL DEFAULT 1,
    -- once billed: the billing, its invoice, and the rounded minutes, rate and amount billed
    AbrechnungID INTEGER,
    RechnungNr TEXT(50),
    RechnungDatum DATETIME,
    AbrMinuten INTEGER,
    AbrSatz CURRENCY,
    AbrBetrag CURRENCY
);

CREATE TABLE Typen (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung TEXT(255),
    zuord INTEGER,
    Beschreibung LONGTEXT,
    del YESNO NOT NULL DEFAULT 0
);

CREATE TABLE Auftraggeber (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung TEXT(255),
    StrasseNr TEXT(255),
    PLZ TEXT(50),
    Ort TEXT(255),
    Bemerkungen LONGTEXT,
    del YESNO NOT NULL DEFAULT 0,
    Stundensatz CURRENCY,
    -- rounding of each entry's effort: an interval in minutes (0 none), 0 up, 1 commercial, 2 down
    Rundung INTEGER,
    RundungArt INTEGER
);

CREATE TABLE Kategorien (
    nr INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung TEXT(255),
    pos INTEGER,
    Bemerkungen LONGTEXT,
    del YESNO NOT NULL DEFAULT 0
);

CREATE TABLE Prio (
    nr INTEGER PRIMARY KEY AUTOINCREMENT,
    Prio TEXT(255),
    pos INTEGER,
    Bemerkungen LONGTEXT,
    del YESNO NOT NULL DEFAULT 0
);

CREATE TABLE Status (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung TEXT(255),
    Bemerkungen LONGTEXT,
    del YESNO NOT NULL DEFAULT 0
);

CREATE TABLE HumanResources (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung TEXT(255),
    StrasseNr TEXT(255),
    PLZ TEXT(50),
    Ort TEXT(255),
    Email TEXT(255),
    Telefon TEXT(255),
    Fax TEXT(255),
    Bemerkungen LONGTEXT,
    del YESNO NOT NULL DEFAULT 0
);

CREATE TABLE Optionen (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ARefresh INTEGER,
    Tabstop INTEGER,
    FarbSchema INTEGER,
    -- billing: VAT in percent (empty: 19), the sender of statements, the invoice number pattern
    MwStSatz CURRENCY,
    Absender LONGTEXT,
    RechnungMuster TEXT(255)
);

-- A billing: the invoice that took a project's billable entries of a period.
CREATE TABLE Abrechnungen (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PRID INTEGER,
    RechnungNr TEXT(50),
    RechnungDatum DATETIME,
    Von DATETIME,
    Bis DATETIME,
    Netto CURRENCY,
    MwStSatz CURRENCY,
    MwSt CURRENCY,
    Brutto CURRENCY
);

-- A running stopwatch, one per user: kept here so that a crash or a restart loses nothing.
CREATE TABLE Stoppuhr (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Benutzer TEXT(255),
    PRID INTEGER,
    AID INTEGER,
    Beginn DATETIME,
    Abzug DATETIME
);

-- The task list of a project, the follow-up list and the effort totals.
CREATE INDEX AufgabenProjekt ON Aufgaben (AProjectnr);
CREATE INDEX AufgabenWiedervorlage ON Aufgaben (AWV);
-- The follow-up list reads the due dates of the open tasks only, not those of every done one.
CREATE INDEX AufgabenFaellig ON Aufgaben (AWV) WHERE AErledigt IS NULL;
CREATE INDEX ZeitenProjekt ON PRZeiten (PRID);
CREATE INDEX ZeitenAufgabe ON PRZeiten (AID);
-- The entries of a billing, and the open copy of a recurring task's series.
CREATE INDEX ZeitenAbrechnung ON PRZeiten (AbrechnungID);
CREATE INDEX AufgabenSerie ON Aufgaben (ASerie);
-- One running stopwatch per user, also when two sessions start one at the same moment, and an
-- invoice number given once.
CREATE UNIQUE INDEX StoppuhrBenutzer ON Stoppuhr (Benutzer);
CREATE UNIQUE INDEX AbrechnungenNummer ON Abrechnungen (RechnungNr);
-- The effort of a period by month: the entries in the order of their month (yyyymm) and project,
-- with the date and effort beside, so that the sums are read from the index alone and need no
-- sorting. A statement finds it only through the same expression (entryMonthSql).
CREATE INDEX ZeitenMonat ON PRZeiten (CAST(strftime('%Y%m', VonDatum + 2415018.5) AS INTEGER), PRID, VonDatum, Aufwand);
