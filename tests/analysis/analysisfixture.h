#pragma once

#include <QDate>
#include <QString>

class Connection;

// Time entries around week, month and year borders, as plain rows. The period 29.11.2026 to
// 01.01.2027 holds, in minutes (weeks KW 48 to KW 53/2026; months Nov 2026 to Jan 2027):
//
//   Sun 29.11.  P-1 Alpha (Kunde Nord)  Anna    Konzept        120
//   Mon 30.11.  P-1 Alpha               Anna    no task         90
//   Tue 01.12.  P-2 Beta (Süd GmbH)     Bernd   Bau            180
//   Wed 02.12.  P-2 Beta                Bernd   Entwurf (task deleted since)  30
//   Thu 31.12.  Gamma (no number, no client)  no person (null)  no task  45
//   Fri 01.01.  P-1 Alpha, at 14:24     Bernd   Konzept        240
//   Fri 01.01.  Gamma                   person ''  task 0       15
//
// and outside it Sat 28.11. (Alpha, Anna, 600) and Sat 02.01. (Beta, Bernd, 600).
namespace AnalysisFixture {

inline const QDate From(2026, 11, 29);
inline const QDate To(2027, 1, 1);

struct Keys {
    int alpha = 0;
    int beta = 0;
    int gamma = 0;
};

Keys write(Connection& connection);
// One more entry: the project, the person, the task (0: none), the day, the minutes.
void entry(Connection& connection, int project, const QString& person, int task, const QDate& day,
           int minutes, double timeOfDay = 0);
int project(Connection& connection, const QString& number, const QString& title,
            const QString& client);

} // namespace AnalysisFixture
