/*
 * Drives the program's own windows through a fixed list of steps and takes a picture at each, one
 * step at a time on the event loop. buildSteps fills m_steps once at construction, and start posts
 * the first next(). Each step hands on by calling next() itself, directly or from the last
 * callback of a wait, or through fail(), which records the reason and posts next(). Waiting is
 * done by polling timers instead of blocking, so a dialog that runs its own event loop is found,
 * taken and closed by timers posted before it opens. Names of written, skipped and failed pictures
 * collect in three lists that are read after finished().
 */
#include "screenshotrun.h"

#include "app/mainwindow.h"
#include "app/pagetoolbar.h"
#include "backup/backupservice.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "platform/clock.h"
#include "platform/messagedialogs.h"
#include "platform/orbentaerror.h"
#include "projects/projectfolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QTabBar>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// How often a step looks whether what it waits for stands, how many looks it waits at most,
// and how many more it lets pass once it stands, so that late layouts and repaints are done.
constexpr int PollMilliseconds = 20;
// At 20 ms a look, 1000 looks give a wait about 20 seconds before its step fails. The settle looks
// count toward this limit too.
constexpr int PollLimit = 1000;
constexpr int SettlePolls = 5;

// Above this size a picture is written with a palette of its most frequent colours.
constexpr qint64 LargePicture = 100 * 1024;

// The picture with a palette of at most 256 colours: its most frequent ones, each other colour
// replaced by the nearest of them. The palette keeps the file small; a picture of the program
// has few colours, most of them in text edges and icons, where the difference does not show.
QImage withPalette(const QImage& picture) {
    // Converted to 32-bit RGB so that each scan line can be read as an array of QRgb, whatever
    // format the grab had.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x]];
    }
    QList<QRgb> colours = counts.keys();
    // Most frequent first. Equal counts are ordered by colour value, so the same picture gives the
    // same palette whatever order the hash yields its keys in.
    std::sort(colours.begin(), colours.end(), [&](QRgb a, QRgb b) {
        return counts.value(a) != counts.value(b) ? counts.value(a) > counts.value(b) : a < b;
    });
    // An 8-bit index holds 256 entries. A picture with fewer colours keeps all of them, and every
    // pixel then maps to itself.
    colours.resize(std::min<qsizetype>(colours.size(), 256));

    // Caches an index per colour. Palette colours map to their own position, and any other colour
    // is added at its first lookup, so the palette search runs once per distinct colour and not
    // once per pixel.
    QHash<QRgb, uchar> nearest;
    for (int i = 0; i < colours.size(); ++i)
        nearest.insert(colours.at(i), uchar(i));
    const auto indexOf = [&](QRgb colour) {
        if (const auto found = nearest.constFind(colour); found != nearest.cend())
            return *found;
        int best = 0;
        int bestDistance = INT_MAX;
        for (int i = 0; i < colours.size(); ++i) {
            const int r = qRed(colour) - qRed(colours.at(i));
            const int g = qGreen(colour) - qGreen(colours.at(i));
            const int b = qBlue(colour) - qBlue(colours.at(i));
            // Green is weighted most and blue least. For example, a colour 10 off in red scores
            // 300, and 10 off in green scores 400. With the strict comparison below, a tie goes to
            // the earlier, more frequent palette entry.
            const int distance = 3 * r * r + 4 * g * g + 2 * b * b;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        nearest.insert(colour, uchar(best));
        return uchar(best);
    };

    // One byte per pixel, each an index into the colour table set next.
    QImage indexed(image.size(), QImage::Format_Indexed8);
    indexed.setColorTable(colours);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* target = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            target[x] = indexOf(line[x]);
    }
    return indexed;
}

// The picture as PNG at the best compression; exact unless that is large.
QByteArray pngOf(const QImage& picture) {
    // Encodes into memory, so that both variants can be compared by size before anything reaches
    // disk.
    const auto encode = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(0);
        writer.write(image);
        return bytes;
    };
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray exact = encode(image);
    // Pictures up to 100 KiB stay exact. Above that, the palette version wins only if it is
    // non-empty and strictly smaller: 300 KiB exact against 120 KiB reduced gives the reduced one,
    // while 300 against 310 keeps the exact one.
    if (exact.size() <= LargePicture)
        return exact;
    QByteArray reduced = encode(withPalette(image));
    return reduced.isEmpty() || reduced.size() >= exact.size() ? exact : reduced;
}

} // namespace

