#pragma once

#include "billing/billingstatement.h"

#include <QDialog>
#include <memory>

class BillingService;
class BillingsDialog;
class Connection;
class DateField;
class InvoiceDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class ReportEngine;
class StatementModel;
class StatementReport;

// "Abrechnung": the billable, not yet billed time entries of one project in a period ("Von:",
// "Bis:", last month unless changed) with date, description, person, effort, rounded effort,
// rate and amount, the sums "Netto", the VAT and "Brutto"; changing the period recomputes. The
// buttons "&Vorschau" (the report "Leistungsnachweis" in the preview), "&PDF…", "&CSV…",
// "Als &abgerechnet markieren…" (asks for the invoice number and date, then marks the lines
// billed, and the list empties), "Abrech&nungen…" (the billings of the project) and
// "S&chließen". A period without lines says so in the list, and the buttons that need lines
// are disabled. Shown without blocking, modal to the application.
class BillingDialog : public QDialog {
    Q_OBJECT
public:
    BillingDialog(BillingService& service, Connection& connection, ReportEngine& engine,
                  QWidget* parent = nullptr);
    ~BillingDialog() override;

    // Shows the dialog for the project (Projects.Nr and title), proposing the month before
    // today's.
    void showFor(int project, const QString& projectTitle);

    // The statement as the list shows it.
    const BillingStatement& statement() const { return m_statement; }
    InvoiceDialog* invoiceDialog() const { return m_invoice; }
    BillingsDialog* billingsDialog() const { return m_billings; }

    // The buttons' commands.
    void recompute();
    void previewClicked();
    void pdfClicked();
    void csvClicked();
    void markBilledClicked();
    void billingsClicked();

Q_SIGNALS:
    // Entries were marked billed or billings taken back: lists that show them are out of date.
    void entriesChanged();

private:
    // The file to write, asked for in the program's save dialog; empty when cancelled or the
    // user will not replace an existing one.
    QString chooseFile(const QString& title, const QString& filter, const QString& extension);
    void showStatement();
    void showNoLines(const QString& why);
    void markBilled(const QString& number, const QDate& date);

    BillingService& m_service;
    std::unique_ptr<StatementReport> m_report;
    int m_project = 0;
    QString m_projectTitle;
    BillingStatement m_statement;

    DateField* m_from;
    DateField* m_to;
    QStackedWidget* m_listArea;
    QTableView* m_list;
    StatementModel* m_model;
    QLabel* m_noLines;
    QLabel* m_withoutRate;
    QLabel* m_net;
    QLabel* m_vatLabel;
    QLabel* m_vat;
    QLabel* m_gross;
    QPushButton* m_previewButton;
    QPushButton* m_pdfButton;
    QPushButton* m_csvButton;
    QPushButton* m_markButton;
    QPushButton* m_billingsButton;
    QPushButton* m_closeButton;
    InvoiceDialog* m_invoice;
    BillingsDialog* m_billings;
};
