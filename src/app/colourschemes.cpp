/*
 * Turns a fixed table of seven colour sets into finished schemes and applies a chosen one to the
 * whole application. Each table row is expanded once, on first use, into a ColourScheme whose
 * style sheet comes from filling the scheme's colours into a shared template. The results live in
 * one static array indexed by scheme number. applyColourScheme() sets the palette made by
 * windowPalette(), tells every top-level window, sets the style sheet only when it differs, and
 * hands the grid look to ListGrid.
 */
#include "app/colourschemes.h"

#include "lists/listgrid.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <array>
#include <utility>

namespace {

// Takes a 0xRRGGBB value. fromRgb ignores the alpha byte of a QRgb, so the colour is opaque
// although the top byte is zero.
QColor rgb(unsigned value) {
    return QColor::fromRgb(QRgb(value));
}

// The rules every scheme shares; "@name" stands for a colour of the scheme.
const char* const StyleTemplate = R"(
QWidget#AdvToolBarPager1 {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @barTop, stop:1 @barBottom);
    border-bottom: 1px solid @border;
}
QStackedWidget#AdvToolBarPages {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @pageTop, stop:1 @barTop);
    border: 1px solid @border;
    border-radius: 3px;
    margin: 0px 2px 3px 2px;
}
QTabBar#AdvToolBarPagerTabs::tab {
    color: @barText;
    background: transparent;
    border: 1px solid transparent;
    border-bottom: none;
    border-top-left-radius: 3px;
    border-top-right-radius: 3px;
    padding: 3px 14px;
    margin-right: 2px;
}
QTabBar#AdvToolBarPagerTabs::tab:selected {
    background: @pageTop;
    border-color: @border;
    margin-bottom: -1px;
}
QTabBar#AdvToolBarPagerTabs::tab:hover:!selected {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @hoverTop, stop:1 @hoverBottom);
}
QWidget#AdvToolBarPager1 QToolButton {
    color: @barText;
    background: transparent;
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 2px 4px;
}
QWidget#AdvToolBarPager1 QToolButton:hover {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @hoverTop, stop:1 @hoverBottom);
    border-color: #DBB35B;
}
QWidget#AdvToolBarPager1 QToolButton:pressed, QWidget#AdvToolBarPager1 QToolButton:open {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @pressedTop, stop:1 @pressedBottom);
    border-color: #C2762B;
}
QWidget#AdvToolBarPager1 QToolButton:disabled {
    color: @disabledText;
}
QPushButton {
    color: @text;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonTop, stop:1 @buttonBottom);
    border: 1px solid @border;
    border-radius: 3px;
    padding: 3px 10px;
    min-height: 17px;
}
QPushButton:hover {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @hoverTop, stop:1 @hoverBottom);
    border-color: #DBB35B;
}
QPushButton:pressed, QPushButton:checked {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @pressedTop, stop:1 @pressedBottom);
    border-color: #C2762B;
}
QPushButton:focus, QPushButton:default {
    border: 1px solid @focus;
}
QPushButton:disabled {
    color: @disabledText;
    background: @panel;
    border-color: @border;
}
QHeaderView::section {
    color: @headerText;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @headerTop, stop:1 @headerBottom);
    border: none;
    border-right: 1px solid @border;
    border-bottom: 1px solid @border;
    padding: 2px 4px;
}
QSplitter::handle {
    background: @barBottom;
}
QMenu {
    color: #000000;
    background: #FAFAFA;
    border: 1px solid #8A8A8A;
}
QMenu::item:selected {
    color: #000000;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @hoverTop, stop:1 @hoverBottom);
}
QMenu::item:disabled {
    color: #767676;
}
QMenu::separator {
    height: 1px;
    background: #D0D0D0;
    margin: 3px 6px;
}
QToolTip {
    color: #000000;
    background: #FFFFE1;
    border: 1px solid #767676;
}
QDialog#PRDelete QLabel {
    color: #000000;
}
)";

// One row of the colour table. The rows in Colours are filled by position, so their values must
// follow this field order: the name, then fifteen colours.
struct SchemeColours {
    // A plain character pointer lets the table stay constexpr; makeScheme converts it from UTF-8.
    const char* name;
    // content becomes the scheme's contentBackground.
    unsigned content, panel, text;
    unsigned barTop, barBottom, barText, pageTop;
    unsigned buttonTop, buttonBottom, border;
    unsigned headerTop, headerBottom, headerText;
    unsigned highlight, highlightedText;
};

