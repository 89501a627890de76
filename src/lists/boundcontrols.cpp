/*
 * Binds Qt widgets to one field of a DataSource's dataset. FieldBinding keeps the source, the
 * field name and the signal connections. bind registers the binding as a writer with the source
 * and wires dataChanged and fieldChanged to reload, which calls each control's load to pull the
 * value in. When the source writes the record, writeRecord calls store, where editing controls
 * push their text through writeFieldText while m_storing keeps the resulting fieldChanged from
 * reloading them. Reads turn a DataError into an empty or null result, and writes let it
 * propagate. TextCapacity is a validator, one per line edit, that holds typed text to the column's
 * length.
 */
#include "lists/boundcontrols.h"

#include "data/dataerror.h"
#include "lists/memotext.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QScopedValueRollback>
#include <QToolTip>

// Drops the connections and unregisters the writer while the source still lives, so the source
// keeps no pointer to a destroyed control.
FieldBinding::~FieldBinding() {
    disconnectSource();
}

// Rebinding first drops the old source's connections and writer registration. Without a source or
// an m_context, nothing is connected or registered, yet reload still runs and shows an empty
// value. m_context is the receiver, so Qt cuts the connections when the control goes.
void FieldBinding::bind(DataSource* source, const QString& field) {
    disconnectSource();
    m_source = source;
    m_sourceAlive = source;
    m_field = field;
    if (source && m_context) {
        m_connections << QObject::connect(source, &DataSource::dataChanged, m_context,
                                          [this] { reload(); });
        m_connections << QObject::connect(source, &DataSource::fieldChanged, m_context,
                                          [this](int changed) {
                                              // Skips a reload caused by this binding's own write
                                              // in store, which would otherwise reset the text the
                                              // user is typing.
                                              if (!m_storing && changed == fieldIndex())
                                                  reload();
                                          });
        source->addWriter(this);
    }
    reload();
}

void FieldBinding::disconnectSource() {
    for (const auto& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    if (DataSource* bound = source())
        bound->removeWriter(this);
}

void FieldBinding::reload() {
    load();
}

void FieldBinding::writeRecord() {
    // The rollback restores m_storing even when store throws a DataError, so a failed post does
    // not leave reloads switched off.
    QScopedValueRollback<bool> storing(m_storing, true);
    store();
}

Dataset* FieldBinding::boundDataset() const {
    DataSource* bound = source();
    return bound ? bound->dataset() : nullptr;
}

// Returns -1 when the binding is unbound, the source is gone or the dataset is inactive; otherwise
// it returns whatever the dataset reports for the name.
int FieldBinding::fieldIndex() const {
    const Dataset* dataset = boundDataset();
    if (!dataset || !dataset->active())
        return -1;
    return dataset->fieldIndex(m_field);
}

int FieldBinding::fieldCapacity() const {
    const int index = fieldIndex();
    if (index < 0)
        return 0;
    const FieldDef& def = boundDataset()->fieldDef(index);
    // Only text columns with an empty sourceField report a limit, and a negative size becomes 0.
    // Example: a text column of size 40 gives 40, and any other field type gives 0.
    return def.type == FieldType::Text && def.sourceField.isEmpty() ? qMax(0, def.size) : 0;
}

bool FieldBinding::hasRow() const {
    const Dataset* dataset = boundDataset();
    if (!dataset || !dataset->active())
        return false;
    // An insert counts as a row even while recNo is below 0.
    return dataset->recNo() >= 0 || dataset->state() == Dataset::State::Insert;
}

bool FieldBinding::editing() const {
    const Dataset* dataset = boundDataset();
    if (!dataset)
        return false;
    const auto state = dataset->state();
    return state == Dataset::State::Edit || state == Dataset::State::Insert;
}

// Showing a value must never fail: a field the result lacks shows nothing.
QString FieldBinding::fieldText() const {
    const int index = fieldIndex();
    if (index < 0 || !hasRow())
        return {};
    try {
        return boundDataset()->field(index).asString();
    } catch (const DataError&) {
        return {};
    }
}

QString FieldBinding::fieldDisplayText() const {
    const int index = fieldIndex();
    if (index < 0 || !hasRow())
        return {};
    try {
        return boundDataset()->field(index).displayText();
    } catch (const DataError&) {
        return {};
    }
}

bool FieldBinding::fieldIsNull() const {
    const int index = fieldIndex();
    if (index < 0 || !hasRow())
        return true;
    try {
        return boundDataset()->field(index).isNull();
    } catch (const DataError&) {
        return true;
    }
}

// Throws the field's own error when the text is no value of it, so the post stops.
void FieldBinding::writeFieldText(const QString& text) {
    // Looks the field up by name, not by the cached index; when unbound, it writes nothing and
    // raises no error.
    if (Dataset* dataset = boundDataset())
        dataset->fieldByName(m_field).setAsString(text);
}

// ---------------------------------------------------------------------------------------------

BoundLabel::BoundLabel(QWidget* parent) : QLabel(parent) {
    m_context = this;
    // Plain text, so markup in a field's value is shown as typed rather than rendered.
    setTextFormat(Qt::PlainText);
}

void BoundLabel::load() {
    setText(fieldDisplayText());
}

// ---------------------------------------------------------------------------------------------

BoundMemo::BoundMemo(QWidget* parent) : QPlainTextEdit(parent) {
    m_context = this;
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    applyTabWidth();
}

void BoundMemo::setTabWidthChars(int chars) {
    m_tabChars = qMax(0, chars);
    applyTabWidth();
}

void BoundMemo::applyTabWidth() {
    // Example: with an average character width of 7 px and 4 characters, the tab stops lie 28 px
    // apart; changeEvent repeats this after a font change.
    setTabStopDistance(QFontMetricsF(font()).averageCharWidth() * m_tabChars);
}

void BoundMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyTabWidth();
}

