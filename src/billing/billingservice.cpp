/*
 * Billing service: it reads billable time into statements, turns a statement into a row of
 * Abrechnungen plus marked PRZeiten entries, undoes that, lists billings, proposes invoice numbers
 * and reads the Optionen row. markBilled and takeBack do all their work inside one
 * m_connection.write call. markBilled locks the project's row and then the options' row, and only
 * then checks the number, rebuilds the statement and compares it with the one the user saw. Each
 * refusal is a thrown BillingRefused that leaves the write lambda. The helpers in the anonymous
 * namespaces turn stored columns into dates, invoice marks and options.
 */
#include "billing/billingservice.h"

#include "billing/money.h"
#include "billing/projectvalue.h"
#include "billing/statementbuilder.h"
#include "billing/storedvalues.h"
#include "data/connection.h"
#include "data/datetimevalue.h"
#include "data/transaction.h"
#include "data/uniqueviolation.h"

#include <QRegularExpression>

namespace {

// A null column gives an invalid QDate, which InvoiceMark::text and the Billing fields treat as
// "no date".
QDate dateOf(const Statement& statement, int column) {
    if (statement.isNull(column))
        return {};
    return DateTimeValue::toDate(statement.real(column));
}

// The same entries with the same minutes, rates and amounts, as the user saw them.
bool sameLines(const BillingStatement& seen, const BillingStatement& now) {
    // Sums and percentage are checked before the lines, so a changed VAT percentage alone is
    // enough to refuse the billing.
    if (seen.lines.size() != now.lines.size() || seen.net != now.net ||
        seen.vatPercent != now.vatPercent)
        return false;
    // Lines are compared by position, so both statements must list entries in the same order;
    // build sorts by VonDatum, start time and ID, which keeps that order fixed.
    for (qsizetype i = 0; i < seen.lines.size(); ++i) {
        const BillingLine& a = seen.lines.at(i);
        const BillingLine& b = now.lines.at(i);
        if (a.entryId != b.entryId || a.roundedMinutes != b.roundedMinutes || a.rate != b.rate ||
            a.amount != b.amount || a.effortDays != b.effortDays || a.date != b.date ||
            a.description != b.description || a.person != b.person)
            return false;
    }
    return true;
}

// Reads the earliest billed entry matching `condition`, whose single placeholder is bound to
// `key`. Ordering by RechnungDatum, then ID, makes the result the oldest invoice; no billed entry
// gives nullopt.
std::optional<InvoiceMark> firstInvoice(const Connection& connection, const QString& condition,
                                        int key) {
    Statement row(connection,
                  QStringLiteral("select AbrechnungID, RechnungNr, RechnungDatum from PRZeiten "
                                 "where ") +
                      condition +
                      QStringLiteral(" and AbrechnungID is not null order by RechnungDatum, ID "
                                     "limit 1"),
                  QStringLiteral("Abrechnung"));
    row.bind(1, key);
    if (!row.step())
        return std::nullopt;
    InvoiceMark mark;
    mark.billingId = StoredValues::integer(row, 0);
    mark.invoiceNumber = StoredValues::text(row, 1);
    mark.invoiceDate = dateOf(row, 2);
    return mark;
}

// Shared by markBilled's comparison and markLines' count check, so both ways of noticing a
// concurrent change show the same text.
const QString ChangedMeanwhile =
    QStringLiteral("Die abrechenbaren Zeiten wurden inzwischen von einem anderen Benutzer "
                   "geändert. Bitte laden Sie die Abrechnung neu.");

// Writes the billing's columns into the lines' entries: the lines of equal minutes, rate and
// amount together, a few hundred entries a statement, so that a server is not asked once per
// entry. An entry billed meanwhile is not written over.
void markLines(Connection& connection, const QList<BillingLine>& lines, int billingId,
               const QString& number, double invoiceDay) {
    // One update per group: `sample` supplies the minutes, rate and amount that all of its entries
    // share, and it points into `lines`, which outlives both loops.
    struct Group {
        const BillingLine* sample = nullptr;
        QStringList ids;
    };
    QHash<QString, Group> groups;
    // Keeps the groups in the order their first line appears, since QHash iteration order is not
    // defined.
    QStringList order;
    for (const BillingLine& line : lines) {
        // Example: two lines of 60 minutes with the same rate and amount share the key
        // "60/<rate>/<amount>"; a line without a rate has "-" in the middle.
        const QString key =
            QStringLiteral("%1/%2/%3")
                .arg(line.roundedMinutes)
                .arg(line.rate ? line.rate->toText() : QStringLiteral("-"), line.amount.toText());
        Group& group = groups[key];
        if (!group.sample) {
            group.sample = &line;
            order << key;
        }
        group.ids << QString::number(line.entryId);
    }
    // A group of 1200 entries is written in updates of 500, 500 and 200 IDs.
    constexpr qsizetype Chunk = 500;
    for (const QString& key : order) {
        const Group& group = groups[key];
        for (qsizetype at = 0; at < group.ids.size(); at += Chunk) {
            const QStringList ids = group.ids.mid(at, Chunk);
            Statement mark(connection,
                           QStringLiteral("update PRZeiten set AbrechnungID=?, RechnungNr=?, "
                                          "RechnungDatum=?, AbrMinuten=?, AbrSatz=?, AbrBetrag=? "
                                          "where AbrechnungID is null and ID in (") +
                               ids.join(QLatin1Char(',')) + QLatin1Char(')'),
                           QStringLiteral("Abrechnung"));
            mark.bind(1, billingId);
            mark.bind(2, FieldType::Text, number);
            mark.bind(3, FieldType::DateTime, invoiceDay);
            mark.bind(4, group.sample->roundedMinutes);
            mark.bind(5, FieldType::Currency,
                      group.sample->rate ? QVariant::fromValue(*group.sample->rate) : QVariant());
            mark.bind(6, FieldType::Currency, QVariant::fromValue(group.sample->amount));
            mark.step();
            // The "AbrechnungID is null" condition skips entries billed meanwhile, and deleted IDs
            // match nothing, so fewer changed rows than IDs means the statement is stale; the
            // throw leaves the whole write.
            if (mark.changes() != ids.size())
                throw BillingRefused(ChangedMeanwhile);
        }
    }
}

} // namespace

