/*
 * Tests that the help key and the ? button open the right chapter of the HTML manual, and checks
 * the manual's own files. Each program test builds a Started on the fixture, which copies every
 * source chapter into help/ of the program folder, then presses F1 or clicks the button. It then
 * compares the documents the test shell recorded as opened and the messages the dialogs recorded
 * as shown. Keys go through keyTarget, so they land where a user's key would, in a modal dialog
 * first. The file checks read the source folder directly, follow each chapter's href links, and
 * confirm the build placed every chapter beside the programs.
 */
#include "app/helpkey.h"
#include "app/mainwindow.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "app/programfiles.h"
#include "appfixture.h"
#include "data/dataset.h"
#include "data/tdm.h"
#include "help/chapters.h"
#include "lists/listgrid.h"
#include "printing/reportoutput.h"
#include "projects/deletionwindow.h"
#include "projects/projecteditor.h"
#include "projects/projectlist.h"
#include "tasks/followuplist.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>
#include <memory>

namespace {

// The manual's source folder, fixed when the test is built. Every file check and the copy in start
// read from here, so the chapters in a program folder are never the ones checked.
const QString SourceManual = QStringLiteral(ORBENTA_MANUAL_SOURCE);

// Every chapter of the manual's source folder, by file name.
QStringList sourceChapters() {
    // Only plain files matching *.html, sorted by name. The sort lets contentsReachEveryChapter
    // compare its sorted list against this one with QCOMPARE. The style sheet is not in the list.
    return QDir(SourceManual).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// The relative links to other files of a chapter ("projekt.html", "bilder/x.png"), without an
// anchor; links to the web and within the page are left out.
QStringList linksOf(const QString& chapter) {
    QFile file(SourceManual + QLatin1Char('/') + chapter);
    // A chapter that cannot be opened yields no links rather than a failure, so the callers'
    // checks then run on an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // Captures the value between the double quotes of each href attribute; single-quoted or
    // unquoted values are not matched. Being static, the pattern is built once for all calls.
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*\"([^\"]*)\""));
    QStringList links;
    for (auto match = href.globalMatch(text); match.hasNext();) {
        QString link = match.next().captured(1);
        // A leading # points within the same page, and a colon anywhere marks a scheme such as
        // http: or mailto:, so both kinds are skipped.
        if (link.startsWith(QLatin1Char('#')) || link.contains(QLatin1Char(':')))
            continue;
        // Keeps only the part before the first #, so "projekt.html#ziel" becomes "projekt.html".
        link = link.section(QLatin1Char('#'), 0, 0);
        // An empty href is dropped here.
        if (!link.isEmpty())
            links << link;
    }
    return links;
}

// Adds the steps these tests repeat to the shared StartedProgram: starting on the fixture with the
// manual in place, naming a chapter's file in the program folder, and finding widgets and actions
// by object name.
struct Started : StartedProgram {
    // The program on the fixture, with the manual in its program folder.
    bool start() {
        // The fixture is written and its keys kept before launch, so the program starts on it.
        keys = writeFixture(env);
        if (!launch())
            return false;
        // Builds the same help/ path that chapterFile builds, so the expected documents match the
        // paths the program opens.
        const QString manual = program->programFolder() + QStringLiteral("help/");
        QDir().mkpath(manual);
        // The result of each QFile::copy is not checked. A chapter that failed to copy only shows
        // up later, in the comparisons of opened documents or messages.
        for (const QString& chapter : sourceChapters())
            QFile::copy(SourceManual + QLatin1Char('/') + chapter, manual + chapter);
        return true;
    }
    QString chapterFile(const QString& chapter) {
        // The tests compare opened documents as strings, so this path must match the one the
        // program hands to the shell character for character.
        return program->programFolder() + QStringLiteral("help/") + chapter;
    }
    PageToolBar& bar() { return *window().AdvToolBarPager1(); }
    // Where a key typed by the user goes: the focus of the active window.
    static QWidget* keyTarget() {
        // A modal dialog comes before the active window, because keys typed while it stands go to
        // it.
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        if (!window)
            return nullptr;
        QWidget* focus = QApplication::focusWidget();
        // The focus widget counts only if it belongs to that window; otherwise the window itself
        // takes the key. Returns null when no window is active or modal.
        return focus && focus->window() == window ? focus : window;
    }
    template <typename W = QWidget> W* find(const char* name) {
        // Returns null when no widget of type W has that name. dialogChapter uses that null to
        // choose another route.
        return program->find<W>(QLatin1String(name));
    }
    // Searches only below the main window, so an action owned elsewhere yields null.
    QAction* action(const char* name) { return window().findChild<QAction*>(QLatin1String(name)); }
    void click(const char* button) { QTest::mouseClick(find<QToolButton>(button), Qt::LeftButton); }
};

} // namespace

