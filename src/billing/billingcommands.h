#pragma once

#include "billing/billingservice.h"

#include <QObject>

class BillingDialog;
class BillingsDialog;
class QAction;
class QWidget;
class ReportEngine;
class Tdm;

// The commands of billing: "Abrechnung…" for the current project (one action, placed by the
// main window in the project list's menu and on the project page's tool bar) and
// "Abrechnungen…" (the billings of all projects), with the dialogs they show, made once.
class BillingCommands : public QObject {
    Q_OBJECT
public:
    BillingCommands(Tdm& dm, ReportEngine& engine, QWidget* window, QObject* parent = nullptr);
    ~BillingCommands() override;

    QAction* billingAction() const { return m_billing; }   // "Abrechnung…"
    QAction* billingsAction() const { return m_billings; } // "Abrechnungen…"
    BillingDialog* billingDialog() const { return m_billingDialog; }
    BillingsDialog* billingsDialog() const { return m_billingsDialog; }
    BillingService& service() { return m_service; }

    // "Abrechnung…": the dialog for the current row of Projekte; nothing without one.
    void showBilling();
    void showBillings();

Q_SIGNALS:
    // Entries were marked billed or billings taken back.
    void entriesChanged();

private:
    Tdm& m_dm;
    BillingService m_service;
    QAction* m_billing;
    QAction* m_billings;
    BillingDialog* m_billingDialog;
    BillingsDialog* m_billingsDialog;
};
