#pragma once

#include "benchoutput.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <optional>

// The options the benchmarks share: --engine file|postgres, --db <folder>, --repeat <n>.
struct BenchOptions {
    bool server = false;
    QString folder; // with a slash at its end; empty: the benchmark makes its database
    int repeat = 1;
};

// Which of the shared options a benchmark takes besides --repeat.
enum BenchOption { RepeatOnly = 0, EngineOption = 1, FolderOption = 2 };

// The options in the arguments (without the program's name); another argument, or one this
// benchmark does not take, prints the usage to stderr and gives none.
inline std::optional<BenchOptions> benchOptions(const QStringList& args, int repeat, int taken,
                                                const QString& usage) {
    BenchOptions options;
    options.repeat = repeat;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool valued = i + 1 < args.size();
        if (arg == QLatin1String("--repeat") && valued) {
            options.repeat = std::max(1, args.at(++i).toInt());
        } else if (arg == QLatin1String("--engine") && valued && (taken & EngineOption)) {
            options.server = args.at(++i) == QLatin1String("postgres");
        } else if (arg == QLatin1String("--db") && valued && (taken & FolderOption)) {
            options.folder = QDir(args.at(++i)).absolutePath() + QLatin1Char('/');
        } else {
            say(QStringLiteral("usage: ") + usage, stderr);
            return std::nullopt;
        }
    }
    return options;
}
