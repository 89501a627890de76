/*
 * Builds the "Datensicherung" window and keeps it in step with BackupService: the list shows
 * copies(), and every edit of the settings fields goes straight back through setSettings(). Copy
 * jobs run in the service; its jobStarted and jobFinished signals disable and then re-enable the
 * copy buttons and set the status line. Restoring takes the selected row, asks for confirmation
 * and hands the copy to the hook the main window sets. Once setServer() names a server, the list
 * stays empty and the copy, restore and folder buttons and the automatic box are disabled.
 */
#include "backup/backupdialog.h"

#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "platform/settingsstore.h"
#include "platform/shellservices.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Title = QStringLiteral("Datensicherung");

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // With auto-default off, none of these buttons becomes the dialog's default, so Enter in the
    // folder field or a spin box presses none of them.
    b->setAutoDefault(false);
    return b;
}

QSpinBox* countField(QWidget* parent, const char* name) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    // Up to 999 periods of each kind; 0 keeps no copy for that kind in the rotation.
    field->setRange(0, 999);
    return field;
}

QString sizeText(qint64 bytes) {
    // German separators and base-1024 units with one decimal, e.g. 1536 bytes shows as "1,5 KB".
    return QLocale(QLocale::German, QLocale::Germany)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

BackupDialog::BackupDialog(BackupService& service, QWidget* mainWindow)
    : QDialog(mainWindow), m_service(service), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("Datensicherung"));
    setWindowTitle(Title);
    setWindowModality(Qt::ApplicationModal);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LV_Sicherungen"));
    m_list->setHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                             QStringLiteral("Größe"), QStringLiteral("Art")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(true);
    m_list->setMinimumSize(420, 200);

    m_backupNow = button(this, "BTN_JetztSichern", QStringLiteral("&Jetzt sichern"));
    m_restoreButton = button(this, "BTN_Wiederherstellen", QStringLiteral("&Wiederherstellen…"));
    m_openFolder = button(this, "BTN_OrdnerOeffnen", QStringLiteral("&Ordner öffnen"));
    m_close = button(this, "BTN_Schliessen", QStringLiteral("S&chließen"));

    m_automatic = new QCheckBox(QStringLiteral("Automatisch sichern"), this);
    m_automatic->setObjectName(QStringLiteral("CB_Automatisch"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("ED_Ordner"));
    m_daily = countField(this, "SE_Taeglich");
    m_weekly = countField(this, "SE_Woechentlich");
    m_monthly = countField(this, "SE_Monatlich");

    auto* note = new QLabel(QStringLiteral("Die Dokumentenordner der Projekte sind nicht Teil der "
                                           "Sicherungen; sichern Sie sie gesondert."),
                            this);
    note->setObjectName(QStringLiteral("LB_Dokumente"));
    note->setWordWrap(true);
    m_serverNote = new QLabel(this);
    m_serverNote->setObjectName(QStringLiteral("LB_Server"));
    m_serverNote->setWordWrap(true);
    // Shown only by setServer() with a non-empty name.
    m_serverNote->hide();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LB_Status"));
    m_status->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_backupNow, m_restoreButton, m_openFolder})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);

    auto* form = new QFormLayout;
    form->addRow(m_automatic);
    form->addRow(QStringLiteral("Sicherungsordner:"), m_folder);
    form->addRow(QStringLiteral("Tägliche Sicherungen:"), m_daily);
    form->addRow(QStringLiteral("Wöchentliche Sicherungen:"), m_weekly);
    form->addRow(QStringLiteral("Monatliche Sicherungen:"), m_monthly);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_serverNote);
    layout->addLayout(top, 1);
    layout->addWidget(m_status);
    layout->addLayout(form);
    layout->addWidget(note);

    connect(m_backupNow, &QPushButton::clicked, this, guarded([this] { BTN_JetztSichernClick(); }));
    connect(m_restoreButton, &QPushButton::clicked, this,
            guarded([this] { BTN_WiederherstellenClick(); }));
    connect(m_openFolder, &QPushButton::clicked, this,
            guarded([this] { BTN_OrdnerOeffnenClick(); }));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Every change is stored at once: nothing typed is lost when the dialog closes.
    const auto store = guarded([this] { storeSettings(); });
    connect(m_automatic, &QCheckBox::toggled, this, store);
    connect(m_folder, &QLineEdit::editingFinished, this, store);
    for (QSpinBox* count : {m_daily, m_weekly, m_monthly})
        connect(count, &QSpinBox::valueChanged, this, store);
    connect(&m_service, &BackupService::jobStarted, this, guarded([this] { jobStarted(); }));
    connect(&m_service, &BackupService::jobFinished, this,
            [this](const BackupOutcome& outcome) { runGuarded([&] { jobFinished(outcome); }); });
}

void BackupDialog::setServer(const QString& server) {
    m_server = server;
    m_serverNote->setText(
        QStringLiteral("Die Datenbank liegt auf dem Datenbankserver %1. Sichern Sie sie mit den "
                       "Mitteln des Servers (z. B. pg_dump).")
            .arg(server));
    // An empty name hides the note again and re-enables copying unless a job is running.
    m_serverNote->setVisible(!server.isEmpty());
    enableCopying(server.isEmpty() && !m_service.busy());
}

