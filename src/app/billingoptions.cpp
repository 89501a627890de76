/*
 * Builds the group of three option fields for statements and carries their values between the
 * options dataset and the dialog. load() reads the columns, puts in the defaults where a column is
 * empty, and remembers what it showed. changed() and write() compare against those remembered
 * texts, so only the fields the user altered are written. accept() checks the fields and has to
 * pass before write(), because write() reads the VAT text again without checking it.
 */
#include "app/billingoptions.h"

#include "data/currency.h"
#include "data/dataset.h"
#include "lists/boundcontrols.h"
#include "platform/messagedialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString Vat = QStringLiteral("MwStSatz");
const QString Sender = QStringLiteral("Absender");
const QString Pattern = QStringLiteral("RechnungMuster");
constexpr int PatternCapacity = 255;

// Gives an empty string when the dataset is closed, has no row or lacks the column, so load()
// falls back to the defaults just as for an empty column.
QString storedText(Dataset& options, const QString& column) {
    if (!options.active() || options.isEmpty() || options.fieldIndex(column) < 0)
        return {};
    return options.fieldByName(column).asString();
}

// The plain text format keeps a caption from being read as rich text. The object name lets the
// label be found by name.
QLabel* caption(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

BillingOptionsGroup::BillingOptionsGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Abrechnung"), parent) {
    setObjectName(QStringLiteral("GB_Abrechnung"));

    m_vat = new QLineEdit(this);
    m_vat->setObjectName(QStringLiteral("ED_MwStSatz"));
    m_vat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_vat->setMaxLength(12);
    m_vat->setFixedWidth(60);

    m_sender = new QPlainTextEdit(this);
    m_sender->setObjectName(QStringLiteral("ED_Absender"));
    m_sender->setTabChangesFocus(true);
    m_sender->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for five lines plus 10 pixels of margin; with a line spacing of 16 the field is 90
    // pixels high.
    m_sender->setFixedHeight(m_sender->fontMetrics().lineSpacing() * 5 + 10);

    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("ED_RechnungMuster"));
    TextCapacity::of(m_pattern)->setMaximum(PatternCapacity);

    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(caption(this, "LB_MwStSatz", QStringLiteral("Mehrwertsteuer (%):")), m_vat);
    form->addRow(caption(this, "LB_Absender", QStringLiteral("Absender:")), m_sender);
    form->addRow(caption(this, "LB_RechnungMuster", QStringLiteral("Rechnungsnummern:")),
                 m_pattern);
    // The hint takes a row with an empty label, so it stands under the pattern field.
    form->addRow(QString(),
                 caption(this, "LB_RechnungMusterHinweis",
                         QStringLiteral("{JJJJ} Jahr, {MM} Monat des Rechnungsdatums, {NNN} "
                                        "laufende Nummer mit so vielen Stellen wie N")));
}

// When the VAT or pattern column is empty, the field shows the default, and that default is also
// what counts as loaded. Leaving it untouched therefore writes nothing, and the column stays
// empty.
void BillingOptionsGroup::load(Dataset& options) {
    m_loadedVat = storedText(options, Vat);
    if (m_loadedVat.isEmpty())
        m_loadedVat = DefaultVat;
    m_loadedSender = storedText(options, Sender);
    m_loadedPattern = storedText(options, Pattern);
    if (m_loadedPattern.isEmpty())
        m_loadedPattern = DefaultPattern;
    m_vat->setText(m_loadedVat);
    m_sender->setPlainText(m_loadedSender);
    m_pattern->setText(m_loadedPattern);
}

// Compares the raw texts, so a change of spaces alone counts as a change.
bool BillingOptionsGroup::changed() const {
    return m_vat->text() != m_loadedVat || m_sender->toPlainText() != m_loadedSender ||
           m_pattern->text() != m_loadedPattern;
}

// Returns false so that accept() can return this result directly. Only a line edit has its text
// selected, so the user can type over the wrong entry; for the sender field qobject_cast yields
// null.
bool BillingOptionsGroup::refuse(QWidget* field, const QString& text) {
    MessageDialogs::instance().error(QStringLiteral("Ungültige Eingabe"), text);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    return false;
}

// Checks the VAT before the pattern, so when both are wrong only the VAT refusal is shown and that
// field gets the focus.
bool BillingOptionsGroup::accept() {
    // An empty VAT field passes; write() then clears the column, which stands for the default.
    if (const QString text = m_vat->text().trimmed(); !text.isEmpty()) {
        const auto percent = Currency::fromText(text);
        if (!percent)
            return refuse(m_vat, QStringLiteral("»%1« ist kein gültiger Prozentsatz für die "
                                                "Mehrwertsteuer (zum Beispiel 19 oder 16,5).")
                                     .arg(text));
        // The bounds are inclusive and in Currency's scaled units, so 0 and 100 percent are both
        // accepted.
        if (percent->scaled() < 0 || percent->scaled() > 100 * Currency::Scale)
            return refuse(m_vat,
                          QStringLiteral("Die Mehrwertsteuer muss zwischen 0 und 100 % liegen."));
    }
    // Without a running number every invoice would get the same number.
    if (const QString pattern = m_pattern->text().trimmed();
        !pattern.isEmpty() && !pattern.contains(QLatin1String("{N"), Qt::CaseInsensitive))
        return refuse(m_pattern, QStringLiteral("Das Muster der Rechnungsnummern braucht eine "
                                                "laufende Nummer, zum Beispiel {NNN}."));
    // An empty pattern passes too and leaves the default. The search for {N ignores case, so {nnn}
    // is accepted as well.
    return true;
}

// An emptied field empties its column, which then stands for the default.
void BillingOptionsGroup::write(Dataset& options) const {
    // The pattern goes through store and is trimmed, but the sender is written as typed, keeping
    // its leading spaces and line breaks.
    const auto store = [&](const QString& column, const QString& text) {
        options.fieldByName(column).setAsString(text.trimmed());
    };
    // Each column is written only when its field differs from what load() showed.
    if (m_vat->text() != m_loadedVat) {
        const QString text = m_vat->text().trimmed();
        // An emptied field clears the column. Any other text has already passed accept(), which is
        // why fromText is dereferenced here without a check.
        if (text.isEmpty())
            options.fieldByName(Vat).clear();
        else
            options.fieldByName(Vat).setAsCurrency(*Currency::fromText(text));
    }
    if (m_sender->toPlainText() != m_loadedSender)
        options.fieldByName(Sender).setAsString(m_sender->toPlainText());
    if (m_pattern->text() != m_loadedPattern)
        store(Pattern, m_pattern->text());
}
