/*
 * Lays a report out into pages of positioned items, in millimetres on the page. Layouter compiles
 * each band once, resolving its fields, fonts and metrics and working out its sums and counts. It
 * then evaluates a band for one row into a BandPiece measured from the band's top. place() puts
 * pieces at the current position, and newPage() and finishPage() repeat the heads and footer on
 * every page. run() drives the order: title, column heads, one detail band per row, summary, then
 * the page numbers once the page count is known.
 */
#include "printing/reportrenderer.h"

#include "data/datetimevalue.h"
#include "printing/dataconnection.h"
#include "printing/reporterror.h"
#include "printing/reportfields.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <memory>

using namespace ReportText;

namespace {

// Texts are measured at a fixed fine resolution, so the layout is the same whatever the
// screen or the printer; at 1200 dots per inch the rounding of the metrics does not show.
constexpr int MeasureDpi = 1200;
// Millimetres per measuring dot, 25.4 / 1200 or about 0.0212: dot metrics are multiplied by it to
// get millimetres, and widths in millimetres are divided by it to get dots.
constexpr double MmPerDot = 25.4 / MeasureDpi;
// Tolerance in millimetres for position tests, so that a band that fits exactly is not pushed to
// the next page by rounding.
constexpr double Epsilon = 0.001;

// A 1×1 image built on the first call and kept, whose resolution is set to the measuring one; 1200
// / 0.0254 rounds to 47244 dots per metre.
const QPaintDevice* measureDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(MeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// Builds the QFont of a report font; the size is in points, so the measured metrics depend only on
// the measuring device's resolution.
QFont makeFont(const ReportFont& f) {
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setStrikeOut(f.strike);
    // Unhinted metrics are the same on every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// What one element needs per row, worked out once per run by compile(). metrics and advances are
// shared pointers, so copies of the element share one font metrics object and one width cache.
struct CompiledElement {
    const ReportElement* e = nullptr;
    QVector<Segment> segments; // Text
    FieldRef field;            // Field
    QString fixedText;         // Sum and Count, worked out once per run
    // The flags tell whether a when or unless test applies at all, since the FieldRef alone is
    // default-constructed when the element names no field.
    bool hasWhen = false;
    bool hasUnless = false;
    FieldRef when;
    FieldRef unless;
    QFont font;
    std::shared_ptr<QFontMetricsF> metrics;
    // Widths of texts met before: a list repeats its dates, states and names.
    std::shared_ptr<QHash<QString, double>> advances;
    double lineHeight = 0; // mm
    double ascent = 0;     // mm
    double descent = 0;    // mm
    // Set when a Text element holds a page or page-count segment; such text is neither measured
    // nor cut, and run() fills in the numbers at the end.
    bool pageNumbers = false;
};

struct CompiledBand {
    const ReportBand* band = nullptr;
    QVector<CompiledElement> elements;
    // True when any text element of the band wraps; only then are the elements sorted by their
    // tops and shifted by the growth above them.
    bool grows = false;
};

// A band as printed for one row: its items placed from its top, and its height.
struct BandPiece {
    QVector<RenderedItem> items;
    double height = 0;
};

// Lays out one report in a single run() call; the instance holds the state of that run and is not
// reused.
class Layouter {
public:
    Layouter(const ReportLayout& report, const ReportContext& context,
             const std::function<void(int)>& progress)
        : r(report), c(context), m_progress(progress), m_fields(report, context) {}

    RenderedReport run();

private:
    [[noreturn]] void fail(int line, const QString& what) const {
        throw ReportError::at(r.name, line, what);
    }

    FieldRef resolve(const QString& name, int line) const { return m_fields.resolve(name, line); }
    QVector<Segment> compileText(const QString& text, int line) const {
        return m_fields.compileText(text, line);
    }
    bool isEmpty(const FieldRef& ref, int row) const { return m_fields.isEmpty(ref, row); }
    CompiledBand compile(const ReportBand* band);
    QString elementText(const CompiledElement& ce, int row) const;
    BandPiece evaluate(const CompiledBand& band, int row, int index) const;
    void addText(const CompiledElement& ce, const QString& text, double top,
                 QVector<RenderedItem>& items, const QRectF& rect) const;

    void finishPage();
    void newPage();
    void place(BandPiece piece);
    // The lowest position a band may reach on a page, above the footer space kept free on every
    // page.
    double bottom() const { return m_bodyBottom - m_footerHeight; }

    const ReportLayout& r;
    const ReportContext& c;
    std::function<void(int)> m_progress;
    ReportFields m_fields;

    // The report's own data connection, null when it names none; row -1 is then passed for the
    // current row.
    DataConnection* m_own = nullptr;
    QVector<int> m_rows;
    QRectF m_body;
    double m_bodyBottom = 0;
    double m_footerHeight = 0;

    CompiledBand m_pageHeader;
    CompiledBand m_title;
    CompiledBand m_columns;
    CompiledBand m_detail;
    CompiledBand m_summary;
    CompiledBand m_pageFooter;

    QVector<RenderedPage> m_pages;
    // The next free position on the last page, in page coordinates.
    double m_y = 0;
    double m_pageStart = 0;  // where the rows of a page begin, below its heads
    bool m_inDetail = false; // pages begun now carry the column heads
};

// A null band gives a CompiledBand with a null band, which evaluate() turns into an empty piece of
// height 0. Field names of texts, fields and tests are resolved here once and are not looked up
// again per row.
CompiledBand Layouter::compile(const ReportBand* band) {
    CompiledBand cb;
    cb.band = band;
    if (!band)
        return cb;
    for (const ReportElement& e : band->elements) {
        CompiledElement ce;
        ce.e = &e;
        if (!e.when.isEmpty()) {
            ce.hasWhen = true;
            ce.when = resolve(e.when, e.line);
        }
        if (!e.unless.isEmpty()) {
            ce.hasUnless = true;
            ce.unless = resolve(e.unless, e.line);
        }
        switch (e.kind) {
        case ReportElement::Kind::Text:
            ce.segments = compileText(e.source, e.line);
            for (const Segment& s : std::as_const(ce.segments))
                if (s.kind == Segment::Kind::Page || s.kind == Segment::Kind::Pages)
                    ce.pageNumbers = true;
            break;
        case ReportElement::Kind::Field:
            ce.field = resolve(e.source, e.line);
            break;
        // A Sum is worked out here over m_rows when the field belongs to the report's own
        // connection, otherwise over the current row of the other connection only. Rows below 0
        // and empty cells are skipped, so no rows give 0. Duration and Money choose their writing,
        // and every other format gets the shortest German number.
        case ReportElement::Kind::Sum: {
            const FieldRef ref = resolve(e.source, e.line);
            if (ref.connection && !numericType(ref.type))
                fail(e.line, QStringLiteral("Das Feld »%1« enthält keine Zahlen zum Summieren.")
                                 .arg(e.source));
            double sum = 0;
            if (ref.connection) {
                const QVector<int> rows =
                    ref.ownRow ? m_rows : QVector<int>{ref.connection->currentRow()};
                for (int row : rows)
                    if (row >= 0 && !ref.connection->isEmpty(row, ref.column))
                        sum += numberOf(ref.connection->value(row, ref.column));
            }
            switch (e.format) {
            case ValueFormat::Duration:
                ce.fixedText = showtime(sum);
                break;
            case ValueFormat::Money:
                ce.fixedText = germanNumber(sum, 2);
                break;
            default:
                ce.fixedText = shortestGermanNumber(sum);
                break;
            }
            break;
        }
        // The number of rows the detail band runs over; with no connection m_rows is empty and the
        // count is 0.
        case ReportElement::Kind::Count:
            ce.fixedText = QString::number(m_rows.size());
            break;
        case ReportElement::Kind::Line:
        case ReportElement::Kind::Box:
            break;
        }
        // Only the kinds that print text get a font and metrics; Line and Box keep null metrics,
        // so advanceOf() and addText() must not be called for them.
        if (e.kind != ReportElement::Kind::Line && e.kind != ReportElement::Kind::Box) {
            ce.font = makeFont(e.font);
            ce.metrics = std::make_shared<QFontMetricsF>(ce.font, measureDevice());
            ce.advances = std::make_shared<QHash<QString, double>>();
            ce.lineHeight = ce.metrics->lineSpacing() * MmPerDot;
            ce.ascent = ce.metrics->ascent() * MmPerDot;
            ce.descent = ce.metrics->descent() * MmPerDot;
            if (e.wrap)
                cb.grows = true;
        }
        cb.elements.append(ce);
    }
    return cb;
}

// The text of one element for a row; Sum and Count give the same text on every row.
QString Layouter::elementText(const CompiledElement& ce, int row) const {
    switch (ce.e->kind) {
    case ReportElement::Kind::Text:
        return m_fields.segmentsText(ce.segments, row);
    case ReportElement::Kind::Field:
        return m_fields.valueText(ce.field, row, ce.e->format);
    case ReportElement::Kind::Sum:
    case ReportElement::Kind::Count:
        return ce.fixedText;
    default:
        return {};
    }
}

// The width of a text in dots at the measuring resolution.
double advanceOf(const CompiledElement& ce, const QString& text) {
    constexpr qsizetype MaxRemembered = 4096;
    QHash<QString, double>& known = *ce.advances;
    const auto found = known.constFind(text);
    if (found != known.constEnd())
        return *found;
    const double advance = ce.metrics->horizontalAdvance(text);
    if (known.size() < MaxRemembered)
        known.insert(text, advance);
    return advance;
}

// A text on one line, cut with "…" where it is too long; wrapped texts come line by line.
void Layouter::addText(const CompiledElement& ce, const QString& line, double top,
                       QVector<RenderedItem>& items, const QRectF& rect) const {
    RenderedItem item;
    item.kind = RenderedItem::Kind::Text;
    item.rect = QRectF(rect.x(), top, rect.width(), rect.height());
    item.font = ce.font;
    item.align = ce.e->align;
    item.color = ce.e->color;
    item.pageNumbers = ce.pageNumbers;
    const double baseline = top + (rect.height() + ce.ascent - ce.descent) / 2;
    // Page-numbered text keeps its left origin and the element's alignment, since its final width
    // is known only after run() has counted the pages.
    if (ce.pageNumbers) {
        item.text = line;
        item.origin = QPointF(rect.x(), baseline);
        items.append(item);
        return;
    }
    // For example, a 40 mm wide element is about 1890 dots wide.
    const double widthDots = rect.width() / MmPerDot;
    double advance = advanceOf(ce, line);
    if (advance > widthDots) {
        // The cut text is measured again, because the cached width belongs to the full text.
        item.text = ce.metrics->elidedText(line, Qt::ElideRight, widthDots);
        advance = ce.metrics->horizontalAdvance(item.text);
    } else {
        item.text = line;
    }
    const double width = advance * MmPerDot;
    double x = rect.x();
    // Right alignment wins over centring; left is the fallback for any other alignment.
    if (ce.e->align & Qt::AlignRight)
        x = rect.right() - width;
    else if (ce.e->align & Qt::AlignHCenter)
        x = rect.x() + (rect.width() - width) / 2;
    item.origin = QPointF(x, baseline);
    items.append(item);
}

// Items are placed relative to the band's top-left corner. index counts the detail rows from 0 and
// decides the stripes; row is handed to every field lookup and when or unless test.
BandPiece Layouter::evaluate(const CompiledBand& band, int row, int index) const {
    BandPiece piece;
    if (!band.band)
        return piece;
    piece.height = band.band->height;
    // The stripe is added first so that it is drawn beneath the band's other items; its height is
    // set again at the end, once the growth is known.
    if (band.band->stripe.isValid() && index % 2 == 1) {
        RenderedItem stripe;
        stripe.kind = RenderedItem::Kind::Box;
        stripe.rect = QRectF(0, 0, m_body.width(), piece.height);
        stripe.fill = band.band->stripe;
        piece.items.append(stripe);
    }

    // One wrapped element: its top and bottom as laid out in the project, the shift it received,
    // and how far its lines reach below its own rect.
    struct Grown {
        double top;
        double bottom;
        double shift;
        double growth;
    };
    QVector<Grown> grown; // the wrapped elements met so far, in their order from the top
    double growthBelow = 0;

    // Elements lower down move by the growth of the wrapped texts above them.
    const auto shiftFor = [&](double top) {
        double shift = 0;
        for (const Grown& g : std::as_const(grown))
            if (g.bottom <= top + Epsilon)
                shift = std::max(shift, g.shift + g.growth);
        return shift;
    };

    QVector<const CompiledElement*> order;
    order.reserve(band.elements.size());
    for (const CompiledElement& ce : band.elements)
        order.append(&ce);
    // Sorting by top puts every wrapped element into grown before the elements below it are
    // reached; the stable sort keeps file order for equal tops.
    if (band.grows)
        std::stable_sort(order.begin(), order.end(),
                         [](const CompiledElement* a, const CompiledElement* b) {
                             return a->e->rect.top() < b->e->rect.top();
                         });

    for (const CompiledElement* ce : std::as_const(order)) {
        const ReportElement& e = *ce->e;
        // An element skipped by its test adds no growth and shifts nothing.
        if (ce->hasWhen && isEmpty(ce->when, row))
            continue;
        if (ce->hasUnless && !isEmpty(ce->unless, row))
            continue;
        const double shift = band.grows ? shiftFor(e.rect.top()) : 0;
        switch (e.kind) {
        case ReportElement::Kind::Line: {
            RenderedItem item;
            item.kind = RenderedItem::Kind::Line;
            item.segment = e.segment.translated(0, shift);
            item.rect = e.rect.translated(0, shift);
            item.color = e.color;
            item.penWidth = e.penWidth;
            piece.items.append(item);
            break;
        }
        case ReportElement::Kind::Box: {
            RenderedItem item;
            item.kind = RenderedItem::Kind::Box;
            item.rect = e.rect.translated(0, shift);
            item.color = e.color;
            item.fill = e.fill;
            item.penWidth = e.penWidth;
            piece.items.append(item);
            break;
        }
        default: {
            QString text = elementText(*ce, row);
            const QRectF rect = e.rect.translated(0, shift);
            // A text that does not wrap stays on one line: line breaks and tabs become spaces.
            if (!e.wrap) {
                if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t'))) {
                    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
                }
                if (!text.isEmpty())
                    addText(*ce, text, rect.top(), piece.items, rect);
                break;
            }
            // Wrapped: line by line at the width of the element; a paragraph break stays one.
            text.replace(QLatin1Char('\t'), QStringLiteral("    "));
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            QStringList lines;
            // A text without breaks that fits skips QTextLayout. An empty text gives no lines, so
            // its growth is 0.
            if (!text.contains(QChar::LineSeparator) &&
                advanceOf(*ce, text) <= rect.width() / MmPerDot) {
                if (!text.isEmpty())
                    lines << text; // fits on one line
            } else {
                // QTextLayout wants a non-const device; laying out on the measuring device keeps
                // the breaks in line with the cached widths.
                QTextLayout layout(text, ce->font, const_cast<QPaintDevice*>(measureDevice()));
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid();
                     line = layout.createLine()) {
                    line.setLineWidth(rect.width() / MmPerDot);
                    QString part = text.mid(line.textStart(), line.textLength());
                    // Trailing spaces and separators are chopped from each line. A blank line
                    // between two breaks stays an empty entry, so it keeps its height but prints
                    // nothing.
                    while (!part.isEmpty() &&
                           (part.back().isSpace() || part.back() == QChar::LineSeparator))
                        part.chop(1);
                    lines << part;
                }
                layout.endLayout();
            }
            const double lineHeight = ce->lineHeight;
            // An element one line high keeps its line in the middle, like its neighbours.
            const double padding = rect.height() >= 2 * lineHeight
                                       ? 0
                                       : std::max(0.0, (rect.height() - lineHeight) / 2);
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.at(i).isEmpty())
                    continue;
                // Each line gets a rect one line high, so addText() centres it within its own
                // line.
                addText(*ce, lines.at(i), rect.top() + padding + i * lineHeight, piece.items,
                        QRectF(rect.x(), 0, rect.width(), lineHeight));
            }
            const double needed = lines.size() * lineHeight + 2 * padding;
            const double growth = std::max(0.0, needed - rect.height());
            // The unshifted top and bottom are stored because shiftFor() compares them with other
            // elements' unshifted tops.
            grown.append({e.rect.top(), e.rect.bottom(), shift, growth});
            // The band grows by the furthest any chain of shifted, grown elements reaches.
            growthBelow = std::max(growthBelow, shift + growth);
            break;
        }
        }
    }
    piece.height += growthBelow;
    // The same test as at the start makes sure that the first item is the stripe.
    if (band.band->stripe.isValid() && index % 2 == 1)
        piece.items.first().rect.setHeight(piece.height);
    return piece;
}

