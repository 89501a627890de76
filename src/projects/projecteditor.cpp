/*
 * Project editor: master data and remarks on the left, period, budget and progress on the right.
 * Every field is bound to the project dataset except the three dates, which the form copies in and
 * out itself. newProject appends a row and editProject starts an edit that watches the listed
 * columns. save writes the dates, posts, asking when another user changed the row, and recomputes
 * the project's value when the rate or the client changed; cancel discards the row or edit.
 * configureLookups sets how each lookup's master list is refreshed, and FormShow fills their
 * choices.
 */
#include "projects/projecteditor.h"

#include "billing/projectvalue.h"
#include "data/datetimevalue.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/donebar.h"
#include "masterdata/datefield.h"
#include "masterdata/entryform.h"
#include "masterdata/lookupfield.h"
#include "platform/clock.h"
#include "platform/guarded.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 745;
constexpr int ClientHeight = 497;

using EntryForm::label;
using EntryForm::named;
using EntryForm::panel;

// An empty date field leaves its column as it is; a text that is no date stops the save.
void storeDate(Dataset& projects, const QString& column, const QString& text) {
    // An empty field keeps the stored date, so clearing a date in the editor leaves its column
    // unchanged.
    if (text.isEmpty())
        return;
    const QDate date = EntryForm::readDate(text, QStringLiteral("'%1' ist kein gültiges Datum."));
    projects.fieldByName(column).setAsDateTime(DateTimeValue::fromDate(date));
}

} // namespace

// The first button name goes to the save button and the second to cancel, as in TForm4.
TForm3::TForm3(Tdm& dm, QWidget* mainWindow)
    : EntryDialog(mainWindow, "AdvGlowButton2", "AdvGlowButton1"), m_dm(dm) {
    setObjectName(QStringLiteral("Form3"));
    // The widgets must exist before configureLookups and setTabOrder, which dereference them.
    buildWindow();
    configureLookups();
    setTabOrder();
    setClientSize(ClientWidth, ClientHeight);
}

void TForm3::buildWindow() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);

    m_masterPanel = panel(this, "PN_Stammdaten");
    m_remarksPanel = panel(this, "PN_Bemerkungen");
    m_periodPanel = panel(this, "PN_Zeitraum");
    buildMasterPanel(m_masterPanel);
    buildPeriodPanel(m_periodPanel);

    auto* remarks = new QVBoxLayout(m_remarksPanel);
    remarks->setContentsMargins(8, 6, 8, 8);
    remarks->addWidget(label(m_remarksPanel, QStringLiteral("Bemerkungen:")));
    DBAdvMemo1 = named<BoundMemo>(m_remarksPanel, "DBAdvMemo1");
    DBAdvMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    DBAdvMemo1->setTabWidthChars(4);
    DBAdvMemo1->bind(m_dm.ProjekteDS(), QStringLiteral("Beschreibung"));
    remarks->addWidget(DBAdvMemo1);

    grid->addWidget(m_masterPanel, 0, 0);
    grid->addWidget(m_remarksPanel, 1, 0);
    // The period panel spans both rows of the right column, beside master data and remarks.
    grid->addWidget(m_periodPanel, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Only the remarks row grows in height, so extra height goes to the memo.
    grid->setRowStretch(1, 1);

    // The button row lies below, across both columns.
    grid->addLayout(buttonRow(), 2, 0, 1, 2);
}