// Qt Test runs each private slot as a test function. Each *_data slot fills the rows that its
// namesake then runs once per row.
class ManualTest : public QObject {
    Q_OBJECT
private slots:
    void pageChapter_data();
    void pageChapter();
    void dialogChapter_data();
    void dialogChapter();
    void windowWithoutChapterOpensTheContents();
    void withoutBrowserSaysWhereTheManualLies();
    void missingManualIsNamed();
    void everyChapterNamedExists();
    void linksLeadToChapters();
    void contentsReachEveryChapter();
    void buildHoldsTheManual();
    void timelineHasItsChapter();
};

// Two rows per page, one pressing F1 and one clicking ?, so both routes must lead to the same
// chapter.
void ManualTest::pageChapter_data() {
    QTest::addColumn<int>("page"); // -1: the overview with the follow-ups focused
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("chapter");
    // Page numbers are tab indices of the page bar: 0 is the overview and 1 to 4 are the pages of
    // an open project. -1 is handled as a case of its own.
    const QList<QPair<int, const char*>> pages = {
        {0, "uebersicht.html"}, {-1, "wiedervorlage.html"}, {1, "projekt.html"},
        {2, "aufgaben.html"},   {3, "zeitnahme.html"},      {4, "dateien.html"}};
    for (const auto& [page, chapter] : pages) {
        QTest::addRow("F1, %s", chapter) << page << false << QString::fromLatin1(chapter);
        QTest::addRow("?, %s", chapter) << page << true << QString::fromLatin1(chapter);
    }
}

void ManualTest::pageChapter() {
    QFETCH(int, page);
    QFETCH(bool, byButton);
    QFETCH(QString, chapter);
    Started s;
    QVERIFY(s.start());
    // The follow-up list fills only when its query runs, so the query is set and opened here. A
    // click on the second column of the first row then gives the grid focus, which needs at least
    // one due follow-up. F1 must then pick the follow-up chapter over the overview's.
    if (page == -1) {
        Dataset& followUps = s.dm().AWV;
        followUps.close();
        followUps.setSql({QStringLiteral("SELECT Projects.Bezeichnung, Aufgaben.*"),
                          QStringLiteral("FROM Projects INNER JOIN Aufgaben ON Projects.Nr = "
                                         "Aufgaben.AProjectnr"),
                          QStringLiteral("where aerledigt is null")});
        followUps.open();
        ListGrid* grid = s.window().followUpList()->grid();
        QVERIFY(grid->isVisible());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
        QVERIFY(grid->hasFocus());
    } else if (page > 0) {
        // Opening the current project shows page 1. Selecting the tab afterwards moves to the
        // requested page, and the navigation must agree with the tab bar.
        s.window().projectList()->BTN_OpenPRClick();
        s.bar().tabBar()->setCurrentIndex(page);
        QCOMPARE(s.window().navigation()->activePage(), page);
    }
    // AdvGlowButton9 is the button whose text is ?.
    if (byButton)
        s.click("AdvGlowButton9");
    else
        QTest::keyClick(Started::keyTarget(), Qt::Key_F1);
    // Exactly one document must be opened, the chapter's copy in the program folder, and no
    // message may be shown.
    QCOMPARE(s.env.shell().openedDocuments(), QStringList{s.chapterFile(chapter)});
    QVERIFY(s.env.dialogs().shown().isEmpty());
}

