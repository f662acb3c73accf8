// The data grid driven by keys and mouse on a real table, on every engine.
#include "controls/db_grid.h"
#include "controls/grid_layout.h"
#include "platform/core/messages.h"
#include "support/db_test.h"
#include "widget_helpers.h"

#include <QBuffer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

class GridTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        MakeTable("Art", "Cod I, Den A30, Pret N", "Cod");
        TTransaction tr(Db());
        for (int i = 1; i <= 40; ++i)
            Db().Exec("INSERT INTO \"Art\" (\"Cod\", \"Den\", \"Pret\") VALUES (?, ?, ?)",
                      {i, QString("Art %1").arg(i), i * 1.5});
        tr.Commit();
    }
    void TearDown() override
    {
        window.reset();
        source.reset();
        table.reset();
        DbTest::TearDown();
    }

    // A window with the grid over the table, shown and focused on the grid.
    void open(TDBGridOptions extra = 0, bool multi = false)
    {
        table = std::make_unique<TTable>();
        table->TableName = "Art";
        table->Open();
        source = std::make_unique<TDataSource>(table.get());
        window = std::make_unique<QWidget>();
        window->resize(500, 400);
        auto* layout = new QVBoxLayout(window.get());
        grid = new TDBGridNormal(window.get());
        layout->addWidget(grid);
        other = new QLineEdit(window.get());
        layout->addWidget(other);
        if (multi) {
            grid->SetNoEditSelection(false);
            grid->SetOptions((grid->Options() & ~(dgEditing | dgAlwaysShowEditor)) | dgRowSelect | dgMultiSelect |
                             dgAlwaysShowSelection);
        }
        grid->SetOptions(grid->Options() | extra);
        grid->SetDataSource(source.get());
        ASSERT_TRUE(ShowActive(window.get()));
        grid->setFocus();
        QApplication::processEvents();
    }
    int cod() const { return table->FieldByName("Cod").AsInteger(); }
    QWidget* focus() const { return window->focusWidget(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(window->focusWidget(), k, m);
        QApplication::processEvents();
    }
    // Clicks the visual row showing the record with that code.
    void clickRecord(int code, Qt::KeyboardModifiers mods)
    {
        const int row = code - (cod() - grid->GetRow());
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        ASSERT_TRUE(r.isValid()) << "row " << row << " is not shown";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
        QApplication::processEvents();
        ASSERT_EQ(cod(), code);
    }
    std::vector<int> selectionInOrder()
    {
        grid->SortBySelectionOrder();
        std::vector<int> codes;
        for (int i = 0; i < grid->SelectedRows().Count(); ++i) {
            grid->SelectedRows().GotoItem(i);
            codes.push_back(cod());
        }
        return codes;
    }

    RomanianFormats formats;
    TScriptedAnswerer answers;
    std::unique_ptr<TTable> table;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<QWidget> window;
    TDBGridNormal* grid = nullptr;
    QLineEdit* other = nullptr;
};

}  // namespace

TEST_P(GridTest, SelectionKeepsTheOrderOfSelecting)
{
    open(0, true);
    enum How { CtrlClick, Space };
    for (How how : {CtrlClick, Space}) {
        SCOPED_TRACE(how == CtrlClick ? "Ctrl+click" : "Space");
        grid->SelectedRows().Clear();
        for (int code : {5, 2, 9}) {
            if (how == CtrlClick)
                clickRecord(code, Qt::ControlModifier);
            else {
                ASSERT_TRUE(table->Locate("Cod", {code}));
                key(Qt::Key_Space);
            }
        }
        EXPECT_EQ(grid->SelectedRows().Count(), 3);
        EXPECT_EQ(selectionInOrder(), (std::vector<int>{5, 2, 9}));
    }
    // Deselecting 2 and selecting it again moves it to the end.
    grid->SelectedRows().Clear();
    for (int code : {5, 2, 9, 2, 2})
        clickRecord(code, Qt::ControlModifier);
    EXPECT_EQ(selectionInOrder(), (std::vector<int>{5, 9, 2}));
    // A plain click clears the selection and selects the clicked row.
    clickRecord(7, Qt::NoModifier);
    EXPECT_EQ(selectionInOrder(), (std::vector<int>{7}));
    // Selecting all keeps the earlier selection first and stays on the record.
    grid->SelectAllRows();
    EXPECT_EQ(cod(), 7);
    const std::vector<int> all = selectionInOrder();
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[0], 7);
    EXPECT_EQ(all[1], 1);
    EXPECT_EQ(all[39], 40);
    // A deleted record drops out of the selection on Refresh.
    Db().Exec("DELETE FROM \"Art\" WHERE \"Cod\" = ?", {3});
    EXPECT_TRUE(grid->SelectedRows().Refresh());
    EXPECT_EQ(grid->SelectedRows().Count(), 39);
}

