/*
 * Walks a widget tree and collects the shown texts that hold a word from a fixed English list.
 * EnglishTexts visits the root and its descendants and picks the texts to read by widget class;
 * check keeps a text if found recognises a word in it, and checkMenu does the same down through
 * submenus. Results gather in one list passed by reference, and an empty list means nothing was
 * found.
 */
#include "support/english_texts.h"

#include "controls/db_grid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Words of Qt's own texts and of values shown raw; none of them is a Romanian word.
const QStringList kEnglish = {
    "Cancel",  "Close",    "Open",   "Save",     "Restore", "Move",   "Size",   "Minimize", "Maximize", "Stay on Top",
    "True",    "False",    "Yes",    "Delete",   "Look in", "File name", "Files of type", "Back", "Forward",
    "Parent Directory", "Detail View", "List View", "New Folder", "Date Modified", "Help", "Apply", "Reset",
    "Undo",    "Redo",     "Cut",    "Copy",     "Paste",   "Select All", "Name", "Type", "Directory", "Folder",
};

QString found(const QString& text)
{
    QString plain = text;
    // Mnemonic marks would split a word: "Sa&ve" must be read as "Save".
    plain.remove('&');
    for (const QString& w : kEnglish) {
        // Whole words only, in the listed case: "Close all" is a hit, "Closed" and "close" are
        // not.
        const QRegularExpression re("\\b" + QRegularExpression::escape(w) + "\\b");
        if (re.match(plain).hasMatch())
            return w;
    }
    return {};
}

void check(QStringList& out, const QString& where, const QString& text)
{
    if (!found(text).isEmpty())
        out << where + ": " + text;
}

void checkMenu(QStringList& out, const QString& where, QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        check(out, where + " menu", a->text());
        // An action that leads back to its own menu would recurse without end.
        if (a->menu() && a->menu() != menu)
            checkMenu(out, where, a->menu());
    }
}

QString name(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + (w->objectName().isEmpty() ? "" : " " + w->objectName());
}

}  // namespace

QStringList EnglishTexts(QWidget* root)
{
    QStringList out;
    // findChildren goes down the whole tree, hidden widgets included, but leaves out the root,
    // which is therefore put in front.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        const QString where = name(w);
        check(out, where + " title", w->windowTitle());
        check(out, where + " tip", w->toolTip());
        for (QAction* a : w->actions())
            check(out, where + " action", a->text());
        // The class tests are separate, not a chain of else branches, so a widget gets the general
        // checks and those of each class it belongs to.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            check(out, where, b->text());
        if (auto* l = qobject_cast<QLabel*>(w))
            check(out, where, l->text());
        if (auto* e = qobject_cast<QLineEdit*>(w))
            check(out, where + " placeholder", e->placeholderText());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            check(out, where, g->title());
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                check(out, where + " tab", t->tabText(i));
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                check(out, where + " item", c->itemText(i));
        if (auto* m = qobject_cast<QMenu*>(w))
            checkMenu(out, where, m);
        // checkMenu accepts a null menu, so a window without a system menu needs no test here.
        if (auto* s = qobject_cast<QMdiSubWindow*>(w))
            checkMenu(out, where + " system", s->systemMenu());
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            QAbstractItemModel* m = v->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                check(out, where + " header", m->headerData(c, Qt::Horizontal).toString());
                // At most 50 rows are read, which bounds the work on a large table; a text found
                // only in row 51 is not reported.
                for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
                    check(out, where + " cell", m->index(r, c).data().toString());
            }
        }
        if (auto* g = qobject_cast<TNormalCustomDBGrid*>(w))
            for (int c = 0; c < g->Columns().Count(); ++c)
                if (g->Columns()[c].HasPickList())
                    check(out, where + " pick list", g->Columns()[c].PickList().join(' '));
    }
    // The same value in many rows, or on unnamed widgets of one class, gives identical lines; one
    // of them is enough.
    out.removeDuplicates();
    return out;
}
