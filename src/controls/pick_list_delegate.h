#pragma once
// Cell editors for grids kept in memory: a cell with a pick list is edited in a combo
// box of those values, any other cell in a line edit the caller may set up (length,
// validator).
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;

class TPickListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The values a cell is picked from; empty for free text.
    std::function<QStringList(const QModelIndex&)> PickList;
    // Prepares the line edit of a free-text cell.
    std::function<void(QLineEdit*, const QModelIndex&)> SetupEdit;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
