#pragma once

#include "billing/rates.h"
#include "data/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One time entry on a statement.
struct BillingLine {
    int entryId = 0;       // PRZeiten.ID
    int taskId = 0;        // AID, 0 without a task
    double date = 0;       // VonDatum (days, as stored)
    double startTime = 0;  // VonUhrzeit (time of day, 0 when empty)
    double endDate = 0;    // BisDatum
    double endTime = 0;    // BisUhrzeit
    QString description;   // Bezeichnung, or the task's title (ABezeichnung) when that is empty
    QString person;        // Bearbeiter
    double effortDays = 0; // Aufwand as stored, untouched
    int roundedMinutes = 0;
    std::optional<Currency> rate; // empty: no rate anywhere, amount 0
    RateSource rateSource = RateSource::None;
    Currency amount; // to the cent

    bool hasRate() const { return rate.has_value(); }
};

// What the billable, not yet billed time of a project in a period is worth: the entries whose
// VonDatum lies from `from` to `to` (both inclusive), that are Abrechenbar and have no
// AbrechnungID, in the order of date and start time (then ID); each with its rounded minutes,
// rate and amount; the sums: net = the lines' amounts, VAT = net x the options' percentage to
// the cent, gross = net + VAT.
struct BillingStatement {
    int project = 0;
    QString projectTitle;
    QString projectNumber; // Pojektnummer
    QDate from;
    QDate to;
    ClientTerms client;
    QList<BillingLine> lines;
    Currency net;
    Currency vatPercent; // Optionen.MwStSatz, 19 when empty
    Currency vat;
    Currency gross;

    bool isEmpty() const { return lines.isEmpty(); }
    // How many lines have no rate anywhere (they bill 0; the dialog shows which).
    int linesWithoutRate() const;
    qint64 totalRoundedMinutes() const;
};