void TForm3::buildMasterPanel(QFrame* frame) {
    auto* form = new QFormLayout(frame);
    form->setContentsMargins(8, 8, 8, 8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    DataSource* source = m_dm.ProjekteDS();

    PrNummer = named<BoundLineEdit>(frame, "PrNummer");
    PrNummer->bind(source, QStringLiteral("Pojektnummer"));
    form->addRow(label(frame, QStringLiteral("Projektnummer:")), PrNummer);

    PRBezeichnung = named<BoundLineEdit>(frame, "PRBezeichnung");
    PRBezeichnung->bind(source, QStringLiteral("Bezeichnung"));
    form->addRow(label(frame, QStringLiteral("Projektbezeichnung:")), PRBezeichnung);

    // Each lookup is created into the member passed by reference, bound to its column of the
    // project row and given a labelled form row.
    const auto lookup = [&](LookupField*& field, const char* name, const char* column,
                            const QString& caption) {
        field = named<LookupField>(frame, name);
        field->bind(source, QLatin1String(column));
        form->addRow(label(frame, caption), field);
    };
    lookup(PrTyp, "PrTyp", "Typ", QStringLiteral("Projekttyp:"));
    lookup(PrAuftraggeber, "PrAuftraggeber", "Auftraggeber", QStringLiteral("Auftraggeber:"));
    lookup(PrKatBez, "PrKatBez", "KatBez", QStringLiteral("Kategorie:"));
    lookup(PrPrio, "PrPrio", "PrioBez", QStringLiteral("Priorität:"));
    lookup(PrStatus, "PrStatus", "Status", QStringLiteral("Status:"));
    lookup(PrVerantw, "PrVerantw", "Verantw", QStringLiteral("Verantwortlicher:"));
}

void TForm3::buildPeriodPanel(QFrame* frame) {
    auto* form = new QFormLayout(frame);
    form->setContentsMargins(8, 8, 8, 8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    DataSource* source = m_dm.ProjekteDS();

    // The date fields are not bound: editProject fills them and save stores them through
    // storeDate.
    Zeitvon = named<DateField>(frame, "Zeitvon");
    ZeitBis = named<DateField>(frame, "ZeitBis");
    form->addRow(label(frame, QStringLiteral("Zeitraum:")), Zeitvon);
    // The empty label puts ZeitBis directly under Zeitvon in the Zeitraum block.
    form->addRow(QString(), ZeitBis);

    const auto text = [&](BoundLineEdit*& field, const char* name, const char* column,
                          const QString& caption) {
        field = named<BoundLineEdit>(frame, name);
        field->bind(source, QLatin1String(column));
        form->addRow(label(frame, caption), field);
    };
    text(PrGesamtZeit, "PrGesamtZeit", "GesamtZeit", QStringLiteral("Gesamt. Zeitaufwand:"));
    text(PrBudget, "PrBudget", "Budget", QStringLiteral("Budget:"));
    text(PrbenBudget, "PrbenBudget", "benBudget", QStringLiteral("verbrauchtes Budget:"));
    text(PrKM, "PrKM", "Gesamtkm", QStringLiteral("Kilometer Gesamt:"));

    PrerledigtP = named<BoundSpinBox>(frame, "PrerledigtP");
    // Percent from 0 to 100, which the done bar mirrors.
    PrerledigtP->setRange(0, 100);
    PrerledigtP->bind(source, QStringLiteral("ErledigtP"));
    PrerledigtPBar = named<DoneBar>(frame, "PrerledigtPBar");
    // Initial sync of the bar, made before the change signal is connected.
    PrerledigtPBar->setValue(PrerledigtP->value());
    auto* done = new QHBoxLayout;
    done->addWidget(PrerledigtP);
    done->addWidget(PrerledigtPBar, 1);
    form->addRow(label(frame, QStringLiteral("Erledigt:")), done);
    // Every change of the spinner's value, including one set by code, updates the bar.
    connect(PrerledigtP, &QSpinBox::valueChanged, this, [this] { PrerledigtPChange(); });

    PRErledigt = named<DateField>(frame, "PRErledigt");
    form->addRow(label(frame, QStringLiteral("Erledigt am:")), PRErledigt);

    text(PrPreis, "PrPreis", "Pauschalpreis", QStringLiteral("Pauschalpreis:"));
    // Empty: the client's rate applies.
    text(PrStundensatz, "PrStundensatz", "Stundensatz", QStringLiteral("Stundensatz:"));
}

void TForm3::configureLookups() {
    // Types, clients and categories get their query replaced on refresh, types limited to zuord=1
    // and clients to rows where del is false. Priorities and states are reopened, and the
    // responsible list is only opened when it is closed.
    PrTyp->setMasterRule(m_dm.Typen, QStringLiteral("Bezeichnung"),
                         {MasterRefresh::ReplaceQuery,
                          QStringLiteral("Select * From Typen where zuord=1"),
                          QStringLiteral("zuord"), QStringLiteral("1")});
    PrAuftraggeber->setMasterRule(m_dm.Auftraggeber, QStringLiteral("Bezeichnung"),
                                  {MasterRefresh::ReplaceQuery,
                                   QStringLiteral("Select * From auftraggeber where not del"),
                                   {},
                                   {}});
    PrKatBez->setMasterRule(
        m_dm.Kategorien, QStringLiteral("Bezeichnung"),
        {MasterRefresh::ReplaceQuery, QStringLiteral("Select * From Kategorien"), {}, {}});
    PrPrio->setMasterRule(m_dm.Prioquery, QStringLiteral("Prio"),
                          {MasterRefresh::Reopen, {}, {}, {}});
    PrStatus->setMasterRule(m_dm.Status, QStringLiteral("Bezeichnung"),
                            {MasterRefresh::Reopen, {}, {}, {}});
    PrVerantw->setMasterRule(m_dm.Verantw, QStringLiteral("Bezeichnung"),
                             {MasterRefresh::OpenIfClosed, {}, {}, {}});
}

void TForm3::setTabOrder() {
    // Save and cancel come first, then the left column's fields from top to bottom, then the right
    // column's, with the memo last.
    const QList<QWidget*> order{
        saveButton(), cancelButton(), PrNummer,    PRBezeichnung, PrTyp,       PrAuftraggeber,
        PrKatBez,     PrPrio,         PrStatus,    PrVerantw,     Zeitvon,     ZeitBis,
        PrGesamtZeit, PrBudget,       PrbenBudget, PrKM,          PrerledigtP, PRErledigt,
        PrPreis,      PrStundensatz,  DBAdvMemo1};
    // Each call links one widget to the next, (0,1), (1,2) and so on, so the 21 widgets give 20
    // links.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // The bar only shows the spinner's value and takes no focus.
    PrerledigtPBar->setFocusPolicy(Qt::NoFocus);
}

// Changes the tab width of the remarks memo only; buildWindow starts it at 4 characters.
void TForm3::setRemarkTabWidth(int chars) {
    DBAdvMemo1->setTabWidthChars(chars);
}

void TForm3::newProject() {
    Dataset& projects = m_dm.Projekte;
    // The new row is stored only by save; cancel drops it through the dataset's cancel.
    projects.append();
    // The start date defaults to today in short date form. End and done dates start empty, which
    // storeDate leaves unwritten.
    Zeitvon->setText(DateTimeValue::shortDateText(Clock::today()));
    ZeitBis->clear();
    PRErledigt->clear();
    // The spinner is bound: a new project is stored with 0 percent.
    projects.fieldByName(QStringLiteral("ErledigtP")).setAsInteger(0);
    // If the spinner showed another value, this also resets the bar through PrerledigtPChange.
    PrerledigtP->setValue(0);
    setWindowTitle(QStringLiteral("Neues Projekt"));
    showOverMainWindow();
    PrNummer->setFocus(Qt::OtherFocusReason);
}

void TForm3::editProject() {
    Dataset& projects = m_dm.Projekte;
    // The total is written by the program whenever a time entry is saved: another user's entry
    // is no conflict with this user's edit, unless this user changed the total as well.
    projects.editWatching(
        {QStringLiteral("Pojektnummer"), QStringLiteral("Bezeichnung"), QStringLiteral("Typ"),
         QStringLiteral("Auftraggeber"), QStringLiteral("KatBez"), QStringLiteral("PrioBez"),
         QStringLiteral("Status"), QStringLiteral("Verantw"), QStringLiteral("Beschreibung"),
         QStringLiteral("Von"), QStringLiteral("Bis"), QStringLiteral("Budget"),
         QStringLiteral("benBudget"), QStringLiteral("Gesamtkm"), QStringLiteral("ErledigtP"),
         QStringLiteral("Erledigt"), QStringLiteral("Pauschalpreis"),
         QStringLiteral("Stundensatz")});
    // Dates are copied as text because the date fields are not bound to their columns.
    Zeitvon->setText(EntryForm::dateText(projects, QStringLiteral("Von")));
    ZeitBis->setText(EntryForm::dateText(projects, QStringLiteral("Bis")));
    PRErledigt->setText(EntryForm::dateText(projects, QStringLiteral("Erledigt")));
    PrerledigtP->reload();
    setWindowTitle(QStringLiteral("Projekt bearbeiten"));
    showOverMainWindow();
}

// Refills each lookup's choices from the same master dataset and column that configureLookups
// uses.
void TForm3::FormShow() {
    PrTyp->setChoicesFrom(m_dm.Typen, QStringLiteral("Bezeichnung"));
    PrAuftraggeber->setChoicesFrom(m_dm.Auftraggeber, QStringLiteral("Bezeichnung"));
    PrKatBez->setChoicesFrom(m_dm.Kategorien, QStringLiteral("Bezeichnung"));
    PrPrio->setChoicesFrom(m_dm.Prioquery, QStringLiteral("Prio"));
    PrStatus->setChoicesFrom(m_dm.Status, QStringLiteral("Bezeichnung"));
    PrVerantw->setChoicesFrom(m_dm.Verantw, QStringLiteral("Bezeichnung"));
}

void TForm3::save() {
    Dataset& projects = m_dm.Projekte;
    // A date that cannot be read, a value the engine refuses, a row deleted meanwhile or another
    // user's change the user does not want to overwrite keep the editor open in its state, so
    // the user can correct it, copy the texts or cancel.
    bool posted = false;
    bool valueChanges = false;
    // ran is false when the guarded step threw; posted is false when the post did not happen.
    const bool ran = runGuarded([&] {
        // The dates go into the row before posting, so a bad date stops the save before anything
        // is stored.
        storeDate(projects, QStringLiteral("Von"), Zeitvon->text());
        storeDate(projects, QStringLiteral("Bis"), ZeitBis->text());
        storeDate(projects, QStringLiteral("Erledigt"), PRErledigt->text());
        // A new rate, or another client with its rate and rounding, changes what the project's
        // time is worth: stored with the row.
        valueChanges = PrStundensatz->text() !=
                           projects.fieldByName(QStringLiteral("Stundensatz")).asString() ||
                       PrAuftraggeber->currentText() !=
                           projects.fieldByName(QStringLiteral("Auftraggeber")).asString();
        // valueChanges was measured against the row before the post, for example a rate of 80
        // typed over a stored 75. The recompute with the row's Nr is handed to the post as its
        // callback.
        posted = EntryForm::postAskingOnConflict(projects, {}, [&] {
            if (valueChanges)
                ProjectValue::recomputeProject(
                    m_dm.ADOConnection1, projects.fieldByName(QStringLiteral("Nr")).asInteger());
        });
    });
    // Either failure keeps the editor open in its state.
    if (!ran || !posted) {
        stayAfterError();
        return;
    }
    // The row is already stored here, so a failure in this step no longer keeps the editor open,
    // and finish runs anyway.
    runGuarded([&] {
        // The value worked out in the database shows in the list and on the project's page.
        if (valueChanges)
            projects.refresh();
        // A null percent emits nothing.
        Field done = projects.fieldByName(QStringLiteral("ErledigtP"));
        if (!done.isNull())
            Q_EMIT saved(done.asInteger());
    });
    finish();
}

void TForm3::cancel() {
    // A failing cancel keeps the editor open, just like a failing save.
    if (!runGuarded([&] { m_dm.Projekte.cancel(); })) {
        stayAfterError();
        return;
    }
    finish();
}

// Mirrors the spinner on the bar; connected in buildPeriodPanel.
void TForm3::PrerledigtPChange() {
    PrerledigtPBar->setValue(PrerledigtP->value());
}
