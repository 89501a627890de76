/*
 * Builds and runs the dialog for choosing a PostgreSQL database. showFor fills the fields from the
 * current DBPath and notes a folder holding a file database. enteredAddress validates the fields
 * for both the test button and OK. testConnection only reports what ServerProbe finds. accept
 * probes again and asks questions according to whether the database is unreachable, foreign, empty
 * or the program's own. It then lets prepareDatabase create tables or copy the file data in, and
 * only after that closes and emits serverChosen. Each probe and the copy block the window under a
 * wait cursor.
 */
#include "serverdialog/serverdialog.h"

#include "data/connection.h"
#include "data/databasetransfer.h"
#include "data/pgengine.h"
#include "data/serverprobe.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Title = QStringLiteral("Datenbankserver");

// The wait cursor while the server is asked; the window does not take input meanwhile.
class WaitCursor {
public:
    // The override cursor set here is restored when the object goes out of scope, including when
    // an exception leaves that scope.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The field is parented to the form's parent widget, so the form must be added to the outer layout
// before fields are added, as the constructor does.
QLineEdit* addField(QFormLayout* form, const QString& name, const QString& caption) {
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(name);
    form->addRow(caption, edit);
    return edit;
}

QPushButton* addButton(QHBoxLayout* row, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, row->parentWidget());
    button->setObjectName(name);
    // autoDefault is off so that Enter in a field triggers only OK, the one default button.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

ServerDialog::ServerDialog(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("ServerDialog"));
    setWindowTitle(Title);
    setWindowModality(Qt::ApplicationModal);

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    m_server = addField(form, QStringLiteral("serverEdit"), QStringLiteral("Server:"));
    m_port = addField(form, QStringLiteral("portEdit"), QStringLiteral("Port:"));
    // An empty port field leaves address.port at its default, and showFor shows a port only when
    // it is above 0.
    m_port->setPlaceholderText(QStringLiteral("5432"));
    m_database = addField(form, QStringLiteral("databaseEdit"), QStringLiteral("Datenbank:"));
    m_user = addField(form, QStringLiteral("userEdit"), QStringLiteral("Benutzer:"));
    m_ssl = new QComboBox(this);
    m_ssl->setObjectName(QStringLiteral("sslCombo"));
    // In the order of ServerAddress::Ssl.
    m_ssl->addItems(
        {QStringLiteral("bevorzugt"), QStringLiteral("erforderlich"), QStringLiteral("aus")});
    form->addRow(QStringLiteral("SSL:"), m_ssl);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("testResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(m_result);

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    m_test = addButton(buttons, QStringLiteral("testButton"), QStringLiteral("Verbindung &testen"));
    buttons->addStretch(1);
    m_ok = addButton(buttons, QStringLiteral("okButton"), QStringLiteral("OK"));
    m_ok->setDefault(true);
    m_cancel = addButton(buttons, QStringLiteral("cancelButton"), QStringLiteral("A&bbrechen"));

    connect(m_test, &QPushButton::clicked, this, guarded([this] { testConnection(); }));
    connect(m_ok, &QPushButton::clicked, this, guarded([this] { accept(); }));
    connect(m_cancel, &QPushButton::clicked, this, &ServerDialog::reject);
    setMinimumWidth(420);
}

void ServerDialog::showFor(const QString& dbPath) {
    // Trimmed so that a DBPath differing only by spaces still equals the entered URI in accept.
    m_current = dbPath.trimmed();
    m_fileFolder.clear();
    ServerAddress address;
    // A server URI fills the fields. Anything else is taken as a folder (the working directory
    // when empty), which is kept as the copy source only when it holds ORBTData.mdb.
    if (Connection::isServerUri(m_current)) {
        address = ServerAddress::fromUri(m_current);
    } else {
        const QString folder = m_current.isEmpty() ? QDir::currentPath() : m_current;
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("ORBTData.mdb"))))
            m_fileFolder = folder;
    }
    // For a file database the address stays default-constructed, so the fields show its defaults.
    m_server->setText(address.host);
    m_port->setText(address.port > 0 ? QString::number(address.port) : QString());
    m_database->setText(address.database);
    m_user->setText(address.user);
    m_ssl->setCurrentIndex(int(address.ssl));
    m_result->clear();
    m_server->setFocus();
    show();
    raise();
    activateWindow();
}