// Adds the footer, evaluated for the current row, at the bottom of the body in the space that
// bottom() keeps free. It does not go through place(), so it never moves to another page. Before
// the first page it does nothing.
void Layouter::finishPage() {
    if (m_pages.isEmpty())
        return;
    BandPiece footer = evaluate(m_pageFooter, m_own ? m_own->currentRow() : -1, 0);
    const QPointF offset(m_body.left(), m_bodyBottom - m_footerHeight);
    for (RenderedItem& item : footer.items) {
        item.rect.translate(offset);
        item.segment.translate(offset);
        item.origin += offset;
        m_pages.last().items.append(item);
    }
}

// The previous page gets its footer before the new one is appended. progress receives the new page
// count, then the page header is placed and, during the detail rows, the column heads.
void Layouter::newPage() {
    finishPage();
    m_pages.append(RenderedPage());
    if (m_progress)
        m_progress(int(m_pages.size()));
    m_y = m_body.top();
    // With m_pageStart at the body's bottom, place() takes every position as fresh, so a head that
    // does not fit is parted instead of calling newPage() again.
    m_pageStart = m_body.bottom(); // nothing counts as fresh while the heads are placed
    const int current = m_own ? m_own->currentRow() : -1;
    place(evaluate(m_pageHeader, current, 0));
    if (m_inDetail)
        place(evaluate(m_columns, current, 0));
    // Rows placed from here on count as the page's content; a band that does not fit below this
    // point is parted rather than moved on.
    m_pageStart = m_y;
}

