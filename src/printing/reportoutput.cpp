/*
 * Asks where a report goes and sends the laid-out pages there: to a printer through the print
 * dialog, to the print preview, or to a PDF file. chooseOutput shows the output dialog, deliver
 * dispatches on the destination, and print, preview and writePdf paint the pages while status
 * keeps a modal status window current and throws ReportCancelled once the user stops. The status
 * window is made by the first status call and removed by closeStatus, which callers run on every
 * exit. In scripted mode no window appears: choices come from a list, status texts and deliveries
 * are recorded, and printer or preview write PDF files.
 */
#include "printing/reportoutput.h"

#include "platform/messagedialogs.h"
#include "platform/orbentaerror.h"
#include "printing/reportrenderer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString OutputTitle = QStringLiteral("Output Options");
const QString StatusTitle = QStringLiteral("Report Status");
const QString PreviewTitle = QStringLiteral("Report Vorschau");

QString defaultFolder() {
    // Worked out once per program run: the documents folder when it exists, otherwise the home
    // folder.
    static QString folder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    return folder;
}

// The folder of the last PDF written stays the suggestion for this run of the program.
QString& lastFolder() {
    static QString folder;
    return folder;
}

class OutputOptionsDialog : public QDialog {
public:
    OutputOptionsDialog(QWidget* parent, const QString& defaultFile) : QDialog(parent) {
        setObjectName(QStringLiteral("OutputOptions"));
        setWindowTitle(OutputTitle);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* layout = new QVBoxLayout(this);

        auto* group = new QGroupBox(QStringLiteral("Ausgabe an"), this);
        auto* choices = new QVBoxLayout(group);
        m_printer = new QRadioButton(QStringLiteral("&Drucker"), group);
        m_printer->setObjectName(QStringLiteral("RB_Printer"));
        m_preview = new QRadioButton(QStringLiteral("&Vorschau"), group);
        m_preview->setObjectName(QStringLiteral("RB_Preview"));
        m_file = new QRadioButton(QStringLiteral("Datei (&PDF)"), group);
        m_file->setObjectName(QStringLiteral("RB_File"));
        choices->addWidget(m_printer);
        choices->addWidget(m_preview);
        choices->addWidget(m_file);

        auto* fileRow = new QHBoxLayout;
        fileRow->setContentsMargins(20, 0, 0, 0);
        // The suggested name, folder plus report name plus ".pdf", comes from chooseOutput.
        m_fileName = new QLineEdit(defaultFile, group);
        m_fileName->setObjectName(QStringLiteral("ED_FileName"));
        m_fileName->setMinimumWidth(320);
        m_browse = new QPushButton(QStringLiteral("D&urchsuchen …"), group);
        m_browse->setObjectName(QStringLiteral("BTN_Browse"));
        fileRow->addWidget(m_fileName, 1);
        fileRow->addWidget(m_browse);
        choices->addLayout(fileRow);
        layout->addWidget(group);

        auto* buttons = new QDialogButtonBox(this);
        QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("BTN_OK"));
        ok->setDefault(true);
        QPushButton* cancel =
            buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("BTN_Cancel"));
        layout->addWidget(buttons);

        connect(buttons, &QDialogButtonBox::accepted, this, [this] { tryAccept(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // toggled fires on checking and unchecking, so leaving Datei disables the file name row
        // again.
        connect(m_file, &QRadioButton::toggled, this, [this] { updateFileRow(); });
        connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });
        m_printer->setChecked(true); // the printer by default
        updateFileRow();
        // The dialog keeps the size of its first layout; enabling the file row does not change it.
        setFixedSize(sizeHint());
    }

    ReportOutput::Choice choice() const {
        ReportOutput::Choice c;
        // With Drucker checked neither branch runs and destination keeps Choice's default; the
        // file name is filled in whatever the destination.
        if (m_preview->isChecked())
            c.destination = ReportOutput::Destination::Preview;
        else if (m_file->isChecked())
            c.destination = ReportOutput::Destination::File;
        c.fileName = pdfName();
        return c;
    }