std::optional<ServerAddress> ServerDialog::enteredAddress() {
    // The lambda's std::nullopt converts to the function's optional. Focus and selection go to the
    // wrong field so it can be retyped.
    const auto refuse = [](QLineEdit* field, const QString& text) {
        MessageDialogs::instance().message(text);
        field->setFocus();
        field->selectAll();
        return std::nullopt;
    };
    ServerAddress address;
    address.host = m_server->text().trimmed();
    address.database = m_database->text().trimmed();
    address.user = m_user->text().trimmed();
    address.ssl = ServerAddress::Ssl(m_ssl->currentIndex());
    // Checks run in field order (server, port, database) and the first wrong field stops with its
    // message; the user name may stay empty.
    if (address.host.isEmpty())
        return refuse(m_server, QStringLiteral("Bitte geben Sie den Server an."));
    const QString port = m_port->text().trimmed();
    if (!port.isEmpty()) {
        bool number = false;
        // toInt fails on text like "54a" and on values outside int, both caught through number.
        // Values like "0" or "70000" fail the range check instead.
        address.port = port.toInt(&number);
        if (!number || address.port < 1 || address.port > 65535)
            return refuse(m_port, QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein."));
    }
    if (address.database.isEmpty())
        return refuse(m_database, QStringLiteral("Bitte geben Sie die Datenbank an."));
    return address;
}

void ServerDialog::testConnection() {
    const std::optional<ServerAddress> address = enteredAddress();
    if (!address)
        return;
    m_result->setText(QStringLiteral("Die Verbindung wird getestet …"));
    // repaint draws the label immediately, because the probe below blocks the event loop.
    m_result->repaint();
    ServerProbe probe;
    {
        // Scoped to the probe alone, so the normal cursor is back before the result is shown.
        WaitCursor wait;
        probe = ServerProbe::inspect(address->uri());
    }
    if (!probe.reached) {
        m_result->setText(QStringLiteral("Keine Verbindung. %1").arg(probe.reason));
        return;
    }
    QString text = QStringLiteral("Die Verbindung steht. ");
    switch (probe.content) {
    case ServerProbe::Content::Empty:
        text += QStringLiteral("Die Datenbank ist leer; die Tabellen von Orbenta werden mit OK "
                               "angelegt.");
        break;
    case ServerProbe::Content::Program:
        text += QStringLiteral("Die Datenbank enthält die Tabellen von Orbenta (Schemaversion %1)")
                    .arg(probe.schemaVersion);
        // A program database without data ends with a note, for example "(Schemaversion 7), aber
        // noch keine Daten."
        text += probe.holdsData ? QStringLiteral(".") : QStringLiteral(", aber noch keine Daten.");
        break;
    case ServerProbe::Content::Foreign:
        text += QStringLiteral("Die Datenbank enthält Tabellen, die nicht zu Orbenta gehören.");
        break;
    }
    m_result->setText(text);
}

void ServerDialog::accept() {
    const std::optional<ServerAddress> address = enteredAddress();
    if (!address)
        return;
    const QString uri = address->uri();
    // An unchanged address closes the dialog without probing, touching the database or emitting
    // serverChosen.
    if (uri == m_current) {
        QDialog::accept();
        return;
    }
    MessageDialogs& dialogs = MessageDialogs::instance();
    ServerProbe probe;
    {
        WaitCursor wait;
        probe = ServerProbe::inspect(uri);
    }
    const QString database = address->database;
    if (!probe.reached) {
        // An unreachable server can still be chosen after a yes; in that case no tables are made
        // and nothing is copied.
        if (dialogs.yesNoQuestion(
                Title, probe.reason + QStringLiteral("\n\nSoll der Server trotzdem "
                                                     "als Datenbank festgelegt "
                                                     "werden?")) != MessageDialogs::Answer::Yes)
            return;
    } else if (probe.content == ServerProbe::Content::Foreign) {
        // A foreign database is refused outright, and the dialog stays open with focus on the
        // database field.
        dialogs.message(QStringLiteral("Die Datenbank »%1« enthält Tabellen, die nicht zu "
                                       "Orbenta gehören. Bitte wählen Sie eine leere "
                                       "Datenbank oder eine Datenbank von Orbenta.")
                            .arg(database));
        m_database->setFocus();
        return;
    } else {
        const bool empty = probe.content == ServerProbe::Content::Empty;
        const bool makeTables =
            empty && dialogs.yesNoQuestion(
                         Title, QStringLiteral("Die Datenbank »%1« ist leer. Sollen die "
                                               "Tabellen von Orbenta darin angelegt werden?")
                                    .arg(database)) == MessageDialogs::Answer::Yes;
        // Copying is offered only when there is a file database folder and the target will hold
        // the program's tables without data. That means either an empty database whose tables the
        // user agreed to create, or a program database with no data. An empty database whose
        // tables were declined gets neither tables nor a copy.
        const bool offerCopy =
            !m_fileFolder.isEmpty() && (makeTables || (!empty && !probe.holdsData));
        if (!prepareDatabase(uri, database, makeTables, offerCopy))
            return;
    }
    QDialog::accept();
    // serverChosen is emitted only after the dialog has been accepted.
    emit serverChosen(uri);
}

bool ServerDialog::prepareDatabase(const QString& uri, const QString& database, bool makeTables,
                                   bool offerCopy) {
    MessageDialogs& dialogs = MessageDialogs::instance();
    // The path with native separators appears only in the question; DatabaseTransfer is given the
    // folder.
    const QString file =
        QDir::toNativeSeparators(QDir(m_fileFolder).filePath(QStringLiteral("ORBTData.mdb")));
    // The accepted copy branch returns in every case, so makeTables is not acted on when the user
    // chose to copy.
    if (offerCopy &&
        dialogs.yesNoQuestion(Title, QStringLiteral("Sollen die Daten der bisherigen Datenbank "
                                                    "%1 in die Datenbank »%2« auf dem Server "
                                                    "kopiert werden?")
                                         .arg(file, database)) == MessageDialogs::Answer::Yes) {
        DatabaseTransfer transfer(m_fileFolder, uri);
        bool copied = false;
        QString why;
        try {
            WaitCursor wait;
            copied = transfer.run();
            // When the transfer refused values, their text explains the failure; otherwise its
            // general report is shown.
            if (!copied)
                why = transfer.refusedValues().isEmpty() ? transfer.reportText()
                                                         : transfer.refusedText();
        } catch (const DataError& e) {
            why = e.message();
        }
        if (!copied) {
            dialogs.error(QStringLiteral("Orbenta"),
                          QStringLiteral("Die Daten konnten nicht kopiert werden.\n%1").arg(why));
            return false;
        }
        dialogs.message(
            QStringLiteral("Die Daten wurden vollständig in die Datenbank »%1« kopiert.")
                .arg(database));
        return true;
    }
    // Reached when copying was not offered or was declined.
    if (!makeTables)
        return true;
    try {
        WaitCursor wait;
        // A separate connection used only for creating the schema, living within this try block.
        Connection connection;
        connection.setConnectionString(uri);
        connection.open();
        PgEngine::createSchema(connection);
    } catch (const DataError& e) {
        dialogs.error(
            QStringLiteral("Orbenta"),
            QStringLiteral("Die Tabellen konnten nicht angelegt werden.\n%1").arg(e.message()));
        return false;
    }
    return true;
}
