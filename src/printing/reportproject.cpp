/*
 * Parses the text of a report project into named report layouts, each with its bands and their
 * elements, and into a list of parameter names. A Parser reads each line once, splits it into
 * plain and quoted tokens, and hands it on according to where it stands: outside any report to
 * topLevel, inside a report to reportLine, inside a band to bandLine. An "end" line closes the
 * band or the report, and finishBand and finishReport then work out band heights and check the
 * report as a whole. Every fault throws ReportError with the report name and line, so no partly
 * read project is ever returned.
 */
#include "printing/reportproject.h"

#include "printing/reporterror.h"

#include <QFile>
#include <QHash>
#include <algorithm>

// Returns the first band of that kind; reportLine refuses a second band of the same kind, so there
// is at most one.
const ReportBand* ReportLayout::band(ReportBand::Kind kind) const {
    for (const ReportBand& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Landscape swaps the sides of the paper: A4, 210 × 297 mm, becomes 297 × 210 mm.
QSizeF ReportLayout::pageSizeMM() const {
    const QSizeF size = QPageSize(pageSize).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

namespace {

// quoted marks text written in quotation marks, so that a quoted word is never taken as a keyword,
// number or option.
struct Token {
    QString text;
    bool quoted = false;
};

// Reads a project file line by line; every fault names the report being read and the line.
class Parser {
public:
    // Splitting only on line feeds leaves a carriage return at the end of Windows lines; run
    // removes it.
    explicit Parser(const QString& text) : m_lines(text.split(QLatin1Char('\n'))) {}

    ReportProject::Parsed run();

private:
    // Outside a report m_report is null and the error carries an empty report name. m_lineNo
    // counts from 1.
    [[noreturn]] void fail(const QString& what) const {
        throw ReportError::at(m_report ? m_report->name : QString(), m_lineNo, what);
    }

    QVector<Token> tokenize(const QString& line) const;
    void topLevel(const QVector<Token>& t);
    void reportLine(const QVector<Token>& t);
    void bandLine(const QVector<Token>& t);
    void finishBand();
    void finishReport();

    double number(const QVector<Token>& t, int index, const QString& what) const;
    QString word(const QVector<Token>& t, int index, const QString& what) const;
    QColor colour(const QVector<Token>& t, int index) const;
    void elementOptions(ReportElement& e, const QVector<Token>& t, int from) const;
    void checkPlaceholders(const QString& text) const;

    QStringList m_lines;
    int m_lineNo = 0;
    ReportProject::Parsed m_result;
    ReportLayout* m_report = nullptr;
    ReportBand* m_band = nullptr;
};

// Splits one line into tokens. For example, text 10 5 40 6 "Seite {page}" bold # note gives text,
// 10, 5, 40, 6, the quoted Seite {page} and bold, and the comment is dropped. A "#" opening the
// line starts a comment even when letters follow it, while #ff0000 after other tokens stays a
// colour.
QVector<Token> Parser::tokenize(const QString& line) const {
    QVector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A comment: "#" opening the line, or standing alone after a blank (a colour's "#"
        // is followed by its digits).
        if (c == QLatin1Char('#') && (tokens.isEmpty() || i + 1 >= n || line.at(i + 1).isSpace()))
            break;
        Token token;
        if (c == QLatin1Char('"')) {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = line.at(i++);
                if (d == QLatin1Char('\\') && i < n) {
                    const QChar e = line.at(i++);
                    // \{ stays escaped for the placeholder reader: a brace to print as it is.
                    if (e == QLatin1Char('{') || e == QLatin1Char('}'))
                        token.text += QLatin1Char('\\');
                    token.text += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e;
                } else if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                } else {
                    token.text += d;
                }
            }
            // A quotation mark left open up to the end of the line is a fault; quoted text cannot
            // span lines.
            if (!closed)
                fail(QStringLiteral("Das Anführungszeichen wird nicht geschlossen."));
        } else {
            // A plain word also ends at a quotation mark, so abc"def" gives the word abc and the
            // quoted def.
            while (i < n && !line.at(i).isSpace() && line.at(i) != QLatin1Char('"'))
                token.text += line.at(i++);
        }
        tokens.append(token);
    }
    return tokens;
}

// Quoted tokens are never numbers. A decimal comma is accepted: 12,5 reads as 12.5, while 1,2,3
// becomes 1.2.3 and fails.
double Parser::number(const QVector<Token>& t, int index, const QString& what) const {
    if (index >= t.size() || t[index].quoted)
        fail(QStringLiteral("Hier fehlt %1 (eine Zahl in Millimetern).").arg(what));
    QString text = t[index].text;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        fail(QStringLiteral("»%1« ist keine Zahl (erwartet: %2).").arg(t[index].text, what));
    return value;
}

// A missing token and an empty quoted "" are refused alike.
QString Parser::word(const QVector<Token>& t, int index, const QString& what) const {
    if (index >= t.size() || t[index].text.isEmpty())
        fail(QStringLiteral("Hier fehlt %1.").arg(what));
    return t[index].text;
}

// Accepts #rrggbb and every other form QColor::fromString knows, such as colour names.
QColor Parser::colour(const QVector<Token>& t, int index) const {
    const QString text = word(t, index, QStringLiteral("eine Farbe (#rrggbb)"));
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        fail(QStringLiteral("»%1« ist keine Farbe (erwartet: #rrggbb oder ein Farbname).")
                 .arg(text));
    return c;
}

// Checks the {name} placeholders of a text. A backslash skips the character after it, which is why
// tokenize keeps the backslash before an escaped brace. "Seite {page} von {pages}" passes, while
// "a}", "{page" and "{ }" fail.
void Parser::checkPlaceholders(const QString& text) const {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (text.at(i) == QLatin1Char('}'))
            fail(QStringLiteral("Die Klammer } hat keine öffnende Klammer {."));
        if (text.at(i) != QLatin1Char('{'))
            continue;
        const qsizetype end = text.indexOf(QLatin1Char('}'), i);
        if (end < 0)
            fail(QStringLiteral("Die Klammer { wird nicht geschlossen."));
        if (text.mid(i + 1, end - i - 1).trimmed().isEmpty())
            fail(QStringLiteral("Zwischen { und } fehlt ein Name."));
        i = end;
    }
}

// Reads the options that follow an element's fixed values. Options that take a value read the next
// token through ++i, so a missing value fails in number or word. An option given twice keeps its
// last value.
void Parser::elementOptions(ReportElement& e, const QVector<Token>& t, int from) const {
    using Kind = ReportElement::Kind;
    const bool writes = e.kind == Kind::Text || e.kind == Kind::Field || e.kind == Kind::Sum ||
                        e.kind == Kind::Count;
    const bool draws = e.kind == Kind::Line || e.kind == Kind::Box;
    for (int i = from; i < t.size(); ++i) {
        const QString option = t[i].text.toLower();
        // Captures i by reference and runs before i is advanced, so the message names the option
        // word itself.
        const auto refuse = [&] {
            fail(QStringLiteral("Die Angabe »%1« passt nicht zu diesem Element.").arg(t[i].text));
        };
        // A quoted token here stands where an option is expected, which is always a fault.
        if (t[i].quoted)
            fail(QStringLiteral("Unerwarteter Text »%1«.").arg(t[i].text));
        if (option == QLatin1String("bold") || option == QLatin1String("italic") ||
            option == QLatin1String("strike") || option == QLatin1String("wrap")) {
            // bold, italic and strike are allowed for every text-writing kind, wrap only for text
            // and field.
            if (!writes ||
                (option == QLatin1String("wrap") && e.kind != Kind::Text && e.kind != Kind::Field))
                refuse();
            if (option == QLatin1String("bold"))
                e.font.bold = true;
            else if (option == QLatin1String("italic"))
                e.font.italic = true;
            else if (option == QLatin1String("strike"))
                e.font.strike = true;
            else
                e.wrap = true;
        } else if (option == QLatin1String("size")) {
            if (!writes)
                refuse();
            e.font.size = number(t, ++i, QStringLiteral("die Schriftgröße in Punkt"));
            if (e.font.size < 1 || e.font.size > 200)
                fail(QStringLiteral("Die Schriftgröße muss zwischen 1 und 200 Punkt liegen."));
        } else if (option == QLatin1String("font")) {
            if (!writes)
                refuse();
            e.font.family = word(t, ++i, QStringLiteral("der Name der Schrift"));
        } else if (option == QLatin1String("align")) {
            if (!writes)
                refuse();
            const QString a = word(t, ++i, QStringLiteral("left, center oder right")).toLower();
            if (a == QLatin1String("left"))
                e.align = Qt::AlignLeft;
            else if (a == QLatin1String("center"))
                e.align = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                e.align = Qt::AlignRight;
            else
                fail(QStringLiteral("»%1« ist keine Ausrichtung (left, center, right).")
                         .arg(t[i].text));
        } else if (option == QLatin1String("color")) {
            // color is allowed for every kind of element: text colour for written elements, stroke
            // colour for lines and boxes.
            e.color = colour(t, ++i);
        } else if (option == QLatin1String("fill")) {
            if (e.kind != Kind::Box)
                refuse();
            e.fill = colour(t, ++i);
        } else if (option == QLatin1String("width")) {
            if (!draws)
                refuse();
            e.penWidth = number(t, ++i, QStringLiteral("die Strichstärke"));
            // Width 0 is allowed: a box is then drawn without an outline, while a line is still
            // drawn at the painter's smallest width.
            if (e.penWidth < 0)
                fail(QStringLiteral("Die Strichstärke darf nicht negativ sein."));
        } else if (option == QLatin1String("format")) {
            if (e.kind != Kind::Field && e.kind != Kind::Sum)
                refuse();
            bool ok = false;
            e.format = formatNamed(word(t, ++i, QStringLiteral("ein Format")), ok);
            if (!ok)
                fail(QStringLiteral("»%1« ist kein Format (text, date, time, datetime, duration, "
                                    "money, number, percent).")
                         .arg(t[i].text));
        } else if (option == QLatin1String("when")) {
            // when and unless are allowed for every kind and only store the field name; the name
            // is not checked here.
            e.when = word(t, ++i, QStringLiteral("der Name eines Feldes"));
        } else if (option == QLatin1String("unless")) {
            e.unless = word(t, ++i, QStringLiteral("der Name eines Feldes"));
        } else {
            fail(QStringLiteral("Unbekannte Angabe »%1«.").arg(t[i].text));
        }
    }
}

// Handles a line outside any report. parameters may appear more than once; each name is kept once,
// in the order first seen, so "parameters a b a" gives a and b.
void Parser::topLevel(const QVector<Token>& t) {
    const QString keyword = t[0].text.toLower();
    if (keyword == QLatin1String("parameters")) {
        if (t.size() < 2)
            fail(QStringLiteral("Nach »parameters« fehlen die Namen der Parameter."));
        for (int i = 1; i < t.size(); ++i)
            if (!m_result.parameters.contains(t[i].text))
                m_result.parameters << t[i].text;
    } else if (keyword == QLatin1String("report")) {
        const QString name = word(t, 1, QStringLiteral("der Name des Berichts"));
        if (t.size() > 2)
            fail(QStringLiteral("Nach dem Namen des Berichts steht noch »%1«.").arg(t[2].text));
        // Report names must be unique and are compared exactly, so names differing only in case
        // are both allowed.
        const bool taken = std::any_of(m_result.reports.begin(), m_result.reports.end(),
                                       [&](const ReportLayout& r) { return r.name == name; });
        if (taken)
            fail(QStringLiteral("Den Bericht »%1« gibt es schon.").arg(name));
        m_result.reports.append(ReportLayout());
        // The pointer into the list stays valid because topLevel runs only while no report is
        // open, so no other report is appended until finishReport clears it.
        m_report = &m_result.reports.last();
        m_report->name = name;
        m_report->line = m_lineNo;
        // The title defaults to the report's name until a title line replaces it.
        m_report->title = name;
    } else {
        fail(QStringLiteral("Unbekannte Angabe »%1« (erwartet: report oder parameters).")
                 .arg(t[0].text));
    }
}

// Handles a line inside a report but outside any band. noMore(count) refuses any token after the
// first count tokens.
void Parser::reportLine(const QVector<Token>& t) {
    ReportLayout& r = *m_report;
    const QString keyword = t[0].text.toLower();
    const auto noMore = [&](int count) {
        if (t.size() > count)
            fail(QStringLiteral("Überzählige Angabe »%1«.").arg(t[count].text));
    };
    if (keyword == QLatin1String("end")) {
        noMore(1);
        finishReport();
    } else if (keyword == QLatin1String("title")) {
        r.title = word(t, 1, QStringLiteral("der Titel"));
        noMore(2);
    } else if (keyword == QLatin1String("data")) {
        r.connection = word(t, 1, QStringLiteral("der Name der Datenverbindung"));
        // The line of the data statement is kept with the connection name, so later faults about
        // the connection can point at it.
        r.connectionLine = m_lineNo;
        noMore(2);
    } else if (keyword == QLatin1String("rows")) {
        const QString which = word(t, 1, QStringLiteral("all oder current")).toLower();
        if (which == QLatin1String("all"))
            r.currentRowOnly = false;
        else if (which == QLatin1String("current"))
            r.currentRowOnly = true;
        else
            fail(QStringLiteral("»%1« ist keine Zeilenauswahl (all, current).").arg(t[1].text));
        noMore(2);
    } else if (keyword == QLatin1String("filter")) {
        // A report has one filter; a second filter line overwrites the first.
        ReportFilter& f = r.filter;
        f.field = word(t, 1, QStringLiteral("der Name eines Feldes"));
        f.line = m_lineNo;
        const QString test = word(t, 2, QStringLiteral("empty, filled oder equals")).toLower();
        if (test == QLatin1String("empty")) {
            f.test = ReportFilter::Test::Empty;
            noMore(3);
        } else if (test == QLatin1String("filled")) {
            f.test = ReportFilter::Test::Filled;
            noMore(3);
        } else if (test == QLatin1String("equals")) {
            f.test = ReportFilter::Test::Equals;
            if (t.size() < 4)
                fail(QStringLiteral("Nach »equals« fehlt der Wert."));
            // The value is taken directly rather than through word, so it may be quoted and may be
            // the empty "".
            f.value = t[3].text;
            noMore(4);
        } else {
            fail(
                QStringLiteral("»%1« ist keine Bedingung (empty, filled, equals).").arg(t[2].text));
        }
    } else if (keyword == QLatin1String("page")) {
        static const QHash<QString, QPageSize::PageSizeId> sizes = {
            {QStringLiteral("a3"), QPageSize::A3},
            {QStringLiteral("a4"), QPageSize::A4},
            {QStringLiteral("a5"), QPageSize::A5},
            {QStringLiteral("letter"), QPageSize::Letter},
            {QStringLiteral("legal"), QPageSize::Legal},
        };
        const QString size = word(t, 1, QStringLiteral("die Papiergröße")).toLower();
        if (!sizes.contains(size))
            fail(QStringLiteral("»%1« ist keine Papiergröße (A3, A4, A5, Letter, Legal).")
                     .arg(t[1].text));
        r.pageSize = sizes.value(size);
        // The orientation is optional; when it is left out, the report keeps the orientation it
        // had before.
        if (t.size() > 2) {
            const QString orientation = t[2].text.toLower();
            if (orientation == QLatin1String("portrait"))
                r.orientation = QPageLayout::Portrait;
            else if (orientation == QLatin1String("landscape"))
                r.orientation = QPageLayout::Landscape;
            else
                fail(QStringLiteral("»%1« ist keine Ausrichtung (portrait, landscape).")
                         .arg(t[2].text));
        }
        noMore(3);
    } else if (keyword == QLatin1String("margins")) {
        // Either one margin for all four sides or exactly four, in the order left, top, right,
        // bottom. Two or three values fail because number finds the next one missing.
        if (t.size() == 2) {
            const double m = number(t, 1, QStringLiteral("der Rand"));
            r.margins = QMarginsF(m, m, m, m);
        } else {
            r.margins = QMarginsF(number(t, 1, QStringLiteral("der linke Rand")),
                                  number(t, 2, QStringLiteral("der obere Rand")),
                                  number(t, 3, QStringLiteral("der rechte Rand")),
                                  number(t, 4, QStringLiteral("der untere Rand")));
            noMore(5);
        }
        if (r.margins.left() < 0 || r.margins.top() < 0 || r.margins.right() < 0 ||
            r.margins.bottom() < 0)
            fail(QStringLiteral("Ränder dürfen nicht negativ sein."));
    } else if (keyword == QLatin1String("font")) {
        r.font.family = word(t, 1, QStringLiteral("der Name der Schrift"));
        if (t.size() > 2)
            r.font.size = number(t, 2, QStringLiteral("die Schriftgröße in Punkt"));
        // The size check also runs when the line gives no size, then on the size the report
        // already had.
        if (r.font.size < 1 || r.font.size > 200)
            fail(QStringLiteral("Die Schriftgröße muss zwischen 1 und 200 Punkt liegen."));
        noMore(3);
    } else if (keyword == QLatin1String("band")) {
        static const QHash<QString, ReportBand::Kind> kinds = {
            {QStringLiteral("pageheader"), ReportBand::Kind::PageHeader},
            {QStringLiteral("title"), ReportBand::Kind::Title},
            {QStringLiteral("columns"), ReportBand::Kind::Columns},
            {QStringLiteral("detail"), ReportBand::Kind::Detail},
            {QStringLiteral("summary"), ReportBand::Kind::Summary},
            {QStringLiteral("pagefooter"), ReportBand::Kind::PageFooter},
        };
        const QString kindName = word(t, 1, QStringLiteral("die Art des Bandes")).toLower();
        if (!kinds.contains(kindName))
            fail(QStringLiteral("»%1« ist keine Art von Band (pageheader, title, columns, detail, "
                                "summary, pagefooter).")
                     .arg(t[1].text));
        const ReportBand::Kind kind = kinds.value(kindName);
        if (r.band(kind))
            fail(QStringLiteral("Das Band »%1« gibt es in diesem Bericht schon.").arg(t[1].text));
        ReportBand band;
        band.kind = kind;
        band.line = m_lineNo;
        // Band options are height and, for detail bands only, stripe. stripe on any other band
        // falls through to the unknown-option fault.
        for (int i = 2; i < t.size(); ++i) {
            const QString option = t[i].text.toLower();
            if (option == QLatin1String("height")) {
                band.height = number(t, ++i, QStringLiteral("die Höhe"));
                if (band.height < 0)
                    fail(QStringLiteral("Die Höhe darf nicht negativ sein."));
            } else if (option == QLatin1String("stripe") && kind == ReportBand::Kind::Detail) {
                band.stripe = colour(t, ++i);
            } else {
                fail(QStringLiteral("Unbekannte Angabe »%1«.").arg(t[i].text));
            }
        }
        r.bands.append(band);
        // As with m_report, this pointer stays valid because bands are appended only while no band
        // is open.
        m_band = &r.bands.last();
    } else {
        fail(QStringLiteral("Unbekannte Angabe »%1«.").arg(t[0].text));
    }
}

// Handles a line inside a band: the element kind, four numbers, then a quoted text for text, an
// unquoted field name for field and sum, and last the options. count takes neither text nor field
// name.
void Parser::bandLine(const QVector<Token>& t) {
    using Kind = ReportElement::Kind;
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("text"), Kind::Text}, {QStringLiteral("field"), Kind::Field},
        {QStringLiteral("sum"), Kind::Sum},   {QStringLiteral("count"), Kind::Count},
        {QStringLiteral("line"), Kind::Line}, {QStringLiteral("box"), Kind::Box},
    };
    const QString keyword = t[0].text.toLower();
    if (keyword == QLatin1String("end")) {
        if (t.size() > 1)
            fail(QStringLiteral("Überzählige Angabe »%1«.").arg(t[1].text));
        finishBand();
        return;
    }
    if (t[0].quoted || !kinds.contains(keyword))
        fail(QStringLiteral("Unbekanntes Element »%1« (erwartet: text, field, sum, count, line, "
                            "box oder end).")
                 .arg(t[0].text));
    ReportElement e;
    e.kind = kinds.value(keyword);
    e.line = m_lineNo;
    // The element copies the report font as it stands at this line, so a later font line in the
    // report does not change elements already read.
    e.font = m_report->font;
    const double a = number(t, 1, QStringLiteral("die waagrechte Lage (x)"));
    const double b = number(t, 2, QStringLiteral("die senkrechte Lage (y)"));
    const double c = number(t, 3,
                            e.kind == Kind::Line ? QStringLiteral("das Ende (x2)")
                                                 : QStringLiteral("die Breite"));
    const double d = number(
        t, 4, e.kind == Kind::Line ? QStringLiteral("das Ende (y2)") : QStringLiteral("die Höhe"));
    if (e.kind == Kind::Line) {
        e.segment = QLineF(a, b, c, d);
        // A line keeps its two end points and also gets the box around them: 10 20 5 8 gives a box
        // from (5, 8) to (10, 20), which finishBand uses for the band height.
        e.rect = QRectF(QPointF(a, b), QPointF(c, d)).normalized();
    } else {
        // Every kind except line needs a positive width and height.
        if (c <= 0 || d <= 0)
            fail(QStringLiteral("Breite und Höhe müssen größer als 0 sein."));
        e.rect = QRectF(a, b, c, d);
    }
    int next = 5;
    if (e.kind == Kind::Text) {
        if (next >= t.size() || !t[next].quoted)
            fail(QStringLiteral("Hier fehlt der Text in Anführungszeichen."));
        e.source = t[next++].text;
        checkPlaceholders(e.source);
    } else if (e.kind == Kind::Field || e.kind == Kind::Sum) {
        if (next >= t.size() || t[next].quoted)
            fail(QStringLiteral("Hier fehlt der Name des Feldes."));
        e.source = t[next++].text;
    }
    elementOptions(e, t, next);
    m_band->elements.append(e);
}

