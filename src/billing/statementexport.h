#pragma once

#include "export/tableexport.h"

struct BillingStatement;

// A statement as a table for the CSV file: the lines (Datum, Tätigkeit, Bearbeiter, Aufwand,
// gerundet, Satz, Betrag), then an empty row and the sums "Netto" (with the efforts' totals),
// the VAT ("MwSt. 19 %") and "Brutto", their amounts in the column "Betrag". Amounts are exact
// to the cent, written as the CSV file writes amounts ("1234,50").
class StatementExport : public ExportSource {
public:
    explicit StatementExport(const BillingStatement& statement);

    QVector<ExportColumn> columns() const override;
    qint64 rowCount() const override;
    bool next() override;
    QVariant value(int column) const override;

private:
    const BillingStatement& m_statement;
    qint64 m_row = -1;
    qint64 m_totalMinutes = 0;
};
