#pragma once
// Which tables refer to a catalog record, and the refusal of a key change or a deletion
// while anything does. Documents, stock, orders, offers, payments and discount grids point
// at articles, groups, warehouses, suppliers and clients by code; changing or deleting a
// code they use would leave them pointing at nothing.
#include "frame/doc_outcome.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class TDatabase;

enum class TCatalogKind { Article, Group, Warehouse, Supplier, Client };

// One referring place: a table and the fields that hold the referred key, in the order
// of the catalog's key (article: group then code).
struct TCatalogReference {
    QString Table;
    QStringList Fields;
};

// Every place that refers to a record of that kind.
const std::vector<TCatalogReference>& CatalogReferences(TCatalogKind kind);

// "Codul <code> este folosit în documente si nu poate fi modificat sau sters!"
QString CodeInUseMessage(const QString& code);

// The code shown in messages: the code, "group.code" for an article.
QString CatalogCodeText(TCatalogKind kind, const QVariantList& key);

// The first referring table that holds the key (empty when none refers to it).
QString FindCatalogReference(TDatabase& db, TCatalogKind kind, const QVariantList& key);

// Refusal of a deletion of a record that is referred to.
TOutcome CheckCatalogDelete(TDatabase& db, TCatalogKind kind, const QVariantList& key);
// Refusal of a change of the key from `oldKey` to `newKey` while the old key is referred
// to; an unchanged key is always accepted.
TOutcome CheckCatalogKeyChange(TDatabase& db, TCatalogKind kind, const QVariantList& oldKey,
                               const QVariantList& newKey);