// The band grows to reach the lowest element but never shrinks: a band of height 10 with an
// element at y 8 and height 6 ends up 14 high.
void Parser::finishBand() {
    ReportBand& band = *m_band;
    for (const ReportElement& e : std::as_const(band.elements))
        band.height = std::max(band.height, e.rect.bottom());
    m_band = nullptr;
}

// Checks the report as a whole when its "end" is read. A detail band needs a data connection, and
// the margins must leave room on the paper: on A4 portrait, left 100 and right 110 fill the whole
// 210 mm width and fail.
void Parser::finishReport() {
    ReportLayout& r = *m_report;
    if (r.band(ReportBand::Kind::Detail) && r.connection.isEmpty())
        fail(QStringLiteral("Der Bericht hat ein Band »detail«, aber keine Datenverbindung "
                            "(data)."));
    const QSizeF page = r.pageSizeMM();
    if (r.margins.left() + r.margins.right() >= page.width() ||
        r.margins.top() + r.margins.bottom() >= page.height())
        fail(QStringLiteral("Die Ränder lassen auf der Seite keinen Platz."));
    m_report = nullptr;
}

// Lines are counted from 1, and blank or comment-only lines count too, so the line numbers in
// messages match the file.
ReportProject::Parsed Parser::run() {
    for (const QString& raw : std::as_const(m_lines)) {
        ++m_lineNo;
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QVector<Token> t = tokenize(line);
        if (t.isEmpty())
            continue;
        // A quoted first token is allowed only inside a band, where bandLine still refuses it.
        if (t[0].quoted && !m_band)
            fail(QStringLiteral("Unerwarteter Text »%1«.").arg(t[0].text));
        if (m_band)
            bandLine(t);
        else if (m_report)
            reportLine(t);
        else
            topLevel(t);
    }
    // An unclosed band is reported first and at the line that opened it; only then is an unclosed
    // report reported at its report line.
    if (m_band) {
        m_lineNo = m_band->line;
        fail(QStringLiteral("Das Band wird nicht mit »end« abgeschlossen."));
    }
    if (m_report) {
        m_lineNo = m_report->line;
        fail(QStringLiteral("Der Bericht wird nicht mit »end« abgeschlossen."));
    }
    return m_result;
}

} // namespace

