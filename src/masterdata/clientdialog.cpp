/*
 * Edits clients in a modal dialog, with the client names listed on the left, the chosen client's
 * fields on the right, and buttons to add, save and close. The dialog reads clients into its own
 * dataset; m_rowOfEntry maps each list entry to its dataset row, and m_loaded holds the values
 * last shown so that modified() can compare against them. Every way of leaving a client (choosing
 * another, New, Close, Escape, the window's close) passes through mayLeave, which may ask to save.
 * store checks the input and writes through append or editWatching. When rate or rounding changed,
 * it recomputes the client's project values in the same post. It then rereads the shared datasets
 * and reloads to show the stored client.
 */
#include "masterdata/clientdialog.h"

#include "billing/effortrounding.h"
#include "billing/projectvalue.h"
#include "data/currency.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "masterdata/entryform.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Serves as the window title and as the caption of the save prompt in mayLeave.
const QString Title = QStringLiteral("Auftraggeber");
// Clients come in Bezeichnung order; rows with del set are left out, also from the duplicate check
// in store.
const QString ClientsQuery =
    QStringLiteral("Select * From Auftraggeber where not del order by Bezeichnung");

QLineEdit* lineEdit(QWidget* parent, const char* name, int capacity) {
    auto* field = EntryForm::named<QLineEdit>(parent, name);
    TextCapacity::of(field)->setMaximum(capacity);
    return field;
}

QString textOf(Dataset& clients, const char* column) {
    return clients.fieldByName(QLatin1String(column)).asString();
}

int integerOf(Dataset& clients, const char* column) {
    Field field = clients.fieldByName(QLatin1String(column));
    // A null Rundung or RundungArt reads as 0, meaning no interval and the first mode entry in
    // showValues.
    return field.isNull() ? 0 : field.asInteger();
}

} // namespace

ClientDialog::ClientDialog(Tdm& dm, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_mainWindow(mainWindow),
      m_clients(std::make_unique<Dataset>(dm.ADOConnection1, QStringLiteral("Auftraggeber"))) {
    setObjectName(QStringLiteral("FormAuftraggeber"));
    setWindowTitle(Title);
    // Application-modal blocks the other windows while it shows, though showModal uses show() and
    // returns at once.
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);
    buildWindow();
}

ClientDialog::~ClientDialog() = default;