private:
    QString pdfName() const {
        QString name = m_fileName->text().trimmed();
        // A name without a suffix gets ".pdf": "Bericht" becomes "Bericht.pdf", while
        // "Bericht.txt" stays as typed.
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".pdf");
        return name;
    }

    void updateFileRow() {
        m_fileName->setEnabled(m_file->isChecked());
        m_browse->setEnabled(m_file->isChecked());
    }

    void browse() {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QStringLiteral("PDF-Datei speichern"),
                                         m_fileName->text(), QStringLiteral("PDF-Dateien (*.pdf)"));
        if (!chosen.isEmpty()) {
            m_fileName->setText(chosen);
            // The file dialog has asked before replacing it.
            m_replaceAgreed = chosen;
        }
    }

    // A file of that name is replaced only when the user agrees.
    bool mayReplace(const QString& name) {
        const QFileInfo info(name);
        // A dangling symbolic link does not exist yet still counts as something to replace, so the
        // user is asked about it too.
        if (!info.exists() && !info.isSymLink())
            return true;
        if (info.isDir()) {
            MessageDialogs::instance().message(
                QStringLiteral("»%1« ist ein Ordner. Bitte geben Sie den Namen einer Datei an.")
                    .arg(shownValue(QDir::toNativeSeparators(name))));
            return false;
        }
        // The name the file dialog returned is not asked about again; any later edit of the name
        // brings the question back.
        if (name == m_replaceAgreed)
            return true;
        // Only an explicit Yes allows replacing; otherwise the dialog stays open with the focus on
        // the file name.
        return MessageDialogs::instance().yesNoQuestion(
                   QStringLiteral("Datei ersetzen?"),
                   QStringLiteral("Die Datei »%1« ist in diesem Ordner bereits vorhanden.\nSoll "
                                  "sie durch den Bericht ersetzt werden?")
                       .arg(shownValue(info.fileName()))) == MessageDialogs::Answer::Yes;
    }

    void tryAccept() {
        if (m_file->isChecked()) {
            const QString name = pdfName();
            if (name.isEmpty()) {
                MessageDialogs::instance().message(
                    QStringLiteral("Bitte geben Sie den Namen der PDF-Datei an."));
                m_fileName->setFocus();
                return;
            }
            const QFileInfo info(name);
            // absoluteDir resolves a relative name against the working directory, so
            // "Berichte/x.pdf" needs a folder Berichte there.
            if (!info.absoluteDir().exists()) {
                MessageDialogs::instance().message(
                    QStringLiteral("Den Ordner »%1« gibt es nicht.")
                        .arg(shownValue(QDir::toNativeSeparators(info.absolutePath()))));
                m_fileName->setFocus();
                return;
            }
            if (!mayReplace(name)) {
                m_fileName->setFocus();
                return;
            }
        }
        // Drucker and Vorschau are accepted without any checks.
        accept();
    }

    QRadioButton* m_printer;
    QRadioButton* m_preview;
    QRadioButton* m_file;
    QLineEdit* m_fileName;
    QPushButton* m_browse;
    QString m_replaceAgreed;
};

// "Report Status": the line naming the page, and "Abbrechen", which rejects the window; so do
// Esc and the window's close button.
class ReportStatusWindow : public QDialog {
public:
    explicit ReportStatusWindow(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("ReportStatus"));
        setWindowTitle(StatusTitle);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        // Application-modal keeps the user out of the other windows while pages are made;
        // processEvents in status still lets Abbrechen through.
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 16);
        m_line = new QLabel(this);
        m_line->setObjectName(QStringLiteral("LB_Status"));
        m_line->setMinimumWidth(220);
        layout->addWidget(m_line);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* cancel =
            buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("BTN_Cancel"));
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    void setLine(const QString& text) { m_line->setText(text); }

private:
    QLabel* m_line;
};

void preparePrinter(QPrinter& printer, const RenderedReport& report) {
    // With full page the painter's origin is the paper's corner, so the report's page layout alone
    // decides where things land.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(report.title);
    printer.setCreator(QStringLiteral("Orbenta"));
}

} // namespace

ReportOutput& ReportOutput::instance() {
    // A function-local static: one output object for the whole program, made on first use.
    static ReportOutput output;
    return output;
}

QDialog* ReportOutput::createOutputDialog(QWidget* parent, const QString& defaultFile) {
    return new OutputOptionsDialog(parent, defaultFile);
}

