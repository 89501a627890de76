/*
 * A search bar bound to one ListGrid, with a text field, backward and forward buttons, a highlight
 * check box, a match-case check box and a close button. Return or the forward button searches
 * forward and the backward button searches backward, each through the grid's findNext.
 * Highlighting in the grid follows the text and both check boxes, but only while the bar is
 * visible. Showing the bar restores the highlighting; hiding it clears the highlighting and the
 * framed found cell.
 */
#include "lists/searchbar.h"

#include "lists/listgrid.h"
#include "platform/guarded.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

// The widgets are children of the bar and go with it; the grid is only referred to, never deleted
// here.
struct SearchBar::Private {
    ListGrid* grid;
    QLineEdit* text;
    QPushButton* backward;
    QPushButton* forward;
    QCheckBox* highlight;
    QCheckBox* matchCase;
    QToolButton* close;
};

SearchBar::SearchBar(ListGrid* grid, const QString& closeHint, QWidget* parent)
    : QWidget(parent), d(new Private) {
    d->grid = grid;

    d->text = new QLineEdit(this);
    d->text->setObjectName(QStringLiteral("SearchText"));
    d->text->setClearButtonEnabled(true);

    d->backward = new QPushButton(QStringLiteral("&Aufwärts"), this);
    d->backward->setObjectName(QStringLiteral("SearchBackward"));
    d->backward->setToolTip(QStringLiteral("Das vorherige Auftreten des Ausdruckes suchen."));

    d->forward = new QPushButton(QStringLiteral("Ab&wärts"), this);
    d->forward->setObjectName(QStringLiteral("SearchForward"));
    d->forward->setToolTip(QStringLiteral("Das nächste Auftreten des Ausdruckes suchen."));

    d->highlight = new QCheckBox(QStringLiteral("Hervorheben"), this);
    d->highlight->setObjectName(QStringLiteral("Highlight"));
    d->highlight->setToolTip(QStringLiteral("Jedes vorkommen des Audrucks im Text hervorheben."));

    d->matchCase = new QCheckBox(QStringLiteral("Groß-/Kleinschreibung"), this);
    d->matchCase->setObjectName(QStringLiteral("MatchCase"));

    d->close = new QToolButton(this);
    d->close->setObjectName(QStringLiteral("CloseSearch"));
    d->close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    d->close->setAutoRaise(true);
    d->close->setToolTip(closeHint);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(d->close);
    layout->addWidget(d->text, 1);
    layout->addWidget(d->backward);
    layout->addWidget(d->forward);
    layout->addWidget(d->highlight);
    layout->addWidget(d->matchCase);

    // Going to a match leaves the row; an edited row that cannot be posted stops the search.
    auto search = [this](bool forward) {
        // runGuarded turns an error escaping findNext into the message box and the bar stays as it
        // was; whether a match was found is not used here.
        runGuarded([&] { d->grid->findNext(d->text->text(), forward, d->matchCase->isChecked()); });
    };
    auto updateHighlight = [this] {
        // While the bar is hidden, changes to the text or the check boxes leave the grid
        // unhighlighted, since empty text switches highlighting off.
        const bool on = d->highlight->isChecked() && !isHidden();
        d->grid->setHighlight(on ? d->text->text() : QString(), d->matchCase->isChecked());
    };
    // Each lambda copies search, which captures this, and the connections use this as context, so
    // none outlives the bar.
    connect(d->text, &QLineEdit::returnPressed, this, [search] { search(true); });
    connect(d->forward, &QPushButton::clicked, this, [search] { search(true); });
    connect(d->backward, &QPushButton::clicked, this, [search] { search(false); });
    connect(d->text, &QLineEdit::textChanged, this, updateHighlight);
    connect(d->highlight, &QCheckBox::toggled, this, updateHighlight);
    connect(d->matchCase, &QCheckBox::toggled, this, updateHighlight);
    connect(d->close, &QToolButton::clicked, this, [this, updateHighlight] {
        // hide() runs first so that updateHighlight sees the bar hidden and passes empty text.
        hide();
        updateHighlight();
    });
}

SearchBar::~SearchBar() {
    delete d;
}

QLineEdit* SearchBar::searchText() const {
    return d->text;
}

void SearchBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Brings back the highlighting removed in hideEvent, using the current text and case choice;
    // with the check box off nothing is set.
    if (d->highlight->isChecked())
        d->grid->setHighlight(d->text->text(), d->matchCase->isChecked());
}

void SearchBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Runs whatever hides the bar, so the grid keeps no highlighting or framed cell from a search
    // the user no longer sees.
    d->grid->setHighlight(QString(), false);
    d->grid->clearFoundCell();
}
