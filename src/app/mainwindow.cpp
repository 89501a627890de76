#include "app/mainwindow.h"

#include "app/absencequestion.h"
#include "app/colourschemes.h"
#include "app/helpkey.h"
#include "app/keyboardshortcuts.h"
#include "app/navigation.h"
#include "app/pagetoolbar.h"
#include "app/programfiles.h"
#include "app/projectdetailspage.h"
#include "app/remarkspanel.h"
#include "app/stopwatchcontrol.h"
#include "app/trayicon.h"
#include "app/windowplacement.h"
#include "data/dataerror.h"
#include "data/pgengine.h"
#include "data/tdm.h"
#include "help/chapters.h"
#include "help/manual.h"
#include "lists/listgrid.h"
#include "lists/listpanel.h"
#include "platform/filedialogs.h"
#include "platform/guarded.h"
#include "platform/messagedialogs.h"
#include "platform/passworddialog.h"
#include "platform/settingsstore.h"
#include "platform/shellservices.h"
#include "printing/reportoutput.h"
#include "projects/projectdeletion.h"
#include "projects/projecteditor.h"
#include "projects/projectfilespage.h"
#include "projects/projectfolder.h"
#include "projects/projectlist.h"
#include "serverdialog/serverdialog.h"
#include "stopwatch/absencewatcher.h"
#include "stopwatch/stopwatch.h"
#include "tasks/followuplist.h"
#include "tasks/taskeditor.h"
#include "tasks/tasklist.h"
#include "timerec/timeentryeditor.h"
#include "timerec/timelist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <climits>
#include <type_traits>

namespace {

const QString DatabaseFileName = QStringLiteral("ORBTData.mdb");
const QString DatabaseFilter = QStringLiteral("Orbenta Datenbank|ORBTData.mdb");
constexpr int MinimumOuterHeight = 610;

// The background of the main window's content area, in the colour of the scheme.
class ContentArea : public QWidget {
public:
    explicit ContentArea(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("contentArea"));
    }
    void setBackground(const QColor& colour) {
        m_background = colour;
        update();
    }
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_background); }

private:
    QColor m_background = QColor(0xBF, 0xDB, 0xFF);
};

// The follow-up panel asks the splitter for the height the user left it at.
class FollowUpPanel : public QWidget {
public:
    FollowUpPanel(int height, QWidget* parent) : QWidget(parent), m_height(height) {
        setObjectName(QStringLiteral("PN_WV"));
    }
    void setPreferredHeight(int height) { m_height = height; }
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), m_height}; }

private:
    int m_height;
};

