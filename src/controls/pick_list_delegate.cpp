/*
 * Chooses the editor for a table cell and carries the value between model and editor.
 * createEditor() decides by asking PickList; the other two methods recognise that decision by the
 * editor's type, so a line edit is handled by the base class.
 */
#include "controls/pick_list_delegate.h"

#include <QComboBox>
#include <QLineEdit>

QWidget* TPickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An unset PickList counts as an empty list, since calling an empty std::function would throw.
    const QStringList values = PickList ? PickList(index) : QStringList();
    if (!values.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(values);
        return combo;
    }
    Q_UNUSED(option);
    auto* edit = new QLineEdit(parent);
    if (SetupEdit)
        SetupEdit(edit, index);
    return edit;
}

void TPickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A value outside the list leaves the first one chosen.
        const int i = combo->findText(index.data().toString());
        combo->setCurrentIndex(i >= 0 ? i : 0);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TPickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