// Must equal the Bezeichnung of a row in Projekte, or selectRow throws in the first step and in
// openProject.
const QString ScreenshotRun::ProjectTitle = QStringLiteral("Relaunch Online-Shop");

ScreenshotRun::ScreenshotRun(TTMSForm1& window, Tdm& dm, const QString& outFolder,
                             const QString& only)
    : m_window(window), m_dm(dm), m_outFolder(outFolder), m_only(only) {
    // The step list is built only here. start() just resets the position, so a second start
    // replays the same steps.
    buildSteps();
}

void ScreenshotRun::start() {
    m_next = 0;
    // Posted instead of called, so start returns first and the steps begin once control is back in
    // the event loop.
    QTimer::singleShot(0, this, [this] { next(); });
}

bool ScreenshotRun::wanted(const QString& name) const {
    // Only the picture-taking is filtered. The steps that select rows, set pages or open and close
    // the project still run, so a single picture is taken in the same state as in a full run.
    return m_only.isEmpty() || m_only == name;
}

void ScreenshotRun::skip(const QString& name, const QString& missing) {
    // A missing command counts as skipped, not failed; callers still call next() themselves.
    m_skipped << name;
    std::fprintf(stdout, "übersprungen: %s (%s fehlt)\n", qPrintable(name), qPrintable(missing));
    std::fflush(stdout);
}

void ScreenshotRun::next() {
    // A message box would have stood in the picture: it counts as a failure of the step.
    MessageDialogs& dialogs = MessageDialogs::instance();
    // Read at the start of each next(), so a message shown during the step just ended is charged
    // to it. Clearing the list makes each message count once.
    for (const MessageDialogs::Shown& shown : dialogs.shown())
        m_failures << QStringLiteral("Meldung „%1“: %2").arg(shown.title, shown.text);
    dialogs.clearShown();

    // The step list is kept; m_next is the only position state.
    if (m_next >= m_steps.size()) {
        Q_EMIT finished();
        return;
    }
    // Copied, and m_next advanced, before the call. A step that calls next() synchronously
    // therefore moves on to the following step instead of repeating itself.
    const Step step = m_steps.at(m_next++);
    try {
        // Catches what a step throws before it hands control to a timer; throws from later timer
        // callbacks are caught in waitUntil.
        step();
    } catch (const OrbentaError& e) {
        fail(e.message());
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
}

void ScreenshotRun::fail(const QString& why) {
    m_failures << why;
    // What the failed step left open goes, so that the next one finds the window free.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &m_window && widget->isVisible() && widget->isModal())
            widget->close();
    // Posted, not called, so the closing takes effect and the failing call stack unwinds before
    // the following step starts.
    QTimer::singleShot(0, this, [this] { next(); });
}

void ScreenshotRun::waitUntil(const std::function<bool()>& ready, const QString& what,
                              const Step& then) {
    // Each wait has its own timer parented to this run, so several can be pending at once;
    // shootDialog chains three. Each timer removes itself with deleteLater once it is done.
    auto* timer = new QTimer(this);
    timer->setInterval(PollMilliseconds);
    // The lambda is not mutable and is copied into the connection, so its counters live in shared
    // objects that survive across timeouts.
    auto polls = std::make_shared<int>(0);
    auto settled = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [=, this] {
        // The limit counts every look, settling ones included, so a condition that keeps
        // flickering between true and false also ends in failure.
        if (++*polls > PollLimit) {
            timer->deleteLater();
            timer->stop();
            fail(QStringLiteral("Nicht erreicht: %1").arg(what));
            return;
        }
        if (!ready()) {
            *settled = 0;
            return;
        }
        if (++*settled < SettlePolls)
            return;
        // Stopped before `then` runs, because `then` may open a modal dialog whose own loop would
        // keep delivering this timer's timeouts and run `then` again.
        timer->stop();
        timer->deleteLater();
        try {
            // An exception thrown here has left next() long ago, so it is turned into a failure in
            // this handler.
            then();
        } catch (const OrbentaError& e) {
            fail(e.message());
        } catch (const std::exception& e) {
            fail(QString::fromLocal8Bit(e.what()));
        }
    });
    timer->start();
}

