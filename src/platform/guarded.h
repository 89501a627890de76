#pragma once

#include <QString>
#include <exception>
#include <functional>

// The text an exception shows the user (the German message of the program's own errors).
QString exceptionText(const std::exception& e);
// The error message box: the text with the title "Orbenta".
void reportUnhandledError(const QString& text);
// An error the program answers in a way of its own instead of the error box (a broken
// connection to the database server is offered to be made again). The responder returns true
// when it took the error; nullptr removes it.
void setErrorResponder(std::function<bool(const std::exception&)> responder);
// The same for an exception: a fault beneath the program (OrbentaError::Kind::Fault, or any
// exception not of the program's own) shows with the error icon.
void reportUnhandledError(const std::exception& e);

// Runs f; an exception stops it and reaches the user as the error message box.
// Returns false when f threw.
template <typename F> bool runGuarded(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        reportUnhandledError(e);
    }
    return false;
}

// Handlers run from signals: an exception shows the error box and the program goes on.
template <typename F> auto guarded(F f) {
    return [f](auto&&...) { runGuarded(f); };
}
