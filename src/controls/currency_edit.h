#pragma once
// The numeric edit used for amounts, prices and quantities. Unfocused it shows its
// value through a display format; focused, the plain number. The conversions between
// text and value are plain functions below, shared with dataset-bound variants.

#include <QLineEdit>

// Reads what the user typed: an empty text, a lone "-" or a sign and decimal mark with no
// digit yet is 0; anything else must be a number, its decimals marked by a comma or a
// period whatever the program's separator (Romanian users type commas). False for any
// other text.
bool CurrencyFromText(const QString& text, double& value);
// The text shown while the edit is not focused.
QString CurrencyDisplayText(double value, const QString& displayFormat);
// The text shown while the edit is focused: the number in its shortest general form.
QString CurrencyEditText(double value);

class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget* parent = nullptr);

    double Value() const { return m_value; }
    // Stores the value and shows it (formatted, or plain while focused); ValueChanged,
    // not ValueEdited.
    void SetValue(double value);
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format);

signals:
    // The value changed, by typing or by SetValue.
    void ValueChanged(double value);
    // The value changed by typing.
    void ValueEdited(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void TextChanged(const QString& text);
    void Show(const QString& text);
    void Store(double value, bool byUser);

    double m_value = 0;
    QString m_displayFormat;
    bool m_rewriting = false;  // set while the control writes its own text
};
