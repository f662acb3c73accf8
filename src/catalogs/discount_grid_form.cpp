/*
 * Edits discount grids and their lines side by side as two linked tables. The left table is the
 * master: its current number selects the lines at the right. Checks and changes to dependent lines
 * hang on the table events and go through m_grids, which writes to the database directly, so
 * ItemGrila is read again afterwards. Closing posts both tables first, and the refresh tick waits
 * until neither is being edited.
 */
#include "catalogs/discount_grid_form.h"
#include "catalogs/single_window.h"

#include "frame/window_guard.h"
#include "controls/program_utils.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSplitter>

QPointer<QWidget> DiscGrilaForm;

namespace {
}  // namespace

TDiscGrilaForm::TDiscGrilaForm(QWidget* parent, TDatabase& db) : QWidget(parent), m_grids(db)
{
    setWindowTitle("Editare grila discount");
    setStatusTip("Introducere grile de discount!");
    Grila.SetDatabase(&db);
    Grila.TableName = "grila.DB";
    Grila.Name = "Grila";
    ItemGrila.SetDatabase(&db);
    ItemGrila.TableName = "item_grila.DB";
    ItemGrila.Name = "ItemGrila";
    DSGrila.SetDataSet(&Grila);
    DSItemGrila.SetDataSet(&ItemGrila);
    // The lines follow the current record of Grila, joined on the number field that both tables
    // call Grila.
    ItemGrila.SetMasterSource(&DSGrila);
    ItemGrila.SetMasterFields("Grila");
    ItemGrila.SetIndexFieldNames("Grila");

    auto* root = new QHBoxLayout(this);
    auto* split = new QSplitter(this);
    GrilaGrid = new TDBGridNormal(split);
    ItemGrid = new TDBGridNormal(split);
    root->addWidget(split);
    for (const char* f : {"Grila", "Nume_grila"})
        GrilaGrid->Columns().Add().FieldName = f;
    for (const char* f : {"Cod_grupa", "Discount"})
        ItemGrid->Columns().Add().FieldName = f;
    GrilaGrid->SetDataSource(&DSGrila);
    ItemGrid->SetDataSource(&DSItemGrila);
    for (TDBGridNormal* g : {GrilaGrid, ItemGrid}) {
        // This window has no read-only mode, so both grids get cell editing in place of row
        // selection at once.
        g->SetOptions((g->Options() | dgEditing | dgAlwaysShowEditor) & ~(dgRowSelect | dgAlwaysShowSelection));
        g->ReadOnly = false;
    }

    Grila.BeforePost = [this](TDataSet& ds) {
        if (TOutcome o = m_grids.CheckGrid(ds.FieldByName("Grila").Value()); !o)
            RefuseWith(o);
        // A grid whose number changes takes its lines along (in the post's transaction).
        if (ds.State() == dsEdit) {
            // Changing number 3 to 5 moves the lines stored under 3 to 5. A new row is in dsInsert
            // and has no earlier number, so it skips this step.
            const QVariant old = ds.FieldByName("Grila").OldValue();
            if (!old.isNull() && old.toInt() != ds.FieldByName("Grila").AsInteger())
                m_grids.RenumberLines(old.toInt(), ds.FieldByName("Grila").AsInteger());
        }
    };
    // The grid's lines go with it, in the same transaction as the grid's deletion.
    Grila.BeforeDelete = [this](TDataSet& ds) { m_grids.DeleteLines(ds.FieldByName("Grila").AsInteger()); };
    // The lines were deleted or renumbered by SQL, not through ItemGrila, so the open table must
    // be read again to show it.
    Grila.AfterDelete = [this](TDataSet&) { RefreshDataSet(ItemGrila); };
    Grila.AfterPost = [this](TDataSet&) { RefreshDataSet(ItemGrila); };
    ItemGrila.BeforePost = [this](TDataSet& ds) {
        if (TOutcome o = m_grids.CheckLine(ds.FieldByName("Cod_grupa").AsString()); !o)
            RefuseWith(o);
    };

    try {
        Grila.Open();
        ItemGrila.Open();
        // The groups as they stand now, in the table's order, offered for a line's group.
        QStringList groups;
        QSqlQuery q = db.Exec("SELECT \"Cod_grupa\" FROM \"Grup\" ORDER BY \"Cod_grupa\"");
        while (q.next())
            groups << q.value(0).toString();
        // Column 0 is Cod_grupa, the first field added to ItemGrid above; changing that order
        // would put the list on the wrong column.
        ItemGrid->Columns()[0].PickList() = groups;
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        return;
    }
    // Reached only when both tables and the group list were read. After a failure it stays false,
    // and closeEvent then closes without posting.
    m_opened = true;
    resize(560, 380);
}

TDiscGrilaForm::~TDiscGrilaForm()
{
    if (DiscGrilaForm == this)
        DiscGrilaForm = nullptr;
    // The grids are child widgets, which QWidget's destructor deletes after the member tables and
    // data sources are gone, so they are detached while those still exist.
    ItemGrid->SetDataSource(nullptr);
    GrilaGrid->SetDataSource(nullptr);
    // Members are destroyed in reverse order of declaration, so DSGrila goes before ItemGrila,
    // which must not keep pointing to it.
    ItemGrila.SetMasterSource(nullptr);
}

bool TDiscGrilaForm::PostPending()
{
    // The line is posted before its grid, because posting Grila reads ItemGrila again in AfterPost
    // while a line could still be in edit.
    for (TTable* t : {&ItemGrila, &Grila}) {
        if (!t->Active() || (t->State() != dsEdit && t->State() != dsInsert))
            continue;
        ItemGrid->UpdateEditorText();
        GrilaGrid->UpdateEditorText();
        if (!Guarded([&] {
                if (!t->Post())
                    throw EAbort();
            }))
            return false;
    }
    return true;
}

void TDiscGrilaForm::RefreshTimerTick()
{
    // Reading again during an edit in either table would disturb it, so this tick is skipped and a
    // later one does the work.
    if (Grila.State() != dsBrowse || ItemGrila.State() != dsBrowse)
        return;
    Guarded([&] {
        PrepareTableRefresh(Grila);
        PrepareTableRefresh(ItemGrila);
        RefreshDataSet(Grila);
        RefreshDataSet(ItemGrila);
    });
}

void TDiscGrilaForm::closeEvent(QCloseEvent* event)
{
    if (m_opened && !PostPending()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ShowDiscountGrids(QWidget* owner)
{
    ShowSingleWindow(DiscGrilaForm, OpenedForm([owner] { return new TDiscGrilaForm(owner, Session().Database("TSTOCK")); }));
}
