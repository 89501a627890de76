/*
 * Shows Qt file dialogs for opening one file, opening several files and saving, or, in scripted
 * mode, records each request and answers from per-call queues instead. Each dialog that is shown
 * comes from a static create function, runs modally through exec and is deleted by a unique_ptr on
 * every return. The open dialogs take a pipe-separated filter that qtFilter turns into Qt's form.
 * The save dialog takes Qt-style filters directly and leaves the overwrite question to
 * replaceAllowed.
 */
#include "platform/filedialogs.h"

#include "platform/germanfilecolumns.h"
#include "platform/messagedialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

// "Orbenta Datenbank|ORBTData.mdb|Alle Dateien|*.*" -> "Orbenta Datenbank (ORBTData.mdb);;..."
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Walks the caption/pattern pairs, and the bound stops before an unpaired last part; for
    // example "A|*.a;*.b|B|*.*" gives "A (*.a *.b);;B (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        // Qt separates the patterns within one filter by spaces, so semicolons become spaces and
        // simplified collapses any extra whitespace.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns.simplified());
    }
    // An odd trailing part is kept as a filter of its own, so "A|*.a|B" gives "A (*.a);;B"; an
    // empty one, left by a trailing pipe, is dropped.
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        filters << parts.last();
    return filters.join(QLatin1String(";;"));
}

} // namespace

FileDialogs& FileDialogs::instance() {
    static FileDialogs dialogs;
    return dialogs;
}

QString FileDialogs::openFile(QWidget* parent, const QString& title, const QString& filter,
                              const QString& initialFolder) {
    if (m_scripted) {
        m_requests.append({title, filter, initialFolder});
        // Scripted results are consumed in order, and once the queue is empty every call answers
        // as a cancel.
        return m_results.isEmpty() ? QString() : m_results.takeFirst();
    }
    const std::unique_ptr<QFileDialog> dialog(
        createOpenFileDialog(parent, title, filter, initialFolder));
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    // value(0) yields an empty text if nothing is selected.
    return dialog->selectedFiles().value(0);
}

QFileDialog* FileDialogs::createOpenFileDialog(QWidget* parent, const QString& title,
                                               const QString& filter,
                                               const QString& initialFolder) {
    auto* dialog = new QFileDialog(parent, title, initialFolder, qtFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setProxyModel(new GermanFileColumns(dialog));
    return dialog;
}

QStringList FileDialogs::openFiles(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& initialFolder) {
    if (m_scripted) {
        m_requests.append({title, filter, initialFolder});
        return m_fileLists.isEmpty() ? QStringList() : m_fileLists.takeFirst();
    }
    const std::unique_ptr<QFileDialog> dialog(
        createOpenFilesDialog(parent, title, filter, initialFolder));
    if (dialog->exec() != QDialog::Accepted)
        return QStringList();
    return dialog->selectedFiles();
}

QFileDialog* FileDialogs::createOpenFilesDialog(QWidget* parent, const QString& title,
                                                const QString& filter,
                                                const QString& initialFolder) {
    // Reuses the single-file setup, including filter and proxy, and only widens the file mode.
    QFileDialog* dialog = createOpenFileDialog(parent, title, filter, initialFolder);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setSizeGripEnabled(true);
    return dialog;
}

FileDialogs::SaveChoice FileDialogs::saveFile(QWidget* parent, const QString& title,
                                              const QStringList& filters,
                                              const QString& proposedPath) {
    if (m_scripted) {
        m_requests.append({title, filters.join(QLatin1String(";;")), proposedPath});
        // A default SaveChoice has an empty path, which is the cancel value.
        return m_saveChoices.isEmpty() ? SaveChoice{} : m_saveChoices.takeFirst();
    }
    const std::unique_ptr<QFileDialog> dialog(
        createSaveFileDialog(parent, title, filters, proposedPath));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // indexOf gives -1 when the chosen filter text is not in filters, and max turns that into 0.
    return {dialog->selectedFiles().value(0),
            std::max(0, int(filters.indexOf(dialog->selectedNameFilter())))};
}

QFileDialog* FileDialogs::createSaveFileDialog(QWidget* parent, const QString& title,
                                               const QStringList& filters,
                                               const QString& proposedPath) {
    auto* dialog = new QFileDialog(parent, title, proposedPath);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters);
    // The caller asks about an existing file once it knows the extension.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setProxyModel(new GermanFileColumns(dialog));
    // Prefills the name field with the proposed path.
    dialog->selectFile(proposedPath);
    return dialog;
}

void FileDialogs::scriptSaveChoices(const QList<SaveChoice>& choices) {
    m_saveChoices.append(choices);
}

void FileDialogs::setScripted(bool scripted) {
    m_scripted = scripted;
}

void FileDialogs::scriptResults(const QStringList& results) {
    m_results.append(results);
}

void FileDialogs::scriptFileLists(const QList<QStringList>& choices) {
    m_fileLists.append(choices);
}

bool FileDialogs::replaceAllowed(const QString& path) {
    // A path with no file behind it needs no question.
    if (!QFileInfo::exists(path))
        return true;
    // Only an explicit Yes allows the write; No, or escaping the box, keeps the file.
    return MessageDialogs::instance().yesNoQuestion(
               QStringLiteral("Datei ersetzen?"),
               QStringLiteral("Die Datei „%1“ gibt es schon. Soll sie ersetzt werden?")
                   .arg(QFileInfo(path).fileName())) == MessageDialogs::Answer::Yes;
}