void ManualTest::dialogChapter_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title"); // of the window F1 is pressed in
    QTest::addColumn<QString>("chapter");
    struct Row {
        const char* name;
        const char* command; // a button's or a menu entry's objectName, or a way of its own
        // Compared as a prefix of the dialog's title, so the rows ending in ": " leave room for
        // the project name that follows.
        const char* title;
        const char* chapter;
    };
    // "deletion" and "preview" are not object names: dialogChapter opens those two windows itself.
    // Every other command is tried first as a tool button, then as an action below the main
    // window.
    const Row rows[] = {
        {"new project", "BTN_NewPR", "Neues Projekt", "projekteditor.html"},
        {"project edited", "BTN_PREdit", "Projekt bearbeiten", "projekteditor.html"},
        {"deletion", "deletion", "Lösche Projekt!", "loeschen.html"},
        {"task", "BTN_AddTodo", "Aufgabe zu Projekt: ", "aufgabeneditor.html"},
        {"time entry", "BTN_AddTime", "Zeiterfassung zu Projekt: ", "zeiterfassung.html"},
        {"new folder", "AdvGlowButton6", "Neuer Ordner", "dateien.html"},
        {"master tables", "Stammtabellenbearbeiten1", "Stammtabellen bearbeiten",
         "stammtabellen.html"},
        {"clients", "Auftraggeber1", "Auftraggeber", "auftraggeber.html"},
        {"options", "Optionen", "Optionen", "einstellungen.html"},
        {"columns", "MainGridcustomize", "Tabelle anpassen", "tabelle.html"},
        {"preview", "preview", "Report Vorschau", "drucken.html"},
        {"time export", "Zeitenexportieren1", "Zeiten exportieren", "export.html"},
        {"backup", "Datensicherung1", "Datensicherung", "datensicherung.html"},
        {"server", "PM_DBServer", "Datenbankserver", "server.html"},
        {"billing", "Abrechnung1", "Abrechnung", "abrechnung.html"},
        {"billings", "Abrechnungen1", "Abrechnungen", "abrechnungen.html"},
        {"project plan", "ProjectPlanAction", "Projektplan", "projektplan.html"},
        {"effort analysis", "EffortAnalysisAction", "Auswertung", "auswertung.html"},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << QString::fromUtf8(row.command) << QString::fromUtf8(row.title)
                                << QString::fromUtf8(row.chapter);
}

// F1 in a dialog opens the dialog's chapter, not the chapter of the page beneath it.
void ManualTest::dialogChapter() {
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, chapter);
    Started s;
    QVERIFY(s.start());
    // Object names are looked up as Latin-1 C strings, so the command is converted once and kept
    // alive for every lookup.
    const QByteArray name = command.toLatin1();
    // Both objects live until the end of the test. The printer is declared first, so it is
    // destroyed after the preview that was handed a pointer to it.
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPrintPreviewDialog> preview;
    if (command == QLatin1String("deletion")) {
        s.program->deletionWindow().start();
    } else if (command == QLatin1String("preview")) {
        printer = std::make_unique<QPrinter>();
        preview.reset(ReportOutput::createPreviewDialog(printer.get(), &s.window()));
        // Clearing the window state makes the preview show as a normal window rather than
        // maximized or minimized.
        preview->setWindowState(Qt::WindowNoState);
        preview->show();
        // Waits until the desktop activates the preview; until then the key target could still be
        // the main window.
        QVERIFY(QTest::qWaitForWindowActive(preview.get()));
    } else if (auto* button = s.find<QToolButton>(name.constData())) {
        // The new-project button sits on the overview's bar, which already shows at start. Every
        // other button belongs to a page of an open project.
        if (command != QLatin1String("BTN_NewPR")) {
            // A command of the open project's pages.
            s.window().projectList()->BTN_OpenPRClick();
            // Task buttons are on page 2, time buttons on page 3 and the new-folder button on page
            // 4. Anything else, such as the edit button, is on page 1.
            const int page = command == QLatin1String("BTN_AddTodo")      ? 2
                             : command == QLatin1String("BTN_AddTime")    ? 3
                             : command == QLatin1String("AdvGlowButton6") ? 4
                                                                          : 1;
            s.bar().tabBar()->setCurrentIndex(page);
        }
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        QAction* action = s.action(name.constData());
        // The charts of the overview's functions menu come with libraries of their own.
        if (!action && command.endsWith(QLatin1String("Action")))
            QSKIP("this build has no such command");
        QVERIFY2(action, name.constData());
        // Abrechnung1 is triggered with a project open.
        if (command == QLatin1String("Abrechnung1"))
            s.window().projectList()->BTN_OpenPRClick();
        action->trigger();
    }
    // The dialog takes the keyboard once the desktop has made it the active window.
    QVERIFY(QTest::qWaitFor([] {
        QWidget* active = Started::keyTarget();
        return active && !active->window()->inherits("QMainWindow");
    }));
    QWidget* target = Started::keyTarget();
    QWidget* dialog = target->window();
    // If the key went to the main window, F1 would open the page's chapter, so the main window is
    // refused here.
    QVERIFY(dialog != &s.window());
    QVERIFY2(dialog->windowTitle().startsWith(title), qPrintable(dialog->windowTitle()));

    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(s.env.shell().openedDocuments(), QStringList{s.chapterFile(chapter)});
    QVERIFY(s.env.dialogs().shown().isEmpty());
    // A QDialog is rejected and any other window is closed, so the window does not stay open past
    // the test.
    if (auto* box = qobject_cast<QDialog*>(dialog))
        box->reject();
    else
        dialog->close();
}