TEST_P(GridTest, ShiftDownSelectsAndPlainDownClears)
{
    open(0, true);
    ASSERT_TRUE(table->Locate("Cod", {3}));
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(cod(), 4);
    EXPECT_EQ(selectionInOrder(), (std::vector<int>{3, 4}));
    key(Qt::Key_Down);
    EXPECT_EQ(cod(), 5);
    EXPECT_EQ(grid->SelectedRows().Count(), 0);

    // Going back towards the anchor deselects the row left.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(cod(), 6);
    EXPECT_EQ(selectionInOrder(), (std::vector<int>{5, 6}));
    // and past it selects upwards.
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(cod(), 4);
    grid->SortBySelectionOrder();
    EXPECT_EQ(grid->SelectedRows().Count(), 2);
    EXPECT_FALSE(grid->SelectedRows().GetCurrentRowSelected() == false);
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(grid->SelectedRows().Count(), 0);

    // A pending edit whose post is refused keeps the cursor and the selection as they were.
    ASSERT_TRUE(table->Locate("Cod", {3}));
    key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(cod(), 4);
    table->BeforePost = [](TDataSet&) { Abort(); };
    table->Edit();
    table->FieldByName("Den").SetAsString("schimbat");
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(cod(), 4);
    EXPECT_TRUE(grid->SelectedRows().GetCurrentRowSelected());
    table->Cancel();
    EXPECT_EQ(selectionInOrder(), (std::vector<int>{3, 4}));
}

TEST_P(GridTest, RowSelectLeftAndRightScrollWholeColumns)
{
    open(0, true);
    window->resize(160, 300);
    QApplication::processEvents();
    QScrollBar* bar = grid->horizontalScrollBar();
    QHeaderView* h = grid->horizontalHeader();
    ASSERT_GT(bar->maximum(), 0) << "the columns must not fit";
    ASSERT_EQ(bar->value(), 0);
    const int cod0 = cod();
    key(Qt::Key_Right);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), h->sectionPosition(1)));
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Back one column at a time (a column cut at the left edge is first shown whole).
    for (int i = 0; i < 5 && bar->value() > 0; ++i) {
        const int before = bar->value();
        key(Qt::Key_Left);
        EXPECT_LT(bar->value(), before);
        EXPECT_GE(h->sectionViewportPosition(h->logicalIndexAt(0)), 0);
    }
    EXPECT_EQ(bar->value(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(cod(), cod0);  // the keys scroll, they do not move the record
}

TEST_P(GridTest, EnterWrapsToTheFirstColumnOfTheNextRecord)
{
    open();
    ASSERT_EQ(grid->visibleColumnCount(), 3);
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_EQ(focus(), grid->InplaceEditor());
    EXPECT_EQ(cod(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Den");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Pret");
    key(Qt::Key_Return);
    EXPECT_EQ(cod(), 2);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Cod");
    EXPECT_EQ(grid->InplaceEditor()->text(), "2");
    // The caret is after the text, nothing selected.
    EXPECT_FALSE(grid->InplaceEditor()->hasSelectedText());
    // Left in the first column goes to the last column of the record above.
    key(Qt::Key_Left);  // caret at the end: moves within the text
    grid->InplaceEditor()->setCursorPosition(0);
    key(Qt::Key_Left);
    EXPECT_EQ(cod(), 1);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Pret");
    // Right in the last column wraps forward again.
    grid->InplaceEditor()->setCursorPosition(grid->InplaceEditor()->text().size());
    key(Qt::Key_Right);
    EXPECT_EQ(cod(), 2);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Cod");
    EXPECT_EQ(table->State(), dsBrowse);

    // Without the editor always shown, Enter with Shift is the grid's own Enter: it
    // opens the cell editor where a plain Enter moves on.
    grid->SetNoEditSelection(false);
    grid->SetOptions(grid->Options() & ~dgAlwaysShowEditor);
    grid->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(grid->EditorMode());
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(cod(), 2);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Cod");
}

TEST_P(GridTest, EnterOnTheLastRecordAppends)
{
    open();
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(cod(), 40);
    grid->SetSelectedField(&table->FieldByName("Pret"));
    key(Qt::Key_Return);
    EXPECT_EQ(table->State(), dsInsert);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Cod");
    // Up on the untouched new record drops it.
    key(Qt::Key_Up);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Art\"").toInt(), 40);
}