void BackupDialog::enableCopying(bool enabled) {
    // On a server nothing here copies or restores.
    const bool file = m_server.isEmpty();
    m_backupNow->setEnabled(file && enabled);
    m_restoreButton->setEnabled(file && enabled);
    // The folder button and the automatic box depend only on file versus server, not on a running
    // job.
    m_openFolder->setEnabled(file);
    m_automatic->setEnabled(file);
}

void BackupDialog::showDialog() {
    showSettings();
    refreshList();
    // A job may still be running from an earlier opening or an automatic start; then its status
    // text stays and the copy buttons stay disabled.
    const bool busy = m_service.busy();
    enableCopying(!busy);
    if (!busy)
        m_status->clear();
    // Sized and centred over the main window only when it comes up; an open dialog keeps its place
    // and is just raised.
    if (!isVisible()) {
        adjustSize();
        if (m_mainWindow && m_mainWindow->isVisible()) {
            QRect frame = geometry();
            frame.moveCenter(m_mainWindow->geometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void BackupDialog::showSettings() {
    // The setters below fire toggled and valueChanged; m_filling makes storeSettings() ignore
    // them, so half-filled fields are never written back.
    m_filling = true;
    const BackupSettings settings = m_service.settings();
    m_automatic->setChecked(settings.automatic);
    // An empty setting shows the folder the service derives, so the user sees where copies go.
    m_folder->setText(settings.folder.isEmpty() ? m_service.folder() : settings.folder);
    m_daily->setValue(settings.daily);
    m_weekly->setValue(settings.weekly);
    m_monthly->setValue(settings.monthly);
    m_filling = false;
}

void BackupDialog::storeSettings() {
    if (m_filling)
        return;
    BackupSettings settings = m_service.settings();
    settings.automatic = m_automatic->isChecked();
    // The default folder stays the default while it is shown unchanged, so it follows the
    // database when that moves.
    const QString folder = m_folder->text().trimmed();
    const QString shown = settings.folder.isEmpty() ? m_service.folder() : settings.folder;
    // Clearing the field stores an empty folder, which the service again reads as the default.
    if (folder != shown)
        settings.folder = folder;
    settings.daily = m_daily->value();
    settings.weekly = m_weekly->value();
    settings.monthly = m_monthly->value();
    m_service.setSettings(settings);
    // Changed counts change which copies rotate() labels as daily, weekly or monthly, so the list
    // is rebuilt.
    refreshList();
}

void BackupDialog::refreshList() {
    // A server's database has no copies here.
    m_copies = m_server.isEmpty() ? m_service.copies() : QList<BackupCopy>();
    m_list->clear();
    for (const BackupCopy& copy : m_copies) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, copy.taken.date().toString(QStringLiteral("dd.MM.yyyy")));
        item->setText(1, copy.taken.time().toString(QStringLiteral("HH:mm")));
        item->setText(2, sizeText(copy.size));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, backupKindText(copy.kind));
    }
    // copies() sorts newest first, so the newest copy is the top row and is selected.
    if (!m_copies.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // The last column, the kind, is left to the header's stretch.
    for (int column = 0; column < 3; ++column)
        m_list->resizeColumnToContents(column);
}

void BackupDialog::BTN_JetztSichernClick() {
    // Its progress and result arrive through jobStarted and jobFinished; while a job runs nothing
    // starts.
    m_service.startManual();
}

void BackupDialog::jobStarted() {
    enableCopying(false);
    m_status->setText(QStringLiteral("Die Datenbank wird gesichert …"));
}

void BackupDialog::jobFinished(const BackupOutcome& outcome) {
    // enableCopying() still keeps the buttons off on a server.
    enableCopying(true);
    m_status->setText(outcome.message);
    if (isVisible())
        refreshList();
    // What the automatic copy meets, the main window reports.
    if (!outcome.automatic && outcome.status != BackupOutcome::Status::Done)
        MessageDialogs::instance().error(Title, outcome.message);
}

void BackupDialog::BTN_WiederherstellenClick() {
    // -1 when no row is current.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_copies.size()) {
        MessageDialogs::instance().message(QStringLiteral(
            "Bitte wählen Sie die Sicherung aus, die wiederhergestellt werden soll."));
        return;
    }
    // Taken by value, since refreshList() after the restore replaces m_copies.
    const BackupCopy copy = m_copies.at(row);
    const QString text =
        QStringLiteral("Die Datenbank wird durch die Sicherung vom %1 %2 ersetzt. Fortfahren?")
            .arg(copy.taken.date().toString(QStringLiteral("dd.MM.yyyy")),
                 copy.taken.time().toString(QStringLiteral("HH:mm")));
    if (MessageDialogs::instance().yesNoQuestion(Title, text) != MessageDialogs::Answer::Yes)
        return;
    // Without a hook the confirmed restore does nothing.
    if (!m_restore)
        return;
    // On failure the hook throws, which leaves this method before the list refresh and the success
    // text.
    m_restore(copy);
    refreshList();
    m_status->setText(QStringLiteral("Die Sicherung vom %1 %2 wurde wiederhergestellt.")
                          .arg(copy.taken.date().toString(QStringLiteral("dd.MM.yyyy")),
                               copy.taken.time().toString(QStringLiteral("HH:mm"))));
}

void BackupDialog::BTN_OrdnerOeffnenClick() {
    // The default folder may not exist yet: copyOrThrow() makes it only at the first copy.
    ShellServices::instance().openDocument(m_service.folder());
}
