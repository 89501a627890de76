#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Dataset;
class QFrame;
class QLabel;
class QWidget;

// What the entry dialogs build their windows and copy their date fields with.
namespace EntryForm {

// A new widget of the given kind with its object name.
template <typename W> W* named(QWidget* parent, const char* name) {
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A raised panel with a frame.
QFrame* panel(QWidget* parent, const char* name);

// A field's caption, plain text.
enum class Weight { Normal, Bold };
QLabel* label(QWidget* parent, const QString& text, Weight weight = Weight::Normal);

// A caption naming a project: the fixed text, then the project's title in single quotes, a
// quote inside it doubled ("Aufgabe zu Projekt: 'Haus ''Süd'''").
QString projectCaption(const QString& text, const QString& projectTitle);

// The stored date of a column; nothing when it is empty.
std::optional<double> storedDate(Dataset& data, const QString& column);
// What a date field shows of a column: its short date, empty when the column is.
QString dateText(Dataset& data, const QString& column);
// The date a field's text denotes. A text that is no date stops the operation: DataError with
// `message`, in which %1 stands for the text (its first 60 characters when it is longer).
QDate readDate(const QString& text, const QString& message);

// Posts the row an editor edits. Where another user changed it since it was read, asks whether
// this user's changes are to be stored all the same: Yes stores the columns this user changed,
// No stores nothing and gives false, so the editor stays open with everything typed. Other
// errors, a row deleted meanwhile among them, are thrown as they come. beforeStoringOver runs
// after a Yes, before the row is stored over the other user's change. alongside, when given,
// runs right after the row is stored, in the same write: what it writes is stored with the
// row or not at all.
bool postAskingOnConflict(Dataset& data, const std::function<void()>& beforeStoringOver = {},
                          const std::function<void()>& alongside = {});
// The question of postAskingOnConflict on its own, for a save that posts inside a larger write
// and asks between two attempts: true for Yes.
bool agreesToStoreOverChanges();

} // namespace EntryForm