// A window the manual does not describe opens the table of contents; one over the main window
// (a menu) the page's chapter.
void ManualTest::windowWithoutChapterOpensTheContents() {
    Started s;
    QVERIFY(s.start());
    QDialog stranger;
    QWidget inside(&stranger);
    // A HelpKey of its own, with an opener that does nothing and a page chapter fixed to
    // page.html, so chapterFor can be asked directly without opening anything.
    HelpKey help(
        &s.window(), [](const QString&) {}, [] { return QStringLiteral("page.html"); });
    // A widget inside a dialog the manual does not know resolves, through its window, to the table
    // of contents.
    QCOMPARE(help.chapterFor(&inside), QStringLiteral("index.html"));
    QDialog overTheEditor(&s.program->editor());
    // A dialog parented to the project editor takes the editor's chapter.
    QCOMPARE(help.chapterFor(&overTheEditor), QStringLiteral("projekteditor.html"));
    QMenu menu(&s.window());
    // A menu over the main window resolves to whatever the page-chapter function returns, here
    // page.html.
    QCOMPARE(help.chapterFor(&menu), QStringLiteral("page.html"));
}

// Without a browser (the opener cannot be started, or fails), the message says where the
// manual lies.
void ManualTest::withoutBrowserSaysWhereTheManualLies() {
    Started s;
    QVERIFY(s.start());
    // With no shell instance, the program falls back to an opener program, set here to the
    // kein-browser path in the test root.
    ShellServices::setInstance(nullptr);
    ShellServices::setOpener(s.env.rootFolder() + QStringLiteral("/kein-browser"));
    s.click("AdvGlowButton9");
    // Both settings are restored right after the click, so the recording shell serves the rest of
    // the test.
    ShellServices::setOpener(QString());
    ShellServices::setInstance(&s.env.shell());
    // cleanPath normalizes the joined path, the form in which the message must name the folder.
    const QString folder = QDir::cleanPath(s.program->programFolder() + QStringLiteral("help"));
    // Exactly one plain message, naming the help folder and the chapter of the overview, the page
    // that is showing.
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    QCOMPARE(s.env.dialogs().shown().first().kind, MessageDialogs::Kind::Message);
    QCOMPARE(s.env.dialogs().shown().first().text,
             QStringLiteral("Das Handbuch konnte nicht im Browser geöffnet werden.\n\nSie finden "
                            "es im Ordner „%1“, dieses Kapitel in der Datei „uebersicht.html“.")
                 .arg(folder));
}

// Removing the help folder after start leaves F1 with no chapter to find: nothing opens, and a
// single message names the folder where the manual belongs.
void ManualTest::missingManualIsNamed() {
    Started s;
    QVERIFY(s.start());
    QVERIFY(QDir(s.program->programFolder() + QStringLiteral("help")).removeRecursively());
    QTest::keyClick(Started::keyTarget(), Qt::Key_F1);
    QVERIFY(s.env.shell().openedDocuments().isEmpty());
    QCOMPARE(s.env.dialogs().shown().size(), 1);
    QCOMPARE(s.env.dialogs().shown().first().text,
             QStringLiteral("Das Handbuch wurde nicht gefunden. Es gehört in den Ordner „%1“.")
                 .arg(QDir::cleanPath(s.program->programFolder() + QStringLiteral("help"))));
}

