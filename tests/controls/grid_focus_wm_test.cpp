// Where the keyboard is, a grid shows it, under a window manager: a grid holding the
// keyboard is framed in the focus colour (also when it has no row), its cell editor too;
// a grid without the keyboard is not.
#include "controls/db_grid.h"
#include "platform/core/messages.h"
#include "support/db_test.h"
#include "widget_helpers.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

class GridFocusTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        MakeTable("Art", "Cod I, Den A30", "Cod");
        MakeTable("Gol", "Cod I, Den A30", "Cod");
        Db().Exec("INSERT INTO \"Art\" (\"Cod\", \"Den\") VALUES (1, 'Unu'), (2, 'Doi')");
    }
    void TearDown() override
    {
        window.reset();
        sources.clear();
        tables.clear();
        DbTest::TearDown();
    }
    TDBGridNormal* addGrid(const QString& table, bool editing)
    {
        auto t = std::make_unique<TTable>();
        t->TableName = table;
        t->Open();
        auto s = std::make_unique<TDataSource>(t.get());
        auto* grid = new TDBGridNormal(window.get());
        if (!editing) {
            grid->SetNoEditSelection(false);
            grid->SetOptions((grid->Options() & ~(dgEditing | dgAlwaysShowEditor)) | dgRowSelect);
            grid->ReadOnly = true;
        }
        grid->SetDataSource(s.get());
        window->layout()->addWidget(grid);
        tables.push_back(std::move(t));
        sources.push_back(std::move(s));
        return grid;
    }
    // Is the widget's edge drawn in the focus colour?
    static bool framed(QWidget* w)
    {
        const QImage image = w->grab().toImage();
        const QColor focus = w->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor edge = image.pixelColor(1, image.height() / 2);
        return std::abs(edge.red() - focus.red()) + std::abs(edge.green() - focus.green()) +
                   std::abs(edge.blue() - focus.blue()) < 40;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TScriptedAnswerer answers;
    std::vector<std::unique_ptr<TTable>> tables;
    std::vector<std::unique_ptr<TDataSource>> sources;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_P(GridFocusTest, TheGridHoldingTheKeyboardShowsIt)
{
    new QVBoxLayout(window.get());
    auto* other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    TDBGridNormal* list = addGrid("Art", false);
    TDBGridNormal* edited = addGrid("Art", true);
    TDBGridNormal* empty = addGrid("Gol", false);
    window->resize(500, 600);
    ASSERT_TRUE(ShowActive(window.get()));

    other->setFocus();
    settle();
    for (TDBGridNormal* g : {list, edited, empty})
        EXPECT_FALSE(framed(g->viewport()));

    // a list: the grid itself has the keyboard
    list->setFocus();
    settle();
    EXPECT_TRUE(framed(list->viewport()));
    EXPECT_FALSE(framed(edited->viewport()));

    // an edited grid: the keyboard is in the cell editor, framed, inside the framed grid
    edited->setFocus();
    settle();
    QWidget* editor = edited->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_TRUE(framed(edited->viewport()));
    EXPECT_TRUE(framed(editor));
    EXPECT_FALSE(framed(list->viewport()));

    // a grid without rows still shows it holds the keyboard
    empty->setFocus();
    settle();
    EXPECT_TRUE(framed(empty->viewport()));
    EXPECT_FALSE(framed(editor));
}

INSTANTIATE_DB_TEST(GridFocusTest);
}  // namespace