void BoundMemo::load() {
    const QString text = memoText(fieldText());
    // Replaces the text only when it differs, because setPlainText resets the cursor and the undo
    // history.
    if (text != toPlainText())
        setPlainText(text);
}

void BoundMemo::store() {
    if (isReadOnly() || !editing() || !hasRow())
        return;
    const QString text = toPlainText();
    // load and store compare against the same memoText form, so an unedited memo writes nothing.
    if (text != memoText(fieldText()))
        writeFieldText(text);
}

// ---------------------------------------------------------------------------------------------

BoundLineEdit::BoundLineEdit(QWidget* parent) : QLineEdit(parent) {
    m_context = this;
}

// Parented to the field, so it is deleted with it; of finds it again among the field's direct
// children.
TextCapacity::TextCapacity(QLineEdit* field) : QValidator(field) {
    setObjectName(QStringLiteral("TextCapacity"));
    field->setValidator(this);
    connect(field, &QLineEdit::inputRejected, this, [this, field] { rejected(field); });
}

TextCapacity* TextCapacity::of(QLineEdit* field) {
    if (auto* capacity = field->findChild<TextCapacity*>(QString(), Qt::FindDirectChildrenOnly))
        return capacity;
    return new TextCapacity(field);
}

void TextCapacity::setMaximum(int characters) {
    if (characters == m_maximum)
        return;
    m_maximum = characters;
    Q_EMIT changed();
}

// Counted as the column counts: a character written as a surrogate pair is one.
QValidator::State TextCapacity::validate(QString& input, int&) const {
    // size() counts UTF-16 units, which are never fewer than the characters, so a text within the
    // limit by units is within it. Only longer texts pay for toUcs4. Example: with a maximum of 3,
    // "a😀b" has 4 units but 3 characters, so it is Acceptable.
    if (m_maximum <= 0 || input.size() <= m_maximum)
        return Acceptable;
    // Invalid rather than Intermediate makes QLineEdit refuse the whole edit, which then emits
    // inputRejected.
    return QStringView(input).toUcs4().size() <= m_maximum ? Acceptable : Invalid;
}

