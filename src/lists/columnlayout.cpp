/*
 * Reads and writes a list's column layout in the settings store as numbered text values FieldN,
 * FieldTitelN and FieldHiddenN, counted from 1 under the subkey's path. Reading starts from the
 * design and overwrites each position with what is stored, so the result always has the design's
 * number of columns. A hidden flag is stored only where it differs from the design, so a column
 * keeps its design visibility until the user changes it.
 */
#include "lists/columnlayout.h"

#include "platform/settingsstore.h"

#include <optional>

namespace {

QString subkeyPath(const QString& subkey) {
    // The subkey follows OrbentaKey after a backslash.
    return OrbentaKey + QLatin1Char('\\') + subkey;
}

QString fieldName(int position) {
    return QStringLiteral("Field") + QString::number(position);
}

QString titleName(int position) {
    return QStringLiteral("FieldTitel") + QString::number(position);
}

QString hiddenName(int position) {
    return QStringLiteral("FieldHidden") + QString::number(position);
}

// Whether the design hides the column of a field: its optional columns.
bool hiddenByDesign(const ColumnLayout& design, const QString& field) {
    // Fields match without regard to case. A field the design lacks counts as shown.
    for (const GridColumn& column : design)
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            return column.hidden;
    return false;
}

// The field the design draws as a bar; empty for a list without one.
QString barField(const ColumnLayout& design) {
    for (const GridColumn& column : design)
        if (column.progressBar)
            return column.field;
    return {};
}

} // namespace

// Stops at the first value that is not text and reports it through readError when one is given;
// that position and the ones after it keep what they had.
ColumnLayout readColumnLayout(const SettingsStore& store, const QString& subkey,
                              const ColumnLayout& design, QString* readError) {
    const QString key = subkeyPath(subkey);
    const QString bar = barField(design);
    ColumnLayout layout = design;

    // The text stored under name; nullopt when missing. A value of another kind is an error.
    const auto read = [&](const QString& name) -> std::optional<std::optional<QString>> {
        if (auto text = store.readString(key, name))
            return std::optional<QString>(*text);
        if (store.readInteger(key, name)) {
            if (readError)
                *readError = QStringLiteral("Die Spaltenanordnung konnte nicht vollständig "
                                            "gelesen werden: Der Wert „%1“ unter „%2“ ist "
                                            "kein Text.")
                                 .arg(name, key);
            return std::nullopt;
        }
        return std::optional<QString>();
    };

    // The loop runs over the design's length, so stored positions beyond it are ignored.
    for (int position = 1; position <= layout.size(); ++position) {
        GridColumn& column = layout[position - 1];
        const auto field = read(fieldName(position));
        if (!field)
            break;
        if (*field) {
            column.field = **field;
            // The bar follows the field, not the position, so a moved column keeps its bar.
            column.progressBar =
                !bar.isEmpty() && column.field.compare(bar, Qt::CaseInsensitive) == 0;
            // Visibility first returns to the design's value for the field, and a stored
            // FieldHidden below then overrides it.
            column.hidden = hiddenByDesign(design, column.field);
        }
        const auto title = read(titleName(position));
        if (!title)
            break;
        if (*title)
            column.title = **title;
        const auto hidden = read(hiddenName(position));
        if (!hidden)
            break;
        if (*hidden)
            column.hidden = **hidden == QLatin1String("1");
    }
    return layout;
}

void writeColumnLayout(SettingsStore& store, const QString& subkey, const ColumnLayout& layout,
                       const ColumnLayout& design) {
    const QString key = subkeyPath(subkey);
    store.batch([&] {
        store.createKey(key);
        for (int position = 1; position <= layout.size(); ++position) {
            const GridColumn& column = layout.at(position - 1);
            store.writeString(key, fieldName(position), column.field);
            store.writeString(key, titleName(position), column.title);
            // Example: an optional column (hidden by design) that the user shows gets "0". Hiding
            // it again matches the design, so its value is deleted.
            if (column.hidden != hiddenByDesign(design, column.field))
                store.writeString(key, hiddenName(position),
                                  column.hidden ? QStringLiteral("1") : QStringLiteral("0"));
            else if (store.readString(key, hiddenName(position)) ||
                     store.readInteger(key, hiddenName(position)))
                store.deleteValue(key, hiddenName(position));
        }
    });
}