// Puts a band on the page from the current position. A band that does not fit goes to the
// next page; one taller than a whole page is parted between its text lines.
void Layouter::place(BandPiece piece) {
    // Moves an item from band coordinates to page coordinates: across by the body's left edge and
    // down by offset.
    const auto put = [&](const RenderedItem& source, double offset) {
        RenderedItem item = source;
        item.rect.translate(m_body.left(), offset);
        item.segment.translate(m_body.left(), offset);
        item.origin += QPointF(m_body.left(), offset);
        m_pages.last().items.append(item);
    };
    // Each pass either places the whole remaining piece and returns, or moves to a new page and
    // tries again with what is left.
    for (;;) {
        const double room = bottom() - m_y;
        if (piece.height <= room + Epsilon) {
            for (const RenderedItem& item : std::as_const(piece.items))
                put(item, m_y);
            m_y += piece.height;
            return;
        }
        // Only heads stand on the page so far: the band does not fit on any page as a whole.
        const bool freshPage = m_y <= m_pageStart + Epsilon;
        // A page that already holds rows gives the whole piece another try on a new page.
        if (!freshPage) {
            newPage();
            continue;
        }
        // The cut lies above the first text line that would cross the page's bottom.
        double cut = room;
        for (const RenderedItem& item : std::as_const(piece.items))
            if (item.kind == RenderedItem::Kind::Text && item.rect.top() < cut &&
                item.rect.bottom() > room + Epsilon)
                cut = item.rect.top();
        // A cut at the top means the first text line is itself taller than the room; the cut then
        // falls at the room, and that line is placed on this page.
        if (cut <= Epsilon)
            cut = room; // a single line taller than the page is cut off
        // The rest is moved up by the cut, so it starts at 0 on the next page.
        BandPiece rest;
        rest.height = piece.height - cut;
        for (const RenderedItem& item : std::as_const(piece.items)) {
            if (item.kind == RenderedItem::Kind::Text) {
                if (item.rect.top() < cut - Epsilon) {
                    put(item, m_y);
                } else {
                    RenderedItem part = item;
                    // The origin moves with the rect, because the baseline is a position within
                    // the piece as well.
                    part.rect.translate(0, -cut);
                    part.origin -= QPointF(0, cut);
                    rest.items.append(part);
                }
                continue;
            }
            // Lines and boxes that cross the cut are drawn in two parts.
            if (item.rect.top() < cut - Epsilon) {
                RenderedItem part = item;
                if (item.rect.bottom() > cut) {
                    part.rect.setBottom(cut);
                    if (item.kind == RenderedItem::Kind::Line)
                        part.segment = QLineF(item.segment.p1(), QPointF(item.segment.x2(), cut));
                }
                put(part, m_y);
            }
            if (item.rect.bottom() > cut + Epsilon) {
                RenderedItem part = item;
                if (item.rect.top() < cut) {
                    part.rect.setTop(cut);
                    if (item.kind == RenderedItem::Kind::Line)
                        part.segment = QLineF(QPointF(item.segment.x1(), cut), item.segment.p2());
                }
                part.rect.translate(0, -cut);
                part.segment.translate(0, -cut);
                rest.items.append(part);
            }
        }
        newPage();
        piece = rest;
    }
}

