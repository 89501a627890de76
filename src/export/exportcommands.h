#pragma once

#include "export/tableexport.h"

#include <QObject>
#include <functional>

class DatasetList;
class Tdm;
class TimeExportDialog;
class QProgressDialog;
class QWidget;

// "Exportieren…" of the lists and "Zeiten exportieren…": asks for the file in the program's
// save dialog (the list's title and today's date proposed in the documents folder), asks before
// replacing a file, and writes it with a progress dialog whose "Abbrechen" stops it.
class ExportCommands : public QObject {
    Q_OBJECT
public:
    ExportCommands(Tdm& dm, QWidget* window, QObject* parent = nullptr);
    ~ExportCommands() override;

    void exportList(const DatasetList& list);
    // Shows "Zeiten exportieren" for the project selected on the overview.
    void exportTimes();
    TimeExportDialog* timeExportDialog() const { return m_timeDialog; }

    // The save dialog's filters, the Excel workbook first.
    static QStringList filters();
    // "<title> <yyyy-MM-dd>.xlsx" in the documents folder.
    static QString proposedPath(const QString& title);

    // The progress dialog of the export running; nullptr when none runs.
    QProgressDialog* progressDialog() const { return m_progress; }

Q_SIGNALS:
    // While an export runs, after each step it reports.
    void progressed(qint64 rowsWritten);

private:
    // Asks for the file; an empty text when the user cancels or will not replace the file.
    QString chooseFile(QWidget* parent, const QString& title, ExportFormat& format);
    void write(const QString& path, ExportFormat format, ExportSource& source,
               const QString& sheetName);

    Tdm& m_dm;
    QWidget* m_window;
    TimeExportDialog* m_timeDialog;
    QProgressDialog* m_progress = nullptr;
};