void TextCapacity::rejected(QLineEdit* field) {
    if (m_maximum <= 0 || !field->isVisible())
        return;
    // The note appears just below the field's bottom-left corner.
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                       QStringLiteral("Das Feld nimmt höchstens %1 Zeichen auf.").arg(m_maximum),
                       field);
}

// ---------------------------------------------------------------------------------------------

void BoundLineEdit::load() {
    // Set on every load, since the column behind the field can change with the dataset's result.
    TextCapacity::of(this)->setMaximum(fieldCapacity());
    const QString text = fieldText();
    if (text != QLineEdit::text())
        setText(text);
}

// An unchanged text is not written, so a stored amount is not read back from its own text.
void BoundLineEdit::store() {
    if (isReadOnly() || !editing() || !hasRow())
        return;
    const QString text = QLineEdit::text();
    if (text != fieldText())
        writeFieldText(text);
}

// ---------------------------------------------------------------------------------------------

BoundComboBox::BoundComboBox(QWidget* parent) : QComboBox(parent) {
    m_context = this;
    setEditable(true);
    // Adding entries is the lookup rule's business, not the Enter key's.
    setInsertPolicy(QComboBox::NoInsert);
}

void BoundComboBox::load() {
    if (QLineEdit* edit = lineEdit())
        TextCapacity::of(edit)->setMaximum(fieldCapacity());
    showText(fieldText());
}

void BoundComboBox::showText(const QString& text) {
    // findText gives -1 when no entry matches, which leaves no entry current.
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index != currentIndex())
        setCurrentIndex(index);
    // setCurrentIndex replaces an editable combo box's text with the entry's text, or clears it
    // for -1, so the exact field text is set again afterwards.
    if (text != currentText())
        setEditText(text);
}

void BoundComboBox::store() {
    if (!editing() || !hasRow())
        return;
    const QString text = currentText();
    if (text != fieldText())
        writeFieldText(text);
}

// ---------------------------------------------------------------------------------------------

BoundSpinBox::BoundSpinBox(QWidget* parent) : QSpinBox(parent) {
    m_context = this;
    // Only user changes count as changes; the setValue in load is masked by m_loading.
    connect(this, &QSpinBox::valueChanged, this, [this] {
        if (!m_loading)
            m_changed = true;
    });
}

void BoundSpinBox::load() {
    QScopedValueRollback<bool> loading(m_loading, true);
    m_changed = false;
    const QString text = fieldText();
    bool ok = false;
    const int number = text.toInt(&ok);
    // An empty or non-numeric field shows 0.
    setValue(ok ? number : 0);
}

void BoundSpinBox::store() {
    if (isReadOnly() || !editing() || !hasRow())
        return;
    // Keeps a null field null when the user left the shown 0 alone. Example: with a null field
    // untouched, nothing is written; after any change, even back to 0, "0" is written.
    if (fieldIsNull() && !m_changed)
        return;
    const QString text = QString::number(value());
    if (text != fieldText())
        writeFieldText(text);
}

// ---------------------------------------------------------------------------------------------

BoundCheckBox::BoundCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    m_context = this;
}

void BoundCheckBox::load() {
    const int index = fieldIndex();
    bool ticked = false;
    if (index >= 0 && hasRow()) {
        try {
            // Unbound, rowless or unreadable fields leave the box unticked.
            ticked = boundDataset()->field(index).asBoolean();
        } catch (const DataError&) {
        }
    }
    setChecked(ticked);
}

void BoundCheckBox::store() {
    if (!editing() || !hasRow())
        return;
    const int index = fieldIndex();
    if (index < 0)
        return;
    Field field = boundDataset()->field(index);
    // Writes only when the tick differs from the field's value as asBoolean reads it; a DataError
    // here propagates and stops the post.
    if (field.asBoolean() != isChecked())
        field.setAsBoolean(isChecked());
}