QWidget* ScreenshotRun::visibleWindow(const QString& objectName) const {
    // Matched by objectName among top-level widgets only. isVisible can already hold before the
    // platform window is exposed, and a grab needs both. The first match wins.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() != objectName || !widget->isVisible())
            continue;
        const QWindow* handle = widget->windowHandle();
        if (handle && handle->isExposed())
            return widget;
    }
    return nullptr;
}

QAction* ScreenshotRun::findAction(const QString& name) const {
    // The main window's children come first, then every top-level widget's; the first match wins.
    if (auto* action = m_window.findChild<QAction*>(name))
        return action;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* action = widget->findChild<QAction*>(name))
            return action;
    return nullptr;
}

bool ScreenshotRun::save(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    // A null grab, or one under 50 pixels in either direction, counts as a failure and is not
    // written. For example, a 40×300 grab fails.
    if (image.isNull() || image.width() < 50 || image.height() < 50) {
        m_failures << QStringLiteral("%1: leeres Bild").arg(name);
        return false;
    }
    const QString path = QDir(m_outFolder).filePath(name);
    const QByteArray png = pngOf(image);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves an earlier file of that name untouched.
    QSaveFile file(path);
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() ||
        !file.commit()) {
        m_failures << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                   file.errorString());
        return false;
    }
    // Only committed files are listed; the name is the file name without the output folder.
    m_written << name;
    std::fprintf(stdout, "geschrieben: %s (%dx%d)\n", qPrintable(name), image.width(),
                 image.height());
    std::fflush(stdout);
    return true;
}

void ScreenshotRun::closeWindow(QWidget* window) {
    // As a person closes it: Escape, and where that does nothing, the window's own closing,
    // which cancels an entry dialog as "Abbrechen" does.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // Falls back to close() if Escape left the window visible. Callers then wait until it is
    // hidden.
    if (window->isVisible())
        window->close();
}

void ScreenshotRun::shootMainWindow(const QString& name, const std::function<bool()>& ready,
                                    const Step& then) {
    waitUntil(
        [=, this] {
            // Until the window stands where its placement puts it at the first showing, the
            // placement may size it again.
            if (m_window.size() != WindowSize) {
                // Resized again at each look until the size holds. Returning false also restarts
                // the settle count, so the grab waits until the size has held for the settle
                // looks.
                m_window.resize(WindowSize);
                return false;
            }
            const QWindow* handle = m_window.windowHandle();
            // An empty `ready` means only the size and the exposure are waited for.
            return handle && handle->isExposed() && (!ready || ready());
        },
        name,
        [=, this] {
            // The result is not checked, because a failed picture is already in m_failures; the
            // run goes on with `then` either way.
            save(&m_window, name);
            then();
        });
}

void ScreenshotRun::shootDialog(const QString& name, const QString& dialogName, const Step& open,
                                const DialogStep& prepare) {
    // Posted before the dialog opens: a dialog that runs its own event loop is taken and closed
    // from within it. A command that failed has nothing to wait for.
    auto failed = std::make_shared<bool>(false);
    // Fires either after open() returns, or from inside the event loop of a modal dialog that
    // open() started. The flag stops it when open() threw.
    QTimer::singleShot(0, this, [=, this] {
        if (*failed)
            return;
        // Three waits in a row: the dialog appears; after prepare it is still the same exposed
        // widget; after closing it is hidden.
        waitUntil([=, this] { return visibleWindow(dialogName) != nullptr; }, dialogName,
                  [=, this] {
                      // `prepare` receives the dialog found by the first wait.
                      QWidget* dialog = visibleWindow(dialogName);
                      if (prepare)
                          prepare(dialog);
                      waitUntil([=, this] { return visibleWindow(dialogName) == dialog; },
                                dialogName,
                                [=, this] {
                                    save(dialog, name);
                                    closeWindow(dialog);
                                    // next() comes only after the dialog is hidden, so the
                                    // following step does not find it still open.
                                    waitUntil([=, this] { return !dialog->isVisible(); },
                                              dialogName + QStringLiteral(" geschlossen"),
                                              [this] { next(); });
                                });
                  });
    });
    try {
        // The flag is set before rethrowing, so the posted wait is abandoned. The exception goes
        // on to next() or to waitUntil, which records it as the failure.
        open();
    } catch (...) {
        *failed = true;
        throw;
    }
}

