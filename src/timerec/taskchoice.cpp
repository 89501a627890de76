/*
 * Shows the rows of a task dataset in a drop-down and keeps the bound entry field in step with it.
 * setList makes every reset, insert, removal or change of a row rebuild the items (one field as
 * text, the key as item data) and then load the row matching the bound field. A number no item
 * carries shows the outside title instead. Only choose writes back, and m_loading blocks it while
 * the list is rebuilt or loaded.
 */
#include "timerec/taskchoice.h"

#include "data/dataset.h"
#include "platform/guarded.h"

#include <QScopedValueRollback>

TaskChoice::TaskChoice(QWidget* parent) : QComboBox(parent) {
    m_context = this;
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    // Only the user's choice writes the entry, never a rebuilt list.
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index); });
}

void TaskChoice::setList(Dataset& tasks, const QString& keyField, const QString& textField) {
    m_tasks = &tasks;
    m_keyField = keyField;
    m_textField = textField;
    const auto follow = [this] { rebuild(); };
    connect(&tasks, &Dataset::rowsReset, this, follow);
    connect(&tasks, &Dataset::rowInserted, this, follow);
    connect(&tasks, &Dataset::rowRemoved, this, follow);
    connect(&tasks, &Dataset::rowChanged, this, follow);
    rebuild();
}

void TaskChoice::rebuild() {
    // m_loading stays true through the clearing, the refill and load; load's own rollback restores
    // true here, so nothing reaching choose in between writes the entry.
    QScopedValueRollback<bool> loading(m_loading, true);
    clear();
    if (m_tasks && m_tasks->active()) {
        const int key = m_tasks->fieldIndex(m_keyField);
        const int text = m_tasks->fieldIndex(m_textField);
        // A field name the dataset lacks leaves the list empty, so load finds no row for any key.
        if (key >= 0 && text >= 0) {
            for (int row = 0; row < m_tasks->recordCount(); ++row)
                addItem(m_tasks->text(row, text), m_tasks->value(row, key));
        }
    }
    load();
}

QStringList TaskChoice::titles() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts << itemText(i);
    return texts;
}

int TaskChoice::chosenKey() const {
    // No row shown gives 0, the same value load reads as no task.
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void TaskChoice::setOutsideTitle(std::function<QString(int key)> title) {
    m_outsideTitle = std::move(title);
}

QString TaskChoice::shownText() const {
    return currentIndex() < 0 ? placeholderText() : currentText();
}

void TaskChoice::load() {
    QScopedValueRollback<bool> loading(m_loading, true);
    // A null field and the number 0 both mean no task; findData gives -1 for a key no item
    // carries.
    const int key = fieldIsNull() ? 0 : fieldText().toInt();
    const int index = key == 0 ? -1 : findData(key);
    // Looked up only while shown: the hidden editor follows every row of the time list.
    const bool outside = index < 0 && key != 0 && m_outsideTitle && isVisible();
    // Set before the row: emptying it while no row is chosen would choose the first one.
    setPlaceholderText(outside ? m_outsideTitle(key) : QString());
    setCurrentIndex(index);
}

void TaskChoice::choose(int index) {
    // A negative index or a binding not in its edit leaves the field untouched.
    if (m_loading || index < 0 || !editing())
        return;
    const QVariant key = itemData(index);
    runGuarded([&] { writeFieldText(QString::number(key.toInt())); });
}
