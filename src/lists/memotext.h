#pragma once

#include <QString>

// A memo's text as the program shows it: texts written on Windows carry CR LF (or a lone CR),
// the memos and reports work with plain line feeds.
inline QString memoText(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
