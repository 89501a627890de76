#pragma once

#include "export/tableexport.h"

#include <QDate>
#include <memory>

class Connection;
class Statement;

// Which time entries "Zeiten exportieren" writes: those whose start date lies in the period,
// both ends included, of all projects, of one project or of all projects of one client.
struct TimeEntrySelection {
    enum Projects { All, OneProject, OneClient };
    QDate from;
    QDate to;
    Projects projects = All;
    int project = 0; // Projects.Nr, for OneProject
    QString client;  // the projects' Auftraggeber, for OneClient

    // The calendar month before the one of the given day.
    static TimeEntrySelection previousMonth(const QDate& today);
};

// The selected time entries with their project, ordered by project number and start, read from
// the database row by row (a million entries need no more memory than one).
class TimeEntrySource : public ExportSource {
public:
    TimeEntrySource(const Connection& connection, const TimeEntrySelection& selection);
    ~TimeEntrySource() override;

    // The statement that reads them, with the period and the project or client bound.
    static QString queryText(TimeEntrySelection::Projects projects);

    QVector<ExportColumn> columns() const override;
    bool next() override;
    QVariant value(int column) const override;

private:
    std::unique_ptr<Statement> m_statement;
};