TEST_P(GridTest, CtrlEnterReachesTheLookupHook)
{
    open();
    QStringList seen;
    grid->OnLookupKey = [&](TDBGridNormal& g) { seen << g.SelectedField()->FieldName; };
    key(Qt::Key_Right);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringList{"Den"});
    EXPECT_EQ(cod(), 1);  // the cursor did not move
    // From the grid itself (no editor) as well.
    grid->SetNoEditSelection(false);
    grid->SetOptions(grid->Options() & ~(dgEditing | dgAlwaysShowEditor));
    grid->setFocus();
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(seen, (QStringList{"Den", "Den"}));
}

TEST_P(GridTest, BeforePostRefusalKeepsTheEditAndTheText)
{
    open();
    table->BeforePost = [this](TDataSet& d) {
        if (d.FieldByName("Den").AsString() == "rau") {
            MessageDlg("Denumire gresita", mtWarning, mbOK);
            Abort();
        }
    };
    key(Qt::Key_Right);
    QLineEdit* ed = grid->InplaceEditor();
    ed->selectAll();
    QTest::keyClicks(ed, "rau");
    EXPECT_EQ(table->State(), dsEdit);
    key(Qt::Key_Down);
    EXPECT_TRUE(answers.Saw("Denumire gresita"));
    EXPECT_EQ(cod(), 1);
    EXPECT_EQ(table->State(), dsEdit);
    ASSERT_EQ(grid->InplaceEditor(), ed);
    EXPECT_EQ(ed->text(), "rau");
    // Enter through the last column is refused the same way.
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_EQ(cod(), 1);
    EXPECT_EQ(table->State(), dsEdit);
    // Corrected, it posts and moves.
    grid->SetSelectedField(&table->FieldByName("Den"));
    grid->InplaceEditor()->selectAll();
    QTest::keyClicks(grid->InplaceEditor(), "bun");
    key(Qt::Key_Down);
    EXPECT_EQ(cod(), 2);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(Scalar("SELECT \"Den\" FROM \"Art\" WHERE \"Cod\" = 1").toString(), "bun");
}

TEST_P(GridTest, ANumberThatDoesNotParseIsRefusedAndTheValueStays)
{
    open();
    grid->SetSelectedField(&table->FieldByName("Pret"));
    QLineEdit* ed = grid->InplaceEditor();
    EXPECT_EQ(ed->text(), "1,5");
    ed->selectAll();
    QTest::keyClicks(ed, "12x");
    key(Qt::Key_Return);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.contains("12x"));
    EXPECT_EQ(table->FieldByName("Pret").AsFloat(), 1.5);
    EXPECT_EQ(cod(), 1);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Pret");
    EXPECT_EQ(grid->InplaceEditor()->text(), "12x");
    // A number in the program's format is taken.
    grid->InplaceEditor()->selectAll();
    QTest::keyClicks(grid->InplaceEditor(), "2,25");
    key(Qt::Key_Return);
    EXPECT_EQ(cod(), 2);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Pret\" FROM \"Art\" WHERE \"Cod\" = 1").toDouble(), 2.25);
    EXPECT_EQ(grid->CellText(0, 2), "2,25");
}

TEST_P(GridTest, RefreshShowsTheNewValueInTheOpenEditor)
{
    open();
    key(Qt::Key_Right);
    ASSERT_EQ(grid->InplaceEditor()->text(), "Art 1");
    TDatabase& otherDb = OtherConnection();
    otherDb.Exec("UPDATE \"Art\" SET \"Den\" = ? WHERE \"Cod\" = ?", {"Schimbat", 1});
    otherDb.Exec("UPDATE \"Art\" SET \"Den\" = ? WHERE \"Cod\" = ?", {"Alt", 2});
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(cod(), 1);
    EXPECT_EQ(grid->InplaceEditor()->text(), "Schimbat");
    EXPECT_EQ(grid->CellText(grid->GetRow() + 1, 1), "Alt");
    // Refreshing (the timer's refresh) while the user types keeps the typed text.
    QTest::keyClicks(grid->InplaceEditor(), "X");
    otherDb.Exec("UPDATE \"Art\" SET \"Den\" = ? WHERE \"Cod\" = ?", {"Iar", 1});
    table->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(grid->InplaceEditor()->text(), "SchimbatX");
    EXPECT_EQ(table->State(), dsEdit);
}

