/*
 * Replaces the texts that Qt's own widgets and dialogs ask for with the program's, from one table
 * in the code and without a translation file. InstallQtTexts hangs a TQtTexts on the application;
 * from then on Qt's lookups go through its translate(), which reads the table. QtText reads the
 * same table directly, for code that wants one of these texts itself. The two differ on a miss:
 * translate() returns a null string so that Qt goes on looking, while QtText returns the source
 * text.
 */
#include "platform/core/qt_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

namespace {

// Qt's source texts (whatever class of Qt's asks) and what the program shows instead.
const QHash<QString, QString>& texts()
{
    // Filled by the lambda on the first call and constant afterwards, so later calls only hand out
    // the reference.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        // The left text must equal Qt's source text exactly, with ampersand, case, dots and line
        // breaks, or the lookup misses: "&Close" and "Close" are two keys. The right text must
        // keep placeholders such as %1, which Qt fills in after the lookup. The asking class is
        // not part of the key, so a source text has one translation wherever it appears; in a
        // repeated key the later pair wins.
        const char* const pairs[][2] = {
            // the child windows' system menu and title-bar tips
            {"&Restore", "&Restaureaza"}, {"&Move", "&Muta"}, {"&Size", "Dimen&siune"},
            {"Mi&nimize", "Mi&nimizeaza"}, {"Ma&ximize", "Ma&ximizeaza"}, {"Stay on &Top", "Mereu &deasupra"},
            {"&Close", "&Inchide"}, {"Minimize", "Minimizeaza"}, {"Maximize", "Maximizeaza"},
            {"Restore Down", "Restaureaza"}, {"Restore", "Restaureaza"}, {"Close", "Inchide"},
            {"Help", "Ajutor"}, {"Menu", "Meniu"}, {"Shade", "Strange"}, {"Unshade", "Desfasoara"},
            // the file dialogs
            {"Look in:", "Cauta în:"}, {"Back", "Inapoi"}, {"Go back", "Inapoi"}, {"Forward", "Inainte"},
            {"Go forward", "Inainte"}, {"Parent Directory", "Directorul parinte"},
            {"Go to the parent directory", "Directorul parinte"}, {"Create New Folder", "Director nou"},
            {"Create a New Folder", "Director nou"}, {"List View", "Lista"},
            {"Change to list view mode", "Afisare ca lista"}, {"Detail View", "Detalii"},
            {"Change to detail view mode", "Afisare cu detalii"}, {"Sidebar", "Locuri"},
            {"List of places and bookmarks", "Locuri"}, {"Files", "Fisiere"}, {"File &name:", "&Nume fisier:"},
            {"Files of type:", "Fisiere de tipul:"}, {"Save As", "Salveaza ca"}, {"Open", "Deschide"},
            {"&Save", "&Salveaza"}, {"&Open", "&Deschide"}, {"&Choose", "&Alege"},
            {"All Files (*)", "Toate fisierele (*)"}, {"New Folder", "Director nou"}, {"&New Folder", "Director &nou"},
            {"&Rename", "&Redenumeste"}, {"&Delete", "&Sterge"}, {"Show &hidden files", "Arata fisierele &ascunse"},
            {"Directory:", "Director:"}, {"Name", "Nume"}, {"Size", "Marime"}, {"Type", "Tip"},
            {"Date Modified", "Data modificarii"}, {"Kind", "Fel"}, {"Computer", "Calculator"},
            {"My Computer", "Calculator"}, {"File", "Fisier"}, {"File Folder", "Director"}, {"Folder", "Director"},
            {"Drive", "Unitate"}, {"Unknown", "Necunoscut"},
            {"%1 already exists.\nDo you want to replace it?", "%1 exista deja.\nIl inlocuiti?"},
            {"Are you sure you want to delete '%1'?", "Stergeti '%1'?"},
            {"Delete", "Sterge"},
            // the standard buttons
            {"OK", "OK"}, {"Cancel", "Renunta"}, {"Save", "Salveaza"}, {"Apply", "Aplica"},
            {"Reset", "Reinitializeaza"}, {"&Yes", "&Da"}, {"&No", "&Nu"}, {"Yes to &All", "Da la &toate"},
            {"N&o to All", "N&u la toate"}, {"Don't Save", "Nu salva"}, {"Discard", "Renunta la modificari"},
            {"Abort", "Abandoneaza"}, {"Retry", "Reincearca"}, {"Ignore", "Ignora"}, {"Save All", "Salveaza tot"},
            {"Restore Defaults", "Valori implicite"}, {"Show Details...", "Arata detaliile..."},
            {"Hide Details...", "Ascunde detaliile..."},
            // the edit controls' context menus
            {"&Undo", "&Anuleaza"}, {"&Redo", "&Reface"}, {"Cu&t", "&Taie"}, {"&Copy", "&Copiaza"},
            {"&Paste", "&Lipeste"}, {"Select All", "Selecteaza tot"}, {"&Select All", "&Selecteaza tot"},
            {"&Step up", "&Creste"}, {"Step &down", "&Scade"},
            // the scroll bars' context menu
            {"Scroll here", "Deruleaza aici"}, {"Left edge", "Marginea din stinga"}, {"Top", "Sus"},
            {"Right edge", "Marginea din dreapta"}, {"Bottom", "Jos"}, {"Page left", "O pagina la stinga"},
            {"Page up", "O pagina în sus"}, {"Page right", "O pagina la dreapta"}, {"Page down", "O pagina în jos"},
            {"Scroll left", "Deruleaza la stinga"}, {"Scroll up", "Deruleaza în sus"},
            {"Scroll right", "Deruleaza la dreapta"}, {"Scroll down", "Deruleaza în jos"},
        };
        // Decoded as UTF-8 because some of the translations hold letters outside ASCII, so the
        // file must stay saved in that encoding.
        for (const auto& p : pairs)
            t.insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
        return t;
    }();
    return table;
}

class TQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Qt passes the asking class as context: "QFileDialog" goes on to the table, while a context
    // starting with another letter gets a null string. The test looks at the first letter alone,
    // so a program class named with a leading Q would be translated too. The disambiguation and
    // the plural count are ignored.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Only Qt's own classes ask: the program's texts are written in its language.
        if (!context || context[0] != 'Q' || !source)
            return QString();
        // A missing key yields a null QString, which tells Qt to try the next translator and in
        // the end to show the source text.
        return texts().value(QString::fromUtf8(source));
    }
    // With no translation file loaded the base class would call itself empty, and
    // installTranslator() would then report failure and not announce the language change to the
    // widgets.
    bool isEmpty() const override { return false; }
};

}  // namespace

void InstallQtTexts()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is nothing to install on and the call does nothing, so
    // it must come after the application is created.
    if (!app || app->findChild<TQtTexts*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // The application as parent both deletes the translator at its own end and lets a later call
    // find it among its direct children.
    app->installTranslator(new TQtTexts(app));
}

// No context is tested here, so any text may be asked: "Cancel" gives "Renunta", and a text
// outside the table comes back unchanged.
QString QtText(const char* source)
{
    const QString s = QString::fromUtf8(source);
    return texts().value(s, s);
}
