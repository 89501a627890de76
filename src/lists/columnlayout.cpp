#include "lists/columnlayout.h"

#include "platform/settingsstore.h"

#include <optional>

namespace {

QString subkeyPath(const QString& subkey) {
    return OrbentaKey + QLatin1Char('\\') + subkey;
}

QString fieldName(int position) {
    return QStringLiteral("Field") + QString::number(position);
}

QString titleName(int position) {
    return QStringLiteral("FieldTitel") + QString::number(position);
}

// The field the design draws as a bar; empty for a list without one.
QString barField(const ColumnLayout& design) {
    for (const GridColumn& column : design)
        if (column.progressBar)
            return column.field;
    return {};
}

} // namespace

ColumnLayout readColumnLayout(const SettingsStore& store, const QString& subkey,
                              const ColumnLayout& design, QString* readError,
                              const ColumnLayout& optional) {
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

    for (int position = 1; position <= layout.size(); ++position) {
        GridColumn& column = layout[position - 1];
        const auto field = read(fieldName(position));
        if (!field || (!*field && position > design.size()))
            break;
        if (*field) {
            column.field = **field;
            column.progressBar =
                !bar.isEmpty() && column.field.compare(bar, Qt::CaseInsensitive) == 0;
        }
        const auto title = read(titleName(position));
        if (!title)
            break;
        if (*title)
            column.title = **title;
        // One position more while optional columns may stand there.
        if (position == layout.size() && position < design.size() + optional.size()) {
            GridColumn extra;
            extra.width = 100;
            layout.append(extra);
        }
    }
    // Where no optional column is stored, the position added for one goes again.
    while (layout.size() > design.size() && layout.last().field.isEmpty())
        layout.removeLast();
    // An optional column's width goes with its field.
    for (int position = design.size() + 1; position <= layout.size(); ++position) {
        GridColumn& column = layout[position - 1];
        for (const GridColumn& shown : optional) {
            if (shown.field.compare(column.field, Qt::CaseInsensitive) == 0)
                column.width = shown.width;
        }
    }
    return layout;
}

void writeColumnLayout(SettingsStore& store, const QString& subkey, const ColumnLayout& layout) {
    const QString key = subkeyPath(subkey);
    store.batch([&] {
        store.createKey(key);
        for (int position = 1; position <= layout.size(); ++position) {
            const GridColumn& column = layout.at(position - 1);
            store.writeString(key, fieldName(position), column.field);
            store.writeString(key, titleName(position), column.title);
        }
        for (int position = layout.size() + 1; store.readString(key, fieldName(position)) ||
                                               store.readString(key, titleName(position));
             ++position) {
            store.deleteValue(key, fieldName(position));
            store.deleteValue(key, titleName(position));
        }
    });
}