TEST_P(GridTest, RecordKeysOfTheGrid)
{
    open();
    key(Qt::Key_PageDown);
    const int page = grid->VisibleRowCount();
    EXPECT_EQ(cod(), 1 + page);
    key(Qt::Key_PageUp);
    EXPECT_EQ(cod(), 1);
    // Insert, then Ctrl+Delete cancels the insert.
    key(Qt::Key_Insert);
    EXPECT_EQ(table->State(), dsInsert);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(cod(), 1);
    // Ctrl+Delete on a record asks, and deletes only on OK.
    answers.Queue(mrCancel);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Art\"").toInt(), 40);
    answers.Queue(mrOk);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Art\"").toInt(), 39);
    EXPECT_TRUE(answers.Saw(GridDeleteQuestion));
    EXPECT_EQ(cod(), 2);
    // Ctrl+U drops a change being typed.
    key(Qt::Key_Right);
    QTest::keyClicks(grid->InplaceEditor(), "zz");
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(grid->InplaceEditor()->text(), "Art 2");
}

TEST_P(GridTest, ColumnsMoveResizeHideAndTitles)
{
    open();
    grid->Columns().Add().FieldName = "Den";
    TColumn& pret = grid->Columns().Add();
    pret.FieldName = "Pret";
    pret.Title.SetCaption("Pret unitar");
    pret.PickList() << "1,5" << "3";
    ASSERT_EQ(grid->visibleColumnCount(), 2);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Den");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Pret unitar");
    // The user drags the second column before the first.
    grid->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(grid->Columns()[0].FieldName, "Pret");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Pret unitar");
    grid->horizontalHeader()->resizeSection(1, 123);
    EXPECT_EQ(grid->Columns()[1].Width, 123);
    grid->Columns()[1].SetVisible(false);
    EXPECT_EQ(grid->visibleColumnCount(), 1);
    EXPECT_EQ(grid->SelectedField()->FieldName, "Pret");
    EXPECT_EQ(grid->InplaceEditor()->ListItems(), (QStringList{"1,5", "3"}));

    // The layout the user made comes back in the next window over the same data.
    const QString file = PrivateDir + "/offer.cfg";
    {
        TColumnsPersistent p(grid->Columns());
        TLayoutFile layout(file, {&p});
        ASSERT_TRUE(layout.Save());
    }
    TDBGridNormal next;
    next.resize(400, 300);
    next.SetDataSource(source.get());
    ASSERT_EQ(next.visibleColumnCount(), 3);  // the designed layout: every field
    TColumnsPersistent p(next.Columns());
    TLayoutFile layout(file, {&p});
    EXPECT_TRUE(layout.Loaded());
    ASSERT_EQ(next.visibleColumnCount(), 1);
    EXPECT_EQ(next.model()->headerData(0, Qt::Horizontal).toString(), "Pret unitar");
    EXPECT_EQ(next.Columns()[1].FieldName, "Den");
    EXPECT_EQ(next.Columns()[1].Width, 123);
}

TEST_P(GridTest, ColumnStreamRoundTripAndDamagedStreams)
{
    open();
    TDBGridColumns& cols = grid->Columns();
    cols.Add().FieldName = "Pret";
    TColumn& den = cols.Add();
    den.FieldName = "Den";
    den.Title.SetCaption("Denumire");
    den.Width = 150;
    den.PickList() << "a" << "b";
    den.ReadOnly = true;
    cols[0].SetVisible(false);
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    cols.SaveToStream(saved);

    cols.RestoreDefaults();
    ASSERT_EQ(cols.Count(), 3);
    saved.seek(0);
    cols.LoadFromStream(saved);
    ASSERT_EQ(cols.Count(), 2);
    EXPECT_EQ(cols[0].FieldName, "Pret");
    EXPECT_FALSE(cols[0].Visible());
    EXPECT_EQ(cols[1].Title.Caption(), "Denumire");
    EXPECT_EQ(cols[1].Width, 150);
    EXPECT_TRUE(cols[1].ReadOnly);
    EXPECT_EQ(cols[1].PickList(), (QStringList{"a", "b"}));
    EXPECT_EQ(grid->visibleColumnCount(), 1);

    // Truncated, foreign and empty streams are refused and change nothing.
    const QByteArray whole = saved.data();
    for (const QByteArray& bad : {whole.left(whole.size() - 5), QByteArray("[Options]\nx=1\n"), QByteArray()}) {
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        EXPECT_THROW(cols.LoadFromStream(b), std::runtime_error);
        EXPECT_EQ(cols.Count(), 2);
        EXPECT_EQ(cols[1].Title.Caption(), "Denumire");
    }
    // Through a file.
    const QString file = PrivateDir + "/grid.cfg";
    cols.SaveToFile(file);
    cols.RestoreDefaults();
    cols.LoadFromFile(file);
    EXPECT_EQ(cols[1].Width, 150);
    EXPECT_THROW(cols.LoadFromFile(PrivateDir + "/missing.cfg"), std::runtime_error);
}

