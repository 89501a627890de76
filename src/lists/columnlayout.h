#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class SettingsStore;

// One column position of a list grid (positions 1 to N; position 0 is the indicator column).
struct GridColumn {
    QString field; // the bound field, as the dataset names it; may be empty
    QString title;
    int width = 64;           // moves with the column; not stored, so a start gives every
                              // position its design width again
    bool progressBar = false; // drawn as a lime bar of the percentage
    bool hidden = false;      // an optional column the user has not chosen to show
};

// The columns of a list by position: columns[0] is position 1.
using ColumnLayout = QVector<GridColumn>;

// A cell drawn as a bar of a computed share: filled to percent (0 to 100) in fill, with text.
struct CellBar {
    int percent = 0;
    QString text;
    QColor fill;
};
// The bar of a row's cell; nullopt leaves the cell empty.
using BarHook = std::function<std::optional<CellBar>(int row)>;

// The indicator column's width.
inline constexpr int IndicatorColumnWidth = 20;
inline constexpr int HeaderHeight = 22;

// A list's layout as the user left it, from the subkey (MainGrid, ToDoGrid, ...) of the
// program's key: position n takes its field from Fieldn and its title from FieldTiteln. A value
// that is missing reads as the design value of its position, so a first start shows the design
// layout. Widths stay the design widths of the positions; a position is drawn as a bar exactly
// when its field is the one the design draws as a bar. A field name the list's dataset does not
// know is kept as it is: its column shows the title and empty cells.
//
// Whether a position is shown is stored as FieldHiddenn ("1" hidden, "0" shown) only where it
// differs from what the design does with its field (the optional columns are hidden), so a
// layout that hides nothing the design shows stores nothing more than Fieldn and FieldTiteln.
//
// A value of another kind than text stops the reading there: that position and those after it
// keep their design values, and readError (when given) tells the user which value it was.
ColumnLayout readColumnLayout(const SettingsStore& store, const QString& subkey,
                              const ColumnLayout& design, QString* readError = nullptr);

// Writes Fieldn and FieldTiteln of every position, changed or not, and FieldHiddenn where the
// position is shown or hidden otherwise than the design does with its field (removing it
// elsewhere), in one write of the file.
void writeColumnLayout(SettingsStore& store, const QString& subkey, const ColumnLayout& layout,
                       const ColumnLayout& design = {});
