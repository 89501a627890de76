#pragma once

#include "data/connection.h"
#include "printing/reportproject.h"
#include "printing/reportrenderer.h"

#include <QChar>
#include <QString>
#include <QVariant>
#include <QVector>

class DataConnection;

// What the fields and placeholders of a report print: names resolved on the data connections
// (a layout error names the report and the line), texts with their placeholders, and values in
// their formats, the German way.

namespace ReportText {

// Stand for the page number and count until every page is known.
const QChar PageMark(0xE000);
const QChar PagesMark(0xE001);

QString germanNumber(double value, int decimals);
QString shortestGermanNumber(double value);
bool numericType(FieldType type);
double numberOf(const QVariant& value);

// A reference to a field: of the row being printed, or of another connection's current row.
struct FieldRef {
    DataConnection* connection = nullptr; // nullptr: a closed dataset, always empty
    int column = -1;
    bool ownRow = true;
    FieldType type = FieldType::Text;
};

struct Segment {
    enum class Kind { Literal, Page, Pages, Date, Time, Title, Parameter, Field };
    Kind kind = Kind::Literal;
    QString text; // Literal; Parameter: its name
    FieldRef field;
    ValueFormat format = ValueFormat::Default;
};

class ReportFields {
public:
    ReportFields(const ReportLayout& report, const ReportContext& context);

    // The connection whose rows the report runs over; names without a connection are its.
    void setOwn(DataConnection* own) { m_own = own; }

    FieldRef resolve(const QString& name, int line) const;
    QVector<Segment> compileText(const QString& text, int line) const;
    QString valueText(const FieldRef& ref, int row, ValueFormat format) const;
    bool isEmpty(const FieldRef& ref, int row) const;
    QString segmentsText(const QVector<Segment>& segments, int row) const;

    [[noreturn]] void fail(int line, const QString& what) const;

private:
    const ReportLayout& r;
    const ReportContext& c;
    DataConnection* m_own = nullptr;
};

} // namespace ReportText
