/*
 * Checks an item delegate on a one-row table by opening persistent editors and fetching them with
 * cellWidget. PickList decides the editor of each cell: a list with values gives a combo box, an
 * empty one a line edit that SetupEdit prepares. Each editor is closed before the cell is opened
 * again, so the next one starts from the cell's current text.
 */
#include "controls/pick_list_delegate.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

TEST(PickListDelegate, PickedCellsUseAComboOthersASetUpLineEdit)
{
    QTableWidget grid(1, 2);
    grid.setItem(0, 0, new QTableWidgetItem("7"));
    grid.setItem(0, 1, new QTableWidgetItem("Nu"));
    auto* editors = new TPickListDelegate(&grid);
    editors->PickList = [](const QModelIndex& i) { return i.column() == 1 ? QStringList{"Da", "Nu"} : QStringList(); };
    editors->SetupEdit = [](QLineEdit* e, const QModelIndex&) { e->setMaxLength(3); };
    grid.setItemDelegate(editors);

    grid.openPersistentEditor(grid.item(0, 1));
    auto* combo = qobject_cast<QComboBox*>(grid.cellWidget(0, 1));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Nu");
    combo->setCurrentIndex(0);
    // Called by hand in place of the view's own commit; it carries the picked Da into the cell.
    editors->setModelData(combo, grid.model(), grid.model()->index(0, 1));
    grid.closePersistentEditor(grid.item(0, 1));
    EXPECT_EQ(grid.item(0, 1)->text(), "Da");

    grid.openPersistentEditor(grid.item(0, 0));
    auto* edit = qobject_cast<QLineEdit*>(grid.cellWidget(0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 3);
    EXPECT_EQ(edit->text(), "7");
    grid.closePersistentEditor(grid.item(0, 0));

    grid.item(0, 1)->setText("Poate");  // outside the list: the first value is offered
    grid.openPersistentEditor(grid.item(0, 1));
    EXPECT_EQ(qobject_cast<QComboBox*>(grid.cellWidget(0, 1))->currentText(), "Da");
}
