#include "masterdata/entrydialog.h"
#include "testsupport.h"

#include <QScreen>
#include <QVBoxLayout>

namespace {

// The smallest entry dialog: a fixed size and the two buttons.
class Dialog : public EntryDialog {
public:
    explicit Dialog(QWidget* mainWindow) : EntryDialog(mainWindow, "BTN_Save", "BTN_Cancel") {
        setClientSize(600, 400);
        (new QVBoxLayout(this))->addLayout(buttonRow());
    }
    void open() { showOverMainWindow(); }
    void save() override { finish(); }
    void cancel() override { finish(); }
};

} // namespace

class TestEntryDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placedOverTheMainWindow_data();
    void placedOverTheMainWindow();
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

    const QRect frame = dialog.frameGeometry();
    QVERIFY2(window.screen()->availableGeometry().contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    const QPoint centre =
        expectedCentre.isNull() ? window.frameGeometry().center() : expectedCentre;
    QVERIFY2(
        (frame.center() - centre).manhattanLength() <= 2,
        qPrintable(
            QStringLiteral("centre at %1,%2").arg(frame.center().x()).arg(frame.center().y())));
}

ORBENTA_TEST_MAIN(TestEntryDialog)
#include "tst_entrydialog.moc"
