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
#include "printing/issue_form_data.h"
#include "printing/issue_forms.h"

#include <QDate>
#include <vector>

struct TReceiptNoteLine {
    double LineNo = 0;          // `Contor_secundar`
    QString Warehouse, Group, Article;
    QString Name, UM;           // empty when the article is gone from the catalog
    double Quantity = 0;
    double PurchasePrice = 0;   // `Pret_achizitie_lei`
    double VAT = 0;
    double Value = 0;           // `Val` = purchase price x quantity
    double Total = 0;           // `Val` + VAT
    // Retail note.
    double SalePrice = 0;       // `PretV`: the catalog's sale price; in mark-up mode computed from the mark-up
    double VatRate = 0;         // `CoefTVA`
    double SaleVAT = 0;         // `TvaVanz` = PretV x rate / 100
    double RetailPrice = 0;     // `PretAm` = PretV + TvaVanz
    double SaleValue = 0;       // `ValVanz` = PretV x quantity
    double SaleVATValue = 0;    // `ValTVA` = TvaVanz x quantity
    double RetailValue = 0;     // `ValAM` = PretAm x quantity
    double Markup = 0;          // `Adaos` = ValVanz - Val (may be negative)
};

struct TReceiptNoteData {
    bool Found = false;
    double Contor = 0;
    double Number = 0;
    QString Type, Explanation;
    QDate Date;
    QString SupplierName, SupplierAddress, SupplierFiscalCode;  // empty for a receipt without supplier
    TFirmBlock Firm;
    std::vector<TReceiptNoteLine> Lines;
    double TotalQuantity = 0, TotalValue = 0, TotalVAT = 0, TotalMarkup = 0, TotalSaleValue = 0,
           TotalSaleVAT = 0, TotalRetailValue = 0;
    QString PriceMask;      // "#,##0." and one "#" per lei decimal: prices and values
    QString TotalMask;      // "#,##0.00" and one "#" per lei decimal: the value total
};

// Reads the receipt and its lines in line order (every line, with or without supplier
// and catalog entry). Throws the engine's error when the database cannot be read.
TReceiptNoteData ReadReceiptNoteData(TDatabase& db, const TSettings& settings, double contor);

// `dateText` prints after "din data", `contor` after "Nr. :".
TDocReportFormPtr PrintReceiptNote(QWidget* owner, TDatabase& db, const TSettings& settings,
                                   const QString& dateText, double contor);
TDocReportFormPtr PrintRetailReceiptNote(QWidget* owner, TDatabase& db, const TSettings& settings,
                                         const QString& dateText, double contor);
