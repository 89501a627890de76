#pragma once

#include <QColor>

class QPainter;
class QRect;
class QWidget;

// The colours a list grid draws with besides the palette, which the colour scheme sets: the
// selected row as an upper and a lower gradient with its text colour, and the fill of the done
// bars. The defaults are the program's design.
struct GridLook {
    QColor upperFrom = QColor(0xF1, 0xC1, 0x5E);
    QColor upperTo = QColor(0xF4, 0xBF, 0x6F);
    QColor lowerFrom = QColor(0xEE, 0x95, 0x15);
    QColor lowerTo = QColor(0xC8, 0x7D, 0x0F);
    QColor selectedText = QColor(Qt::black);
    QColor doneBar = QColor(0x00, 0xFF, 0x00); // lime

    // Fills a cell of the selected row with the upper and the lower gradient.
    void paintSelected(QPainter* p, const QRect& r) const;
    // The room left and right of a cell's text in the widget's style.
    static int textMargin(const QWidget* widget);

    bool operator==(const GridLook&) const = default;
};
