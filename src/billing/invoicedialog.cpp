/*
 * Builds the invoice dialog and keeps its proposed number in step with the date. ask stores the
 * caller's proposal and mark hooks, fills in today's date and its proposed number, and shows the
 * dialog without blocking. Edits of the date re-run the proposal until the user types into the
 * number field. OK checks both fields before handing them to the mark hook, whose answer decides
 * whether the dialog closes.
 */
#include "billing/invoicedialog.h"

#include "data/datetimevalue.h"
#include "masterdata/datefield.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InvoiceDialog::InvoiceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InvoiceDialog"));
    setWindowTitle(QStringLiteral("Als abgerechnet markieren"));
    // Input to the other windows is blocked while the dialog is open, yet ask returns at once
    // because it uses show rather than exec.
    setWindowModality(Qt::ApplicationModal);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("ED_RechnungNr"));
    m_number->setMaxLength(50);
    m_number->setMinimumWidth(200);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("DatumRechnung"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Rechnungsnummer:"), m_number);
    form->addRow(QStringLiteral("Rechnungsdatum:"), m_date);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BTN_OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("A&bbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BTN_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    // SetFixedSize sizes the dialog to its contents and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // textEdited fires only on user edits, not on setText, so the proposals filled in by ask and
    // dateEdited never count as typed.
    connect(m_number, &QLineEdit::textEdited, this, [this] { m_numberTyped = true; });
    // Both leaving the date field and picking a date refresh the proposal.
    connect(m_date, &QLineEdit::editingFinished, this, guarded([this] { dateEdited(); }));
    connect(m_date, &DateField::datePicked, this, guarded([this] { dateEdited(); }));
    connect(m_ok, &QPushButton::clicked, this, guarded([this] { okClicked(); }));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InvoiceDialog::ask(const QDate& today, Proposal propose, MarkHook mark) {
    m_propose = std::move(propose);
    m_mark = std::move(mark);
    // Reset on each ask, so a number typed in an earlier round no longer freezes the proposal.
    m_numberTyped = false;
    m_date->setText(DateTimeValue::shortDateText(today));
    // Without a proposal hook the number starts empty.
    m_number->setText(m_propose ? m_propose(today) : QString());
    show();
    raise();
    activateWindow();
    m_number->setFocus();
    m_number->selectAll();
}

void InvoiceDialog::dateEdited() {
    // The proposal follows the date (the year may begin a new count) until a number is typed.
    if (m_numberTyped || !m_propose)
        return;
    // A date that does not parse leaves the current number as it is.
    if (const std::optional<QDate> date = DateTimeValue::parseShortDate(m_date->text()))
        m_number->setText(m_propose(*date));
}

void InvoiceDialog::okClicked() {
    // The number is trimmed before the empty check and passed to the hook trimmed, so blanks alone
    // count as empty.
    const QString number = m_number->text().trimmed();
    if (number.isEmpty()) {
        MessageDialogs::instance().message(
            QStringLiteral("Bitte geben Sie eine Rechnungsnummer ein."));
        m_number->setFocus();
        return;
    }
    const std::optional<QDate> date = DateTimeValue::parseShortDate(m_date->text());
    if (!date) {
        MessageDialogs::instance().message(
            QStringLiteral("Bitte geben Sie bei „Rechnungsdatum:“ ein Datum ein."));
        m_date->setFocus();
        return;
    }
    // Without a hook, or when it returns false, the dialog stays open with its entries kept.
    if (m_mark && m_mark(number, *date))
        accept();
}
