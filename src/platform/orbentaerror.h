#pragma once

#include <QString>
#include <stdexcept>

// Base of the program's own errors: a German text meant for the user's eyes.
class OrbentaError : public std::runtime_error {
public:
    // Notice: something the user can put right (a value refused, a name taken), shown as a plain
    // message. Fault: a failure beneath the program (the database engine, a full disk, a
    // read-only file), shown with the error icon.
    enum class Kind { Notice, Fault };

    explicit OrbentaError(const QString& message, Kind kind = Kind::Notice)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};

// A value the user typed or another tool stored, as a message repeats it: at most its first 60
// characters, then "…", so that a long value cannot stretch a message box beyond the screen.
inline QString shownValue(const QString& value) {
    constexpr qsizetype Shown = 60;
    if (value.size() <= Shown)
        return value;
    // A character outside the BMP is not split in half.
    const qsizetype cut = value.at(Shown - 1).isHighSurrogate() ? Shown - 1 : Shown;
    return value.left(cut) + QChar(0x2026);
}
