#pragma once

#include "lists/gridlook.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

// The seven colour schemes the user chooses from in the options, by number. Each stands for a
// named Office look; on this toolkit a scheme is a palette and a style sheet for every window
// of the program, the look of the list grids and the background of the main window's content
// area.
struct ColourScheme {
    QString name;             // as the options list shows it
    QColor contentBackground; // the main window's content area
    QColor panel;             // panels and dialog backgrounds
    QColor button;
    QColor text;        // text on panels and buttons
    QString styleSheet; // rules of the scheme beyond the palette
    GridLook grid;      // the grids keep the design's selection in every scheme
};

inline constexpr int ColourSchemeCount = 7;

// nullptr for a number outside 0 to 6.
const ColourScheme* colourScheme(int number);
QStringList colourSchemeNames();

// The palette of a window in the scheme; the colours of entry fields and lists stay readable.
QPalette windowPalette(const ColourScheme& scheme);

// Gives every window of the program the scheme, also the windows and dialogs made later: the
// palette and style sheet of the whole application and the look of every list grid.
void applyColourScheme(const ColourScheme& scheme);
