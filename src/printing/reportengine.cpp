/*
 * Ties the report project, its parameters and the registered data connections to one run. execute
 * and executeTo load the project if needed, find the layout by name and hand it to deliver.
 * deliver lays it out through renderLayout while the status window names the page, then passes the
 * pages to the output. render takes the same path without dialogs and turns every missing piece
 * into a ReportError. renderLayout is the only place where connections are begun and ended, so
 * each run reads rows under its layout's filter and leaves each connection's row and filter as it
 * found them.
 */
#include "printing/reportengine.h"

#include "platform/clock.h"
#include "platform/messagedialogs.h"
#include "printing/dataconnection.h"
#include "printing/reporterror.h"
#include "printing/reportoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

ReportEngine::ReportEngine(const QString& projectFile) : m_projectFile(projectFile) {}

void ReportEngine::setProjectFile(const QString& file) {
    // Only a different file drops the loaded project, so setting the same name again keeps the
    // parsed project instead of reading it anew.
    if (file != m_projectFile)
        m_project.reset();
    m_projectFile = file;
}

void ReportEngine::setParameter(const QString& name, const QString& value) {
    // insert replaces a value already stored under that name, so the last value set is the one
    // every later run prints.
    m_parameters.insert(name, value);
}

void ReportEngine::addConnection(DataConnection* connection) {
    // The table is keyed by the connection's name, so a second connection with the same name
    // replaces the first one.
    m_connections.insert(connection->name(), connection);
}

void ReportEngine::removeConnection(DataConnection* connection) {
    // The entry is removed only while it still points to this connection; if another connection
    // has since taken the name, that one stays registered.
    if (m_connections.value(connection->name()) == connection)
        m_connections.remove(connection->name());
}

bool ReportEngine::ensureLoaded() {
    if (m_project)
        return true;
    // A missing file shows a message instead of throwing and leaves m_project empty, so the next
    // run checks the file again.
    if (!QFileInfo(m_projectFile).isFile()) {
        MessageDialogs::instance().error(
            QStringLiteral("Berichtsprojekt fehlt"),
            QStringLiteral("Das Berichtsprojekt »%1« wurde nicht gefunden.\nEs wird nichts "
                           "gedruckt.")
                .arg(QDir::toNativeSeparators(m_projectFile)));
        return false;
    }
    m_project = ReportProject::load(m_projectFile);
    return true;
}

RenderedReport ReportEngine::renderLayout(const ReportLayout& layout,
                                          const std::function<void(int)>& progress) {
    ReportContext context;
    context.connections = m_connections;
    context.declaredParameters = m_project->parameters();
    context.parameters = m_parameters;
    // A date set with setPrintDate fixes the printed date and time; otherwise the clock is read
    // once here, so every page of the run shows the same moment.
    context.printed = m_printDate.isValid() ? m_printDate : Clock::now();

    // Every connection remembers its current row and filter and gives them back afterwards,
    // also when the layout fails.
    QList<DataConnection*> begun;
    const auto endAll = [&] {
        for (DataConnection* connection : std::as_const(begun))
            connection->end();
    };
    try {
        for (DataConnection* connection : std::as_const(m_connections)) {
            // Only the connection named by the layout gets the layout's filter; every other
            // connection is begun with an empty filter, which still saves and restores its current
            // row.
            const bool own = connection->name() == layout.connection;
            connection->begin(own ? layout.filter : ReportFilter(), layout.name);
            // A connection joins begun only after begin returned, so when begin throws (a filter
            // on a missing field) only connections that were really begun are ended.
            begun << connection;
        }
        RenderedReport rendered = ReportRenderer::layout(layout, context, progress);
        // Connections are ended before the pages are returned; the catch below ends them too on
        // any exception and rethrows it unchanged.
        endAll();
        return rendered;
    } catch (...) {
        endAll();
        throw;
    }
}

bool ReportEngine::execute(const QString& report, QWidget* parent) {
    // ensureLoaded has already shown the message when the project file is missing.
    if (!ensureLoaded())
        return false;
    const ReportLayout* layout = m_project->report(report);
    // An unknown report name returns false without any message.
    if (!layout)
        return false;
    const std::optional<ReportOutput::Choice> choice =
        ReportOutput::instance().chooseOutput(parent, report);
    // No choice means the dialog was cancelled or, in scripted mode, the script was empty or held
    // an empty entry.
    if (!choice)
        return false;
    return deliver(*layout, *choice, parent);
}

bool ReportEngine::executeTo(const QString& report, ReportOutput::Destination destination,
                             const QString& fileName, QWidget* parent) {
    if (!ensureLoaded())
        return false;
    const ReportLayout* layout = m_project->report(report);
    if (!layout)
        return false;
    return deliver(*layout, ReportOutput::instance().directChoice(destination, fileName), parent);
}

bool ReportEngine::deliver(const ReportLayout& layout, const ReportOutput::Choice& choice,
                           QWidget* parent) {
    ReportOutput& output = ReportOutput::instance();
    // The guard closes the status window on every exit, normal or thrown, so the window opened by
    // the progress callback never outlives the run.
    const auto closeStatus = qScopeGuard([&] { output.closeStatus(); });
    try {
        RenderedReport rendered;
        {
            // The reading flag is set only while rows are read; the inner scope's guard resets it
            // before the output starts, also when the layout throws.
            output.setReadingRows(true);
            const auto read = qScopeGuard([&] { output.setReadingRows(false); });
            rendered = renderLayout(layout, [&](int page) {
                output.status(parent, QStringLiteral("Erstelle Seite %1").arg(page));
            });
        }
        output.deliver(choice, rendered, parent);
    } catch (const ReportCancelled&) {
        return false;
    }
    return true;
}

RenderedReport ReportEngine::render(const QString& report) {
    // The same loading as ensureLoaded, but a missing file throws instead of showing a message.
    if (!m_project) {
        if (!QFileInfo(m_projectFile).isFile())
            throw ReportError(QStringLiteral("Das Berichtsprojekt »%1« wurde nicht gefunden.")
                                  .arg(QDir::toNativeSeparators(m_projectFile)));
        m_project = ReportProject::load(m_projectFile);
    }
    const ReportLayout* layout = m_project->report(report);
    if (!layout)
        throw ReportError(QStringLiteral("Den Bericht »%1« gibt es nicht.").arg(report));
    return renderLayout(*layout, {});
}
