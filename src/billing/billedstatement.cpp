/*
 * Rebuilds the statement of a billing that is already stored, so it can be printed again. The
 * header fields and the sums (net, VAT and gross) are copied from the Billing rather than summed
 * from the lines. The client comes from the project's rates as they are loaded now. The lines are
 * the PRZeiten rows whose AbrechnungID is the billing's id, each carrying the minutes, rate and
 * amount stored with it.
 */
#include "billing/billedstatement.h"

#include "billing/billingservice.h"
#include "billing/rates.h"
#include "data/dataset.h"

BillingStatement billedStatement(Connection& connection, const Billing& billing) {
    BillingStatement statement;
    statement.project = billing.project;
    statement.projectTitle = billing.projectTitle;
    statement.projectNumber = billing.projectNumber;
    statement.from = billing.from;
    statement.to = billing.to;
    statement.client = ProjectRates::load(connection, billing.project).client();
    statement.net = billing.net;
    statement.vatPercent = billing.vatPercent;
    statement.vat = billing.vat;
    statement.gross = billing.gross;

    Dataset entries(connection, QStringLiteral("AbgerechneteZeiten"));
    // ID as the last sort key keeps entries with the same start date and time in a fixed order.
    entries.setSql(QStringLiteral("Select ID, AID, Bezeichnung, ABezeichnung, Bearbeiter, "
                                  "VonDatum, VonUhrzeit, BisDatum, BisUhrzeit, Aufwand, "
                                  "AbrMinuten, AbrSatz, AbrBetrag From PRZeiten where "
                                  "AbrechnungID=%1 order by VonDatum, VonUhrzeit, ID")
                       .arg(billing.id));
    entries.open();
    for (entries.first(); !entries.eof(); entries.next()) {
        const auto field = [&](const char* name) {
            return entries.fieldByName(QLatin1String(name));
        };
        BillingLine line;
        line.entryId = field("ID").asInteger();
        line.taskId = field("AID").asInteger();
        line.date = field("VonDatum").asDateTime();
        line.startTime = field("VonUhrzeit").asDateTime();
        line.endDate = field("BisDatum").asDateTime();
        line.endTime = field("BisUhrzeit").asDateTime();
        line.description = field("Bezeichnung").asString();
        // An entry without its own Bezeichnung falls back to its ABezeichnung.
        if (line.description.isEmpty())
            line.description = field("ABezeichnung").asString();
        line.person = field("Bearbeiter").asString();
        line.effortDays = field("Aufwand").asDateTime();
        line.roundedMinutes = field("AbrMinuten").asInteger();
        // A NULL AbrSatz leaves rate unset, and the statement list then shows "kein Satz".
        if (!field("AbrSatz").isNull())
            line.rate = field("AbrSatz").asCurrency();
        line.amount = field("AbrBetrag").asCurrency();
        statement.lines.append(line);
    }
    return statement;
}