INSTANTIATE_DB_TEST(GridTest);

// Paging: a grid over a big table reads only the rows around its cursor.
class GridPagingTest : public DbTest {};

TEST_P(GridPagingTest, ScrollsAndFindsWithoutReadingTheWholeTable)
{
    MakeTable("Big", "Nr I, Den A20", "Nr");
    {
        TTransaction tr(Db());
        for (int i = 1; i <= 3000; ++i)
            Db().Exec("INSERT INTO \"Big\" (\"Nr\", \"Den\") VALUES (?, ?)", {i, QString("R%1").arg(i)});
        tr.Commit();
    }
    TTable t;
    t.TableName = "Big";
    t.PageSize = 50;
    t.MaxWindow = 200;
    t.Open();
    TDataSource src(&t);
    QWidget w;
    w.resize(400, 300);
    auto* layout = new QVBoxLayout(&w);
    auto* g = new TDBGridNormal(&w);
    layout->addWidget(g);
    g->SetDataSource(&src);
    ASSERT_TRUE(ShowActive(&w));
    g->setFocus();
    EXPECT_LE(t.BufferCount(), 200);
    QTest::keyClick(w.focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 3000);
    EXPECT_LE(t.BufferCount(), 200);
    EXPECT_EQ(g->GetRow(), g->VisibleRowCount() - 1);  // the last record at the bottom
    EXPECT_EQ(g->CellText(g->GetRow(), 1), "R3000");
    ASSERT_TRUE(t.Locate("Nr", {1500}));
    QApplication::processEvents();
    EXPECT_EQ(g->CellText(g->GetRow(), 1), "R1500");
    for (int i = 0; i < 120; ++i)
        QTest::keyClick(w.focusWidget(), Qt::Key_Up);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 1380);
    EXPECT_EQ(g->CellText(0, 0).toInt(), 1380 - g->GetRow());
    EXPECT_LE(t.BufferCount(), 300);
    QTest::keyClick(w.focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(t.FieldByName("Nr").AsInteger(), 1);
    EXPECT_EQ(g->GetRow(), 0);
    // Row by row through several pages of the dataset's window: the cursor goes down to
    // the last row shown and stays there while the rows scroll under it, and back.
    const int rows = g->VisibleRowCount();
    for (int i = 1; i < 400; ++i) {
        QTest::keyClick(w.focusWidget(), Qt::Key_Down);
        ASSERT_EQ(g->GetRow(), std::min(i, rows - 1)) << "after " << i << " Down";
        ASSERT_EQ(g->CellText(g->GetRow(), 0).toInt(), i + 1);
    }
    for (int i = 1; i < 400; ++i) {
        QTest::keyClick(w.focusWidget(), Qt::Key_Up);
        ASSERT_EQ(g->GetRow(), std::max(0, rows - 1 - i)) << "after " << i << " Up";
        ASSERT_EQ(g->CellText(g->GetRow(), 0).toInt(), 400 - i);
    }
    EXPECT_LE(t.BufferCount(), 300);
}

INSTANTIATE_DB_TEST(GridPagingTest);

// A lookup column: the name typed or chosen stores the key; a name not in the list is
// refused. The window's key hook sees the keys first.
class GridLookupTest : public DbTest {};

