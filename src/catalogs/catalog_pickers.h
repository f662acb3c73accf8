#pragma once
// The catalog pickers other windows open (Ctrl+Enter on a code, a lookup button): each is
// a modal window created per call that hands its caller a value, never a window.
//
//   std::vector<TArticleKey> chosen;
//   if (CatLookupSelect(this, group, code, chosen))
//       for (const TArticleKey& k : chosen) ...        // in the order the user selected them
//
//   QString gest = line.warehouse;
//   if (GestLookupSelect(this, gest)) line.warehouse = gest;
//
// Tests of the callers install a runner instead of the window (Set...Runner); the previous
// runner is returned so a test can put it back (nullptr: the real window).
#include "catalogs/article_catalog.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// Article picker: opens on the active groups, positioned on (group, code), articles listed
// by name. True unless cancelled; `chosen` then holds the selected articles in the order
// they were selected when two or more are selected, otherwise the current article (empty
// when the catalog has none).
bool CatLookupSelect(QWidget* owner, const QString& group, const QString& code, std::vector<TArticleKey>& chosen);

// Warehouse picker: positioned on `code`; True (and `code` = the chosen warehouse) unless
// cancelled, when `code` is left as it was.
bool GestLookupSelect(QWidget* owner, QString& code);

// Client picker: positioned on `code`, clients listed by name; True (and `code` = the
// chosen client) unless cancelled, when `code` is left as it was.
bool ClientLookupSelect(QWidget* owner, QString& code);

// Search of articles by name: asks for the text ("Criteriu de cautare"), lists the
// articles whose name contains it (without regard to case) and lets the user pick one or
// several. True unless cancelled; `chosen` as for CatLookupSelect.
bool SearchArticleByName(QWidget* owner, std::vector<TArticleKey>& chosen);

using TArticlePickerRunner =
    std::function<bool(const QString& group, const QString& code, std::vector<TArticleKey>& chosen)>;
using TCodePickerRunner = std::function<bool(QString& code)>;
using TArticleSearchRunner = std::function<bool(std::vector<TArticleKey>& chosen)>;

TArticlePickerRunner SetCatLookupRunner(TArticlePickerRunner runner);
TCodePickerRunner SetGestLookupRunner(TCodePickerRunner runner);
TCodePickerRunner SetClientLookupRunner(TCodePickerRunner runner);
TArticleSearchRunner SetSearchArticleRunner(TArticleSearchRunner runner);
