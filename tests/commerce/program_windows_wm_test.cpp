// The whole program's windows inside the main window, under a window manager: the
// mnemonics of the window in front act before the main menu's, a hidden menu claims no
// key, keys typed after a catalog window closed reach the window in front, and every
// window opens showing its fields.
#include "controls/db_grid.h"
#include "frame/defaults.h"
#include "frame/window_mnemonics.h"
#include "platform/core/messages.h"
#include "program_windows_fixture.h"
#include "support/x_keys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The document and payment windows of the menu, and the stock and order windows beside them.
const QStringList kWindowHandlers = {
    "Documentedeintrare1Click", "DocOut1Click",  "SpeedReturClick",         "DateFactProformaClick",
    "SpeedOfClick",             "Ofertacucantitate1Click", "ComenziClick",  "ComenziEmise1Click",
    "Stocuriinitiale1Click",    "Stocuricurente1Click",    "Facturineincasate1Click", "nLei1Click",
    "Invaluta1Click",
};

class ProgramWindowsWmTest : public ProgramWindowsFixture {
protected:
    static void start(TMainForm& form) { ProgramWindowsFixture::start(form, QSize(1200, 900)); }
    // Alt+<key> as the keyboard gives it to the window that has the focus.
    // A busy machine may take a while to give the keyboard back after a popup closed.
    static void pressAlt(int key)
    {
        QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 5000);
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr) << "no window has the keyboard";
        QTest::keyClick(window, Qt::Key(key), Qt::AltModifier);
    }
    static bool menuTookKeyboard(TMainForm& form)
    {
        return QApplication::activePopupWidget() || QApplication::focusWidget() == form.menuBar();
    }
};

TEST_P(ProgramWindowsWmTest, EveryMnemonicOfTheWindowInFrontActs)
{
    TScriptedAnswerer answers;
    TMainForm form;
    start(form);
    ASSERT_FALSE(HasFatalFailure());
    int pressed = 0;
    for (const QString& handler : kWindowHandlers) {
        QMdiSubWindow* sub = open(form, handler);
        ASSERT_NE(sub, nullptr) << qPrintable(handler) << ": no window " << qPrintable(answers.Texts().join(" | "));
        auto press = [&](const QKeySequence& key, const QString& what, const std::function<bool()>& acted) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && sub->isAncestorOf(focus)) << qPrintable(what) << ": the keyboard is not in the window";
            pressAlt(key[0].key());
            EXPECT_TRUE(QTest::qWaitFor(acted, 5000)) << qPrintable(what) << " did not answer " << qPrintable(key.toString());
            EXPECT_NE(QApplication::focusWidget(), form.menuBar()) << qPrintable(what) << ": the main menu took the key";
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            settle();
            // the window manager gives the main window its activation back in its own time
            QTest::qWaitForWindowActive(&form);
            if (!sub->isAncestorOf(QApplication::focusWidget()))
                sub->widget()->setFocus();
            ++pressed;
        };
        // every button with a mnemonic: the button acts
        for (QAbstractButton* b : sub->findChildren<QAbstractButton*>()) {
            const QKeySequence key = MnemonicOf(b->text());
            if (!b->isVisible() || !b->isEnabled() || key.isEmpty() || b->shortcut() != key)
                continue;
            // Only whether the key reaches the button is tested here, not its work.
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::pressed, nullptr, nullptr);
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            press(key, handler + " \"" + b->text() + "\"", [&] { return clicked.count() == 1; });
        }
        // every label with a mnemonic: its field takes the keyboard
        for (QLabel* l : sub->findChildren<QLabel*>()) {
            const QKeySequence key = MnemonicOf(l->text());
            QWidget* buddy = l->buddy();
            if (!buddy || !l->isVisible() || !l->isEnabled() || key.isEmpty())
                continue;
            QWidget* target = buddy->focusProxy() ? buddy->focusProxy() : buddy;
            if (QApplication::focusWidget() == target)  // start from elsewhere in the window
                for (QWidget* n = target->nextInFocusChain(); n != target; n = n->nextInFocusChain())
                    if (sub->isAncestorOf(n) && n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) &&
                        !target->isAncestorOf(n)) {
                        n->setFocus();
                        break;
                    }
            press(key, handler + " \"" + l->text() + "\"", [&] { return QApplication::focusWidget() == target; });
        }
        // every menu of the window: it opens
        for (QMenuBar* bar : sub->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions()) {
                const QKeySequence key = MnemonicOf(a->text());
                if (!a->isVisible() || !a->isEnabled() || !a->menu() || key.isEmpty())
                    continue;
                press(key, handler + " menu \"" + a->text() + "\"", [&] { return QApplication::activePopupWidget() == a->menu(); });
            }
        closeAll(form);
    }
    EXPECT_GT(pressed, 40);
}

