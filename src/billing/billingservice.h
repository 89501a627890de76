#pragma once

#include "billing/billingstatement.h"
#include "data/dataerror.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// A billing refused for a reason the user can act on, with the German text to show: nothing
// of it was stored.
class BillingRefused : public DataError {
public:
    using DataError::DataError;
};

// One row of Abrechnungen with its project.
struct Billing {
    int id = 0;
    int project = 0;
    QString projectTitle;
    QString projectNumber;
    QString invoiceNumber;
    QDate invoiceDate;
    QDate from;
    QDate to;
    Currency net;
    Currency vatPercent;
    Currency vat;
    Currency gross;
    int entryCount = 0; // the entries it billed
};

// The invoice a billed entry belongs to.
struct InvoiceMark {
    int billingId = 0;
    QString invoiceNumber;
    QDate invoiceDate;
    // "Rechnung R-2026-014 vom 30.11.2026"
    QString text() const;
};

// Billing the time of a project: the statement of a period, marking it billed, taking a billing
// back, the list of billings and the next invoice number. Throws DataError for engine errors,
// BillingRefused for what the user can correct.
class BillingService {
public:
    explicit BillingService(Connection& connection);

    // The statement of the project's billable, unbilled entries from `from` to `to`.
    BillingStatement statement(int project, const QDate& from, const QDate& to) const;

    // Marks exactly the statement's entries billed with the invoice number and date, in one
    // write: the row of Abrechnungen (its sums as the statement shows them) and on each entry
    // AbrechnungID, RechnungNr, RechnungDatum, AbrMinuten, AbrSatz and AbrBetrag. The
    // statement is read again inside the write; when it is no longer the same (an entry billed,
    // changed, added or deleted by someone else meanwhile) nothing is stored and BillingRefused
    // asks to reload. Refused too: an empty statement, an empty invoice number or one already
    // used, an invalid date. Returns the new billing's ID. The project's value is kept.
    // Billings wait for each other (the project's row, then the options' row), so two users
    // cannot give one number twice.
    int markBilled(const BillingStatement& statement, const QString& invoiceNumber,
                   const QDate& invoiceDate);

    // Takes a billing back in one write: its entries lose the billing's columns and are
    // billable again, the row of Abrechnungen is deleted. A billing already gone is refused.
    void takeBack(int billingId);

    // The billings, newest invoice date first (then the highest ID); project 0: of all projects.
    QList<Billing> billings(int project = 0) const;

    // The next invoice number for an invoice of that date, from the pattern of the options
    // (Optionen.RechnungMuster, defaultPattern() when empty) and the numbers already used.
    QString proposeInvoiceNumber(const QDate& invoiceDate) const;
    // The pattern's placeholders: {JJJJ} the year, {JJ} its last two digits, {MM} the month,
    // {TT} the day, {N...} a running number with as many digits as N's (more when it grows).
    // The running number continues after the highest one used with the same fixed parts
    // ("R-2026-013" gives "R-2026-014"; a new year begins at 001). A pattern without {N...}
    // gets "-{NNN}" at its end.
    static QString proposeInvoiceNumber(const QString& pattern, const QDate& invoiceDate,
                                        const QStringList& usedNumbers);
    static QString defaultPattern() { return QStringLiteral("R-{JJJJ}-{NNN}"); }

    // The options: the VAT percentage (19 when empty), the sender's lines, the pattern as stored.
    Currency vatPercent() const;
    QStringList senderLines() const;
    QString invoicePattern() const;

    // The invoice of a billed entry, nothing when it is not billed (or does not exist).
    std::optional<InvoiceMark> invoiceOfEntry(int entryId) const;
    // The first billed entry's invoice among a project's or a task's entries (for refusing to
    // delete them), nothing when none is billed.
    std::optional<InvoiceMark> invoiceInProject(int project) const;
    std::optional<InvoiceMark> invoiceInTask(int task) const;

private:
    Connection& m_connection;
};
