/*
 * Creates the two billing actions and both dialogs once, when the object is built; triggering an
 * action only fills and shows its dialog. The BillingService built on dm.ADOConnection1 is held
 * here and passed by reference to both dialogs. Those dialogs are children of window rather than
 * of this object, so this object must outlive any use of them. Changes reported by either dialog
 * are passed on as entriesChanged.
 */
#include "billing/billingcommands.h"

#include "billing/billingdialog.h"
#include "billing/billingsdialog.h"
#include "data/tdm.h"
#include "platform/guarded.h"

#include <QAction>
#include <QIcon>
#include <QStyle>
#include <QWidget>

BillingCommands::BillingCommands(Tdm& dm, ReportEngine& engine, QWidget* window, QObject* parent)
    : QObject(parent), m_dm(dm), m_service(dm.ADOConnection1) {
    m_billing = new QAction(QStringLiteral("Abrechnung…"), this);
    m_billing->setObjectName(QStringLiteral("Abrechnung1"));
    m_billing->setIcon(
        QIcon::fromTheme(QStringLiteral("accessories-calculator"),
                         window->style()->standardIcon(QStyle::SP_FileDialogInfoView)));
    m_billings = new QAction(QStringLiteral("Abrechnungen…"), this);
    m_billings->setObjectName(QStringLiteral("Abrechnungen1"));

    m_billingDialog = new BillingDialog(m_service, dm.ADOConnection1, engine, window);
    m_billingsDialog = new BillingsDialog(m_service, dm.ADOConnection1, engine, window);

    connect(m_billing, &QAction::triggered, this, guarded([this] { showBilling(); }));
    connect(m_billings, &QAction::triggered, this, guarded([this] { showBillings(); }));
    connect(m_billingDialog, &BillingDialog::entriesChanged, this,
            &BillingCommands::entriesChanged);
    connect(m_billingsDialog, &BillingsDialog::billingTakenBack, this,
            &BillingCommands::entriesChanged);
}

BillingCommands::~BillingCommands() = default;

void BillingCommands::showBilling() {
    Dataset& projects = m_dm.Projekte;
    // Without an open Projekte dataset or a current row there is no project to bill, so nothing is
    // shown.
    if (!projects.active() || projects.recNo() < 0)
        return;
    m_billingDialog->showFor(projects.fieldByName(QStringLiteral("Nr")).asInteger(),
                             projects.fieldByName(QStringLiteral("Bezeichnung")).asString());
}

void BillingCommands::showBillings() {
    m_billingsDialog->showFor(0);
}