TEST_P(ProgramWindowsWmTest, AHiddenMenuClaimsNoKey)
{
    TScriptedAnswerer answers;
    TMainForm form;
    start(form);
    ASSERT_FALSE(HasFatalFailure());
    // "As&istent" and "A&ctiuni" are hidden; nothing of the window claims their keys
    QMdiSubWindow* sub = open(form, "Documentedeintrare1Click");
    ASSERT_NE(sub, nullptr);
    auto* explanation = sub->findChild<QLineEdit*>("Explicatie");
    ASSERT_NE(explanation, nullptr);
    explanation->setFocus();
    QTest::keyClicks(explanation, "Q");
    for (int key : {Qt::Key_I, Qt::Key_C}) {
        ASSERT_TRUE(form.MenuItem(key == Qt::Key_I ? "Asistent1" : "Actiuni1")->isVisible() == false);
        if (key == Qt::Key_I)  // the window's own "&Insereaza" is not what this checks
            for (QAbstractButton* b : sub->findChildren<QAbstractButton*>())
                if (b->shortcut() == QKeySequence(Qt::ALT | Qt::Key_I))
                    b->hide();
        pressAlt(key);
        settle();
        EXPECT_FALSE(menuTookKeyboard(form)) << QKeySequence(Qt::ALT | key).toString().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), explanation);
        QTest::keyClicks(QApplication::focusWidget(), "2");
    }
    EXPECT_EQ(explanation->text(), "Q22");
    closeAll(form);
}

TEST_P(ProgramWindowsWmTest, KeysTypedAfterACatalogWindowClosesReachTheWindowInFront)
{
    TScriptedAnswerer answers;
    TMainForm form;
    start(form);
    ASSERT_FALSE(HasFatalFailure());
    QMdiSubWindow* receipt = open(form, "Documentedeintrare1Click");
    ASSERT_NE(receipt, nullptr);

    // The supplier catalog: a new row typed, Esc answered "Da", Esc, Ctrl+F4.
    QMdiSubWindow* catalogSub = open(form, "Catalogfurnizori1Click");
    ASSERT_NE(catalogSub, nullptr);
    ASSERT_NE(catalogSub, receipt);
    QPointer<QWidget> catalog = catalogSub->widget();
    auto* grid = catalog->findChild<TDBGridNormal*>();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    XKeys({"Insert"});
    XType("F2");
    answers.Queue(mrYes);
    XKeys({"Escape"});
    EXPECT_TRUE(answers.Saw("Renuntati la inregistrarea noua?"));
    XKeys({"Escape", "ctrl+F4"});
    settle();
    EXPECT_TRUE(catalog.isNull()) << "the closed catalog window is still there";
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == nullptr || receipt->isAncestorOf(focus) || focus == receipt);

    // The receipt: a supplier, an explanation, "&Insereaza", a line's first two fields.
    auto* explanation = receipt->findChild<QLineEdit*>("Explicatie");
    ASSERT_NE(explanation, nullptr);
    explanation->setFocus();
    XType("Q");
    XKeys({"alt+i"});
    XType("20");
    XKeys({"Tab"});
    XType("8");
    EXPECT_EQ(explanation->text(), "Q");
    QStringList typed;
    for (QLineEdit* e : receipt->findChildren<QLineEdit*>())
        if (e->text() == "20" || e->text() == "8")
            typed << e->objectName() + "=" + e->text();
    EXPECT_EQ(typed.size(), 2) << "the keys went elsewhere: " << typed.join(", ").toStdString();
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now && receipt->isAncestorOf(now));

    // No supplier was changed on the way.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Furn")").toInt(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Nume_furnizor" FROM "Furn" WHERE "Cod_furnizor" = 'F1')").toString(), "Furnizor");
    EXPECT_EQ(Scalar(R"(SELECT "Adresa" FROM "Furn" WHERE "Cod_furnizor" = 'F1')").toString(), "Str");
    closeAll(form);
}

