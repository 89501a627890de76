/*
 * Tests the base class of entry dialogs through a minimal subclass: where it is placed over its
 * main window, what the window's close button does and whether Escape cancels. Dialog supplies
 * save and cancel, counts each cancel and can make cancel keep the dialog open through
 * stayAfterError, so each test can check the base class's reaction to a cancel that succeeds or
 * fails. Each test first shows a plain QWidget as the main window and waits until it is exposed
 * before opening the dialog over it.
 */
#include "masterdata/entrydialog.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// The smallest entry dialog: a field, a fixed size and the two buttons. Its cancel can be made
// to fail, as an editor's does when the engine refuses to drop its row.
class Dialog : public EntryDialog {
public:
    // The two strings go to EntryDialog as they stand; setClientSize(600, 400) makes the dialog
    // larger than the small main windows in the placement rows.
    explicit Dialog(QWidget* mainWindow) : EntryDialog(mainWindow, "BTN_Save", "BTN_Cancel") {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        layout->addLayout(buttonRow());
        setClientSize(600, 400);
    }
    // Forwards to the protected showOverMainWindow so the tests can open the dialog.
    void open() { showOverMainWindow(); }
    void save() override { finish(); }
    // Every call is counted; with cancelFails set it reports the error and returns before finish,
    // so the dialog stays open as after a refused cancel.
    void cancel() override {
        ++cancels;
        if (cancelFails) {
            stayAfterError();
            return;
        }
        finish();
    }
    using EntryDialog::setEscapeCancels;

    QLineEdit* field = nullptr;
    bool cancelFails = false;
    int cancels = 0;
};

} // namespace

class TestEntryDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placedOverTheMainWindow_data();
    void placedOverTheMainWindow();
    void closeButtonCancels_data();
    void closeButtonCancels();
    void escapeCancelsOnlyWhereAllowed_data();
    void escapeCancelsOnlyWhereAllowed();
};

void TestEntryDialog::placedOverTheMainWindow_data() {
    QTest::addColumn<QRect>("mainWindow");
    QTest::addColumn<QPoint>("expectedCentre"); // null: the main window's centre
    QTest::newRow("large window") << QRect(200, 100, 1000, 700) << QPoint();
    // A main window smaller than the dialog near a screen edge: the dialog stays on the screen.
    QTest::newRow("small at the top") << QRect(0, 0, 300, 200) << QPoint(301, 201);
    QTest::newRow("small at the bottom right") << QRect(1400, 850, 200, 150) << QPoint(1297, 797);
}

void TestEntryDialog::placedOverTheMainWindow() {
    QFETCH(QRect, mainWindow);
    QFETCH(QPoint, expectedCentre);
    QWidget window;
    window.setGeometry(mainWindow);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Dialog dialog(&window);
    dialog.open();

    // frameGeometry includes the frame the desktop draws, so both the containment check and the
    // centre check use the outer rectangle.
    const QRect frame = dialog.frameGeometry();
    QVERIFY2(window.screen()->availableGeometry().contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    const QPoint centre =
        expectedCentre.isNull() ? window.frameGeometry().center() : expectedCentre;
    // A Manhattan distance of at most 2 pixels allows for small rounding in the placement.
    QVERIFY2(
        (frame.center() - centre).manhattanLength() <= 2,
        qPrintable(
            QStringLiteral("centre at %1,%2").arg(frame.center().x()).arg(frame.center().y())));
}

void TestEntryDialog::closeButtonCancels_data() {
    QTest::addColumn<bool>("cancelFails");
    QTest::newRow("cancelled") << false;
    QTest::newRow("cancel refused") << true;
}

// The close button a window manager draws in spite of the hints acts as "A&bbrechen": the
// dialog goes exactly when its cancel lets it go.
void TestEntryDialog::closeButtonCancels() {
    QFETCH(bool, cancelFails);
    QWidget window;
    window.setGeometry(200, 100, 1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Dialog dialog(&window);
    dialog.cancelFails = cancelFails;
    QSignalSpy closed(&dialog, &EntryDialog::closed);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog asks for no close button, yet close() must still go through cancel.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));

    // close() returns true only when cancel let the dialog go; after a refused cancel it stays
    // visible and modal and emits no closed.
    QCOMPARE(dialog.close(), !cancelFails);
    QCOMPARE(dialog.cancels, 1);
    QCOMPARE(dialog.isVisible(), cancelFails);
    QCOMPARE(closed.count(), cancelFails ? 0 : 1);
    QCOMPARE(QApplication::activeModalWidget() == &dialog, cancelFails);
}

void TestEntryDialog::escapeCancelsOnlyWhereAllowed_data() {
    QTest::addColumn<bool>("allowed");
    QTest::newRow("editor: Escape drops nothing typed") << false;
    QTest::newRow("dialog that lets Escape cancel") << true;
}

void TestEntryDialog::escapeCancelsOnlyWhereAllowed() {
    QFETCH(bool, allowed);
    QWidget window;
    window.setGeometry(200, 100, 1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Dialog dialog(&window);
    dialog.setEscapeCancels(allowed);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.field->setFocus();
    // Text is typed first so that Escape has something it could drop.
    QTest::keyClicks(dialog.field, QStringLiteral("Neu"));
    QTest::keyClick(dialog.field, Qt::Key_Escape);
    // cancel runs only when Escape is allowed to cancel, and the key itself never clears the typed
    // text.
    QCOMPARE(dialog.cancels, allowed ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !allowed);
    QCOMPARE(dialog.field->text(), QStringLiteral("Neu"));
}

ORBENTA_TEST_MAIN(TestEntryDialog)
#include "tst_entrydialog.moc"
