#pragma once
// The article catalog's rules: groups (`Grup`) and their articles (`Catalog`, key Grupa;Cod).
// Validation of an article, the defaults of a new one, the group change of an article,
// the sale price change of a group, the search by name or barcode, and the refusals of
// key changes and deletions while documents refer to a record.
//
// Plain code over a connection: the settings come in, refusals go out as data with the
// exact text the user sees. The windows (article_catalog_form.h) show them.
#include "frame/doc_outcome.h"
#include "frame/defaults.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class TDatabase;

// One article by its key. The pickers hand their callers lists of these.
struct TArticleKey {
    QString Group;
    QString Code;
    bool operator==(const TArticleKey&) const = default;
};

// The fields of one catalog record.
struct TArticle {
    QString Grupa;
    QString Cod;
    QString Denumire;
    QString Descriere;
    QString Unitate_masura;
    std::optional<double> Pret_vinzare;
    QString Moneda;
    QString Cont_marfa;
    QString Cont_cheltuieli;
    QString Cont_TVA_Intrari;
    QString Cont_TVA_Iesiri;
    std::optional<double> Coef_TVA;
    QString Cont_accize;
    std::optional<double> Coef_accize;
    QString Cont_adaos;
    QString Cont_venituri;
    std::optional<double> Stock_minim;
    QString Cod_bare;

    TArticleKey Key() const { return {Grupa, Cod}; }
};

// The seven account fields of an article, in the order they are checked.
const QStringList& ArticleAccountFields();

namespace CatalogMsg {
inline const char* CodeAndName = "Introduceti atît codul si denumirea!";
inline const char* BadAccount = "Introduceti simbolul contului în format 999(9).99(9).99(9) !";
// "<" + currency + "> nu exista în catalogul de valute!"
QString UnknownCurrency(const QString& currency);
inline const char* UsedInReceipts = "Acesta pozitie din catalog a fost folosita deja in modulul de prezenta!";
inline const char* UsedInIssues = "Acesta pozitie din catalog a fost folosita deja in modulul de incasari!";
inline const char* WrongCode = "Cod incorect!";
inline const char* InactiveGroupPrice = "Preturile nu pot fi schimbate pentru grupele inactive!";
inline const char* NegativePrice = "Pretul nu poate fi negativ!";
inline const char* AddArticles = "Adaugati articole în catalog!";
inline const char* OpenFailed = "Eroare de acces la catalogul de articole!";
inline const char* GroupCodeEmpty = "Introduceti codul grupei!";
// The article code already exists in the target group of a group change.
QString CodeExistsInGroup(const QString& code, const QString& group);
// `Preturile de vînzare pentru grupa "` + group + `" au fost actualizate cu succes!`
QString PricesUpdated(const QString& group);
// The question asked before every sale price of a group is set to one value.
QString ConfirmGroupPrice(const QString& groupName, double value);
}  // namespace CatalogMsg

class TArticleCatalog {
public:
    TArticleCatalog(TDatabase& db, const TSettings& settings) : m_db(db), m_settings(settings) {}

    // The fields a new article starts with (the default accounts and VAT rate).
    TArticle NewArticle(const QString& group) const;

    // Before an article is posted: code and name, the account symbols, the currency, a
    // sale price that is not negative (price mode).
    TOutcome CheckArticle(const TArticle& a) const;
    // Before a group is posted: a code.
    TOutcome CheckGroup(const QString& code) const;

    // Key change and deletion of an article or a group: refused while referred to.
    TOutcome CheckArticleKeyChange(const TArticleKey& oldKey, const TArticleKey& newKey) const;
    TOutcome CheckArticleDelete(const TArticleKey& key) const;
    TOutcome CheckGroupKeyChange(const QString& oldCode, const QString& newCode) const;
    TOutcome CheckGroupDelete(const QString& code) const;

    // The first half of a group change: refused when the article is used anywhere.
    TOutcome CheckGroupChange(const TArticleKey& key) const;
    // Moves the article to another group, in one transaction, after checking again that
    // nothing uses it, that the group exists and does not hold the code already.
    TOutcome ChangeGroup(const TArticleKey& key, const QString& newGroup) const;

    // The price change of a group: refused for an inactive group, a group without
    // articles and a negative value.
    TOutcome CheckPriceChange(const QString& group) const;
    TOutcome SetGroupPrice(const QString& group, double value) const;

    // Articles whose name contains the text, without regard to case (ş ţ match ș ț).
    std::vector<TArticle> SearchByName(const QString& text) const;
    // Articles carrying that barcode.
    std::vector<TArticle> FindByBarcode(const QString& barcode) const;
    // The article a typed barcode names: one carrying exactly that barcode, else the first
    // (by group and code) whose barcode begins with it.
    std::optional<TArticle> FindByBarcodeOrPrefix(const QString& typed) const;
    std::optional<TArticle> Read(const TArticleKey& key) const;
    bool GroupExists(const QString& code) const;
    bool GroupActive(const QString& code) const;
    bool CurrencyExists(const QString& code) const;

private:
    std::vector<TArticle> select(const QString& where, const QVariantList& params) const;
    TDatabase& m_db;
    const TSettings& m_settings;
};

// Reads one article (empty when it does not exist): for callers of the article picker.
std::optional<TArticle> ReadArticle(TDatabase& db, const TArticleKey& key);

// The articles selected in the picker, held by key in the order they were selected, so a
// selection survives a change of group or of order. Space extends a range downward from
// an anchor (as Shift+Down does in a grid); a plain move or click starts again.
class TArticleSelection {
public:
    bool IsSelected(const TArticleKey& key) const;
    void SetSelected(const TArticleKey& key, bool on);
    void Toggle(const TArticleKey& key) { SetSelected(key, !IsSelected(key)); }
    void Clear();
    int Count() const { return int(m_order.size()); }
    const std::vector<TArticleKey>& InOrder() const { return m_order; }

    // A range step of `distance` rows from the current article: `move` moves the cursor
    // and answers the article it reached (empty when it could not move).
    void RangeStep(const TArticleKey& current, int distance,
                   const std::function<std::optional<TArticleKey>(int)>& move);
    // A plain move, click or group inversion ends the range.
    void EndRange() { m_anchorActive = false; }

    // What the picker hands its caller: the selection in order when it holds two or more
    // articles, else the current article (nothing when there is none).
    std::vector<TArticleKey> Result(const std::optional<TArticleKey>& current) const;

private:
    std::vector<TArticleKey> m_order;
    bool m_anchorActive = false;
    int m_anchorDistance = 0;
};
