/*
 * Paints a selected cell as two vertical gradients, split at the cell's middle, and derives the
 * gap between a cell's border and its text from the widget's style.
 */
#include "lists/gridlook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QWidget>

void GridLook::paintSelected(QPainter* p, const QRect& r) const {
    const int mid = r.top() + r.height() / 2;
    QLinearGradient upper(r.topLeft(), QPoint(r.left(), mid));
    upper.setColorAt(0, upperFrom);
    upper.setColorAt(1, upperTo);
    QLinearGradient lower(QPoint(r.left(), mid), r.bottomLeft());
    lower.setColorAt(0, lowerFrom);
    lower.setColorAt(1, lowerTo);
    p->fillRect(QRect(r.left(), r.top(), r.width(), mid - r.top()), upper);
    // For a rect with top 10 and height 20, mid is 20: the upper fill covers y 10 to 19 and the
    // lower fill covers y 20 to 29, with bottom 29 and height 29-20+1 = 10.
    p->fillRect(QRect(r.left(), mid, r.width(), r.bottom() - mid + 1), lower);
}

int GridLook::textMargin(const QWidget* widget) {
    // One pixel more than the style's horizontal focus-frame margin; the delegate and the cut-text
    // check both use it.
    return widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}
