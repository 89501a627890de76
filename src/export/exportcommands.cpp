/*
 * Runs exports from the user interface. A list export asks for a file and writes the list's
 * dataset in the grid's column layout. A time export opens the dialog with today's date and the
 * current project, and the dialog's hook then picks the file and writes the selected entries. Both
 * paths go through `chooseFile` and `write`. `write` shows a window-modal progress dialog, and
 * `m_progress` turns away a second export started while events are processed.
 */
#include "export/exportcommands.h"

#include "data/tdm.h"
#include "export/exportfile.h"
#include "export/listsource.h"
#include "export/timeexportdialog.h"
#include "lists/datasetlist.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/messagedialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

ExportCommands::ExportCommands(Tdm& dm, QWidget* window, QObject* parent)
    : QObject(parent), m_dm(dm), m_window(window), m_timeDialog(new TimeExportDialog(window)) {
    // The hook answers false when no file was chosen, and true after the write has run.
    m_timeDialog->setExportHook([this](const TimeEntrySelection& selection) {
        ExportFormat format = ExportFormat::Xlsx;
        const QString path = chooseFile(m_timeDialog, QStringLiteral("Zeiten"), format);
        if (path.isEmpty())
            return false;
        // The dialog goes before the progress shows, which it would block.
        m_timeDialog->accept();
        TimeEntrySource source(m_dm.ADOConnection1, selection);
        write(path, format, source, QStringLiteral("Zeiten"));
        return true;
    });
}

ExportCommands::~ExportCommands() = default;

// The order matters: `chooseFile` reads filter index 1 as CSV.
QStringList ExportCommands::filters() {
    return {QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"),
            QStringLiteral("CSV, Semikolon getrennt (*.csv)")};
}

// The proposal is "<title> <ISO date>.xlsx" in the user's documents folder.
QString ExportCommands::proposedPath(const QString& title) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(
        QStringLiteral("%1 %2.xlsx").arg(title, Clock::today().toString(Qt::ISODate)));
}

void ExportCommands::exportList(const DatasetList& list) {
    const QString title = list.panel()->title();
    ExportFormat format = ExportFormat::Xlsx;
    const QString path = chooseFile(m_window, title, format);
    if (path.isEmpty())
        return;
    ListSource source(list.dataset(), list.grid()->columnLayout());
    write(path, format, source, title);
}

void ExportCommands::exportTimes() {
    Dataset& projects = m_dm.Projekte;
    TimeExportDialog::SelectedProject project;
    // The project is filled in only when the dataset is open and on a row; otherwise it stays
    // default.
    if (projects.active() && projects.recNo() >= 0) {
        project.nr = projects.fieldByName(QStringLiteral("Nr")).asInteger();
        project.client = projects.fieldByName(QStringLiteral("Auftraggeber")).asString();
    }
    m_timeDialog->showFor(Clock::today(), project);
}

QString ExportCommands::chooseFile(QWidget* parent, const QString& title, ExportFormat& format) {
    const FileDialogs::SaveChoice choice = FileDialogs::instance().saveFile(
        parent, QStringLiteral("Exportieren"), filters(), proposedPath(title));
    if (choice.path.isEmpty())
        return QString();
    QString path = choice.path;
    // The format comes from the path, with the chosen filter as the default: index 1 means CSV,
    // any other index means XLSX.
    format = ExportFile::formatFor(path, choice.filterIndex == 1 ? ExportFormat::Csv
                                                                 : ExportFormat::Xlsx);
    // Refusing to replace a file ends the export just like a cancelled dialog.
    if (!FileDialogs::replaceAllowed(path))
        return QString();
    return path;
}

void ExportCommands::write(const QString& path, ExportFormat format, ExportSource& source,
                           const QString& sheetName) {
    // `processEvents` in the callback can start another export, and this check turns it away.
    if (m_progress)
        return; // one export at a time
    // A range of 0 to 0 shows a busy bar until a row count sets the maximum.
    QProgressDialog progress(
        QStringLiteral("„%1“ wird geschrieben …").arg(QFileInfo(path).fileName()),
        QStringLiteral("Abbrechen"), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(QStringLiteral("Exportieren"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // With both off, reaching the maximum neither hides nor resets the dialog before the write
    // ends.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const qint64 rows = source.rowCount();
    // The bar counts in thousands of rows, which fit its int range.
    if (rows > 0)
        progress.setMaximum(int(rows / 1000 + 1));
    m_progress = &progress;
    const ExportResult result =
        ExportFile::write(path, format, source, sheetName, [this, &progress](qint64 written) {
            progress.setValue(int(written / 1000));
            // The window stays responsive while the rows are written.
            QCoreApplication::processEvents();
            Q_EMIT progressed(written);
            // Returning false after a cancel makes the writer stop with a cancelled result.
            return !progress.wasCanceled();
        });
    m_progress = nullptr;
    progress.close();
    // Only a failure shows a message; a cancel ends silently.
    if (result.status == ExportResult::Failed)
        MessageDialogs::instance().message(result.error);
}
