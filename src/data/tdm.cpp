/*
 * Configures the data module: every dataset is bound to the one connection and given its SQL text
 * or table, its calculated fields and its display formats, and row changes of `Projekte` are
 * passed on as a signal. Nothing is opened here; `openTimeWithoutProject` opens `Time` later. The
 * first-show flag keeps that signal quiet until the main window has shown. `connectionStringFor`
 * builds the text the connection opens, either for the file in a folder or for a server URI.
 */
#include "data/tdm.h"

#include "data/datetimevalue.h"

// Members are built in declaration order, and `ADOConnection1` is declared before the datasets, so
// it already exists when each of them takes it.
Tdm::Tdm(const QString& programFolder, QObject* parent)
    : QObject(parent), Projekte(ADOConnection1, QStringLiteral("Projekte"), this),
      Typen(ADOConnection1, QStringLiteral("Typen"), this),
      Auftraggeber(ADOConnection1, QStringLiteral("Auftraggeber"), this),
      Kategorien(ADOConnection1, QStringLiteral("Kategorien"), this),
      Prioquery(ADOConnection1, QStringLiteral("Prioquery"), this),
      Status(ADOConnection1, QStringLiteral("Status"), this),
      Verantw(ADOConnection1, QStringLiteral("Verantw"), this),
      Aufgaben(ADOConnection1, QStringLiteral("Aufgaben"), this),
      Time(ADOConnection1, QStringLiteral("Time"), this),
      AWV(ADOConnection1, QStringLiteral("AWV"), this),
      SumQuery(ADOConnection1, QStringLiteral("SumQuery"), this),
      Optionen(ADOConnection1, QStringLiteral("Optionen"), this),
      m_reportProjectFile(programFolder + QStringLiteral("reports/orbt.rav")) {
    // Only projects whose archiv flag is 0 are listed, and the three lookup lists below hide rows
    // marked del.
    Projekte.setSql(
        QStringList{QStringLiteral("Select * From Projects"), QStringLiteral("where archiv=0")});
    Typen.setSql(
        QStringList{QStringLiteral("Select * From Typen"), QStringLiteral("where not del")});
    Auftraggeber.setSql(
        QStringList{QStringLiteral("Select * From Auftraggeber"), QStringLiteral("where not del")});
    Kategorien.setSql(
        QStringList{QStringLiteral("Select * From Kategorien"), QStringLiteral("where not del")});
    // These three lists are bound by table name, not by SQL, all with the flag true; `Optionen`
    // below passes false.
    Prioquery.setTable(QStringLiteral("Prio"), true);
    Status.setTable(QStringLiteral("Status"), true);
    Verantw.setTable(QStringLiteral("HumanResources"), true);

    Aufgaben.setSql(QStringLiteral("Select * From Aufgaben"));
    // A task without time entries shows no total at all, not "00:00".
    Aufgaben.addCalculatedField(QStringLiteral("AGZeitBez"), 50, QStringLiteral("AGesamtZeit"),
                                [](const QVariant& total) -> QVariant {
                                    // A null total and a total of exactly 0 both give an empty
                                    // text, so a task with nothing booked shows a blank cell.
                                    if (total.isNull() || total.toDouble() == 0)
                                        return QString();
                                    return showtime(total.toDouble());
                                });

    Time.setSql(QStringLiteral("Select * From PRZeiten"));
    // An entry of no effort shows "00:00"; only an empty effort shows nothing.
    Time.addCalculatedField(QStringLiteral("AufwandBez"), 20, QStringLiteral("Aufwand"),
                            [](const QVariant& effort) -> QVariant {
                                // Only null is blank here: an effort of 0 still goes through
                                // `showtime`.
                                if (effort.isNull())
                                    return QString();
                                return showtime(effort.toDouble());
                            });
    Time.setDisplayFormat(QStringLiteral("VonDatum"), QStringLiteral("dd:mm:yyyy"));
    Time.setDisplayFormat(QStringLiteral("BisDatum"), QStringLiteral("dd:mm:yyyy"));
    Time.setDisplayFormat(QStringLiteral("VonUhrzeit"), QStringLiteral("HH:mm"));
    Time.setDisplayFormat(QStringLiteral("BisUhrzeit"), QStringLiteral("HH:mm"));
    // Whether an entry is billable, as the time list's optional column shows it.
    Time.addCalculatedField(QStringLiteral("AbrechenbarBez"), 4, QStringLiteral("Abrechenbar"),
                            [](const QVariant& billable) -> QVariant {
                                if (billable.isNull())
                                    return QString();
                                // True gives "Ja", false gives "Nein", and null gives an empty
                                // cell.
                                return billable.toBool() ? QStringLiteral("Ja")
                                                         : QStringLiteral("Nein");
                            });
    Time.setDisplayFormat(QStringLiteral("RechnungDatum"), QStringLiteral("dd.mm.yyyy"));
    // A task's effort total is a duration, not a date; a task without time entries shows none.
    Aufgaben.setDisplayFormat(QStringLiteral("AGesamtZeit"), DateTimeValue::EffortTotalFormat);
    // `AWV` selects `Aufgaben.*` as well, so its `AGesamtZeit` gets the same duration format as
    // the task list.
    AWV.setDisplayFormat(QStringLiteral("AGesamtZeit"), DateTimeValue::EffortTotalFormat);

    // The inner join adds the project's Bezeichnung to every task column and leaves out tasks
    // whose AProjectnr matches no project.
    AWV.setSql(QStringList{
        QStringLiteral("SELECT Projects.Bezeichnung, Aufgaben.*"),
        QStringLiteral("FROM Projects INNER JOIN Aufgaben ON Projects.Nr = Aufgaben.AProjectnr;")});

    Optionen.setTable(QStringLiteral("Optionen"), false);

    connect(&Projekte, &Dataset::afterScroll, this, &Tdm::ProjekteAfterScroll);
}

// A server URI is passed on trimmed. Otherwise the folder is joined directly to the file name, so
// it must be empty or end in "/": "db/" gives "Data Source=db/ORBTData.mdb".
QString Tdm::connectionStringFor(const QString& databaseFolder) {
    if (Connection::isServerUri(databaseFolder))
        return databaseFolder.trimmed();
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + databaseFolder +
           QStringLiteral("ORBTData.mdb;Persist Security Info=False");
}

void Tdm::ProjekteAfterScroll() {
    // While the first-show flag is set, scrolling during start-up emits nothing.
    if (m_firstShow)
        return;
    emit projectRowChanged();
}

void Tdm::openTimeWithoutProject() {
    // The dataset is closed before its SQL is replaced and is then reopened with the new text.
    Time.close();
    // The counter is never empty: all the fields, no row.
    Time.setSql(QStringLiteral("Select * From PRZeiten where ID is null"));
    Time.open();
}