TEST_P(GridLookupTest, LookupColumnStoresTheKeyOfTheName)
{
    RomanianFormats formats;
    TScriptedAnswerer answers;
    MakeTable("Lin", "Nr I, Grupa A5", "Nr");
    MakeTable("Grp", "Cod A5, Nume A20", "Cod");
    Db().Exec("INSERT INTO \"Grp\" (\"Cod\", \"Nume\") VALUES (?, ?)", {"G1", "Alimente"});
    Db().Exec("INSERT INTO \"Grp\" (\"Cod\", \"Nume\") VALUES (?, ?)", {"G2", "Bauturi"});
    Db().Exec("INSERT INTO \"Lin\" (\"Nr\", \"Grupa\") VALUES (?, ?)", {1, "G1"});
    Db().Exec("INSERT INTO \"Lin\" (\"Nr\", \"Grupa\") VALUES (?, ?)", {2, "G1"});
    TTable groups;
    groups.TableName = "Grp";
    groups.Open();
    TTable lines;
    lines.TableName = "Lin";
    lines.AddLookupField("NumeGrupa", ftString, 20, &groups, "Grupa", "Cod", "Nume");
    lines.Open();
    TDataSource src(&lines);
    QWidget w;
    w.resize(400, 300);
    auto* layout = new QVBoxLayout(&w);
    auto* g = new TDBGridNormal(&w);
    layout->addWidget(g);
    g->Columns().Add().FieldName = "Nr";
    g->Columns().Add().FieldName = "NumeGrupa";
    g->SetDataSource(&src);
    QStringList keys;
    g->OnKeyDown = [&](TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F9) {
            keys << "F9";
            key = 0;
        }
    };
    ASSERT_TRUE(ShowActive(&w));
    g->setFocus();
    QTest::keyClick(w.focusWidget(), Qt::Key_F9);
    EXPECT_EQ(keys, QStringList{"F9"});

    EXPECT_EQ(g->CellText(0, 1), "Alimente");
    g->SetSelectedField(lines.FindField("NumeGrupa"));
    QLineEdit* ed = g->InplaceEditor();
    ASSERT_TRUE(ed);
    EXPECT_EQ(g->InplaceEditor()->ListItems(), (QStringList{"Alimente", "Bauturi"}));
    ed->selectAll();
    QTest::keyClicks(ed, "Nimic");
    QTest::keyClick(ed, Qt::Key_Down);
    EXPECT_EQ(answers.Texts(), QStringList{QString(GridNotInList).arg("Nimic", "NumeGrupa")});
    EXPECT_EQ(lines.FieldByName("Nr").AsInteger(), 1);
    EXPECT_EQ(lines.FieldByName("Grupa").AsString(), "G1");
    g->InplaceEditor()->selectAll();
    QTest::keyClicks(g->InplaceEditor(), "Bauturi");
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(lines.FieldByName("Nr").AsInteger(), 2);
    EXPECT_EQ(Scalar("SELECT \"Grupa\" FROM \"Lin\" WHERE \"Nr\" = 1").toString(), "G2");
    EXPECT_EQ(g->CellText(0, 1), "Bauturi");
}

INSTANTIATE_DB_TEST(GridLookupTest);

TEST_P(GridTest, TheKeyboardsPlaceShowsAndIsPalerWithoutTheFocus)
{
    auto background = [this](int row, int column) {
        return grid->model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    // A list grid: the current row in the focus colour, paler while another control has it.
    open(0, true);
    const int row = grid->GetRow();
    const QColor focused = background(row, 0);
    EXPECT_EQ(focused, grid->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(background(row, 1), focused);
    other->setFocus();
    QApplication::processEvents();
    const QColor unfocused = background(row, 0);
    EXPECT_TRUE(unfocused.isValid());
    EXPECT_NE(unfocused, focused);
    EXPECT_NE(background(row + 1, 0), unfocused);
    EXPECT_NE(background(row + 1, 0), focused);

    // An entry grid without its editor shown: the current cell alone.
    open(0, false);
    grid->SetOptions(grid->Options() & ~(dgEditing | dgAlwaysShowEditor | dgRowSelect));
    grid->setFocus();
    QApplication::processEvents();
    const int col = grid->currentIndex().column();
    ASSERT_GE(col, 0);
    const QColor plain = background(grid->GetRow(), col == 0 ? 1 : 0);
    EXPECT_EQ(background(grid->GetRow(), col), focused);
    EXPECT_NE(plain, focused);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(background(grid->GetRow(), col), plain);  // the selection is not always shown
}
