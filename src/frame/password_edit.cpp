/*
 * Masks the typed text through a proxy style that answers two style hints itself and passes the
 * other hints to the base style.
 */
#include "frame/password_edit.h"

#include <QProxyStyle>

namespace {
// Draws '#' in place of the characters of a password.
class TMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        // Zero masks a typed character at once instead of showing it briefly.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
}  // namespace

TPasswordEdit::TPasswordEdit(QWidget* parent)
    : QLineEdit(parent)
{
    auto* style = new TMaskStyle;
    // QWidget::setStyle does not take ownership, so the edit is made the parent and deletes the
    // style with itself.
    style->setParent(this);
    setStyle(style);
    setEchoMode(QLineEdit::Password);
    setMaxLength(15);
    setContextMenuPolicy(Qt::NoContextMenu);  // no copying the text out
}
