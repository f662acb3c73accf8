#pragma once
// The document service: headers and lines of issue, return and proforma documents, with
// their stock, payment and series effects. What differs between the kinds is the
// `DocPolicy` it is given. Every public call is one transaction (a call made inside an
// open transaction joins it): a line and its stock effect, or a whole document with its
// lines, stock, payment row, series rows and id give-back, commit together or not at all.
//
// Refusals come back as data with the exact text; warnings that do not stop the work
// (a series near its end) come back in `Notes`. Nothing here opens a window.
#include "documents/doc_checks.h"
#include "frame/doc_outcome.h"
#include "documents/doc_policy.h"
#include "documents/doc_taxes.h"
#include "documents/line_numbers.h"
#include "frame/defaults.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TDatabase;

struct DocHeader {
    double Contor = 0;
    QDate RegDate;                  // Data_inregistrarii
    std::optional<double> Number;   // Numar
    QString Tip;
    QDate Date;                     // Data
    QString Client;
    QString Explicatie;
    QDate DueDate;                  // Data_scadenta (invalid: not set)
    QString Agent;
    bool operator==(const DocHeader&) const = default;
};

// One line of a document. `ContorSec` 0 is a line not yet stored.
struct DocLine {
    double Contor = 0;
    double ContorSec = 0;
    QString Warehouse, Group, Article, Lot, Agent;
    std::optional<double> PurchasePrice;
    std::optional<double> SalePrice;
    std::optional<double> Qty;
    double CurrencyPrice = 0;  // Pret_vz_echiv_USD
    double Vat = 0;
    double Excise = 0;
    // Cont_marfa, Cont_cheltuieli, Cont_TVA_Iesiri, Cont_accize, Cont_adaos, Cont_venituri
    QString Accounts[6];
    QString Barcode;

    StockKey Key() const { return {Warehouse, Group, Article, PurchasePrice.value_or(0), Lot, Agent}; }
    LineValues Values() const;
};

// The article's catalog data a line needs.
struct CatalogArticle {
    QString Name, Unit;
    double CoefVat = 0, CoefExcise = 0;
    double SalePrice = 0;  // catalog price (or mark-up percent)
    QString Currency;
    QString Accounts[6];
};

// The payment as the header panel holds it.
struct PaidInput {
    bool Typed = false;   // an amount was entered
    double Amount = 0;
    bool MarkedPaid = false;  // the totals question was answered Yes
};

struct NewDocResult {
    TOutcome Outcome;
    DocHeader Header;
    QStringList Notes;
};

struct TypeChangeResult {
    TOutcome Outcome;
    std::optional<double> Number;  // the header's new number
    QDate DueDate;                 // the header's new due date
    QStringList Notes;
};

struct LinePostResult {
    TOutcome Outcome;
    DocLine Line;  // as stored: its number, lot and agent of the stock row, taxes
};

class TDocumentService {
public:
    TDocumentService(TDatabase& db, DocPolicy policy, const TSettings& settings, TLoggedUser user, QDate today);
    ~TDocumentService();
    TDocumentService(TDocumentService&&) noexcept;

    const DocPolicy& Policy() const { return m_policy; }
    TDatabase& Database() const { return m_db; }

    // ---- reading
    std::optional<DocHeader> ReadHeader(double contor) const;
    std::vector<DocLine> ReadLines(double contor) const;
    std::optional<CatalogArticle> Catalog(const QString& group, const QString& article) const;
    bool ClientExists(const QString& code) const;
    QString ClientName(const QString& code) const;
    // The name of the user (agent) with these initials; empty when there is none.
    QString AgentName(const QString& init) const;
    double ClientDiscount(const QString& code) const;
    // A stock row of warehouse, group, article and purchase price exists.
    bool StockRowExists(const QString& warehouse, const QString& group, const QString& article, double price) const;
    // The document value: sum over the lines of quantity x sale price + VAT.
    double DocumentValue(double contor) const;
    DocumentTotals Totals(double contor) const;
    // The document's own payment row amount (the row of its client and registration date).
    std::optional<double> HeaderPayment(double contor) const;
    int LineCount(double contor) const;

    // ---- header
    // Draws the id (and for issues the fiscal-receipt number of a "CHI") and stores the new
    // header: registration date and date `regDate`, the user's initials as agent.
    NewDocResult NewDocument(const QDate& regDate);
    // The header checks in order, the client check, the rights check, then the header and
    // its payment row (by the policy's payment rule).
    TOutcome PostHeader(const DocHeader& header, const PaidInput& paid);
    // What choosing a kind does to the side tables (payment, series); the header's new
    // number and due date come back for the window to hold until the header is posted.
    TypeChangeResult SetType(const DocHeader& header, const QString& newTip);
    // Records the document as paid in full now (the totals question answered Yes).
    TOutcome MarkPaid(const DocHeader& header);
    // Deletes a document: lines with their stock, its payment row, series rows, header,
    // and gives its id back when it is the newest and nothing refers to it. Refused when
    // payments other than the header's own are recorded for it.
    TOutcome DeleteDocument(double contor);
    // Cancelling a new document is its deletion.
    TOutcome CancelNewDocument(double contor) { return DeleteDocument(contor); }

    // ---- lines
    // Checks and stores a line with its stock effect: a stored line gives back what it
    // took and takes again where its key changed, or moves only the difference when its
    // key is the same. Taxes are recomputed from the catalog for the kind `tip`.
    // `known`: the catalog row of the line's group and article as the caller read it while
    // the line was typed (its taxes are then computed from it without reading it again).
    LinePostResult PostLine(const DocLine& line, const QString& tip, const CatalogArticle* known = nullptr);
    // Deletes a stored line and gives its quantity back to its stock row.
    TOutcome DeleteLine(double contor, double contorSec);

    // Applies a percent to the sale price of every line whose article is in the catalog.
    TOutcome ApplyDiscount(double contor, double percent, const QString& tip, const QDate& docDate);

    // The taxes of a line for the kind `tip` from the article's catalog coefficients.
    LineTaxes TaxesFor(const DocLine& line, const QString& tip) const;

private:
    TOutcome checkRights(double contor) const;
    // One stock call of a line. A return that would take a stock row holding a positive
    // quantity below zero is refused with what the row holds: nothing is split.
    std::optional<TRefusal> applyStock(TStockService& stock, const TStockRule& rule, const TStockCall& call) const;
    std::optional<TRefusal> refusalOf(const TStockOutcome& outcome, const TStockCall& call) const;
    LineTaxes taxesFor(const DocLine& line, const QString& tip, const CatalogArticle* article) const;
    void writePayment(const DocHeader& stored, const DocHeader& header, const PaidInput& paid, double value);
    bool drawSeries(const QString& table, double contor, std::optional<double>& number, QStringList& notes,
                    TOutcome& outcome);

    TDatabase& m_db;
    DocPolicy m_policy;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
    TLineNumbers m_lines;
};
