#pragma once
// The initial-stock window's state and intents. The stock a firm holds when it starts is
// entered as receipt lines (`Item_in`, `Contor` -1) of one special receipt header, the
// initial-stock header (`Doc_in` with `Contor` -1), warehouse by warehouse; line numbers
// (`Contor_secundar`) run over all warehouses together. Every posted or deleted line
// changes `Stoc` through the initial-stock variant of the stock rule, in the same
// transaction as the line write, computed from the stored line (its own warehouse and
// values), never from what the window remembers.
#include "frame/doc_outcome.h"
#include "stock/stock_service.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class TDatabase;
struct TSettings;

namespace IniStockMsg {
inline const QString Caption = QStringLiteral("Stocuri initiale");
inline const QString HeaderKind = QStringLiteral("XXX");
inline const QString HeaderText = QStringLiteral("Introducere stocuri initiale");
inline const QString FillAll = QStringLiteral("Completati toate datele articolului!");
inline const QString Updating = QStringLiteral(" Actualizez stocurile...");
inline const QString Done = QStringLiteral(" OK.");
inline const QString InsertingSelection = QStringLiteral("Inserez articolele selectate...");
inline const QString PickHint = QStringLiteral("Apasati CTRL-ENTER pentru a selecta articolul din catalog!");
QString AccessError(const QString& error);
QString ArticleMissing(const QString& group, const QString& code);
QString QuantityHint(const QString& name);
QString PriceHint(const QString& name);
}  // namespace IniStockMsg

// One line of the initial stock, as the grid edits it. ContorSec 0: not stored yet.
struct TIniStockLine {
    double ContorSec = 0;
    QString Warehouse;               // Cod_gestiune
    QString Group;                   // Cod_grupa
    QString Article;                 // Cod_articol
    std::optional<double> Quantity;  // Cantitate
    std::optional<double> Price;     // Pret_achizitie_lei
    std::optional<double> RefPrice;  // Pret_echiv_USD: empty without a positive rate
    QString Account;                 // Cont_marfa
    QString Lot;
    QString Agent;

    StockKey Key() const { return {Warehouse, Group, Article, Price.value_or(0), Lot, Agent}; }
    double Value() const { return Quantity.value_or(0) * Price.value_or(0); }
    bool operator==(const TIniStockLine&) const = default;
};

class TIniStockModel {
public:
    TIniStockModel(TDatabase& db, const TSettings& settings);

    // Finds the initial-stock header and inserts it only when it is absent, so two
    // workstations opening at once end with one header and no error. A database error
    // is a refusal with the access-error text.
    TOutcome Open();
    // The header's date (`Doc_in.Data` of `Contor` -1), invalid when not set.
    QDate HeaderDate() const;
    TOutcome SetHeaderDate(const QDate& date);

    // The lines of one warehouse, by line number.
    std::vector<TIniStockLine> Lines(const QString& warehouse) const;
    std::optional<TIniStockLine> StoredLine(double contorSec) const;
    // The next free line number over all warehouses (1 when there is none).
    double NextLineNumber() const;

    // A new line in the warehouse.
    TIniStockLine NewLine(const QString& warehouse) const;
    // Group or article changed: with both filled the article must be in the catalog (the
    // change is then refused with its warning); found, the line takes its goods account.
    TOutcome SetArticle(TIniStockLine& line, const QString& group, const QString& article) const;
    // Lei price changed: the reference-currency equivalent follows the rate of the header's
    // date; a rate that is not positive leaves it empty.
    void SetPrice(TIniStockLine& line, std::optional<double> price) const;

    // Writes the line and its stock effect in one transaction: the stored line's quantity
    // off its stored key and the new quantity on the line's key when anything compared
    // differs; nothing when nothing differs. A new line gets its number. Refused when
    // group, article, price or quantity is missing.
    TOutcome PostLine(TIniStockLine& line);
    // The part of a post that comes before the line write, for a window whose data set
    // writes the line itself in its post's transaction: the checks, the number of a new
    // line (`storedContorSec` 0) and the stock effect against the stored line.
    TOutcome PrepareLinePost(TIniStockLine& line, double storedContorSec);
    // Deletes a stored line and gives back the stock its stored values hold, in one
    // transaction. A line that is not stored is nothing to delete.
    TOutcome DeleteLine(double contorSec);
    // The stock a stored line gives back when it is deleted (in the caller's transaction).
    TOutcome GiveBackStock(double contorSec);
    // Lines for the chosen articles in the warehouse, numbered from the next free number,
    // without stock (their quantity comes when the user types it). Returns the first
    // inserted line number (0 when nothing was chosen).
    double InsertSelection(const QString& warehouse, const std::vector<std::pair<QString, QString>>& articles);

private:
    TDatabase& m_db;
    const TSettings& m_settings;
};