// The order of the steps matters: m_rows must be set before the bands are compiled, because Sum
// and Count read it there.
RenderedReport Layouter::run() {
    RenderedReport result;
    result.name = r.name;
    result.title = r.title;
    result.pageSize = r.pageSize;
    result.orientation = r.orientation;

    if (!r.connection.isEmpty()) {
        m_own = c.connections.value(r.connection);
        m_fields.setOwn(m_own);
        if (!m_own)
            fail(r.connectionLine,
                 QStringLiteral("Die Datenverbindung »%1« gibt es nicht.").arg(r.connection));
        m_rows = m_own->rows(r.currentRowOnly);
    }

    // The body is the page minus its margins; A4 portrait with 15 mm margins gives 180 × 267 at
    // (15, 15).
    const QSizeF page = r.pageSizeMM();
    m_body = QRectF(r.margins.left(), r.margins.top(),
                    page.width() - r.margins.left() - r.margins.right(),
                    page.height() - r.margins.top() - r.margins.bottom());
    m_bodyBottom = m_body.bottom();

    m_pageHeader = compile(r.band(ReportBand::Kind::PageHeader));
    m_title = compile(r.band(ReportBand::Kind::Title));
    m_columns = compile(r.band(ReportBand::Kind::Columns));
    m_detail = compile(r.band(ReportBand::Kind::Detail));
    m_summary = compile(r.band(ReportBand::Kind::Summary));
    m_pageFooter = compile(r.band(ReportBand::Kind::PageFooter));

    m_footerHeight = m_pageFooter.band ? m_pageFooter.band->height : 0;
    const double heads = (m_pageHeader.band ? m_pageHeader.band->height : 0) +
                         (m_columns.band ? m_columns.band->height : 0);
    // Every page repeats the page header, the column heads and the footer, so together they must
    // leave more than 1 mm free.
    if (heads + m_footerHeight + 1 > m_body.height())
        fail(r.line, QStringLiteral("Kopf- und Fußbänder lassen auf der Seite keinen Platz."));

    // Bands other than the detail band are evaluated for the current row of the own connection.
    const int current = m_own ? m_own->currentRow() : -1;
    // m_inDetail is still false here, so the first page gets only the page header; the title and
    // then the column heads follow.
    newPage();
    place(evaluate(m_title, current, 0));
    // Set before the column heads are placed, so that every page begun from here on repeats them.
    m_inDetail = true;
    if (m_columns.band)
        place(evaluate(m_columns, current, 0));
    m_pageStart = m_y;
    if (m_detail.band) {
        int index = 0;
        // The stripe index runs on across pages and is not restarted on each new page.
        for (int row : std::as_const(m_rows))
            place(evaluate(m_detail, row, index++));
    }
    // Pages begun for the summary carry no column heads.
    m_inDetail = false;
    if (m_summary.band) {
        // The sums close the list; they go to a page of their own only when they must.
        BandPiece summary = evaluate(m_summary, current, 0);
        if (summary.height > bottom() - m_y + Epsilon && m_y > m_pageStart + Epsilon)
            newPage();
        place(summary);
    }
    // Gives the last page its footer.
    finishPage();

    // Now that the count is known, the page numbers go in.
    const QString count = QString::number(m_pages.size());
    for (qsizetype p = 0; p < m_pages.size(); ++p) {
        const QString number = QString::number(p + 1);
        for (RenderedItem& item : m_pages[p].items) {
            if (!item.pageNumbers)
                continue;
            item.text.replace(PageMark, number);
            item.text.replace(PagesMark, count);
        }
    }
    result.pages = std::move(m_pages);
    return result;
}

} // namespace

// Builds a Layouter for a single run; a ReportError thrown during layout reaches the caller.
RenderedReport ReportRenderer::layout(const ReportLayout& report, const ReportContext& context,
                                      const std::function<void(int)>& progress) {
    return Layouter(report, context, progress).run();
}