// Built around the content area's colour each Office look is known by; text is readable on
// every background it stands on.
constexpr std::array<SchemeColours, ColourSchemeCount> Colours = {{
    {"Office 2007 Blau", 0xBFDBFF, 0xDBE8F9, 0x15428B, 0xE3EFFF, 0xC4DDFF, 0x15428B, 0xFFFFFF,
     0xFFFFFF, 0xD6E6FB, 0x7DA2CE, 0xF9FCFD, 0xD3DBE9, 0x15428B, 0x2E6BC0, 0xFFFFFF},
    {"Office 2007 Schwarz", 0x3A3A3A, 0x505050, 0xF2F2F2, 0x5C5C5C, 0x353535, 0xF2F2F2, 0x666666,
     0x666666, 0x4A4A4A, 0x1F1F1F, 0x5F5F5F, 0x454545, 0xF2F2F2, 0xE8A33D, 0x000000},
    {"Office 2007 Silber", 0xD0D4DD, 0xE6E9EF, 0x2E333D, 0xF3F4F7, 0xD6DAE2, 0x2E333D, 0xFFFFFF,
     0xFFFFFF, 0xDDE1E8, 0x9199A8, 0xFAFAFB, 0xDADDE4, 0x2E333D, 0x4E6A96, 0xFFFFFF},
    {"Office 2003 Blau", 0xC4DAFA, 0xE3EFFF, 0x002D96, 0xE3EFFF, 0x9EBEF0, 0x002D96, 0xFFFFFF,
     0xFFFFFF, 0xC4DAFA, 0x6A8CCB, 0xFAFCFF, 0xC4DAFA, 0x002D96, 0x316AC5, 0xFFFFFF},
    {"Office 2003 Classic", 0xFFFFFF, 0xECE9D8, 0x000000, 0xF7F6F1, 0xDBD8C9, 0x000000, 0xFFFFFF,
     0xFFFFFF, 0xE6E3D3, 0xACA899, 0xFFFFFF, 0xE2DFD0, 0x000000, 0x316AC5, 0xFFFFFF},
    {"Office 2003 Olive", 0xEAF0CF, 0xF3F6E4, 0x3A5410, 0xF6F8EA, 0xB7C68B, 0x2F4409, 0xFFFFFF,
     0xFFFFFF, 0xDCE5BA, 0x8CA35A, 0xFBFCF5, 0xDCE5BA, 0x2F4409, 0x5E7536, 0xFFFFFF},
    {"Office 2003 Silber", 0xD8D8E6, 0xEEEEF4, 0x3C3C5A, 0xF8F8FB, 0xB9B9CF, 0x31314D, 0xFFFFFF,
     0xFFFFFF, 0xDEDEEA, 0x9494B0, 0xFDFDFF, 0xDCDCE8, 0x31314D, 0x6F6F99, 0xFFFFFF},
}};

// HSL lightness below one half counts as dark. For such panels the palette and sheet pick lighter
// greys, larger bevel steps and the undarkened focus colour.
bool isDark(const QColor& colour) {
    return colour.lightnessF() < 0.5;
}

// Disabled text stands apart from the enabled text, still visible on the panel.
QColor disabledText(const ColourScheme& s) {
    return isDark(s.panel) ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x8A, 0x8A, 0x8A);
}

// Every occurrence of each @token in the template is replaced by the colour's #rrggbb name. No
// token is the beginning of another, so the order of the list does not change the result. A token
// in the template without an entry here would stay in the sheet as written.
QString styleSheetFor(const ColourScheme& s) {
    // The hover and pressed colours are the shared constants, not scheme fields. On a light panel
    // the focus border is the highlight darkened by factor 110, which divides its value by 1.1.
    const std::pair<const char*, QColor> colours[] = {
        {"@barTop", s.barTop},
        {"@barBottom", s.barBottom},
        {"@barText", s.barText},
        {"@pageTop", s.pageTop},
        {"@buttonTop", s.buttonTop},
        {"@buttonBottom", s.buttonBottom},
        {"@border", s.border},
        {"@headerTop", s.headerTop},
        {"@headerBottom", s.headerBottom},
        {"@headerText", s.headerText},
        {"@hoverTop", HoverTop},
        {"@hoverBottom", HoverBottom},
        {"@pressedTop", PressedTop},
        {"@pressedBottom", PressedBottom},
        {"@disabledText", disabledText(s)},
        {"@focus", isDark(s.panel) ? s.highlight : s.highlight.darker(110)},
        {"@panel", s.panel},
        {"@text", s.text},
    };
    // The template holds only ASCII, so reading it as Latin-1 loses nothing.
    QString sheet = QString::fromLatin1(StyleTemplate);
    for (const auto& [token, colour] : colours)
        sheet.replace(QLatin1String(token), colour.name(QColor::HexRgb));
    return sheet;
}

