/*
 * Builds the period and project choice for exporting times and turns it into a TimeEntrySelection;
 * the dialog never writes anything itself. showFor refills the fields and shows the dialog without
 * blocking. exportClicked checks the fields through selection() and passes the result to the hook,
 * and the dialog closes only when the hook takes it.
 */
#include "export/timeexportdialog.h"

#include "data/datetimevalue.h"
#include "masterdata/datefield.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TimeExportDialog::TimeExportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TimeExportDialog"));
    setWindowTitle(QStringLiteral("Zeiten exportieren"));
    // Input to the program's other windows is blocked while the dialog is open, even though
    // showFor returns at once.
    setWindowModality(Qt::ApplicationModal);

    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("DatumVon"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("DatumBis"));
    m_projects = new QComboBox(this);
    m_projects->setObjectName(QStringLiteral("CB_Projekte"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Von:"), m_from);
    form->addRow(QStringLiteral("Bis:"), m_to);
    form->addRow(QStringLiteral("Projekte:"), m_projects);

    m_exportButton = new QPushButton(QStringLiteral("&Exportieren…"), this);
    m_exportButton->setObjectName(QStringLiteral("BTN_Export"));
    // As the default button it also runs when Enter is pressed in a date field.
    m_exportButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("A&bbrechen"), this);
    m_cancelButton->setObjectName(QStringLiteral("BTN_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_exportButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    // The dialog keeps the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_exportButton, &QPushButton::clicked, this, guarded([this] { exportClicked(); }));
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TimeExportDialog::showFor(const QDate& today, const SelectedProject& project) {
    // Kept for selection(), which copies the project number and client whichever entry is chosen.
    m_project = project;
    const TimeEntrySelection month = TimeEntrySelection::previousMonth(today);
    m_from->setText(DateTimeValue::shortDateText(month.from));
    m_to->setText(DateTimeValue::shortDateText(month.to));
    // The choices are rebuilt on each call, each storing its Projects value as item data. Without
    // a project there is only "alle", and the client entry appears only when the project also has
    // a client.
    m_projects->clear();
    m_projects->addItem(QStringLiteral("alle"), int(TimeEntrySelection::All));
    if (project.nr != 0) {
        m_projects->addItem(QStringLiteral("ausgewähltes Projekt"),
                            int(TimeEntrySelection::OneProject));
        if (!project.client.isEmpty())
            m_projects->addItem(
                QStringLiteral("alle Projekte des Auftraggebers %1").arg(project.client),
                int(TimeEntrySelection::OneClient));
    }
    m_projects->setCurrentIndex(0);
    show();
    raise();
    // Raising and activating brings an already open dialog to the front when it is shown again.
    activateWindow();
    m_from->setFocus();
}

TimeEntrySelection TimeExportDialog::selection(QString* error) const {
    TimeEntrySelection selection;
    const auto date = [&](const DateField* field, const QString& label) {
        const std::optional<QDate> parsed = DateTimeValue::parseShortDate(field->text());
        // Only the first problem is reported. An unreadable date becomes an invalid QDate.
        if (!parsed && error && error->isEmpty())
            *error = QStringLiteral("Bitte geben Sie bei „%1“ ein Datum ein.").arg(label);
        return parsed.value_or(QDate());
    };
    selection.from = date(m_from, QStringLiteral("Von:"));
    selection.to = date(m_to, QStringLiteral("Bis:"));
    // The order is compared only when no earlier message was set, that is, when both dates parsed.
    if (error && error->isEmpty() && selection.from > selection.to)
        *error = QStringLiteral("Das Datum bei „Von:“ liegt nach dem bei „Bis:“.");
    selection.projects = TimeEntrySelection::Projects(m_projects->currentData().toInt());
    selection.project = m_project.nr;
    selection.client = m_project.client;
    return selection;
}

void TimeExportDialog::exportClicked() {
    QString error;
    const TimeEntrySelection chosen = selection(&error);
    if (!error.isEmpty()) {
        MessageDialogs::instance().message(error);
        return;
    }
    // With no hook set, or a hook returning false because no file was chosen, the dialog stays
    // open.
    if (m_export && m_export(chosen))
        accept();
}
