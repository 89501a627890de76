#pragma once

#include <QGroupBox>
#include <QString>

class Dataset;
class QLineEdit;
class QPlainTextEdit;

// The group "Abrechnung" of the options dialog: the VAT percent put on statements, the user's
// own name and address printed on them as sender, and the pattern of the invoice numbers. The
// values live in the first row of Optionen (MwStSatz, Absender, RechnungMuster); an empty
// column shows its default (19 %, no sender, "R-{JJJJ}-{NNN}").
class BillingOptionsGroup : public QGroupBox {
    Q_OBJECT
public:
    static inline const QString DefaultVat = QStringLiteral("19");
    static inline const QString DefaultPattern = QStringLiteral("R-{JJJJ}-{NNN}");

    explicit BillingOptionsGroup(QWidget* parent = nullptr);

    // Fills the fields from the first row of the open options dataset (defaults without one).
    void load(Dataset& options);
    // Whether a field differs from what load() put into it.
    bool changed() const;
    // Checks the fields; on a refusal the user hears why, the field concerned has the focus
    // and the result is false.
    bool accept();
    // Writes the changed fields into the options row being edited.
    void write(Dataset& options) const;

    QLineEdit* vatField() const { return m_vat; }
    QPlainTextEdit* senderField() const { return m_sender; }
    QLineEdit* patternField() const { return m_pattern; }

private:
    bool refuse(QWidget* field, const QString& text);

    QLineEdit* m_vat = nullptr;
    QPlainTextEdit* m_sender = nullptr;
    QLineEdit* m_pattern = nullptr;
    QString m_loadedVat;
    QString m_loadedSender;
    QString m_loadedPattern;
};
