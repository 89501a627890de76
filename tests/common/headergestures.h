#pragma once

#include <QHeaderView>
#include <QTableView>
#include <QTest>

// What the user does with the mouse on a grid's column headers, by visual position.

// The middle of the header cell standing at the position.
inline QPoint headerCentre(QTableView* grid, int position) {
    QHeaderView* h = grid->horizontalHeader();
    const int section = h->logicalIndex(position);
    return QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                  h->height() / 2);
}

inline QString headerTitle(QTableView* grid, int position) {
    return grid->model()
        ->headerData(grid->horizontalHeader()->logicalIndex(position), Qt::Horizontal)
        .toString();
}

inline void clickHeader(QTableView* grid, int position) {
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      headerCentre(grid, position));
}

// Drags the header of one position onto another.
inline void dragHeader(QTableView* grid, int from, int to) {
    QWidget* header = grid->horizontalHeader()->viewport();
    const QPoint start = headerCentre(grid, from);
    // Past the middle of the target, where the header lets the column go.
    const QPoint end = headerCentre(grid, to) + QPoint(to > from ? 6 : -6, 0);
    QTest::mousePress(header, Qt::LeftButton, {}, start);
    const int step = end.x() > start.x() ? 10 : -10;
    QTest::mouseMove(header, start + QPoint(step, 0));
    QTest::mouseMove(header, (start + end) / 2);
    QTest::mouseMove(header, end);
    QTest::mouseRelease(header, Qt::LeftButton, {}, end);
}
