#pragma once

#include "data/serveraddress.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Datenbankserver": server, port, database, user and SSL of a database on a PostgreSQL server.
// "Verbindung testen" connects (at most the five seconds of the connect timeout) and tells
// whether it worked and what the database holds. OK checks the input, readies the database
// (an empty one gets the program's tables, and the data of the file database in use may be
// copied in) and hands the URI on through serverChosen; the caller stores it. Shown modal over
// the main window; no password is kept.
class ServerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServerDialog(QWidget* mainWindow);

    // Opens the dialog for the database in use (DBPath): its fields filled when that is a
    // server's URI; a database folder is the one offered for copying.
    void showFor(const QString& dbPath);

    void accept() override;

signals:
    // OK on a database other than the one in use, ready to be worked on.
    void serverChosen(const QString& uri);

private:
    // The address typed; nothing (after a message) when a field is wrong.
    std::optional<ServerAddress> enteredAddress();
    void testConnection();
    // Makes the program's tables, or copies the file database in; false after a failure.
    bool prepareDatabase(const QString& uri, const QString& database, bool makeTables,
                         bool offerCopy);

    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QComboBox* m_ssl;
    QLabel* m_result;
    QPushButton* m_test;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_current;    // DBPath as it was
    QString m_fileFolder; // the database folder in use, when it holds a database file
};
