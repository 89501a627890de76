/*
 * Reads time entries for an export straight from the database. queryText builds one SELECT whose
 * ?1 and ?2 hold the period and whose ?3 holds the project or client. The constructor prepares and
 * binds it, and next() steps the statement row by row. value() maps the thirteen exported columns
 * onto the twelve selected ones and derives the hours from the effort.
 */
#include "export/timeentrysource.h"

#include "data/datetimevalue.h"
#include "data/transaction.h"

#include <cmath>

namespace {

// The statement's columns, in the order of the exported ones; the hours are computed from the
// effort.
enum Column {
    ProjectNumber,
    Project,
    Client,
    Task,
    Title,
    Person,
    FromDate,
    FromTime,
    ToDate,
    ToTime,
    Effort,
    Hours,
    Remarks
};

} // namespace

TimeEntrySelection TimeEntrySelection::previousMonth(const QDate& today) {
    // Stepping back from the first of the month lets addMonths carry the year, so a day in January
    // gives December of the year before. to is the day before the next first, which is the month's
    // last day whatever its length.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    TimeEntrySelection selection;
    selection.from = first;
    selection.to = first.addMonths(1).addDays(-1);
    return selection;
}

QString TimeEntrySource::queryText(TimeEntrySelection::Projects projects) {
    QString sql = QStringLiteral(
        "SELECT Projects.Pojektnummer, Projects.Bezeichnung, Projects.Auftraggeber, "
        "PRZeiten.ABezeichnung, PRZeiten.Bezeichnung, PRZeiten.Bearbeiter, PRZeiten.VonDatum, "
        "PRZeiten.VonUhrzeit, PRZeiten.BisDatum, PRZeiten.BisUhrzeit, PRZeiten.Aufwand, "
        "PRZeiten.Beschreibung "
        "FROM PRZeiten INNER JOIN Projects ON Projects.Nr = PRZeiten.PRID "
        // A start date is stored at midnight; the last day counts whole.
        "WHERE PRZeiten.VonDatum >= ?1 AND PRZeiten.VonDatum < ?2");
    // All adds no condition and binds no third parameter.
    if (projects == TimeEntrySelection::OneProject)
        sql += QStringLiteral(" AND PRZeiten.PRID = ?3");
    else if (projects == TimeEntrySelection::OneClient)
        sql += QStringLiteral(" AND Projects.Auftraggeber = ?3 COLLATE GERMAN");
    // PRZeiten.ID comes last so that entries with the same project and start keep a fixed order.
    sql += QStringLiteral(" ORDER BY Projects.Pojektnummer COLLATE GERMAN, PRZeiten.VonDatum, "
                          "PRZeiten.VonUhrzeit, PRZeiten.ID");
    return sql;
}

TimeEntrySource::TimeEntrySource(const Connection& connection, const TimeEntrySelection& selection)
    : m_statement(std::make_unique<Statement>(connection, queryText(selection.projects),
                                              QStringLiteral("Zeiten exportieren"))) {
    m_statement->bind(1, FieldType::DateTime, DateTimeValue::fromDate(selection.from));
    // The upper bound is exclusive and set to the day after to, so entries starting on the last
    // day are included.
    m_statement->bind(2, FieldType::DateTime, DateTimeValue::fromDate(selection.to.addDays(1)));
    if (selection.projects == TimeEntrySelection::OneProject)
        m_statement->bind(3, selection.project);
    else if (selection.projects == TimeEntrySelection::OneClient)
        m_statement->bind(3, FieldType::Text, selection.client);
}

// Defined here, where Statement is a complete type, because std::unique_ptr must be able to delete
// it.
TimeEntrySource::~TimeEntrySource() = default;

QVector<ExportColumn> TimeEntrySource::columns() const {
    return {
        {QStringLiteral("Projektnummer"), ValueKind::Text},
        {QStringLiteral("Projekt"), ValueKind::Text},
        {QStringLiteral("Auftraggeber"), ValueKind::Text},
        {QStringLiteral("Aufgabe"), ValueKind::Text},
        {QStringLiteral("Bezeichnung"), ValueKind::Text},
        {QStringLiteral("Bearbeiter"), ValueKind::Text},
        {QStringLiteral("Datum von"), ValueKind::Date},
        {QStringLiteral("Uhrzeit von"), ValueKind::TimeOfDay},
        {QStringLiteral("Datum bis"), ValueKind::Date},
        {QStringLiteral("Uhrzeit bis"), ValueKind::TimeOfDay},
        {QStringLiteral("Dauer"), ValueKind::Duration},
        {QStringLiteral("Stunden"), ValueKind::Hours},
        {QStringLiteral("Bemerkungen"), ValueKind::Text},
    };
}

bool TimeEntrySource::next() {
    return m_statement->step();
}

QVariant TimeEntrySource::value(int column) const {
    // The statement has no column of its own for the hours.
    const int at = column < Hours ? column : column == Hours ? int(Effort) : column - 1;
    if (m_statement->isNull(at))
        return {};
    switch (column) {
    case FromDate:
    case FromTime:
    case ToDate:
    case ToTime:
    case Effort:
        // Date, time and effort columns leave as raw day numbers, which the writers format by
        // kind.
        return m_statement->real(at);
    case Hours:
        // Whole minutes, as the duration shows them.
        return double(std::llround(m_statement->real(at) * 24 * 60)) / 60;
    default: {
        const QByteArrayView text = m_statement->utf8(at);
        return text.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(text));
    }
    }
}
