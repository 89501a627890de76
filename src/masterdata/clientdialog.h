#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class Dataset;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class Tdm;

// "Auftraggeber": the clients (not flagged deleted, in German order) and for the selected one
// its address, remarks, hourly rate and the rounding of each time entry's effort. A client is
// added with "&Neu"; the name of an existing client is shown, not changed here, since projects
// carry a copy of it (the master tables editor renames). "&Speichern" stores the client; moving
// to another client or closing with changes asks first. After a rate or a rounding changed the
// value of the client's projects' time is worked out again in the same write. Modal over the
// whole program while shown, centred on the main window, created once and shown again.
class ClientDialog : public QDialog {
    Q_OBJECT
public:
    ClientDialog(Tdm& dm, QWidget* mainWindow);
    ~ClientDialog() override;

    // Reads the clients afresh and shows the dialog on the first of them.
    void showModal();

    // "&Neu": an empty client to be named (after asking about unsaved changes).
    void BTN_NeuClick();
    // "&Speichern": the client as the fields show it; false when it was refused or could not
    // be stored (the user has heard why, the fields keep what was typed).
    bool BTN_SpeichernClick();
    // "S&chließen", Escape and the window's close button: asks about unsaved changes first.
    void BTN_SchliessenClick();

    // Whether a field differs from the client as read (or, for a new one, from empty).
    bool modified() const;

    QListWidget* LB_Auftraggeber = nullptr;
    QLineEdit* ED_Bezeichnung = nullptr;
    QLineEdit* ED_StrasseNr = nullptr;
    QLineEdit* ED_PLZ = nullptr;
    QLineEdit* ED_Ort = nullptr;
    QPlainTextEdit* ED_Bemerkungen = nullptr;
    QLineEdit* ED_Stundensatz = nullptr;
    QComboBox* CB_Rundung = nullptr;
    QComboBox* CB_RundungArt = nullptr;
    QPushButton* BTN_Neu = nullptr;
    QPushButton* BTN_Speichern = nullptr;
    QPushButton* BTN_Schliessen = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Values {
        QString name, street, zip, city, remarks, rate;
        int interval = 0;
        int mode = 0;
        friend bool operator==(const Values&, const Values&) = default;
    };

    void buildWindow();
    void centreOverMainWindow();
    // Reads the clients and selects the one with that key (the first when none has it).
    void reload(int selectId);
    void fillList();
    // Shows the client of the dataset's row; -1: no client (empty fields, nothing to edit).
    void showRow(int row);
    void showValues(const Values& values);
    Values shownValues() const;
    void setInterval(int minutes);
    void enableFields(bool enabled);
    // Before leaving the client shown: true when the user let it go (stored or discarded).
    bool mayLeave();
    void rowChosen(int listRow);
    bool store();
    bool refuse(QWidget* field, const QString& text);

    Tdm& m_dm;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<Dataset> m_clients;
    QList<int> m_rowOfEntry; // the dataset's row of each list entry
    int m_row = -1;          // the dataset's row shown; -1 for none or a new client
    bool m_adding = false;   // the fields hold a new client
    Values m_loaded;
};