void ScreenshotRun::mainWindowShot(const QString& name, const Step& prepare) {
    m_steps << [=, this] {
        // Runs even when the picture is not wanted, so the selection or page it sets is in place
        // for later steps.
        if (prepare)
            prepare();
        if (wanted(name))
            shootMainWindow(name, {}, [this] { next(); });
        else
            next();
    };
}

void ScreenshotRun::dialogShot(const QString& name, const QString& dialogName, const Step& open) {
    m_steps << [=, this] {
        if (wanted(name))
            shootDialog(name, dialogName, open);
        else
            next();
    };
}

void ScreenshotRun::actionDialogShot(const QString& name, const QString& actionName,
                                     const QString& dialogName, const DialogStep& prepare) {
    m_steps << [=, this] {
        if (!wanted(name)) {
            next();
            return;
        }
        QAction* action = findAction(actionName);
        // A missing action counts as skipped; one that exists but is disabled counts as a failure.
        // fail() posts next() itself.
        if (!action) {
            skip(name, actionName);
            next();
        } else if (!action->isEnabled()) {
            fail(QStringLiteral("%1: %2 ist gesperrt").arg(name, actionName));
        } else {
            shootDialog(
                name, dialogName, [action] { action->trigger(); }, prepare);
        }
    };
}

void ScreenshotRun::timelineShot(const QString& name, const QString& buttonName,
                                 const QString& timelineName) {
    m_steps << [=, this] {
        if (!wanted(name)) {
            next();
            return;
        }
        auto* button = m_window.findChild<QAbstractButton*>(buttonName);
        if (!button) {
            skip(name, buttonName);
            next();
            return;
        }
        // Clicked only when not already checked, so the timeline shows whatever state the button
        // had before.
        if (!button->isChecked())
            button->click();
        shootMainWindow(
            name,
            [=, this] {
                const auto* timeline = m_window.findChild<QWidget*>(timelineName);
                return timeline && timeline->isVisible();
            },
            [=, this] {
                // Back to the list, as the next pictures show it.
                if (button->isChecked())
                    button->click();
                next();
            });
    };
}

void ScreenshotRun::selectRow(const QString& dataset, const QString& column, const QString& text) {
    // Any name other than Projekte or Aufgaben selects the Time dataset.
    Dataset* set = dataset == QLatin1String("Projekte")   ? &m_dm.Projekte
                   : dataset == QLatin1String("Aufgaben") ? &m_dm.Aufgaben
                                                          : &m_dm.Time;
    if (!set->active())
        throw OrbentaError(QStringLiteral("%1 ist nicht geöffnet").arg(dataset));
    // Moves the cursor row by row and stops at the first exact match, leaving the dataset
    // positioned there for later steps. An empty dataset or no match throws, which ends the step
    // as a failure.
    for (int row = 0; row < set->recordCount(); ++row) {
        set->moveTo(row);
        if (set->fieldByName(column).asString() == text)
            return;
    }
    throw OrbentaError(QStringLiteral("%1: keine Zeile „%2“").arg(dataset, text));
}

void ScreenshotRun::clickButton(const QString& name) {
    auto* button = m_window.findChild<QAbstractButton*>(name);
    // Throwing here ends the step through the handler in next() or waitUntil. Both missing and
    // disabled buttons count as failures, not as skips.
    if (!button)
        throw OrbentaError(QStringLiteral("Knopf %1 fehlt").arg(name));
    if (!button->isEnabled())
        throw OrbentaError(QStringLiteral("Knopf %1 ist gesperrt").arg(name));
    button->click();
}

void ScreenshotRun::showPage(int page) {
    auto* tabs = m_window.findChild<QTabBar*>(QStringLiteral("AdvToolBarPagerTabs"));
    if (!tabs)
        throw OrbentaError(QStringLiteral("Die Seitenleiste fehlt"));
    // Switched only when the page differs.
    if (tabs->currentIndex() != page)
        tabs->setCurrentIndex(page);
}

