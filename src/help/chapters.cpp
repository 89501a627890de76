/*
 * Maps where the user is to the manual chapter to open, given as an HTML file name. One fixed
 * table pairs window names with chapters, and a second pairs the main window's page numbers with
 * chapters; forPage checks two special states before it uses the page table. forWindow searches
 * the window table by object name, and tries the class name only when the window has no object
 * name. named gathers every file either lookup can return, with each listed once.
 */
#include "help/chapters.h"

#include <iterator>

namespace {

// One row of the window table: a window's object or class name and the chapter file it opens, both
// string literals.
struct WindowChapter {
    const char* name;
    const char* chapter;
};

// The dialogs by their objectNames (a class name where Qt makes the window).
constexpr WindowChapter WindowChapters[] = {
    {"Form3", "projekteditor.html"},           // "Neues Projekt", "Projekt bearbeiten"
    {"PRDelete", "loeschen.html"},             // "Lösche Projekt!"
    {"Form4", "dateien.html"},                 // "Neuer Ordner"
    {"Form5", "aufgabeneditor.html"},          // the task editor
    {"Form6", "zeiterfassung.html"},           // the time entry editor
    {"Form11", "stammtabellen.html"},          // "Stammtabellen bearbeiten"
    {"FormAuftraggeber", "auftraggeber.html"}, // the client's address, rate and rounding
    {"Form12", "einstellungen.html"},          // "Optionen"
    {"TForm7", "tabelle.html"},                // "Tabelle anpassen"
    {"OutputOptions", "drucken.html"},
    {"ReportStatus", "drucken.html"},
    {"ReportPreview", "drucken.html"},
    {"QPrintPreviewDialog", "drucken.html"},
    {"QPrintDialog", "drucken.html"},
    {"TimeExportDialog", "export.html"},
    {"Datensicherung", "datensicherung.html"},
    {"ServerDialog", "server.html"},
    {"PasswordDialog", "server.html"}, // "Anmeldung am Datenbankserver"
    {"BillingDialog", "abrechnung.html"},
    {"InvoiceDialog", "abrechnung.html"},
    {"BillingsDialog", "abrechnungen.html"},
    {"ProjectPlanDialog", "projektplan.html"},
    {"EffortAnalysisDialog", "auswertung.html"},
};

// Indexed by page number, so the order must follow the main window's pages 0 to 4.
constexpr const char* PageChapters[] = {"uebersicht.html", "projekt.html", "aufgaben.html",
                                        "zeitnahme.html", "dateien.html"};

} // namespace

QString Chapters::index() {
    return QStringLiteral("index.html");
}

// Example: page 0 with followUpsFocused gives wiedervorlage.html, and page 0 without it gives
// uebersicht.html. Page 5 or -1 gives index.html. Each flag counts only on its own page, so
// timelineShown on page 0 changes nothing.
QString Chapters::forPage(int page, bool followUpsFocused, bool timelineShown) {
    if (page == 0 && followUpsFocused)
        return QStringLiteral("wiedervorlage.html");
    if (page == 2 && timelineShown)
        return QStringLiteral("zeitplan.html");
    // std::size yields 5 here; the int cast keeps the comparison signed, so a negative page is
    // caught too.
    if (page < 0 || page >= int(std::size(PageChapters)))
        return index();
    return QLatin1String(PageChapters[page]);
}

QString Chapters::forWindow(const QString& objectName, const QString& className) {
    // A linear scan in which the first match wins, so a name listed twice always gets its earlier
    // chapter.
    for (const WindowChapter& known : WindowChapters) {
        if (objectName == QLatin1String(known.name))
            return QLatin1String(known.chapter);
    }
    // A window that has an object name missing from the table gets no chapter, even when its class
    // is listed.
    if (objectName.isEmpty() && !className.isEmpty()) {
        for (const WindowChapter& known : WindowChapters) {
            if (className == QLatin1String(known.name))
                return QLatin1String(known.chapter);
        }
    }
    return QString();
}

QStringList Chapters::named() {
    QStringList chapters{index(), QStringLiteral("wiedervorlage.html"),
                         QStringLiteral("zeitplan.html")};
    for (const char* chapter : PageChapters)
        chapters << QLatin1String(chapter);
    for (const WindowChapter& known : WindowChapters)
        chapters << QLatin1String(known.chapter);
    // The first occurrence is kept, so index.html stays first and a chapter shared by several
    // windows, such as drucken.html, appears once.
    chapters.removeDuplicates();
    return chapters;
}
