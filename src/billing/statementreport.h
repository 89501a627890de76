#pragma once

#include "printing/dataconnection.h"
#include "printing/reportoutput.h"
#include "printing/reportrenderer.h"
#include "printing/reporttable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

struct BillingStatement;
class ReportEngine;
class QWidget;

// The report "Leistungsnachweis" of a statement. The report engine reads its lines through the
// data connection RVLeistungen and everything else (sender, client, project, period, invoice,
// sums) from the one row of RVAbrechnung; both are on the engine while it runs the report.
//
// RVLeistungen: Datum, Bezeichnung, Bearbeiter, Minuten, Aufwand ("1:30"), AbrMinuten,
// AbrAufwand, Satz, Betrag. RVAbrechnung: Absender, Empfaenger (lines), Auftraggeber, Projekt,
// Projektnummer, Von, Bis, RechnungNr, RechnungDatum (empty unless billed), Minuten, Aufwand,
// AbrMinuten, AbrAufwand, Netto, MwStSatz, MwStBez ("MwSt. 19 %"), MwSt, Brutto.
class StatementReport {
public:
    static inline const QString ReportName = QStringLiteral("Leistungsnachweis");

    struct Invoice {
        QString number;
        QDate date;
    };

    explicit StatementReport(ReportEngine& engine);
    ~StatementReport();
    StatementReport(const StatementReport&) = delete;
    StatementReport& operator=(const StatementReport&) = delete;

    // What the next run prints; with an invoice when it prints a billing.
    void fill(const BillingStatement& statement, const QStringList& senderLines,
              const std::optional<Invoice>& invoice = std::nullopt);

    // The report in the engine's preview; written as a PDF file. False when nothing was made
    // (no report of that name, the run stopped). Throw as the engine does.
    bool preview(QWidget* parent);
    bool writePdf(const QString& file, QWidget* parent);
    // Lays the report out without any window (the benchmark). Throws ReportError.
    RenderedReport render();

    const ReportTable& lines() const { return m_lines; }
    const ReportTable& header() const { return m_header; }

private:
    bool run(ReportOutput::Destination destination, const QString& file, QWidget* parent);

    ReportEngine& m_engine;
    ReportTable m_lines;
    ReportTable m_header;
    DataConnection m_linesConnection;
    DataConnection m_headerConnection;
};
