// A catalog window opened from the menu starts with the keyboard in its grid (not in the
// order combo above it), under a window manager; an article catalog without groups starts
// in the groups.
#include "catalogs/article_catalog_form.h"
#include "catalogs/partner_catalog_forms.h"
#include "frame/main_form.h"
#include "platform/core/messages.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <functional>

namespace {

// Opens catalog windows inside a shown main window and checks which grid holds the keyboard. The
// fixture seeds a warehouse, a supplier and a client but no article group, so the article catalog
// first opens without groups and a group is added before it opens again. Each round goes through
// open(), which waits for activation and lets pending events run, then gridWithKeyboard(), and
// last closeAll(), so that the next active subwindow is the newly opened one.
class CatalogStartWmTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('G1', 'Magazin')");
        Db().Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES ('F1', 'Furnizor')");
        Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C1', 'Client')");
    }
    // The grid of the window in front that holds the keyboard (itself or its cell editor).
    static TDBGridNormal* gridWithKeyboard(TMainForm& form)
    {
        QWidget* focus = QApplication::focusWidget();
        QMdiSubWindow* sub = form.MdiArea()->activeSubWindow();
        // Focus outside the active subwindow counts as none, so focus left in another window
        // cannot pass the test.
        if (!focus || !sub || !sub->isAncestorOf(focus))
            return nullptr;
        for (QWidget* w = focus; w; w = w->parentWidget())
            if (auto* grid = qobject_cast<TDBGridNormal*>(w))
                return grid;
        return nullptr;
    }
    void open(TMainForm& form, const std::function<void()>& show)
    {
        show();
        form.activateWindow();
        QTest::qWaitForWindowActive(&form);
        // Handling one event may post another, so a few rounds let the focus settle before it is
        // read.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static void closeAll(TMainForm& form)
    {
        // The list is a separate copy, so deleting the windows does not disturb the loop.
        for (QMdiSubWindow* sub : form.MdiArea()->subWindowList())
            delete sub;
        // Deliveries of deleteLater normally wait for the event loop; forcing them here finishes
        // the clean-up before the next window opens.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TScriptedAnswerer answers;
};

TEST_P(CatalogStartWmTest, ACatalogWindowStartsInItsGrid)
{
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    form.activateWindow();
    // Without an active window the application reports no focus widget, so the later checks would
    // mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    const std::vector<std::pair<const char*, std::function<void()>>> openers{
        {"gestiuni", [&] { ShowGestCatalog(&form); }},
        {"furnizori", [&] { ShowFurnCatalog(&form); }},
        {"clienti", [&] { ShowClientCatalog(&form); }},
    };
    for (const auto& [name, show] : openers) {
        open(form, show);
        auto* catalog = qobject_cast<TPartnerLookupForm*>(form.MdiArea()->activeSubWindow()->widget());
        ASSERT_NE(catalog, nullptr) << name;
        EXPECT_EQ(gridWithKeyboard(form), catalog->Grid) << name;
        closeAll(form);
    }

    // The article catalog without groups: the groups; with them: the articles.
    open(form, [&] { ShowArticleCatalog(&form); });
    auto* articles = qobject_cast<TCatLookupForm*>(form.MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(articles, nullptr);
    EXPECT_EQ(gridWithKeyboard(form), articles->GroupGrid);
    closeAll(form);
    Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES ('GR', 'Grupa', ?)", {true});
    open(form, [&] { ShowArticleCatalog(&form); });
    articles = qobject_cast<TCatLookupForm*>(form.MdiArea()->activeSubWindow()->widget());
    ASSERT_NE(articles, nullptr);
    EXPECT_EQ(gridWithKeyboard(form), articles->ArticleGrid);
    closeAll(form);
}

INSTANTIATE_DB_TEST(CatalogStartWmTest);
}  // namespace