void ClientDialog::buildWindow() {
    LB_Auftraggeber = EntryForm::named<QListWidget>(this, "LB_Auftraggeber");
    LB_Auftraggeber->setSelectionMode(QAbstractItemView::SingleSelection);
    LB_Auftraggeber->setMinimumWidth(220);
    connect(LB_Auftraggeber, &QListWidget::currentRowChanged, this,
            [this](int row) { runGuarded([&] { rowChosen(row); }); });

    ED_Bezeichnung = lineEdit(this, "ED_Bezeichnung", 255);
    ED_StrasseNr = lineEdit(this, "ED_StrasseNr", 255);
    ED_PLZ = lineEdit(this, "ED_PLZ", 50);
    ED_Ort = lineEdit(this, "ED_Ort", 255);
    ED_Bemerkungen = EntryForm::named<QPlainTextEdit>(this, "ED_Bemerkungen");
    // Tab leaves the remarks instead of inserting a tab, so the tab order below works from this
    // field.
    ED_Bemerkungen->setTabChangesFocus(true);
    ED_Stundensatz = lineEdit(this, "ED_Stundensatz", 30);
    ED_Stundensatz->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ED_Stundensatz->setMaximumWidth(100);

    CB_Rundung = EntryForm::named<QComboBox>(this, "CB_Rundung");
    const QList<int> intervals = EffortRounding::intervals();
    const QStringList intervalTexts = EffortRounding::intervalTexts();
    for (int i = 0; i < intervals.size(); ++i)
        CB_Rundung->addItem(intervalTexts.at(i), intervals.at(i));
    CB_RundungArt = EntryForm::named<QComboBox>(this, "CB_RundungArt");
    CB_RundungArt->addItems(EffortRounding::modeTexts());
    // Without an interval there is nothing to round.
    connect(CB_Rundung, &QComboBox::currentIndexChanged, this, [this] {
        // An interval of 0 disables the mode choice; enableFields applies the same rule, so both
        // paths agree.
        CB_RundungArt->setEnabled(CB_Rundung->isEnabled() &&
                                  CB_Rundung->currentData().toInt() != 0);
    });

    auto* rounding = new QHBoxLayout;
    rounding->addWidget(CB_Rundung);
    rounding->addWidget(CB_RundungArt);
    rounding->addStretch(1);
    auto* rate = new QHBoxLayout;
    rate->addWidget(ED_Stundensatz);
    rate->addWidget(new QLabel(QStringLiteral("€ je Stunde"), this));
    rate->addStretch(1);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Bezeichnung:"), ED_Bezeichnung);
    form->addRow(QStringLiteral("Straße und Nr.:"), ED_StrasseNr);
    form->addRow(QStringLiteral("PLZ:"), ED_PLZ);
    form->addRow(QStringLiteral("Ort:"), ED_Ort);
    form->addRow(QStringLiteral("Bemerkungen:"), ED_Bemerkungen);
    form->addRow(QStringLiteral("Stundensatz:"), rate);
    form->addRow(QStringLiteral("Rundung:"), rounding);

    BTN_Neu = EntryForm::named<QPushButton>(this, "BTN_Neu");
    BTN_Neu->setText(QStringLiteral("&Neu"));
    BTN_Speichern = EntryForm::named<QPushButton>(this, "BTN_Speichern");
    BTN_Speichern->setText(QStringLiteral("&Speichern"));
    BTN_Schliessen = EntryForm::named<QPushButton>(this, "BTN_Schliessen");
    BTN_Schliessen->setText(QStringLiteral("S&chließen"));
    for (QPushButton* button : {BTN_Neu, BTN_Speichern, BTN_Schliessen}) {
        // With no default or auto-default button, Return in a field does not click Save or Close.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(100);
    }
    // guarded shows an error from a handler as a message, and the dialog stays open.
    connect(BTN_Neu, &QPushButton::clicked, this, guarded([this] { BTN_NeuClick(); }));
    connect(BTN_Speichern, &QPushButton::clicked, this, guarded([this] { BTN_SpeichernClick(); }));
    connect(BTN_Schliessen, &QPushButton::clicked, this,
            guarded([this] { BTN_SchliessenClick(); }));

    auto* top = new QHBoxLayout;
    top->addWidget(LB_Auftraggeber);
    top->addLayout(form, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BTN_Neu);
    buttons->addStretch(1);
    buttons->addWidget(BTN_Speichern);
    buttons->addWidget(BTN_Schliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    setTabOrder(LB_Auftraggeber, ED_Bezeichnung);
    setTabOrder(ED_Bezeichnung, ED_StrasseNr);
    setTabOrder(ED_StrasseNr, ED_PLZ);
    setTabOrder(ED_PLZ, ED_Ort);
    setTabOrder(ED_Ort, ED_Bemerkungen);
    setTabOrder(ED_Bemerkungen, ED_Stundensatz);
    setTabOrder(ED_Stundensatz, CB_Rundung);
    setTabOrder(CB_Rundung, CB_RundungArt);
    setTabOrder(CB_RundungArt, BTN_Neu);
    setTabOrder(BTN_Neu, BTN_Speichern);
    setTabOrder(BTN_Speichern, BTN_Schliessen);
    resize(680, 420);
}

void ClientDialog::showModal() {
    // Each showing rereads all clients and selects the first, so no unsaved state remains from an
    // earlier showing.
    reload(0);
    const bool place = !isVisible();
    // Placed only when first shown. The frame size before show may lack the window decorations, so
    // the second call centres again with the real size.
    if (place)
        centreOverMainWindow();
    show();
    if (place)
        centreOverMainWindow();
    raise();
    activateWindow();
    LB_Auftraggeber->setFocus(Qt::OtherFocusReason);
}

void ClientDialog::centreOverMainWindow() {
    // Only the size is kept from the current geometry. With no visible main window and no screen,
    // the dialog moves to the origin.
    QRect frame(QPoint(), frameGeometry().size());
    if (m_mainWindow && m_mainWindow->isVisible())
        frame.moveCenter(m_mainWindow->frameGeometry().center());
    else if (const QScreen* screen = QApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void ClientDialog::reload(int selectId) {
    // Closing and reopening runs the query anew, so clients that store added or changed appear.
    m_clients->close();
    m_clients->setSql(ClientsQuery);
    m_clients->open();
    fillList();
    // Without selectId the first client is chosen, or none (-1) when the list is empty. With
    // selectId 17 stored at row 3, row 3 is chosen; an unknown key keeps the first row.
    int row = m_clients->isEmpty() ? -1 : 0;
    if (selectId != 0) {
        const int key = m_clients->fieldIndex(QStringLiteral("ID"));
        for (int r = 0; r < m_clients->recordCount(); ++r)
            if (m_clients->value(r, key).toInt() == selectId)
                row = r;
    }
    // Cleared before showRow because the name field's read-only state and the enabling both depend
    // on it.
    m_adding = false;
    showRow(row);
}

void ClientDialog::fillList() {
    // Keeps clear and addItem from calling rowChosen while the entries and m_rowOfEntry are
    // rebuilt.
    const QSignalBlocker quiet(LB_Auftraggeber);
    LB_Auftraggeber->clear();
    m_rowOfEntry.clear();
    const int name = m_clients->fieldIndex(QStringLiteral("Bezeichnung"));
    for (int row = 0; row < m_clients->recordCount(); ++row) {
        LB_Auftraggeber->addItem(m_clients->text(row, name));
        // Entry i shows dataset row m_rowOfEntry[i]; rowChosen and showRow convert through this
        // list in both directions.
        m_rowOfEntry << row;
    }
}

void ClientDialog::showRow(int row) {
    m_row = row;
    Values values;
    // For row -1 the values stay default-constructed, which clears the fields for a new client or
    // an empty list.
    if (row >= 0) {
        m_clients->moveTo(row);
        Dataset& c = *m_clients;
        values = {textOf(c, "Bezeichnung"), textOf(c, "StrasseNr"),    textOf(c, "PLZ"),
                  textOf(c, "Ort"),         textOf(c, "Bemerkungen"),  textOf(c, "Stundensatz"),
                  integerOf(c, "Rundung"),  integerOf(c, "RundungArt")};
    }
    {
        const QSignalBlocker quiet(LB_Auftraggeber);
        // indexOf(-1) gives -1, which leaves no entry current while adding or with no clients.
        LB_Auftraggeber->setCurrentRow(m_rowOfEntry.indexOf(row));
    }
    enableFields(row >= 0 || m_adding);
    showValues(values);
    // m_loaded is read back from the widgets rather than taken from values, so modified() compares
    // like with like, for instance an interval that setInterval had to add.
    m_loaded = shownValues();
}

void ClientDialog::showValues(const Values& values) {
    ED_Bezeichnung->setText(values.name);
    // Projects carry the name: only a new client is named here.
    ED_Bezeichnung->setReadOnly(!m_adding);
    ED_StrasseNr->setText(values.street);
    ED_PLZ->setText(values.zip);
    ED_Ort->setText(values.city);
    ED_Bemerkungen->setPlainText(values.remarks);
    ED_Stundensatz->setText(values.rate);
    setInterval(values.interval);
    CB_RundungArt->setCurrentIndex(
        values.mode >= 0 && values.mode < CB_RundungArt->count() ? values.mode : 0);
}

// An interval another program stored, not among the choices, is shown and kept as it is.
void ClientDialog::setInterval(int minutes) {
    // A stored interval of 7 that is not among the choices is appended with its text and chosen;
    // the entry stays in the combo for later clients.
    int index = CB_Rundung->findData(minutes);
    if (index < 0) {
        CB_Rundung->addItem(EffortRounding::intervalText(minutes), minutes);
        index = CB_Rundung->count() - 1;
    }
    CB_Rundung->setCurrentIndex(index);
}

ClientDialog::Values ClientDialog::shownValues() const {
    return {ED_Bezeichnung->text(),
            ED_StrasseNr->text(),
            ED_PLZ->text(),
            ED_Ort->text(),
            ED_Bemerkungen->toPlainText(),
            ED_Stundensatz->text(),
            CB_Rundung->currentData().toInt(),
            CB_RundungArt->currentIndex()};
}

void ClientDialog::enableFields(bool enabled) {
    for (QWidget* field : std::initializer_list<QWidget*>{ED_Bezeichnung, ED_StrasseNr, ED_PLZ,
                                                          ED_Ort, ED_Bemerkungen, ED_Stundensatz,
                                                          CB_Rundung, CB_RundungArt, BTN_Speichern})
        field->setEnabled(enabled);
    // Overrides the loop for the mode box, which needs both enabling and a non-zero interval.
    CB_RundungArt->setEnabled(enabled && CB_Rundung->currentData().toInt() != 0);
}

bool ClientDialog::modified() const {
    // With no client shown and nothing being added there is nothing to save.
    return (m_row >= 0 || m_adding) && shownValues() != m_loaded;
}

bool ClientDialog::mayLeave() {
    if (!modified())
        return true;
    // A new client is named as typed; an existing one by its loaded name, as its name field is
    // read-only.
    const QString name = m_adding ? ED_Bezeichnung->text() : m_loaded.name;
    const int chosen = MessageDialogs::instance().choice(
        Title,
        QStringLiteral("Die Änderungen am Auftraggeber „%1“ sind noch nicht gespeichert. Sollen "
                       "sie gespeichert werden?")
            .arg(name),
        {QStringLiteral("&Speichern"), QStringLiteral("&Verwerfen"), QStringLiteral("A&bbrechen")});
    // Save leaves only if store succeeds, Discard leaves without saving, and any other answer
    // stays.
    if (chosen == 0)
        return store();
    return chosen == 1;
}

void ClientDialog::rowChosen(int listRow) {
    const int row = listRow >= 0 && listRow < m_rowOfEntry.size() ? m_rowOfEntry.at(listRow) : -1;
    // Choosing the shown client again does nothing; while adding, any choice goes on to mayLeave.
    if (row == m_row && !m_adding)
        return;
    const int key = m_clients->fieldIndex(QStringLiteral("ID"));
    // The key is taken before mayLeave because store reloads, and the chosen client's row can
    // shift, for instance one row down when a new client sorts before it.
    const int chosenId = row >= 0 ? m_clients->value(row, key).toInt() : 0;
    if (!mayLeave()) {
        // The client being edited stays chosen.
        const QSignalBlocker quiet(LB_Auftraggeber);
        // While adding, no entry was current, so none is restored.
        LB_Auftraggeber->setCurrentRow(m_adding ? -1 : m_rowOfEntry.indexOf(m_row));
        return;
    }
    // Storing reads the clients again: the one chosen is found by its key.
    m_adding = false;
    int chosen = -1;
    for (int r = 0; r < m_clients->recordCount(); ++r)
        if (m_clients->value(r, key).toInt() == chosenId)
            chosen = r;
    showRow(chosen);
}

void ClientDialog::BTN_NeuClick() {
    if (!mayLeave())
        return;
    m_adding = true;
    showRow(-1);
    // showRow(-1) has cleared the fields and made the name editable.
    ED_Bezeichnung->setFocus(Qt::OtherFocusReason);
}

bool ClientDialog::BTN_SpeichernClick() {
    if (m_row < 0 && !m_adding)
        return false;
    return store();
}

bool ClientDialog::refuse(QWidget* field, const QString& text) {
    MessageDialogs::instance().error(QStringLiteral("Ungültige Eingabe"), text);
    activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    return false;
}

bool ClientDialog::store() {
    const Values values = shownValues();
    // The trimmed name is checked and stored, so " Meier " is stored as "Meier".
    const QString name = values.name.trimmed();
    if (m_adding && name.isEmpty())
        return refuse(ED_Bezeichnung,
                      QStringLiteral("Bitte geben Sie die Bezeichnung des Auftraggebers ein."));
    if (m_adding) {
        // Compared without case against the listed clients, so "meier" is refused when "Meier"
        // exists.
        const int column = m_clients->fieldIndex(QStringLiteral("Bezeichnung"));
        for (int row = 0; row < m_clients->recordCount(); ++row)
            if (m_clients->text(row, column).compare(name, Qt::CaseInsensitive) == 0)
                return refuse(ED_Bezeichnung,
                              QStringLiteral("Den Auftraggeber „%1“ gibt es schon.").arg(name));
    }
    std::optional<Currency> rate;
    // An empty rate stores null (clear below); any other text must parse as a storable amount that
    // is not negative.
    if (const QString text = values.rate.trimmed(); !text.isEmpty()) {
        rate = Currency::fromText(text);
        if (!rate || !rate->isStorable())
            return refuse(ED_Stundensatz,
                          QStringLiteral("»%1« ist kein gültiger Stundensatz. Bitte einen Betrag "
                                         "wie 95 oder 87,50 eingeben.")
                              .arg(text));
        if (rate->scaled() < 0)
            return refuse(ED_Stundensatz,
                          QStringLiteral("Der Stundensatz kann nicht negativ sein."));
    }
    // Rate is compared as text, so changing "95" to "95,00" counts as changed. The mode counts
    // only with a non-zero interval: with interval 0, a mode change from 0 to 1 triggers no
    // recompute.
    const bool termsChanged = values.rate != m_loaded.rate ||
                              values.interval != m_loaded.interval ||
                              (values.interval != 0 && values.mode != m_loaded.mode);

    Dataset& clients = *m_clients;
    int id = 0;
    bool stored = false;
    // runGuarded returns false when an error escapes. The catch first cancels a pending insert or
    // edit, so the dataset is back in Browse.
    const bool ran = runGuarded([&] {
        try {
            if (m_adding) {
                clients.append();
                clients.fieldByName(QStringLiteral("Bezeichnung")).setAsString(name);
            } else {
                clients.moveTo(m_row);
                // Bezeichnung is not among these columns, matching the read-only name of an
                // existing client.
                clients.editWatching({QStringLiteral("StrasseNr"), QStringLiteral("PLZ"),
                                      QStringLiteral("Ort"), QStringLiteral("Bemerkungen"),
                                      QStringLiteral("Stundensatz"), QStringLiteral("Rundung"),
                                      QStringLiteral("RundungArt")});
            }
            const auto text = [&](const char* column, const QString& value) {
                clients.fieldByName(QLatin1String(column)).setAsString(value);
            };
            text("StrasseNr", values.street);
            text("PLZ", values.zip);
            text("Ort", values.city);
            text("Bemerkungen", values.remarks);
            Field rateField = clients.fieldByName(QStringLiteral("Stundensatz"));
            if (rate)
                rateField.setAsCurrency(*rate);
            else
                rateField.clear();
            clients.fieldByName(QStringLiteral("Rundung")).setAsInteger(values.interval);
            clients.fieldByName(QStringLiteral("RundungArt")).setAsInteger(values.mode);
            // The value of the client's projects' time follows its terms in the same write.
            Connection& connection = m_dm.ADOConnection1;
            // When the post does not succeed, the record is cancelled and store returns false,
            // leaving the shown values for another try.
            stored = EntryForm::postAskingOnConflict(clients, {}, [&] {
                if (termsChanged)
                    ProjectValue::recomputeClient(connection, name);
            });
            if (!stored) {
                clients.cancel();
                return;
            }
            // The posted record's ID goes to reload, so the list selects this client afterwards.
            id = clients.fieldByName(QStringLiteral("ID")).asInteger();
        } catch (...) {
            if (clients.state() != Dataset::State::Browse)
                clients.cancel();
            throw;
        }
    });
    // The message boxes may have taken activation, so the dialog takes it back before returning.
    activateWindow();
    if (!ran || !stored)
        return false;

    // The editors' choices and the projects' values show the change.
    runGuarded([&] {
        // Shared datasets are reread only in Browse, so an edit in progress elsewhere is not
        // interrupted. Projekte is refreshed only when the terms changed.
        if (m_dm.Auftraggeber.active() && m_dm.Auftraggeber.state() == Dataset::State::Browse) {
            m_dm.Auftraggeber.close();
            m_dm.Auftraggeber.open();
        }
        if (termsChanged && m_dm.Projekte.active() &&
            m_dm.Projekte.state() == Dataset::State::Browse)
            m_dm.Projekte.refresh();
    });
    // reload clears m_adding and sets m_loaded to the stored values, so modified() is false again.
    reload(id);
    return true;
}

void ClientDialog::BTN_SchliessenClick() {
    if (!mayLeave())
        return;
    // Only hidden; showModal rereads everything on the next showing.
    hide();
}

void ClientDialog::closeEvent(QCloseEvent* event) {
    // Ignored so the window never closes directly; BTN_SchliessenClick hides it only once mayLeave
    // agrees.
    event->ignore();
    runGuarded([this] { BTN_SchliessenClick(); });
}

void ClientDialog::reject() {
    // Escape goes through the same leave check instead of closing the dialog at once.
    runGuarded([this] { BTN_SchliessenClick(); });
}

void ClientDialog::keyPressEvent(QKeyEvent* event) {
    // Ctrl+S saves from any field and is not passed on to QDialog.
    if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_S) {
        event->accept();
        runGuarded([this] { BTN_SpeichernClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}
