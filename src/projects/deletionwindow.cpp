/*
 * Builds the fixed-size white progress dialog and drives it through start, step texts, progress
 * values and then finish or abort. Each change repaints at once, so the window shows the current
 * step even while no events are processed. finish either hides straight away, when a close was
 * asked for during the deletion, or starts the single-shot pause whose timeout hides the window.
 * The private close() only hides the dialog and hands the keyboard back to the main window when
 * this one had it.
 */
#include "projects/deletionwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Fixed client size in pixels; the layout margins below fit the label and bar into it.
constexpr int ClientWidth = 297;
constexpr int ClientHeight = 72;

} // namespace

TPRDelete::TPRDelete(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowStaysOnTopHint),
      m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("PRDelete"));
    setWindowTitle(QStringLiteral("Lösche Projekt!"));
    setFixedSize(ClientWidth, ClientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("DelProgress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #8A8A8A; background: white; }"
                       "QProgressBar::chunk { background-color: #32CD32; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);

    // Single shot: one timeout per finish(), and that timeout hides the window.
    m_pause.setSingleShot(true);
    m_pause.setInterval(Pause);
    connect(&m_pause, &QTimer::timeout, this, &TPRDelete::pauseElapsed);
}

void TPRDelete::start() {
    // A start during the previous pause cancels its pending hide.
    m_pause.stop();
    m_closeAsked = false;
    m_label->clear();
    m_bar->setValue(0);
    // Centred only when it comes up, so a start while the last deletion's pause still shows it
    // leaves the window where it is.
    if (!isVisible()) {
        QRect frame = frameGeometry();
        if (m_mainWindow)
            frame.moveCenter(m_mainWindow->frameGeometry().center());
        else if (const QScreen* screen = QApplication::primaryScreen())
            frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    paintNow();
}

void TPRDelete::setStep(const QString& text) {
    m_label->setText(text);
    paintNow();
}

void TPRDelete::setProgress(int value) {
    m_bar->setValue(value);
    paintNow();
}

void TPRDelete::finish() {
    setProgress(100);
    if (m_closeAsked) {
        close();
        return;
    }
    // The last step stays in view while the program goes on.
    m_pause.start();
}

void TPRDelete::abort() {
    m_pause.stop();
    close();
}

void TPRDelete::pauseElapsed() {
    m_pause.stop();
    close();
}

// Accepted only once the window is hidden. While a deletion runs, the request is ignored and
// remembered, and finish() then hides without the pause.
void TPRDelete::closeEvent(QCloseEvent* event) {
    if (m_pause.isActive())
        pauseElapsed();
    else if (isVisible())
        m_closeAsked = true;
    event->setAccepted(!isVisible());
}

void TPRDelete::close() {
    // The keyboard goes back to the main window when it had gone to this one.
    const bool active = isActiveWindow();
    hide();
    if (active && m_mainWindow)
        m_mainWindow->activateWindow();
}

// repaint() draws synchronously, unlike update(), so the new text or value appears before the
// caller's next step.
void TPRDelete::paintNow() {
    if (isVisible())
        repaint();
}