QString folderOf(const QString& file) {
    QString folder = QFileInfo(file).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TTMSForm1::TTMSForm1(const QString& programFolder, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TTMSForm1"));
    MessageDialogs::instance().setMainWindow(this);
    // Every window starts in the design's look, scheme 0, until the options are read.
    applyColourScheme(*::colourScheme(0));

    // The window opens on the overview.
    setWindowTitle(QStringLiteral("Orbenta"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new PageToolBar(central);
    layout->addWidget(m_bar);
    m_content = new ContentArea(central);
    layout->addWidget(m_content, 1);
    setCentralWidget(central);
    m_bar->setActivePage(PageToolBar::Uebersicht);

    readDatabaseFolder();
    m_placement = new WindowPlacement(this);
    readGeometry();

    // Installed, the program's files lie in the install's share folder, not beside it.
    m_executableFolder =
        programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    m_programFolder =
        programFolder.isEmpty() ? ProgramFiles::programFolder(m_executableFolder) : programFolder;
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');

    // A server asks for its password through the window, once per start; it is never kept.
    PgEngine::setPasswordPrompt([this](const QString& server) {
        return PasswordDialog::instance().ask(isVisible() ? this : nullptr,
                                              QStringLiteral("Anmeldung am Datenbankserver"),
                                              QStringLiteral("Kennwort für %1:").arg(server));
    });

    // A server is looked for when the window first shows.
    if (!m_onServer && !QFileInfo::exists(databaseFile()))
        missingDatabase();

    m_timer.setObjectName(QStringLiteral("Timer1"));
    connect(&m_timer, &QTimer::timeout, this, guarded([this] { Timer1Timer(); }));

    m_endProgram = [this] {
        hide();
        QCoreApplication::quit();
    };
}

TTMSForm1::~TTMSForm1() {
    setErrorResponder(nullptr);
    PgEngine::setPasswordPrompt(nullptr);
    delete m_keys;
    m_keys = nullptr;
    if (MessageDialogs::instance().mainWindow() == this)
        MessageDialogs::instance().setMainWindow(nullptr);
}

QString TTMSForm1::databaseFile() const {
    if (m_onServer)
        return QString();
    // An empty folder leaves the name to the current folder.
    return m_databaseFolder + DatabaseFileName;
}

std::optional<QString> TTMSForm1::documentsRoot() const {
    return ProjectFolder::documentsRoot(m_databaseFolder, m_docPath);
}

void TTMSForm1::readDatabaseFolder() {
    const SettingsStore machine(SettingsStore::Scope::Machine);
    m_databaseFolder = machine.readString(OrbentaKey, QStringLiteral("DBPath")).value_or(QString());
    m_onServer = Connection::isServerUri(m_databaseFolder);
    if (m_onServer) {
        m_databaseFolder = m_databaseFolder.trimmed();
        m_docPath = machine.readString(OrbentaKey, QStringLiteral("DocPath")).value_or(QString());
        return;
    }
    if (!m_databaseFolder.isEmpty() && !m_databaseFolder.endsWith(QLatin1Char('/')))
        m_databaseFolder += QLatin1Char('/');
}

void TTMSForm1::readGeometry() {
    const SettingsStore user(SettingsStore::Scope::User);
    const auto value = [&](const char* name, int fallback) {
        return user.readInteger(OrbentaKey, QString::fromLatin1(name)).value_or(fallback);
    };
    // The stored numbers are the outer frame; a size of nothing counts as missing.
    const auto size = [&](const char* name, int fallback) {
        const int stored = value(name, fallback);
        return stored > 0 ? stored : fallback;
    };
    m_placement->restore(
        QRect(value("left", 20), value("top", 20), size("width", 848), size("height", 461)),
        value("max", 0) == 1);
    m_wvHeight = value("WVHeight", 150);
}

void TTMSForm1::missingDatabase() {
    MessageDialogs::instance().error(
        QStringLiteral("Falscher Datenbankpfad!"),
        QStringLiteral("Der Datenbankpfad stimmt nicht!\nBitte wählen Sie den Datenbankpfad "
                       "aus.\n\nWICHTIG: Diese Änderungen können nur mit Administrationsrechten "
                       "durchgeführt werden, ansonsten werden die Änderungen nicht gespeichert."));
    const QString file =
        FileDialogs::instance().openFile(this, QString(), DatabaseFilter, m_programFolder);
    if (file.isEmpty())
        return;
    // Used for this run even when dbpath cannot store it.
    m_databaseFolder = folderOf(file);
    startDbPath(m_databaseFolder);
}

void TTMSForm1::startDbPath(const QString& folder) {
    ShellServices::instance().startProgram(
        ProgramFiles::helperProgram(m_programFolder, m_executableFolder, QStringLiteral("dbpath")),
        QStringLiteral("Software\\Selvaner\\Orbenta ") + folder, m_programFolder);
}

void TTMSForm1::attach(Tdm& dm, const Dialogs& dialogs) {
    m_dm = &dm;
    m_dialogs = dialogs;
    buildPages();
    wireCommands();
    wireBackup();
    wireReminders();
    wireServerSessions();
    m_tray = new TrayIcon(this);
    m_stopwatch = new Stopwatch(dm.ADOConnection1, Stopwatch::loginName(), this);
    m_stopwatchControl = new StopwatchControl(*this, dm, *m_stopwatch, *m_tray);
    // After the control: stopping at an absence's beginning opens its editor.
    m_absenceWatcher = new AbsenceWatcher(QDBusConnection::sessionBus(), this);
    m_absenceQuestion = new AbsenceQuestion(*m_stopwatch, *m_absenceWatcher, this);
    // Until the first showing succeeds only the overview's tab stands.
    m_navigation->showOverview();
}

QWidget* TTMSForm1::makeListPage(const QString& name, QWidget* list) {
    auto* page = new QWidget(m_content);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    list->setParent(page);
    layout->addWidget(list);
    return page;
}

void TTMSForm1::buildPages() {
    Tdm& dm = *m_dm;
    m_projects = new ProjectList(dm, m_content, this);
    m_followUps = new FollowUpList(dm, m_content, this);
    m_tasks = new TaskList(dm, m_content, this);
    m_times = new TimeList(dm, m_content, this);

    PN_Uebersicht = new QWidget(m_content);
    PN_Uebersicht->setObjectName(QStringLiteral("PN_Uebersicht"));
    auto* overview = new QVBoxLayout(PN_Uebersicht);
    overview->setContentsMargins(0, 0, 0, 0);
    AdvSplitter1 = new QSplitter(Qt::Vertical, PN_Uebersicht);
    AdvSplitter1->setObjectName(QStringLiteral("AdvSplitter1"));
    AdvSplitter1->setHandleWidth(5);
    AdvSplitter1->setChildrenCollapsible(false);
    AdvSplitter1->addWidget(m_projects->panel());
    PN_WV = new FollowUpPanel(m_wvHeight, AdvSplitter1);
    auto* followUps = new QVBoxLayout(PN_WV);
    followUps->setContentsMargins(0, 0, 0, 0);
    m_followUps->panel()->setParent(PN_WV);
    followUps->addWidget(m_followUps->panel());
    AdvSplitter1->addWidget(PN_WV);
    AdvSplitter1->setStretchFactor(0, 1);
    AdvSplitter1->setStretchFactor(1, 0);
    PN_WV->hide(); // shown while follow-ups are due
    overview->addWidget(AdvSplitter1);

    m_details = new ProjectDetailsPage(dm, m_content);
    PN_Todos = makeListPage(QStringLiteral("PN_Todos"), m_tasks->panel());
    PN_ToDoBem = new RemarksPanel(QStringLiteral("PN_ToDoBem"), dm.AufgabenDS(),
                                  QStringLiteral("ABeschreibung"), m_content);
    PN_Time = makeListPage(QStringLiteral("PN_Time"), m_times->panel());
    PN_TimeBem = new RemarksPanel(QStringLiteral("PN_TimeBem"), dm.TimeDS(),
                                  QStringLiteral("Beschreibung"), m_content);
    for (RemarksPanel* remarks : {PN_ToDoBem, PN_TimeBem})
        remarks->setFixedHeight(130);
    m_files = new ProjectFilesPage(
        dm, [this] { return documentsRoot(); }, m_content);

    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(PN_Uebersicht, 1);
    layout->addWidget(m_details, 1);
    layout->addWidget(PN_Todos, 1);
    layout->addWidget(PN_ToDoBem);
    layout->addWidget(PN_Time, 1);
    layout->addWidget(PN_TimeBem);
    layout->addWidget(m_files, 1);

    Navigation::Parts parts;
    parts.dm = m_dm;
    parts.window = this;
    parts.bar = m_bar;
    parts.pages[PageToolBar::Uebersicht] = {m_projects, {PN_Uebersicht}};
    parts.pages[PageToolBar::Projekt] = {
        m_details,
        {m_details->PN_PRData1(), m_details->PN_PRData2(), m_details->PN_PRBemerkungen()}};
    parts.pages[PageToolBar::Todos] = {m_tasks, {PN_Todos, PN_ToDoBem}};
    parts.pages[PageToolBar::Time] = {m_times, {PN_Time, PN_TimeBem}};
    parts.pages[PageToolBar::Files] = {m_files, {m_files}};
    parts.projects = m_projects;
    parts.followUps = m_followUps;
    parts.details = m_details;
    parts.PN_Uebersicht = PN_Uebersicht;
    m_navigation = new Navigation(parts, this);
    m_keys = new KeyboardShortcuts(this, *m_navigation, [this] { AdvGlowButton9Click(); });
    m_helpKey = new HelpKey(
        this, [this](const QString& chapter) { Manual::open(m_programFolder, chapter); },
        [this] { return currentChapter(); }, this);

    // Whoever re-runs the follow-ups, the panel stands exactly while some are due.
    connect(&m_dm->AWV, &Dataset::afterOpen, this, [this] { updateFollowUpPanel(); });
    connect(AdvSplitter1, &QSplitter::splitterMoved, this, [this] {
        m_wvHeight = PN_WV->height();
        static_cast<FollowUpPanel*>(PN_WV)->setPreferredHeight(m_wvHeight);
    });
}

void TTMSForm1::updateFollowUpPanel() {
    const bool due = m_dm->AWV.active() && m_dm->AWV.recordCount() > 0;
    if (!due) {
        // The keyboard stays in the overview's list rather than moving on to some button.
        const bool hadFocus = PN_WV->isAncestorOf(focusWidget());
        PN_WV->hide();
        if (hadFocus)
            m_projects->grid()->setFocus();
        return;
    }
    if (!PN_WV->isHidden())
        return;
    PN_WV->show();
    const int total = AdvSplitter1->height() - AdvSplitter1->handleWidth();
    if (total > m_wvHeight)
        AdvSplitter1->setSizes({total - m_wvHeight, m_wvHeight});
}

void TTMSForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_firstShow)
        FormShow();
}

void TTMSForm1::FormShow() {
    if (!m_firstShow)
        return;
    if (!m_onServer && !QFileInfo::exists(databaseFile())) {
        // Ends the program through the closing steps, once the window has finished showing.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    // Cleared before connecting, so every data event from now on is handled normally.
    m_firstShow = false;
    m_dm->setFirstShow(false);

    runGuarded([this] {
        Connection& connection = m_dm->ADOConnection1;
        if (connection.connected())
            connection.close();
        connection.setConnectionString(Tdm::connectionStringFor(m_databaseFolder));
        if (!openDatabase()) {
            // Ends the program through the closing steps, as without a database file.
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
            return;
        }

        readOptions();
        if (m_refreshMinutes != 0)
            setarefresh();
        else
            m_timer.stop();
        settabstops();
        setfarbschema(m_scheme);

        m_navigation->showOverview();

        m_projects->setBaseText(ProjectList::ActiveProjects);
        m_projects->sortState().orderText.clear();
        m_projects->showprojecte();

        for (Dataset* master : {&m_dm->Typen, &m_dm->Auftraggeber, &m_dm->Kategorien,
                                &m_dm->Prioquery, &m_dm->Status, &m_dm->Verantw})
            master->open();
        m_dm->openTimeWithoutProject();

        loadListLayouts();
        // The user starts in the project list, as on every return to the overview.
        m_projects->grid()->setFocus();
        raise();
        activateWindow();
        databaseOpened();
        // A stopwatch left running by the last session goes on.
        m_stopwatchControl->restore();
        startReminders();
    });
}

bool TTMSForm1::openDatabase() {
    for (;;) {
        try {
            m_dm->ADOConnection1.open();
            return true;
        } catch (const ServerUnreachable& e) {
            const int chosen = MessageDialogs::instance().choice(
                QStringLiteral("Datenbankserver nicht erreichbar"), e.message(),
                {QStringLiteral("Erneut versuchen"), QStringLiteral("Beenden")});
            if (chosen != 0)
                return false;
        }
    }
}

void TTMSForm1::readOptions() {
    Dataset& options = m_dm->Optionen;
    options.open();
    try {
        options.first();
        if (options.isEmpty()) {
            m_refreshMinutes = m_tabStop = m_scheme = 0;
        } else {
            m_refreshMinutes = options.fieldByName(QStringLiteral("ARefresh")).asInteger();
            m_scheme = options.fieldByName(QStringLiteral("FarbSchema")).asInteger();
            m_tabStop = options.fieldByName(QStringLiteral("Tabstop")).asInteger();
        }
    } catch (...) {
        options.close();
        throw;
    }
    options.close();
}

namespace {

// The lists whose column layouts are kept, with their subkeys and design layouts, in the order
// they are loaded and saved.
struct StoredLayout {
    DatasetList* list;
    QString subkey;
    ColumnLayout design;
};

QList<StoredLayout> storedLayouts(ProjectList* projects, TaskList* tasks, TimeList* times,
                                  FollowUpList* followUps) {
    return {{projects, QStringLiteral("MainGrid"), ProjectList::designLayout()},
            {tasks, QStringLiteral("ToDoGrid"), TaskList::designLayout()},
            {times, QStringLiteral("TimeGrid"), TimeList::designLayout()},
            {followUps, QStringLiteral("WVGrid"), FollowUpList::designLayout()}};
}

} // namespace

void TTMSForm1::loadListLayouts() {
    // From here on the layouts on screen are the user's, to be saved at close.
    m_layoutsLoaded = true;
    const SettingsStore user(SettingsStore::Scope::User);
    QString readError;
    for (const StoredLayout& stored : storedLayouts(m_projects, m_tasks, m_times, m_followUps)) {
        QString error;
        stored.list->grid()->setColumnLayout(
            readColumnLayout(user, stored.subkey, stored.design, &error));
        if (readError.isEmpty())
            readError = error;
    }
    // The start goes on; the user hears which value could not be read.
    if (!readError.isEmpty())
        reportUnhandledError(readError);
}

void TTMSForm1::setfarbschema(int number) {
    // The tool bars draw the scheme's gradient behind their tabs and buttons.
    m_bar->setAttribute(Qt::WA_StyledBackground, true);
    if (const ColourScheme* scheme = ::colourScheme(number)) {
        // The whole application, so dialogs made later take the scheme as well.
        applyColourScheme(*scheme);
        static_cast<ContentArea*>(m_content)->setBackground(scheme->contentBackground);
    }
    // The options button takes over the look of the tool bars in every case.
    m_bar->optionsButton->setPalette(m_bar->palette());
}

void TTMSForm1::settabstops() {
    if (m_dialogs.projectEditor)
        m_dialogs.projectEditor->setRemarkTabWidth(m_tabStop);
    if (m_dialogs.taskEditor)
        m_dialogs.taskEditor->setRemarkTabWidth(m_tabStop);
    if (m_dialogs.timeEditor)
        m_dialogs.timeEditor->setRemarkTabWidth(m_tabStop);
}

void TTMSForm1::setarefresh() {
    const qint64 interval = qint64(m_refreshMinutes) * 60000;
    // An interval of 0 gives no ticks; the timer would otherwise fire without pause.
    if (interval <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.setInterval(int(qMin<qint64>(interval, INT_MAX)));
    m_timer.start();
}

void TTMSForm1::Timer1Timer() {
    // Re-running a list beneath an open editor would throw the user's typing away or move the
    // rows the editor relies on; the next tick comes soon enough. Nor while a report reads the
    // lists' rows and its status window lets the ticks through.
    if (editorHoldsChanges() || ReportOutput::instance().readingRows())
        return;
    m_navigation->refreshActivePage();
}

bool TTMSForm1::editorHoldsChanges() const {
    for (const Dataset* shared : {&m_dm->Projekte, &m_dm->Aufgaben, &m_dm->Time, &m_dm->AWV}) {
        if (shared->state() == Dataset::State::Edit || shared->state() == Dataset::State::Insert)
            return true;
    }
    return false;
}

void TTMSForm1::closeEvent(QCloseEvent* event) {
    if (m_runClosingSteps)
        FormClose();
    QMainWindow::closeEvent(event);
}

void TTMSForm1::FormClose() {
    runGuarded([this] {
        SettingsStore user(SettingsStore::Scope::User);
        const auto writeGeometry = [&] {
            user.createKey(OrbentaKey);
            if (isMaximized()) {
                // The last normal geometry stays stored for the next start.
                user.writeInteger(OrbentaKey, QStringLiteral("max"), 1);
                return;
            }
            // Where the window stands, frame included; what was read while it has not stood yet.
            const QRect frame = m_placement->outerGeometry();
            user.writeInteger(OrbentaKey, QStringLiteral("MAX"), 0);
            user.writeInteger(OrbentaKey, QStringLiteral("LEFT"), frame.x());
            user.writeInteger(OrbentaKey, QStringLiteral("TOP"), frame.y());
            user.writeInteger(OrbentaKey, QStringLiteral("WIDTH"), frame.width());
            user.writeInteger(OrbentaKey, QStringLiteral("HEIGHT"), frame.height());
            const int wvHeight = PN_WV && !PN_WV->isHidden() ? PN_WV->height() : m_wvHeight;
            user.writeInteger(OrbentaKey, QStringLiteral("WVHeight"), wvHeight);
        };
        // All values in one write of the file.
        user.batch([&] {
            writeGeometry();
            // A program ending before its layouts were loaded leaves the stored ones as they are.
            if (!m_layoutsLoaded)
                return;
            for (const StoredLayout& stored :
                 storedLayouts(m_projects, m_tasks, m_times, m_followUps))
                writeColumnLayout(user, stored.subkey, stored.list->grid()->columnLayout(),
                                  stored.design);
        });
    });
}

void TTMSForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_projects)
        m_projects->grid()->viewport()->update();
}

bool TTMSForm1::event(QEvent* event) {
    const bool result = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Resize: {
        // The minimum height holds from the first resize after the first showing on, as the
        // window opens at its stored height even when that is lower. Placing the window at its
        // stored geometry is no such resize.
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (!m_firstShow && m_placement->placed() && !m_placement->placing() &&
            resize->oldSize().isValid() && resize->oldSize() != resize->size())
            m_resizedSinceShown = true;
        applyMinimumHeight();
        break;
    }
    case QEvent::Move:
    case QEvent::WindowStateChange:
        applyMinimumHeight();
        break;
    default:
        break;
    }
    return result;
}