// The style sheet is made last because styleSheetFor reads the colours set above. grid is left as
// GridLook's default, so every scheme carries the same grid look.
ColourScheme makeScheme(const SchemeColours& c) {
    ColourScheme s;
    s.name = QString::fromUtf8(c.name);
    s.contentBackground = rgb(c.content);
    s.panel = rgb(c.panel);
    s.text = rgb(c.text);
    s.barTop = rgb(c.barTop);
    s.barBottom = rgb(c.barBottom);
    s.barText = rgb(c.barText);
    s.pageTop = rgb(c.pageTop);
    s.buttonTop = rgb(c.buttonTop);
    s.buttonBottom = rgb(c.buttonBottom);
    // The palette's Button role takes the lower end of the button gradient.
    s.button = rgb(c.buttonBottom);
    s.border = rgb(c.border);
    s.headerTop = rgb(c.headerTop);
    s.headerBottom = rgb(c.headerBottom);
    s.headerText = rgb(c.headerText);
    s.highlight = rgb(c.highlight);
    s.highlightedText = rgb(c.highlightedText);
    s.styleSheet = styleSheetFor(s);
    return s;
}

// Built only once, on the first call, as a function-local static, which C++ initialises once even
// across threads. Every later call returns the same array, so pointers handed out by
// colourScheme() stay valid for the program's lifetime.
const std::array<ColourScheme, ColourSchemeCount>& schemes() {
    static const std::array<ColourScheme, ColourSchemeCount> all = [] {
        std::array<ColourScheme, ColourSchemeCount> made;
        // Row i of the table becomes scheme number i, which is the number colourScheme() takes and
        // the position in colourSchemeNames().
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = makeScheme(Colours[i]);
        return made;
    }();
    return all;
}

} // namespace

const ColourScheme* colourScheme(int number) {
    if (number < 0 || number >= ColourSchemeCount)
        return nullptr;
    return &schemes()[static_cast<size_t>(number)];
}

// The names come in scheme-number order, so a name's position in the list is its scheme number.
QStringList colourSchemeNames() {
    QStringList names;
    for (const ColourScheme& scheme : schemes())
        names << scheme.name;
    return names;
}

// Starts from the style's standard palette, so every role not set below keeps the style's colour;
// when style() returns null, a default QPalette is used.
QPalette windowPalette(const ColourScheme& scheme) {
    QPalette palette =
        QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    // Sets only the Active and Inactive groups and leaves the Disabled group for the greyed values
    // set at the end.
    const auto both = [&](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
    };
    const bool dark = isDark(scheme.panel);
    palette.setColor(QPalette::Window, scheme.panel);
    both(QPalette::WindowText, scheme.text);
    palette.setColor(QPalette::Button, scheme.button);
    both(QPalette::ButtonText, scheme.text);
    // The bevels of frames and scroll bars, from the panel's own colour.
    palette.setColor(QPalette::Light, scheme.panel.lighter(dark ? 160 : 115));
    palette.setColor(QPalette::Midlight, scheme.panel.lighter(dark ? 130 : 107));
    // lighter(f) multiplies the colour's value by f/100, and darker(f) divides it by that. On a
    // light panel Mid therefore has the value divided by 1.3, while dark panels are lifted more
    // and darkened less.
    palette.setColor(QPalette::Mid, scheme.panel.darker(dark ? 120 : 130));
    palette.setColor(QPalette::Dark, scheme.panel.darker(dark ? 150 : 170));
    palette.setColor(QPalette::Shadow, scheme.panel.darker(dark ? 200 : 300));
    // Entry fields and lists stay dark on white, whatever the panels look like.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    both(QPalette::Text, Qt::black);
    both(QPalette::PlaceholderText, QColor(0x6E, 0x6E, 0x6E));
    // Highlight and HighlightedText are set for all groups, so a selection looks the same in an
    // inactive window.
    palette.setColor(QPalette::Highlight, scheme.highlight);
    palette.setColor(QPalette::HighlightedText, scheme.highlightedText);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Link, QColor(0x00, 0x3E, 0xC2));
    palette.setColor(QPalette::LinkVisited, QColor(0x6A, 0x1B, 0x9A));
    // BrightText changes with the panel's lightness so that it stands out on either kind of panel.
    palette.setColor(QPalette::BrightText, dark ? QColor(Qt::white) : QColor(0xC0, 0x00, 0x00));
    // The Disabled values come last on purpose. The calls above without a group set all three
    // groups, and only these later calls overwrite the Disabled group, including the white Base.
    const QColor disabled = disabledText(scheme);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8A, 0x8A, 0x8A));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    return palette;
}

void applyColourScheme(const ColourScheme& scheme) {
    QApplication::setPalette(windowPalette(scheme));
    // Qt tells only the windows standing on screen; the hidden dialogs hear it here.
    QEvent change(QEvent::ApplicationPaletteChange);
    for (QWidget* window : QApplication::topLevelWidgets())
        QCoreApplication::sendEvent(window, &change);
    // Setting the same sheet again would restyle every widget for nothing.
    if (qApp->styleSheet() != scheme.styleSheet)
        qApp->setStyleSheet(scheme.styleSheet);
    // scheme.grid is the default GridLook for every scheme, because makeScheme leaves it unset.
    ListGrid::setApplicationLook(scheme.grid);
}
