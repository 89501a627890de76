#pragma once

#include "lists/gridlook.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

// The seven colour schemes the user chooses from in the options, by number. Each stands for a
// named Office look; on this toolkit a scheme is a palette and a style sheet for every window
// of the program, the look of the list grids and the background of the main window's content
// area. Entry fields and lists stay dark on white in every scheme.
struct ColourScheme {
    QString name;             // as the options list shows it
    QColor contentBackground; // the main window's content area
    QColor panel;             // panels and dialog backgrounds
    QColor button;            // the face of buttons and choice lists
    QColor text;              // text on panels and buttons
    // The tool bars of the main window: a gradient from top to bottom and their text.
    QColor barTop;
    QColor barBottom;
    QColor barText;
    QColor pageTop; // the active page's tool bar and tab, joined as one
    QColor buttonTop;
    QColor buttonBottom;
    QColor border;
    // Column headers of the lists.
    QColor headerTop;
    QColor headerBottom;
    QColor headerText;
    // Selected text in fields and the selected entry of choice lists.
    QColor highlight;
    QColor highlightedText;
    QString styleSheet; // rules of the scheme beyond the palette
    GridLook grid;      // the grids keep the design's selection in every scheme
};

inline constexpr int ColourSchemeCount = 7;

// The glow under the mouse and of a pressed button, alike in every scheme, with black text.
inline const QColor HoverTop = QColor(0xFF, 0xF3, 0xC4);
inline const QColor HoverBottom = QColor(0xFF, 0xD5, 0x67);
inline const QColor PressedTop = QColor(0xFB, 0xC3, 0x7E);
inline const QColor PressedBottom = QColor(0xF8, 0x9B, 0x3A);

// nullptr for a number outside 0 to 6.
const ColourScheme* colourScheme(int number);
QStringList colourSchemeNames();

// The palette of a window in the scheme; the colours of entry fields and lists stay readable.
QPalette windowPalette(const ColourScheme& scheme);

// Gives every window of the program the scheme, also the windows and dialogs made later: the
// palette and style sheet of the whole application and the look of every list grid.
void applyColourScheme(const ColourScheme& scheme);
