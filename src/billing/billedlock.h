#pragma once

#include "platform/orbentaerror.h"

#include <QDate>
#include <QString>
#include <optional>

class Connection;

// The invoice that holds billed time: an entry is billed once it carries a billing (AbrechnungID)
// or an invoice number. Billed time is what the customer was charged for, so it is never changed
// or deleted any more; only taking the billing back frees it again.
struct BilledInvoice {
    QString number;      // may be empty when only the billing's key is known
    QDate date;          // invalid when none is stored
    bool others = false; // the project or task holds time of further invoices too
};

// A change refused because it would alter billed time; the text names the invoice.
class BilledTimeError : public OrbentaError {
public:
    using OrbentaError::OrbentaError;
};

// Finds billed entries and refuses changes to them. Each check reads what is stored now; a
// write that changes entries runs it again inside its own transaction, after locking the rows a
// billing locks too (the project's row), so a billing by another user in between is seen.
namespace BilledLock {

// The invoice of the entry, or of the newest invoice among the entries of a task or project;
// nullopt when nothing there is billed.
std::optional<BilledInvoice> ofEntry(Connection& connection, int id);
std::optional<BilledInvoice> ofTask(Connection& connection, int anr);
std::optional<BilledInvoice> ofProject(Connection& connection, int nr);

// "Rechnung R-2026-014 vom 30.11.2026" ("und weitere" after it when there are others).
QString invoiceText(const BilledInvoice& invoice);

// Throw BilledTimeError when the entry, or an entry of the task or the project, is billed.
void refuseEntryChange(Connection& connection, int id);
void refuseTaskDeletion(Connection& connection, int anr, const QString& title);
void refuseProjectDeletion(Connection& connection, int nr, const QString& title);

} // namespace BilledLock
