#pragma once

#include <QString>

#include <algorithm>
#include <cstdio>

// What every benchmark prints with: a line at once (a run may take minutes), and the median of
// its timings.
inline void say(const QString& text, FILE* to = stdout) {
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// The median of the timings (a QList or std::vector of doubles); 0 for none.
template <class Timings> double median(Timings values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