// Format names are compared without regard to case. An unknown name sets ok to false and gives
// ValueFormat::Default.
ValueFormat formatNamed(const QString& name, bool& ok) {
    static const QHash<QString, ValueFormat> formats = {
        {QStringLiteral("text"), ValueFormat::Text},
        {QStringLiteral("date"), ValueFormat::Date},
        {QStringLiteral("time"), ValueFormat::Time},
        {QStringLiteral("datetime"), ValueFormat::DateTime},
        {QStringLiteral("duration"), ValueFormat::Duration},
        {QStringLiteral("money"), ValueFormat::Money},
        {QStringLiteral("number"), ValueFormat::Number},
        {QStringLiteral("percent"), ValueFormat::Percent},
    };
    const auto found = formats.constFind(name.toLower());
    ok = found != formats.constEnd();
    return ok ? *found : ValueFormat::Default;
}

// Each call uses a fresh Parser, so nothing carries over from an earlier parse.
ReportProject ReportProject::parse(const QString& text) {
    Parsed parsed = Parser(text).run();
    ReportProject project;
    project.m_reports = std::move(parsed.reports);
    project.m_parameters = std::move(parsed.parameters);
    return project;
}

// A file that cannot be opened throws ReportError with the path and the system's reason; its
// content is read as UTF-8.
ReportProject ReportProject::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Das Berichtsprojekt »%1« kann nicht gelesen werden: %2")
                              .arg(path, file.errorString()));
    return parse(QString::fromUtf8(file.readAll()));
}

// Names are unique, so this is the only match. The pointer points into the project and is valid
// only as long as the project exists unchanged.
const ReportLayout* ReportProject::report(const QString& name) const {
    for (const ReportLayout& r : m_reports)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Names come in the order the reports stand in the file.
QStringList ReportProject::reportNames() const {
    QStringList names;
    for (const ReportLayout& r : m_reports)
        names << r.name;
    return names;
}
