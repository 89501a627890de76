#pragma once

#include "export/timeentrysource.h"

#include <QDialog>
#include <functional>

class DateField;
class QComboBox;
class QPushButton;

// "Zeiten exportieren": the period ("Von:", "Bis:", date fields that follow the date-entry
// rule), which projects ("Projekte:") and the buttons "&Exportieren…" and "A&bbrechen". It only
// chooses: "&Exportieren…" hands the selection to the export hook and closes once the hook has
// taken it.
class TimeExportDialog : public QDialog {
    Q_OBJECT
public:
    // The project selected on the overview, if any.
    struct SelectedProject {
        int nr = 0; // 0: none
        QString client;
    };
    // Returns true when the selection was taken (a file was chosen), false to stay open.
    using ExportHook = std::function<bool(const TimeEntrySelection&)>;

    explicit TimeExportDialog(QWidget* parent = nullptr);

    void setExportHook(ExportHook hook) { m_export = std::move(hook); }
    // Shows the dialog without blocking, proposing the month before today's.
    void showFor(const QDate& today, const SelectedProject& project);

    // The selection as the fields stand; a German message when they make none.
    TimeEntrySelection selection(QString* error) const;

private:
    void exportClicked();

    DateField* m_from;
    DateField* m_to;
    QComboBox* m_projects;
    QPushButton* m_exportButton;
    QPushButton* m_cancelButton;
    SelectedProject m_project;
    ExportHook m_export;
};