std::optional<ReportOutput::Choice> ReportOutput::chooseOutput(QWidget* parent,
                                                               const QString& report) {
    // Counted in scripted mode too, so the records show how often the dialog would have appeared.
    ++m_dialogsShown;
    if (m_scripted)
        return m_choices.isEmpty() ? std::nullopt : m_choices.takeFirst();
    // The folder of the last PDF written is suggested before the documents folder.
    const QString folder = lastFolder().isEmpty() ? defaultFolder() : lastFolder();
    OutputOptionsDialog dialog(parent, QDir(folder).filePath(report + QStringLiteral(".pdf")));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const Choice choice = dialog.choice();
    if (choice.destination == Destination::File)
        lastFolder() = QFileInfo(choice.fileName).absolutePath();
    return choice;
}

ReportOutput::Choice ReportOutput::directChoice(Destination destination, const QString& fileName) {
    Choice choice;
    choice.destination = destination;
    choice.fileName = fileName;
    // A scripted direct call without a file uses up the next scripted entry and takes only its
    // file name; its destination is ignored, and a nullopt entry is used up too, leaving the name
    // empty.
    if (m_scripted && fileName.isEmpty() && !m_choices.isEmpty()) {
        if (const std::optional<Choice> next = m_choices.takeFirst())
            choice.fileName = next->fileName;
    }
    return choice;
}

void ReportOutput::status(QWidget* parent, const QString& text) {
    if (m_scripted) {
        m_statusTexts << text;
        return;
    }
    if (!m_statusWindow) {
        // A window whose parent is disabled could not be stopped.
        auto* window = new ReportStatusWindow(parent && parent->isEnabled() ? parent : nullptr);
        // The flag is reset only when a new window is made, so a cancel belongs to one status
        // window.
        m_cancelled = false;
        // Abbrechen, Esc and the close button all reject the window and only set the flag; the run
        // stops at the next status call.
        QObject::connect(window, &QDialog::rejected, [this] { m_cancelled = true; });
        m_statusWindow = window;
        window->setLine(text);
        window->show();
    }
    static_cast<ReportStatusWindow*>(m_statusWindow.data())->setLine(text);
    // The pages are made without returning to the event loop: here the window paints, the
    // output dialog's place on the screen is repainted, and "Abbrechen" is heard.
    QCoreApplication::processEvents();
    // Thrown from inside the renderer's progress callback, so laying out or painting unwinds
    // through the callers' guards and catch blocks.
    if (m_cancelled)
        throw ReportCancelled();
}

void ReportOutput::closeStatus() {
    if (!m_statusWindow)
        return;
    // The member is cleared before the window is touched, so a later status call makes a fresh
    // window.
    QDialog* window = m_statusWindow;
    m_statusWindow = nullptr;
    // Dropping the window's connections means it can no longer set m_cancelled once it is gone
    // from the run.
    window->disconnect();
    window->hide();
    window->deleteLater();
}

void ReportOutput::deliver(const Choice& choice, const RenderedReport& report, QWidget* parent) {
    // In scripted mode no window is shown: without a file to write, the pages are only noted.
    const bool shown = !m_scripted || !choice.fileName.isEmpty();
    switch (choice.destination) {
    case Destination::Printer:
        // The print dialog comes first; the status window shows again while printing.
        closeStatus();
        // In scripted mode the choice's file name becomes the PDF output of the printer or
        // preview; in normal use the dialogs are shown.
        if (shown)
            print(report, parent, m_scripted ? choice.fileName : QString());
        break;
    case Destination::Preview:
        closeStatus();
        if (shown)
            preview(report, parent, m_scripted ? choice.fileName : QString());
        break;
    case Destination::File:
        // A PDF is written in scripted mode too, through the same path as in normal use.
        writePdf(choice.fileName, report, parent);
        break;
    }
    // Closes the status window that painting opened again.
    closeStatus();
    if (m_scripted)
        m_deliveries.append({report.name, choice.destination, choice.fileName, report.pageCount()});
}