// The minimum is an outer height; the frame's share is known once the window is framed.
void TTMSForm1::applyMinimumHeight() {
    if (!m_resizedSinceShown)
        return;
    const QMargins margins = m_placement->frameMargins();
    setMinimumHeight(qMax(0, MinimumOuterHeight - margins.top() - margins.bottom()));
}

void TTMSForm1::PM_DBPFadClick() {
    // From a server the choice starts in the program folder.
    const QString file = FileDialogs::instance().openFile(
        this, QString(), DatabaseFilter, m_onServer ? m_programFolder : m_databaseFolder);
    if (file.isEmpty())
        return;
    const QString folder = folderOf(file);
    if (folder == m_databaseFolder) // letter case counts
        return;
    m_databaseFolder = folder;
    restartOn(folder);
}

void TTMSForm1::PM_DBServerClick() {
    if (!m_serverDialog) {
        m_serverDialog = new ServerDialog(this);
        connect(m_serverDialog, &ServerDialog::serverChosen, this,
                [this](const QString& uri) { runGuarded([&] { restartOn(uri); }); });
    }
    m_serverDialog->showFor(m_databaseFolder);
}

void TTMSForm1::restartOn(const QString& dbPath) {
    startDbPath(dbPath);
    MessageDialogs::instance().error(
        QStringLiteral("Neustart erforderlich!"),
        QStringLiteral("Damit die Einstellungen wirksam werden muss das Programm neu gestartet "
                       "werden.\nDas Programm wird nun geschlossen!"));
    // Neither geometry nor layouts are saved on this way out.
    m_runClosingSteps = false;
    m_endProgram();
}

void TTMSForm1::AdvGlowButton9Click() {
    Manual::open(m_programFolder, currentChapter());
}

QString TTMSForm1::currentChapter() const {
    if (!m_navigation)
        return Chapters::index();
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* followUps = m_followUps ? m_followUps->grid() : nullptr;
    const bool followUpsFocused =
        focus && followUps && (focus == followUps || followUps->isAncestorOf(focus));
    const auto* timeline = findChild<QWidget*>(QStringLiteral("TaskTimeline"));
    return Chapters::forPage(m_navigation->activePage(), followUpsFocused,
                             timeline && timeline->isVisible());
}
