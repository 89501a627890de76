/*
 * Builds a list panel with a bold title and the "Suche" button in a title bar, the grid below it
 * and a search bar below that, which starts hidden. The search button toggles the search bar. When
 * shown, the bar puts focus in its text field; when hidden, focus returns to whichever of the grid
 * or the alternative view is showing. Extra title-bar controls go just left of the button, and an
 * alternative view goes right below the grid, so the search bar always stays at the bottom.
 */
#include "lists/listpanel.h"

#include "lists/listgrid.h"
#include "lists/searchbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ListPanel::ListPanel(const QString& title, const QString& gridName, const QString& searchButtonName,
                     const QString& closeHint, QWidget* parent)
    : QWidget(parent), m_title(title) {
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("ListTitle"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);

    m_searchButton = new QPushButton(QStringLiteral("Suche"), this);
    m_searchButton->setObjectName(searchButtonName);
    // Clicking the button leaves focus where it was, and toggleSearchBar then sets focus itself in
    // both branches.
    m_searchButton->setFocusPolicy(Qt::NoFocus);

    m_titleBar = new QHBoxLayout;
    m_titleBar->setContentsMargins(4, 2, 2, 2);
    m_titleBar->addWidget(label);
    m_titleBar->addStretch(1);
    m_titleBar->addWidget(m_searchButton);

    m_grid = new ListGrid(this);
    m_grid->setObjectName(gridName);

    m_searchBar = new SearchBar(m_grid, closeHint, this);
    m_searchBar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(m_titleBar);
    // Stretch 1 gives the grid all spare height, while the title bar and search bar keep their
    // natural height.
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_searchBar);

    connect(m_searchButton, &QPushButton::clicked, this, &ListPanel::toggleSearchBar);
}

ListGrid* ListPanel::grid() const {
    return m_grid;
}

SearchBar* ListPanel::searchBar() const {
    return m_searchBar;
}

QPushButton* ListPanel::searchButton() const {
    return m_searchButton;
}

void ListPanel::addTitleBarWidget(QWidget* widget) {
    widget->setParent(this);
    // Each widget is inserted at the button's current index, so widgets added one after another
    // appear left to right in call order, all before the button.
    m_titleBar->insertWidget(m_titleBar->indexOf(m_searchButton), widget);
}

void ListPanel::addGridAlternative(QWidget* view) {
    view->setParent(this);
    view->hide();
    m_gridAlternative = view;
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The view goes right after the grid with the same stretch, so it fills the grid's space when
    // shown and the search bar stays below both. The static_cast relies on layout() being the
    // QVBoxLayout made in the constructor.
    box->insertWidget(box->indexOf(m_grid) + 1, view, 1);
}

void ListPanel::toggleSearchBar() {
    if (m_searchBar->isHidden()) {
        m_searchBar->show();
        m_searchBar->searchText()->setFocus();
        // Selecting all lets typing replace the previous search text at once.
        m_searchBar->searchText()->selectAll();
    } else {
        m_searchBar->hide();
        // Back to what shows the rows searched.
        if (m_gridAlternative && !m_gridAlternative->isHidden())
            m_gridAlternative->setFocus();
        else
            m_grid->setFocus();
    }
}

bool ListPanel::searchBarVisible() const {
    return !m_searchBar->isHidden();
}