void ReportOutput::writePdf(const QString& fileName, const RenderedReport& report,
                            QWidget* parent) {
    const auto failed = [&](const QString& why) {
        return OrbentaError(QStringLiteral("Die Datei »%1« kann nicht geschrieben werden.\n%2")
                                .arg(QDir::toNativeSeparators(fileName), why),
                            OrbentaError::Kind::Fault);
    };
    // Written beside the old file, which it replaces only once complete.
    QSaveFile file(fileName);
    // When the path cannot be opened for writing, QSaveFile's error text becomes the second line
    // of the message, an error of kind Fault.
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    QPdfWriter writer(&file);
    writer.setPageLayout(report.pageLayout());
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Orbenta"));
    QPainter painter;
    // A painter that cannot start throws; the uncommitted save file is discarded when it is
    // destroyed.
    if (!painter.begin(&writer))
        throw failed(file.errorString());
    try {
        ReportRenderer::paint(report, painter, writer, 0, 0, [&](int page) {
            status(parent, QStringLiteral("Drucke Seite %1").arg(page));
        });
    } catch (...) {
        // On a cancel or any other exception the painter ends and the temporary file is dropped,
        // so an existing file of that name is left untouched.
        painter.end();
        file.cancelWriting();
        throw;
    }
    const bool painted = painter.end();
    // Only commit replaces the old file, and only after painting ended cleanly.
    if (!painted || !file.commit())
        throw failed(file.errorString());
}

void ReportOutput::print(const RenderedReport& report, QWidget* parent,
                         const QString& scriptedFile) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    // A scripted file skips the print dialog and prints to that PDF.
    if (!scriptedFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(scriptedFile);
    } else {
        QPrintDialog dialog(&printer, parent);
        // The dialog offers pages 1 to the page count and lets the user pick a range.
        dialog.setMinMax(1, report.pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        // Cancelling the print dialog returns quietly, and deliver still counts the report as
        // handed over.
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw OrbentaError(
            QStringLiteral("Der Drucker »%1« kann nicht drucken.").arg(printer.printerName()),
            OrbentaError::Kind::Fault);
    // Without a chosen page range 0 and 0 are passed as first and last page.
    const bool range = printer.printRange() == QPrinter::PageRange;
    try {
        ReportRenderer::paint(
            report, painter, printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0,
            [&](int page) { status(parent, QStringLiteral("Drucke Seite %1").arg(page)); });
    } catch (...) {
        // A cancelled or failed run aborts the print job before the exception goes on.
        printer.abort();
        painter.end();
        throw;
    }
    painter.end();
}

void ReportOutput::preview(const RenderedReport& report, QWidget* parent,
                           const QString& scriptedFile) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    // The preview calls this whenever it needs its pages again, so each call paints the whole
    // report anew.
    const auto paintOn = [&](QPrinter* target) {
        QPainter painter;
        if (!painter.begin(target))
            return;
        const bool range = target->printRange() == QPrinter::PageRange;
        // Runs from the preview's signal: "Abbrechen" ends the pages shown there.
        try {
            ReportRenderer::paint(report, painter, *target, range ? target->fromPage() : 0,
                                  range ? target->toPage() : 0, [&](int page) {
                                      status(parent, QStringLiteral("Drucke Seite %1").arg(page));
                                  });
        } catch (const ReportCancelled&) {
        }
        painter.end();
        // Each painting closes its own status window, as the preview may paint several times.
        closeStatus();
    };
    if (!scriptedFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(scriptedFile);
        paintOn(&printer);
        return;
    }
    // The unique_ptr destroys the dialog when preview returns; the printer it uses lives on the
    // stack of this call.
    const std::unique_ptr<QPrintPreviewDialog> dialog(createPreviewDialog(&printer, parent));
    // The dialog is the context of the connection, so the connection ends with the dialog.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(), paintOn);
    dialog->exec();
}

QPrintPreviewDialog* ReportOutput::createPreviewDialog(QPrinter* printer, QWidget* parent) {
    auto* dialog = new QPrintPreviewDialog(printer, parent);
    dialog->setObjectName(QStringLiteral("ReportPreview"));
    dialog->setWindowTitle(PreviewTitle);
    // When the preview widget is found, it opens at actual size instead of fitting the page.
    if (auto* widget = dialog->findChild<QPrintPreviewWidget*>()) {
        widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
        widget->setZoomFactor(1.0);
    }
    dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    return dialog;
}

void ReportOutput::setScripted(bool scripted) {
    m_scripted = scripted;
}

void ReportOutput::scriptChoices(const QList<std::optional<Choice>>& choices) {
    // Each entry answers one chooseOutput, or supplies the file of one directChoice, in order;
    // nullopt answers as a cancelled dialog.
    m_choices = choices;
}

// Resets the script and the records but leaves scripted mode as it is.
void ReportOutput::clearRecords() {
    m_choices.clear();
    m_dialogsShown = 0;
    m_deliveries.clear();
    m_statusTexts.clear();
}