// Without a valid date the text is only "Rechnung " and the number.
QString InvoiceMark::text() const {
    QString text = QStringLiteral("Rechnung ") + invoiceNumber;
    if (invoiceDate.isValid())
        text += QStringLiteral(" vom ") + DateTimeValue::shortDateText(invoiceDate);
    return text;
}

BillingService::BillingService(Connection& connection) : m_connection(connection) {}

// build opens its own ReadTransaction as well; vatPercent() reads the options inside this one.
BillingStatement BillingService::statement(int project, const QDate& from, const QDate& to) const {
    ReadTransaction read(m_connection);
    return StatementBuilder::build(m_connection, project, from, to, vatPercent());
}

// Checks that need no database run first, so an empty statement, an empty or over-50-character
// number (after trimming) or an invalid date is refused before any lock is taken.
int BillingService::markBilled(const BillingStatement& seen, const QString& invoiceNumber,
                               const QDate& invoiceDate) {
    const QString number = invoiceNumber.trimmed();
    if (seen.isEmpty())
        throw BillingRefused(
            QStringLiteral("Im gewählten Zeitraum gibt es keine abrechenbaren Zeiten."));
    if (number.isEmpty())
        throw BillingRefused(QStringLiteral("Bitte geben Sie eine Rechnungsnummer ein."));
    if (number.size() > 50)
        throw BillingRefused(
            QStringLiteral("Die Rechnungsnummer darf höchstens 50 Zeichen lang sein."));
    if (!invoiceDate.isValid())
        throw BillingRefused(QStringLiteral("Bitte geben Sie ein gültiges Rechnungsdatum ein."));

    int billingId = 0;
    m_connection.write([&] {
        // Locking the project's row first makes billings and take-backs of the same project wait
        // for each other.
        m_connection.lockRows(QStringLiteral("Projects"),
                              QStringLiteral("Nr=") + QString::number(seen.project));
        // Billings of different projects wait for each other at the options' row, so that no
        // invoice number is given twice on a server.
        m_connection.lockRows(QStringLiteral("Optionen"), QStringLiteral("ID is not null"));
        {
            // The trimmed number is what is checked and stored, so " R-1" and "R-1" count as the
            // same number.
            Statement used(m_connection,
                           QStringLiteral("select ID from Abrechnungen where RechnungNr=?"),
                           QStringLiteral("Abrechnungen"));
            used.bind(1, FieldType::Text, number);
            if (used.step())
                throw BillingRefused(
                    QStringLiteral("Die Rechnungsnummer '%1' ist bereits vergeben.").arg(number));
        }
        // Rebuilt with the seen period and the current VAT percentage, under the locks, so
        // sameLines compares against what will really be stored.
        const BillingStatement now =
            StatementBuilder::build(m_connection, seen.project, seen.from, seen.to, vatPercent());
        if (now.isEmpty())
            throw BillingRefused(
                QStringLiteral("Im gewählten Zeitraum gibt es keine abrechenbaren Zeiten."));
        if (!sameLines(seen, now))
            throw BillingRefused(ChangedMeanwhile);

        // Converted once, so the billing row and every marked entry carry the same stored invoice
        // date.
        const double invoiceDay = DateTimeValue::fromDate(invoiceDate);
        {
            Statement insert(m_connection,
                             QStringLiteral("insert into Abrechnungen (PRID, RechnungNr, "
                                            "RechnungDatum, Von, Bis, Netto, MwStSatz, MwSt, "
                                            "Brutto) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             QStringLiteral("Abrechnungen"));
            insert.bind(1, now.project);
            insert.bind(2, FieldType::Text, number);
            insert.bind(3, FieldType::DateTime, invoiceDay);
            insert.bind(4, FieldType::DateTime, DateTimeValue::fromDate(now.from));
            insert.bind(5, FieldType::DateTime, DateTimeValue::fromDate(now.to));
            insert.bind(6, FieldType::Currency, QVariant::fromValue(now.net));
            insert.bind(7, FieldType::Currency, QVariant::fromValue(now.vatPercent));
            insert.bind(8, FieldType::Currency, QVariant::fromValue(now.vat));
            insert.bind(9, FieldType::Currency, QVariant::fromValue(now.gross));
            // Where the options' row is missing, the lock above holds nothing: another billing
            // may have taken the number meanwhile; the unique index refuses the second.
            try {
                insert.step();
            } catch (const UniqueViolation&) {
                throw BillingRefused(
                    QStringLiteral("Die Rechnungsnummer '%1' ist bereits vergeben.").arg(number));
            }
        }
        {
            // The number is the only one of its kind (checked above, under the locks).
            Statement created(
                m_connection,
                QStringLiteral("select ID from Abrechnungen where RechnungNr=? order by ID desc"),
                QStringLiteral("Abrechnungen"));
            created.bind(1, FieldType::Text, number);
            if (!created.step())
                throw DataError(QStringLiteral("Die Abrechnung konnte nicht gespeichert werden."));
            billingId = StoredValues::integer(created, 0);
        }
        // Entries are marked only after the billing row exists, since they need its ID; the
        // project's value is then recomputed from the entries as they are now marked.
        markLines(m_connection, now.lines, billingId, number, invoiceDay);
        ProjectValue::store(m_connection, now.project,
                            ProjectValue::compute(m_connection, now.project));
    });
    return billingId;
}

// The project is read first because its row is the one to lock; a billing already gone is refused
// before anything changes.
void BillingService::takeBack(int billingId) {
    m_connection.write([&] {
        int project = 0;
        {
            Statement billing(m_connection,
                              QStringLiteral("select PRID from Abrechnungen where ID=?"),
                              QStringLiteral("Abrechnungen"));
            billing.bind(1, billingId);
            if (!billing.step())
                throw BillingRefused(QStringLiteral(
                    "Diese Abrechnung gibt es nicht mehr; sie wurde inzwischen zurückgenommen."));
            project = StoredValues::integer(billing, 0);
        }
        m_connection.lockRows(QStringLiteral("Projects"),
                              QStringLiteral("Nr=") + QString::number(project));
        {
            // Entries are released before the row is deleted, so no entry is left pointing at a
            // removed billing.
            Statement clear(m_connection,
                            QStringLiteral("update PRZeiten set AbrechnungID=null, "
                                           "RechnungNr=null, RechnungDatum=null, "
                                           "AbrMinuten=null, AbrSatz=null, AbrBetrag=null "
                                           "where AbrechnungID=?"),
                            QStringLiteral("Abrechnung"));
            clear.bind(1, billingId);
            clear.step();
        }
        {
            Statement remove(m_connection, QStringLiteral("delete from Abrechnungen where ID=?"),
                             QStringLiteral("Abrechnungen"));
            remove.bind(1, billingId);
            remove.step();
            // Zero deleted rows means another take-back removed the billing between the select and
            // here; the throw leaves the write.
            if (remove.changes() != 1)
                throw BillingRefused(QStringLiteral(
                    "Diese Abrechnung gibt es nicht mehr; sie wurde inzwischen zurückgenommen."));
        }
        // A billing whose PRID reads as 0 has no project value to recompute.
        if (project != 0)
            ProjectValue::store(m_connection, project,
                                ProjectValue::compute(m_connection, project));
    });
}

QList<Billing> BillingService::billings(int project) const {
    // The left join keeps billings whose project row is gone, with empty title and number. The
    // subquery counts the entries still pointing at each billing.
    QString sql = QStringLiteral(
        "select a.ID, a.PRID, p.Bezeichnung, p.Pojektnummer, a.RechnungNr, a.RechnungDatum, "
        "a.Von, a.Bis, a.Netto, a.MwStSatz, a.MwSt, a.Brutto, "
        "(select count(*) from PRZeiten z where z.AbrechnungID=a.ID) "
        "from Abrechnungen a left join Projects p on p.Nr=a.PRID");
    // The placeholder is added and bound only with a project filter, so project 0 lists the
    // billings of all projects.
    if (project != 0)
        sql += QStringLiteral(" where a.PRID=?");
    sql += QStringLiteral(" order by a.RechnungDatum desc, a.ID desc");
    Statement rows(m_connection, sql, QStringLiteral("Abrechnungen"));
    if (project != 0)
        rows.bind(1, project);
    QList<Billing> result;
    while (rows.step()) {
        Billing billing;
        billing.id = StoredValues::integer(rows, 0);
        billing.project = StoredValues::integer(rows, 1);
        billing.projectTitle = StoredValues::text(rows, 2);
        billing.projectNumber = StoredValues::text(rows, 3);
        billing.invoiceNumber = StoredValues::text(rows, 4);
        billing.invoiceDate = dateOf(rows, 5);
        billing.from = dateOf(rows, 6);
        billing.to = dateOf(rows, 7);
        // A null sum column reads as zero rather than leaving the billing out.
        billing.net = StoredValues::currency(rows, 8).value_or(Currency());
        billing.vatPercent = StoredValues::currency(rows, 9).value_or(Currency());
        billing.vat = StoredValues::currency(rows, 10).value_or(Currency());
        billing.gross = StoredValues::currency(rows, 11).value_or(Currency());
        billing.entryCount = StoredValues::integer(rows, 12);
        result.append(billing);
    }
    return result;
}

QString BillingService::proposeInvoiceNumber(const QDate& invoiceDate) const {
    // Collects the numbers of all projects, since a proposal continues the highest number matching
    // the pattern anywhere.
    QStringList used;
    Statement rows(
        m_connection,
        QStringLiteral("select RechnungNr from Abrechnungen where RechnungNr is not null"),
        QStringLiteral("Abrechnungen"));
    while (rows.step())
        used << StoredValues::text(rows, 0);
    return proposeInvoiceNumber(invoicePattern(), invoiceDate, used);
}

QString BillingService::proposeInvoiceNumber(const QString& givenPattern, const QDate& invoiceDate,
                                             const QStringList& usedNumbers) {
    // A blank pattern falls back to defaultPattern(); a non-blank one is used trimmed.
    QString pattern = givenPattern.trimmed().isEmpty() ? defaultPattern() : givenPattern.trimmed();
    static const QRegularExpression running(QStringLiteral("\\{(N+)\\}"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Only the first {N...} is the running number; its count of N's sets the minimum number of
    // digits.
    QRegularExpressionMatch match = running.match(pattern);
    if (!match.hasMatch()) {
        pattern += QStringLiteral("-{NNN}");
        match = running.match(pattern);
    }
    // An invalid date still yields a number, with the placeholders filled from 1 January 2000.
    const QDate date = invoiceDate.isValid() ? invoiceDate : QDate(2000, 1, 1);
    const auto fixed = [&](QString part) {
        part.replace(QStringLiteral("{JJJJ}"), QString::number(date.year()), Qt::CaseInsensitive);
        part.replace(QStringLiteral("{JJ}"),
                     QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0')),
                     Qt::CaseInsensitive);
        part.replace(QStringLiteral("{MM}"),
                     QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')),
                     Qt::CaseInsensitive);
        part.replace(QStringLiteral("{TT}"),
                     QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')),
                     Qt::CaseInsensitive);
        return part;
    };
    // Example: "R-{JJJJ}-{NNN}" with 30.11.2026 gives the prefix "R-2026-", an empty suffix and 3
    // digits.
    const QString prefix = fixed(pattern.left(match.capturedStart()));
    const QString suffix = fixed(pattern.mid(match.capturedEnd()));
    const int digits = int(match.capturedLength(1));

    // The fixed parts are escaped and anchored, so only numbers with exactly this prefix and
    // suffix count; case is ignored, as in the placeholders.
    const QRegularExpression usedNumber(
        QStringLiteral("^") + QRegularExpression::escape(prefix) + QStringLiteral("(\\d+)") +
            QRegularExpression::escape(suffix) + QStringLiteral("$"),
        QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    for (const QString& number : usedNumbers) {
        const QRegularExpressionMatch found = usedNumber.match(number.trimmed());
        if (!found.hasMatch())
            continue;
        bool ok = false;
        // Digit runs too long for qint64 fail the conversion and are skipped.
        const qint64 value = found.captured(1).toLongLong(&ok);
        if (ok && value > highest)
            highest = value;
    }
    // Continuing the example, "R-2026-013" among the used numbers gives "R-2026-014"; with none it
    // gives "R-2026-001", and after 999 the width grows to "1000".
    return prefix + QStringLiteral("%1").arg(highest + 1, digits, 10, QLatin1Char('0')) + suffix;
}

namespace {

// The values of the first Optionen row; each field stays empty when there is no row.
struct Options {
    std::optional<Currency> vatPercent;
    QString sender;
    QString pattern;
};

Options readOptions(const Connection& connection) {
    Options options;
    // Only the row with the lowest ID is used; further rows are ignored.
    Statement row(connection,
                  QStringLiteral("select MwStSatz, Absender, RechnungMuster from Optionen "
                                 "order by ID"),
                  QStringLiteral("Optionen"));
    if (row.step()) {
        options.vatPercent = StoredValues::currency(row, 0);
        options.sender = StoredValues::text(row, 1);
        options.pattern = StoredValues::text(row, 2);
    }
    return options;
}

} // namespace

// Each options getter reads the row anew, so a change to Optionen shows on the next call.
Currency BillingService::vatPercent() const {
    return readOptions(m_connection).vatPercent.value_or(BillingMoney::defaultVatPercent());
}

QStringList BillingService::senderLines() const {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // Accepts \r\n, \n and \r breaks; only trailing blank lines are dropped, and blank lines in
    // between are kept.
    QStringList lines = readOptions(m_connection).sender.split(lineBreak);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QString BillingService::invoicePattern() const {
    return readOptions(m_connection).pattern;
}

// The three lookups differ only in the column the key is matched against.
std::optional<InvoiceMark> BillingService::invoiceOfEntry(int entryId) const {
    return firstInvoice(m_connection, QStringLiteral("ID=?"), entryId);
}

std::optional<InvoiceMark> BillingService::invoiceInProject(int project) const {
    return firstInvoice(m_connection, QStringLiteral("PRID=?"), project);
}

std::optional<InvoiceMark> BillingService::invoiceInTask(int task) const {
    return firstInvoice(m_connection, QStringLiteral("AID=?"), task);
}
