/*
 * Builds the read-only project page: two framed form panels of labels bound to fields of the
 * Projekte data source, plus a remarks panel, laid out in a grid. Most values follow the current
 * row through their bindings. The "Wert der Zeiten" line is composed here from three money fields
 * and recomputed on the data source's change signals. The done bar changes only through enter and
 * setDonePercentage.
 */
#include "app/projectdetailspage.h"

#include "app/remarkspanel.h"
#include "billing/budgetshare.h"
#include "data/tdm.h"
#include "lists/boundcontrols.h"
#include "lists/donebar.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Auto-filled background makes the frame paint its palette's window colour behind its rows.
QFrame* makePanel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    return panel;
}

// Labels sit top-left, so a value of several lines lines up with its label's first line. Fields
// grow to the panel's width.
QFormLayout* makeForm(QFrame* panel) {
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

} // namespace

ProjectDetailsPage::ProjectDetailsPage(Tdm& dm, QWidget* parent) : QWidget(parent), m_dm(dm) {
    setObjectName(QStringLiteral("ProjectDetailsPage"));

    m_data1 = makePanel(QStringLiteral("PN_PRData1"), this);
    QFormLayout* form = makeForm(m_data1);
    addValue(form, QStringLiteral("Projektnummer:"), QStringLiteral("Pojektnummer"));
    addValue(form, QStringLiteral("Projektbezeichnung:"), QStringLiteral("Bezeichnung"));
    addValue(form, QStringLiteral("Projekttyp:"), QStringLiteral("Typ"));
    addValue(form, QStringLiteral("Auftraggeber:"), QStringLiteral("Auftraggeber"));
    addValue(form, QStringLiteral("Kategorie:"), QStringLiteral("KatBez"));
    addValue(form, QStringLiteral("Priorität:"), QStringLiteral("PrioBez"));
    addValue(form, QStringLiteral("Status:"), QStringLiteral("Status"));
    addValue(form, QStringLiteral("Verantwortlicher:"), QStringLiteral("Verantw"));

    m_data2 = makePanel(QStringLiteral("PN_PRData2"), this);
    form = makeForm(m_data2);
    // The period: its start, and below it its end.
    auto* period = new QWidget(m_data2);
    auto* periodLines = new QVBoxLayout(period);
    periodLines->setContentsMargins(0, 0, 0, 0);
    periodLines->setSpacing(2);
    // Each label gets its own binding to Projekte and the object name DBVon or DBBis, so the two
    // values stack under the one "Zeitraum:" label.
    for (const QString& field : {QStringLiteral("Von"), QStringLiteral("Bis")}) {
        auto* value = new BoundLabel(period);
        value->setObjectName(QStringLiteral("DB") + field);
        value->bind(dm.ProjekteDS(), field);
        periodLines->addWidget(value);
    }
    form->addRow(new QLabel(QStringLiteral("Zeitraum:"), m_data2), period);
    addValue(form, QStringLiteral("Gesamt. Zeitaufwand:"), QStringLiteral("GesamtZeit"));
    addValue(form, QStringLiteral("Budget:"), QStringLiteral("Budget"));
    addValue(form, QStringLiteral("verbrauchtes Budget:"), QStringLiteral("benBudget"));
    // Not a bound label: showBudgetValue composes its text, so it carries a DB-style object name
    // but no binding.
    m_budgetValue = new QLabel(m_data2);
    m_budgetValue->setObjectName(QStringLiteral("DBLeistungswert"));
    m_budgetValue->setTextFormat(Qt::PlainText);
    m_budgetValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(new QLabel(QStringLiteral("Wert der Zeiten:"), m_data2), m_budgetValue);
    // It follows the row as the bound values do.
    // A value that cannot be read shows nothing, as with the bound labels.
    const auto follow = [this] {
        try {
            showBudgetValue();
        } catch (const DataError&) {
            m_budgetValue->clear();
        }
    };
    // With this as the context object, both connections end when the page is destroyed.
    connect(dm.ProjekteDS(), &DataSource::dataChanged, this, follow);
    connect(dm.ProjekteDS(), &DataSource::fieldChanged, this, follow);
    addValue(form, QStringLiteral("Kilometer Gesamt:"), QStringLiteral("Gesamtkm"));
    // One colour over the whole range, as the lists draw it.
    m_doneBar = new DoneBar(m_data2);
    m_doneBar->setObjectName(QStringLiteral("PRErledigtBar"));
    form->addRow(new QLabel(QStringLiteral("Erledigt:"), m_data2), m_doneBar);
    addValue(form, QStringLiteral("Erledigt am:"), QStringLiteral("Erledigt"));
    addValue(form, QStringLiteral("Pauschalpreis:"), QStringLiteral("Pauschalpreis"));

    m_remarks = new RemarksPanel(QStringLiteral("PN_PRBemerkungen"), dm.ProjekteDS(),
                                 QStringLiteral("Beschreibung"), this);

    // Left column: master data above and remarks below, with the remarks taking the spare height
    // (row stretch 1). Right column: the second panel spanning both rows. The columns share the
    // width 3:2.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    grid->addWidget(m_data1, 0, 0);
    grid->addWidget(m_remarks, 1, 0);
    grid->addWidget(m_data2, 0, 1, 2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);
}

