#pragma once

#include "billing/billingservice.h"

#include <QDialog>
#include <QList>

class Connection;
class QPushButton;
class QTableWidget;
class ReportEngine;
class StatementReport;

// "Abrechnungen": the billings (invoice number, date, project, period, net, gross), newest
// first, of all projects or of one. "Abrechnung &zurücknehmen" takes the selected billing back
// after a question, so that its entries are billable again; "&Vorschau" prints the billed
// statement again as the report "Leistungsnachweis" with its invoice. Shown without blocking,
// modal to the application.
class BillingsDialog : public QDialog {
    Q_OBJECT
public:
    BillingsDialog(BillingService& service, Connection& connection, ReportEngine& engine,
                   QWidget* parent = nullptr);
    ~BillingsDialog() override;

    // project 0: the billings of all projects.
    void showFor(int project = 0);
    void reload();

    const QList<Billing>& billings() const { return m_billings; }
    QTableWidget* list() const { return m_list; }

    void takeBackClicked();
    void previewClicked();

Q_SIGNALS:
    // A billing was taken back: its entries are billable again.
    void billingTakenBack();

private:
    const Billing* selected() const;
    void updateButtons();

    BillingService& m_service;
    Connection& m_connection;
    ReportEngine& m_engine;
    int m_project = 0;
    QList<Billing> m_billings;
    QTableWidget* m_list;
    QPushButton* m_takeBackButton;
    QPushButton* m_previewButton;
    QPushButton* m_closeButton;
};