TEST_P(ProgramWindowsWmTest, EveryWindowOpensShowingItsFields)
{
    TScriptedAnswerer answers;
    const bool lots = CurrentSettings.LotsEnabled;
    TMainForm form;
    start(form);
    ASSERT_FALSE(HasFatalFailure());
    QStringList handlers = kWindowHandlers;
    handlers << "Catalogarticole1Click" << "Cataloggestiuni1Click" << "Catalogfurnizori1Click" << "Catalogclienti1Click"
             << "Editaregriladiscount1Click" << "TargetClick" << "TargetAClick";
    // every window as it opens by default, and the issue window with its lots
    std::vector<std::pair<QString, bool>> cases;
    for (const QString& h : handlers)
        cases.push_back({h, false});
    cases.push_back({"DocOut1Click", true});
    for (const auto& [handler, withLots] : cases) {
        CurrentSettings.LotsEnabled = withLots;
        QMdiSubWindow* sub = open(form, handler);
        ASSERT_NE(sub, nullptr) << qPrintable(handler);
        QWidget* window = sub->widget();
        QStringList outside;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                               qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLabel*>(w);
            if (!field || !w->isVisibleTo(window) || qobject_cast<QAbstractItemView*>(w->parentWidget()) ||
                (w->parentWidget() && qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget())))
                continue;  // the cells' own editors go with their grid
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!window->rect().contains(r))
                outside << QString("%1 \"%2\"").arg(w->metaObject()->className(), w->objectName());
        }
        EXPECT_EQ(outside, QStringList()) << qPrintable(handler) << " opens smaller than its fields";
        // a title over a field that is not shown goes with it
        QStringList orphans;
        for (QGridLayout* grid : window->findChildren<QGridLayout*>())
            for (int i = 0; i < grid->count(); ++i) {
                int row, column, rows, columns;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                auto* title = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
                QLayoutItem* below = grid->itemAtPosition(row + 1, column);
                if (title && !title->isHidden() && below && below->widget() && below->widget()->isHidden() &&
                    !qobject_cast<QLabel*>(below->widget()))
                    orphans << title->text();
            }
        EXPECT_EQ(orphans, QStringList()) << qPrintable(handler) << ": titles without their fields";
        closeAll(form);
    }
    CurrentSettings.LotsEnabled = lots;
}

// The payment windows as they open, and "Situatie Comenzi" maximised, show every column
// of their grids.
TEST_P(ProgramWindowsWmTest, ThePaymentAndOrderGridsShowEveryColumn)
{
    TScriptedAnswerer answers;
    TMainForm form;
    start(form);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& [handler, maximised] : std::vector<std::pair<QString, bool>>{
             {"Facturineincasate1Click", false}, {"nLei1Click", false}, {"Invaluta1Click", false},
             {"ComenziEmise1Click", true}}) {
        QMdiSubWindow* sub = open(form, handler);
        ASSERT_NE(sub, nullptr) << qPrintable(handler);
        if (maximised) {
            sub->showMaximized();
            settle();
        }
        for (TDBGridNormal* grid : sub->findChildren<TDBGridNormal*>())
            EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width())
                << qPrintable(handler) << " " << qPrintable(grid->objectName()) << ": columns lie outside";
        closeAll(form);
    }
}

INSTANTIATE_DB_TEST(ProgramWindowsWmTest);
}  // namespace
