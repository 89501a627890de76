#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

class DateField;
class QLineEdit;
class QPushButton;

// "Als abgerechnet markieren": asks for the invoice ("Rechnungsnummer:", the next number of the
// user's pattern proposed; "Rechnungsdatum:", today) before lines are marked billed. Shown
// without blocking; "&OK" hands number and date to the hook, which returns true when the lines
// were marked, and closes then. A number the user did not type follows the date.
class InvoiceDialog : public QDialog {
    Q_OBJECT
public:
    using MarkHook = std::function<bool(const QString& number, const QDate& date)>;
    using Proposal = std::function<QString(const QDate& date)>;

    explicit InvoiceDialog(QWidget* parent = nullptr);

    void ask(const QDate& today, Proposal propose, MarkHook mark);

    QLineEdit* numberField() const { return m_number; }
    DateField* dateField() const { return m_date; }

private:
    void dateEdited();
    void okClicked();

    QLineEdit* m_number;
    DateField* m_date;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_numberTyped = false;
    Proposal m_propose;
    MarkHook m_mark;
};