// Creates a selectable bound label in the form's panel and adds it as a row with its caption. The
// object name is "DB" plus the field, e.g. Budget gives DBBudget. The label is returned for
// further adjustment.
BoundLabel* ProjectDetailsPage::addValue(QFormLayout* form, const QString& label,
                                         const QString& field) {
    QWidget* panel = form->parentWidget();
    auto* value = new BoundLabel(panel);
    value->setObjectName(QStringLiteral("DB") + field);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->bind(m_dm.ProjekteDS(), field);
    form->addRow(new QLabel(label, panel), value);
    return value;
}

// Clears the text when Projekte is closed or has no current row. A new row being inserted still
// shows: there recNo is below zero but the state is Insert.
void ProjectDetailsPage::showBudgetValue() {
    Dataset& projects = m_dm.Projekte;
    if (!projects.active() ||
        (projects.recNo() < 0 && projects.state() != Dataset::State::Insert)) {
        m_budgetValue->clear();
        return;
    }
    // Reads one money field as an optional. A missing column and a null value both give nullopt,
    // so they are told apart from a zero amount.
    const auto amount = [&projects](const QString& name) -> std::optional<Currency> {
        const int field = projects.fieldIndex(name);
        if (field < 0)
            return std::nullopt;
        Field value = projects.field(field);
        return value.isNull() ? std::nullopt : std::optional<Currency>(value.asCurrency());
    };
    const std::optional<Currency> value = amount(QStringLiteral("Leistungswert"));
    // A null Leistungswert is shown as a default Currency amount, while the optional itself goes
    // to budgetShare.
    QString text = moneyText(value.value_or(Currency()));
    // When budgetShare yields a share, its percent is appended, e.g. " (40 % des Budgets)". It
    // reads "des Pauschalpreises" when the share is measured against the flat price.
    if (const auto share = budgetShare(value, amount(QStringLiteral("Budget")),
                                       amount(QStringLiteral("Pauschalpreis"))))
        text += QStringLiteral(" (%1 % des %2)")
                    .arg(share->percent())
                    .arg(share->flatPrice ? QStringLiteral("Pauschalpreises")
                                          : QStringLiteral("Budgets"));
    m_budgetValue->setText(text);
}

void ProjectDetailsPage::enter() {
    // Reads ErledigtP from the current project row at the moment the page is entered.
    setDonePercentage(m_dm.Projekte.fieldByName(QStringLiteral("ErledigtP")).asInteger());
}

void ProjectDetailsPage::setDonePercentage(int percentage) {
    // Clamps to 0..100: 150 shows as 100 and -5 as 0.
    m_doneBar->setValue(qBound(0, percentage, 100));
}
