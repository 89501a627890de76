/*
 * A line edit for dates with a calendar button at its end that opens a popup calendar, also on F4
 * or Alt+Down. Picking a day writes it as a short date, gives the focus back to the field and
 * emits datePicked. When the user leaves the field with text that is not a date, a question offers
 * to clear it; on No the field takes the focus back. m_checking keeps that question from being
 * asked again while it is open.
 */
#include "masterdata/datefield.h"

#include "data/datetimevalue.h"
#include "masterdata/entryfocus.h"
#include "platform/clock.h"
#include "platform/messagedialogs.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A sheet of a wall calendar: a red head with two rings, the days as a grid below.
QPixmap drawnCalendar(int size) {
    // The transparent fill leaves the corners around the rounded sheet showing whatever is behind
    // the icon.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything is laid out in sixteenths of the size: at 16 pixels a unit is one pixel, at 48 it
    // is three, and the sheet runs from 1.5 to 14.5 units across.
    const qreal unit = size / 16.0;
    const QRectF sheet(1.5 * unit, 2.5 * unit, 13 * unit, 12 * unit);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), qMax(1.0, unit)));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(sheet, unit, unit);
    painter.fillRect(
        QRectF(sheet.left() + 0.5 * unit, sheet.top() + 0.5 * unit, sheet.width() - unit, 3 * unit),
        QColor(0xCC, 0x33, 0x33));
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), qMax(1.0, unit)));
    // The two rings stand at 5 and 11 units and run from 1 to 4 units, so they cross the sheet's
    // top edge at 2.5 into the red head.
    for (const qreal x : {5.0, 11.0})
        painter.drawLine(QPointF(x * unit, 1 * unit), QPointF(x * unit, 4 * unit));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x66, 0x66, 0x66));
    // Three rows of four day squares: the columns start at 3.5, 6, 8.5 and 11 units, so the last
    // ends at 12.5, inside the sheet's right edge at 14.5.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            painter.drawRect(QRectF((3.5 + column * 2.5) * unit, (7.5 + row * 2.2) * unit,
                                    1.5 * unit, 1.4 * unit));
    }
    return pixmap;
}

QIcon calendarIcon() {
    // A theme icon is preferred; the drawn one is built only when the theme has none, at four
    // sizes.
    QIcon icon = QIcon::fromTheme(QStringLiteral("x-office-calendar"));
    if (!icon.isNull())
        return icon;
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(drawnCalendar(size));
    return icon;
}

} // namespace

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    const QIcon icon = calendarIcon();
    // The button takes no focus, so opening the calendar does not leave the field.
    QAction* drop = addAction(icon, QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendarButton"));
    drop->setToolTip(QStringLiteral("Kalender öffnen (F4)"));
    connect(drop, &QAction::triggered, this, &DateField::showCalendar);
}

void DateField::createCalendar() {
    // The popup is made on first use as a child of the field; as a Qt::Popup it closes on a click
    // outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("calendarPopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    // Day and month names are German whatever the machine's language.
    m_calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    // Room for the day names in full ("Mo.") whatever the font.
    m_calendar->setMinimumSize(m_calendar->sizeHint().expandedTo(QSize(260, 180)));
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateField::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateField::pick);
}

void DateField::showCalendar() {
    if (!m_popup)
        createCalendar();
    // Empty or unparsable text opens the calendar on today.
    const QDate shown =
        DateTimeValue::parseShortDate(text(), Clock::today()).value_or(Clock::today());
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());

    m_popup->adjustSize();
    // The popup goes below the field, is pushed left when it would leave the screen on the right,
    // and goes above the field when it would leave it at the bottom; the last two clamps keep its
    // top-left corner on the screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + m_popup->width() > area.right())
            at.setX(area.right() - m_popup->width());
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qMax(at.x(), area.left()));
        at.setY(qMax(at.y(), area.top()));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateField::hideCalendar() {
    if (m_popup)
        m_popup->hide();
}

bool DateField::calendarVisible() const {
    return m_popup && m_popup->isVisible();
}

void DateField::pick(const QDate& date) {
    setText(DateTimeValue::shortDateText(date));
    hideCalendar();
    // The field gets the focus before datePicked is emitted, so receivers already see the new
    // text.
    setFocus(Qt::PopupFocusReason);
    Q_EMIT datePicked(date);
}

void DateField::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (event->key() == Qt::Key_F4 || altDown) {
        event->accept();
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Nothing is checked while the question is already open, nor unless EntryFocus::leftByUser
    // accepts this focus loss.
    if (m_checking || !EntryFocus::leftByUser(this, event))
        return;
    checkDate();
}

void DateField::checkDate() {
    if (m_checking)
        return;
    // The rollback resets m_checking on every return, including the early ones below.
    QScopedValueRollback<bool> checking(m_checking, true);
    // Empty text and anything parseShortDate accepts stand without a question.
    if (text().isEmpty() || DateTimeValue::parseShortDate(text()))
        return;
    // Where the user was going when leaving the field; a button there goes on after a Yes.
    const QPointer<QWidget> headedFor = QApplication::focusWidget();
    const auto answer = MessageDialogs::instance().yesNoQuestion(
        QStringLiteral("Fehler"),
        QStringLiteral("Ihre Eingabe entspricht nicht einem Datum. Soll die Eingabe gelöscht "
                       "werden?") +
            QStringLiteral("\n") +
            QStringLiteral("Bei \"Nein\" erhält das Feld wieder den Fokus bis ein korrektes "
                           "Datum eingegeben wurde."));
    EntryFocus::regainWindow(this);
    const bool cleared = answer == MessageDialogs::Answer::Yes;
    // The answer is recorded before clearing, so a button the user was heading for drops its click
    // on No and carries it on after Yes.
    EntryFocus::leaveQuestionAnswered(headedFor, cleared);
    if (cleared)
        clear();
    else
        EntryFocus::returnFocus(this);
}