// Each name that Chapters::named() lists must be a file of the source manual; a failure prints the
// missing name.
void ManualTest::everyChapterNamedExists() {
    const QStringList chapters = sourceChapters();
    for (const QString& named : Chapters::named())
        QVERIFY2(chapters.contains(named), qPrintable(named));
}

void ManualTest::linksLeadToChapters() {
    const QStringList chapters = sourceChapters();
    // With no chapters, every loop below would pass without checking anything, so an empty folder
    // is refused first.
    QVERIFY(!chapters.isEmpty());
    for (const QString& chapter : chapters) {
        for (const QString& link : linksOf(chapter)) {
            // Only .html links are checked against the chapter list; images and the style sheet
            // are left out of this check.
            if (link.endsWith(QLatin1String(".html")))
                QVERIFY2(chapters.contains(link),
                         qPrintable(chapter + QStringLiteral(": ") + link));
        }
        // Every chapter must link the style sheet by exactly the relative name orbenta.css.
        QVERIFY2(linksOf(chapter).contains(QStringLiteral("orbenta.css")), qPrintable(chapter));
    }
    QVERIFY(QFileInfo::exists(SourceManual + QStringLiteral("/orbenta.css")));
}

// Every chapter can be reached from the table of contents.
void ManualTest::contentsReachEveryChapter() {
    // A breadth-first walk from index.html. reached serves as both result and queue, next indexes
    // into it, and the list grows while the loop runs.
    QStringList reached{QStringLiteral("index.html")};
    for (int next = 0; next < reached.size(); ++next) {
        for (const QString& link : linksOf(reached.at(next))) {
            // contains keeps each chapter only once, so links that point back to earlier chapters
            // let the walk end.
            if (link.endsWith(QLatin1String(".html")) && !reached.contains(link))
                reached << link;
        }
    }
    // Sorted to match sourceChapters' order. A chapter that is linked but missing, or present but
    // unreached, makes the two lists differ.
    reached.sort();
    QCOMPARE(reached, sourceChapters());
}

// The build copies the manual beside the programs, where the program finds it.
void ManualTest::buildHoldsTheManual() {
    // The folder the program itself computes from the test binary's directory, so this checks
    // where the program reads from, not the source.
    const QString folder = ProgramFiles::programFolder(QCoreApplication::applicationDirPath());
    for (const QString& chapter : sourceChapters())
        QVERIFY2(QFileInfo::exists(folder + QStringLiteral("help/") + chapter),
                 qPrintable(chapter));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("help/orbenta.css")));
}

// While the timeline stands in place of the task list, F1 opens its chapter.
void ManualTest::timelineHasItsChapter() {
    Started s;
    QVERIFY(s.start());
    auto* button = s.find<QToolButton>("BTN_TodoTimeline");
    // A build without the timeline button skips the test instead of failing.
    if (!button)
        QSKIP("the task page has no timeline in this build");
    s.window().projectList()->BTN_OpenPRClick();
    // Tab 2 is the task page, which carries the timeline button.
    s.bar().tabBar()->setCurrentIndex(2);
    // The first click puts the timeline in place of the task list. After the first F1, the second
    // click brings the list back.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(s.find("TaskTimeline")->isVisible());
    QTest::keyClick(Started::keyTarget(), Qt::Key_F1);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(Started::keyTarget(), Qt::Key_F1);
    // The order matters: the timeline's chapter first, then the task list's.
    QCOMPARE(s.env.shell().openedDocuments(),
             (QStringList{s.chapterFile(QStringLiteral("zeitplan.html")),
                          s.chapterFile(QStringLiteral("aufgaben.html"))}));
}

// Expands to the test program's main for ManualTest. The moc include supplies the Q_OBJECT code
// for the class defined in this .cpp.
ORBENTA_TEST_MAIN(ManualTest)
#include "tst_manual.moc"
