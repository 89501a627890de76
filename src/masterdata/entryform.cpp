/*
 * Builds the pieces the entry dialogs share: named framed panels, plain-text captions, quoted
 * project captions, and date text read from and parsed back into dataset columns.
 * postAskingOnConflict first posts plainly. Only a RowConflict of reason Changed leads to the
 * user's question, and a Yes posts again with postOverChanges.
 */
#include "masterdata/entryform.h"

#include "data/connection.h"
#include "data/dataerror.h"
#include "data/dataset.h"
#include "data/datetimevalue.h"
#include "platform/messagedialogs.h"

#include <QFrame>
#include <QLabel>

namespace EntryForm {

QFrame* panel(QWidget* parent, const char* name) {
    auto* frame = named<QFrame>(parent, name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QLabel* label(QWidget* parent, const QString& text, Weight weight) {
    auto* caption = new QLabel(text, parent);
    // Plain text keeps a caption containing markup characters from being shown as rich text.
    caption->setTextFormat(Qt::PlainText);
    if (weight == Weight::Bold) {
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
    }
    return caption;
}

QString projectCaption(const QString& text, const QString& projectTitle) {
    QString title = projectTitle;
    title.replace(QLatin1Char('\''), QLatin1String("''"));
    return text + QLatin1Char('\'') + title + QLatin1Char('\'');
}

std::optional<double> storedDate(Dataset& data, const QString& column) {
    Field field = data.fieldByName(column);
    // A null field gives nullopt, so dateText returns an empty string instead of formatting a
    // value.
    if (field.isNull())
        return std::nullopt;
    return field.asDateTime();
}

QString dateText(Dataset& data, const QString& column) {
    const auto value = storedDate(data, column);
    return value ? DateTimeValue::shortDateText(*value) : QString();
}

QDate readDate(const QString& text, const QString& message) {
    const auto date = DateTimeValue::parseShortDate(text);
    if (!date)
        throw DataError(message.arg(shownValue(text)));
    return *date;
}

bool agreesToStoreOverChanges() {
    return MessageDialogs::instance().yesNoQuestion(
               QStringLiteral("Orbenta"),
               QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer "
                              "geändert. Ihre Änderungen trotzdem speichern?")) ==
           MessageDialogs::Answer::Yes;
}

bool postAskingOnConflict(Dataset& data, const std::function<void()>& beforeStoringOver,
                          const std::function<void()>& alongside) {
    const auto post = [&](bool overChanges) {
        // One lambda serves both attempts: overChanges is false on the first and true only on the
        // retry after a Yes.
        const auto store = [&] { overChanges ? data.postOverChanges() : data.post(); };
        if (!alongside)
            return store();
        // alongside runs only once store has returned, so a throwing post never reaches it.
        data.connection().write([&] {
            store();
            alongside();
        });
    };
    try {
        post(false);
        return true;
    } catch (const RowConflict& conflict) {
        // Any other conflict reason is rethrown unchanged with its original type.
        if (conflict.reason() != RowConflict::Reason::Changed)
            throw;
    }
    if (!agreesToStoreOverChanges())
        return false;
    if (beforeStoringOver)
        beforeStoringOver();
    // An error from this second attempt, even another conflict, goes to the caller without asking
    // again.
    post(true);
    return true;
}

} // namespace EntryForm
