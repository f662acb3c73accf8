#pragma once
// The printed notes of one receipt document (`Doc_in` / `Item_in`): the receipt note
// `TNRForm` ("Fisa prezentei") and the retail receipt note `TNRForm1` ("Nota de receptie
// amanunt", with sale prices, retail prices and the mark-up).
//
// The caller owns the form and previews, prints or exports it:
//
//   if (auto form = PrintReceiptNote(owner, db, settings, dateText, contor))
//       ApplyPrintSettings(form->Rep, owner);
//
// nullptr when the document could not be read (the database error was shown).
#include "documents/issue_forms.h"

// `dateText` prints after "din data", `contor` after "Nr. :".
TDocReportFormPtr PrintReceiptNote(QWidget* owner, TDatabase& db, const TSettings& settings,
                                   const QString& dateText, double contor);
TDocReportFormPtr PrintRetailReceiptNote(QWidget* owner, TDatabase& db, const TSettings& settings,
                                         const QString& dateText, double contor);