void ScreenshotRun::addDocuments() {
    // A few documents in the project's folder, dated at the fixed clock, so that its page
    // shows what it is for.
    Dataset& projects = m_dm.Projekte;
    // Built from the current Projekte row, so that dataset must already be positioned on the
    // project, as openProject does just before.
    const QString folder = ProjectFolder::create(
        m_window.databaseFolder(), projects.fieldByName(QStringLiteral("Pojektnummer")).asString(),
        projects.fieldByName(QStringLiteral("Nr")).asInteger());
    // Dates count back from the program's clock: the base is three days before now, and daysBack
    // adds to that. For example, 70 gives 73 days before now.
    const QDateTime moment = Clock::now().addDays(-3);
    const auto write = [&](const QString& relative, const QByteArray& content, int daysBack) {
        const QString path = QDir(folder).filePath(relative);
        // Creates the subfolder that the draft pictures need.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
            !file.flush())
            throw OrbentaError(QStringLiteral("%1 kann nicht geschrieben werden").arg(path));
        // Set after writing, since the write itself stamps the file with the current time.
        file.setFileTime(moment.addDays(-daysBack), QFileDevice::FileModificationTime);
    };
    write(QStringLiteral("Protokoll Workshop Filialleitung.txt"),
          QByteArrayLiteral("Vorbestellung von Torten und Festtagsgebäck.\n"
                            "Abholung in der Wunschfiliale.\n"),
          70);
    write(QStringLiteral("Anforderungen Online-Shop.txt"),
          QByteArrayLiteral("1. Warenwirtschaft anbinden\n2. Zahlungsarten\n3. Produktfotos\n"),
          60);
    write(QStringLiteral("Zeitplan.csv"),
          QByteArrayLiteral("Aufgabe;Von;Bis\nSchnittstelle;;\nZahlungsarten;;\n"), 5);
    QImage draft(320, 200, QImage::Format_RGB32);
    draft.fill(QColor(0xf4, 0xe9, 0xd8));
    // The temporary painter ends at the semicolon, so its painting is finished before the image is
    // saved.
    QPainter(&draft).fillRect(20, 20, 280, 40, QColor(0x8a, 0x4b, 0x2a));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        draft.save(&buffer, "PNG");
    }
    // Both drafts share the same picture bytes and date.
    write(QStringLiteral("Entwürfe/Startseite Variante B.png"), png, 35);
    write(QStringLiteral("Entwürfe/Produktseite Variante B.png"), png, 35);
    // The folder too, whose time its files have just set to now.
    const QByteArray drafts = QFile::encodeName(QDir(folder).filePath(QStringLiteral("Entwürfe")));
    // Sets the access and modification times of Entwürfe to 35 days before the base moment,
    // matching its files. A nonzero return throws.
    const qint64 seconds = moment.addDays(-35).toSecsSinceEpoch();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (::utimensat(AT_FDCWD, drafts.constData(), times, 0) != 0)
        throw OrbentaError(QStringLiteral("Die Zeit von %1 kann nicht gesetzt werden")
                               .arg(QFile::decodeName(drafts)));
}

void ScreenshotRun::openProject(int page) {
    m_steps << [=, this] {
        // The documents are written before the project is opened, so they already exist when it
        // opens.
        selectRow(QStringLiteral("Projekte"), QStringLiteral("Bezeichnung"), ProjectTitle);
        addDocuments();
        clickButton(QStringLiteral("BTN_OpenPR"));
        showPage(page);
        next();
    };
}

void ScreenshotRun::closeProject() {
    m_steps << [this] {
        // Throws, ending the step as a failure, if the close button is missing or disabled.
        clickButton(QStringLiteral("BTN_PRClosePR"));
        next();
    };
}

void ScreenshotRun::buildSteps() {
    // Taken before the project is opened, with the demo project selected in the overview grid.
    mainWindowShot(QStringLiteral("uebersicht.png"), [this] {
        selectRow(QStringLiteral("Projekte"), QStringLiteral("Bezeichnung"), ProjectTitle);
    });

    openProject(PageToolBar::Projekt);
    mainWindowShot(QStringLiteral("projekt.png"), [this] { showPage(PageToolBar::Projekt); });
    dialogShot(QStringLiteral("projekteditor.png"), QStringLiteral("Form3"),
               [this] { clickButton(QStringLiteral("BTN_PREdit")); });

    mainWindowShot(QStringLiteral("aufgaben.png"), [this] {
        showPage(PageToolBar::Todos);
        // The selected row is the one the task editor in the following step opens.
        selectRow(QStringLiteral("Aufgaben"), QStringLiteral("ABezeichnung"),
                  QStringLiteral("Schnittstelle zur Warenwirtschaft"));
    });
    dialogShot(QStringLiteral("aufgabeneditor.png"), QStringLiteral("Form5"),
               [this] { clickButton(QStringLiteral("BTN_EditTodo")); });

    // The timeline in place of the task grid, while its button is pressed.
    timelineShot(QStringLiteral("zeitplan.png"), QStringLiteral("BTN_TodoTimeline"),
                 QStringLiteral("TaskTimeline"));

    mainWindowShot(QStringLiteral("zeitnahme.png"), [this] {
        showPage(PageToolBar::Time);
        // The Time dataset must be open here, or selectRow throws "nicht geöffnet".
        selectRow(QStringLiteral("Time"), QStringLiteral("Bezeichnung"),
                  QStringLiteral("Bestandsabgleich testen"));
    });
    dialogShot(QStringLiteral("zeiterfassung.png"), QStringLiteral("Form6"),
               [this] { clickButton(QStringLiteral("BTN_EditTime")); });

    mainWindowShot(QStringLiteral("dateien.png"), [this] { showPage(PageToolBar::Files); });
    // A step with no picture: it returns to the project page before the project is closed.
    m_steps << [this] {
        showPage(PageToolBar::Projekt);
        next();
    };
    closeProject();

    // The dialogs of the overview, for the project chosen there.
    actionDialogShot(
        QStringLiteral("stammtabellen.png"), QStringLiteral("Stammtabellenbearbeiten1"),
        QStringLiteral("Form11"), [](QWidget* dialog) {
            // One of the tables chosen, as the user does first.
            auto* tables = dialog->findChild<QComboBox*>(QStringLiteral("AdvComboBox1"));
            // Missing combo box or missing entry both throw, which fails this picture and closes
            // the dialog through fail().
            if (!tables || tables->findText(QStringLiteral("Kategorien")) < 0)
                throw OrbentaError(QStringLiteral("Stammtabellen: keine Kategorien"));
            tables->setCurrentIndex(tables->findText(QStringLiteral("Kategorien")));
        });
    actionDialogShot(QStringLiteral("auftraggeber.png"), QStringLiteral("Auftraggeber1"),
                     QStringLiteral("FormAuftraggeber"));
    actionDialogShot(QStringLiteral("einstellungen.png"), QStringLiteral("Optionen"),
                     QStringLiteral("Form12"));
    actionDialogShot(QStringLiteral("abrechnung.png"), QStringLiteral("Abrechnung1"),
                     QStringLiteral("BillingDialog"));
    actionDialogShot(QStringLiteral("abrechnungen.png"), QStringLiteral("Abrechnungen1"),
                     QStringLiteral("BillingsDialog"));
    // The day's automatic copy, made at the start, stands in the list of copies.
    m_steps << [this] {
        // Waits without a picture. A missing backup service counts as done, so this step then
        // passes at once after settling.
        waitUntil(
            [this] {
                const BackupService* backup = m_window.backupService();
                return !backup || !backup->busy();
            },
            QStringLiteral("Ende der automatischen Sicherung"), [this] { next(); });
    };
    actionDialogShot(QStringLiteral("datensicherung.png"), QStringLiteral("Datensicherung1"),
                     QStringLiteral("Datensicherung"));
    actionDialogShot(QStringLiteral("export.png"), QStringLiteral("Zeitenexportieren1"),
                     QStringLiteral("TimeExportDialog"));
    actionDialogShot(QStringLiteral("projektplan.png"), QStringLiteral("ProjectPlanAction"),
                     QStringLiteral("ProjectPlanDialog"));
    // Last step; the following next() emits finished().
    actionDialogShot(QStringLiteral("auswertung.png"), QStringLiteral("EffortAnalysisAction"),
                     QStringLiteral("EffortAnalysisDialog"));
}
