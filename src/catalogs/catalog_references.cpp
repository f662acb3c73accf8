/*
 * Answers whether a catalog code may be changed or deleted by looking for rows that still hold it.
 * A fixed list per catalog kind names the tables and fields to look in, and the lookup walks that
 * list with one query per table until a row turns up. The deletion check turns a hit into a
 * refusal, and the key-change check passes through it once the key really differs. Nothing is
 * cached between calls except the lists, so each check sees the database as it is then.
 */
#include "catalogs/catalog_references.h"

#include "platform/db/database.h"

const std::vector<TCatalogReference>& CatalogReferences(TCatalogKind kind)
{
    // Fields pair with key parts by position, so a new entry must keep group before code whatever
    // the columns are called.
    static const std::vector<TCatalogReference> articles = {
        {"Item_in", {"Cod_grupa", "Cod_articol"}},   {"Item_out", {"Cod_grupa", "Cod_articol"}},
        {"Item_prof", {"Cod_grupa", "Cod_articol"}}, {"Item_Com", {"Cod_grupa", "Cod_articol"}},
        {"Stoc_Com", {"Cod_grupa", "Cod_articol"}},  {"Of_item", {"Group", "Art"}},
        {"OfC_item", {"Group", "Art"}},              {"Avit_in", {"Cod_grupa", "Cod_articol"}},
        {"Avit_out", {"Cod_grupa", "Cod_articol"}},  {"Stoc", {"Cod_grupa", "Cod_articol"}},
        {"Serie", {"Grupa", "Cod_articol"}},         {"Reteta", {"Cod_Grupa", "Cod_MatPrim"}},
    };
    // Catalog is listed here too, so a group that still has articles counts as in use.
    static const std::vector<TCatalogReference> groups = {
        {"Catalog", {"Grupa"}},     {"Item_in", {"Cod_grupa"}},  {"Item_out", {"Cod_grupa"}},
        {"Item_prof", {"Cod_grupa"}}, {"Item_Com", {"Cod_grupa"}}, {"Stoc_Com", {"Cod_grupa"}},
        {"Of_item", {"Group"}},     {"OfC_item", {"Group"}},     {"Avit_in", {"Cod_grupa"}},
        {"Avit_out", {"Cod_grupa"}}, {"Stoc", {"Cod_grupa"}},    {"Serie", {"Grupa"}},
        {"Target", {"Cod_grupa"}},  {"TargetA", {"Cod_Grupa"}},  {"item_grila", {"Cod_grupa"}},
    };
    static const std::vector<TCatalogReference> warehouses = {
        {"Item_in", {"Cod_gestiune"}},  {"Item_out", {"Cod_gestiune"}}, {"Item_prof", {"Cod_gestiune"}},
        {"Avit_in", {"Cod_gestiune"}},  {"Avit_out", {"Cod_gestiune"}}, {"Stoc", {"Cod_gestiune"}},
        {"Target", {"Cod_gest"}},
    };
    static const std::vector<TCatalogReference> suppliers = {
        {"Doc_in", {"Furnizor"}},  {"Av_in", {"Furnizor"}},      {"Doc_Com", {"Cod_Furnizor"}},
        {"Stoc_Com", {"Cod_furnizor"}}, {"Splpay", {"Cod_furn"}}, {"Splvpay", {"Cod_furn"}},
    };
    static const std::vector<TCatalogReference> clients = {
        {"Doc_out", {"Client"}}, {"Doc_prof", {"Client"}}, {"Av_out", {"Client"}},
        {"Offer", {"Client"}},   {"OfferC", {"Client"}},   {"Clnpay", {"Cod_client"}},
    };
    switch (kind) {
    case TCatalogKind::Article: return articles;
    case TCatalogKind::Group: return groups;
    case TCatalogKind::Warehouse: return warehouses;
    case TCatalogKind::Supplier: return suppliers;
    case TCatalogKind::Client: return clients;
    }
    return articles;
}

QString CodeInUseMessage(const QString& code)
{
    return QString::fromUtf8("Codul %1 este folosit în documente si nu poate fi modificat sau sters!").arg(code);
}

QString CatalogCodeText(TCatalogKind kind, const QVariantList& key)
{
    // Key {"A", "12"} gives "A.12"; value() turns a missing part into empty text instead of
    // failing.
    if (kind == TCatalogKind::Article)
        return key.value(0).toString() + "." + key.value(1).toString();
    return key.value(0).toString();
}

QString FindCatalogReference(TDatabase& db, TCatalogKind kind, const QVariantList& key)
{
    for (const TCatalogReference& ref : CatalogReferences(kind)) {
        // A database may lack some of these tables; querying an absent one would be an error, so
        // it counts as holding no reference.
        if (!db.TableExists(ref.Table))
            continue;
        QStringList conds;
        // Quoting is needed because names such as Group are SQL keywords. For an article in
        // Of_item the condition becomes Group = ? AND Art = ?, with both identifiers quoted.
        for (const QString& f : ref.Fields)
            conds << QuoteIdent(f) + " = ?";
        const QString sql = "SELECT 1 FROM " + QuoteIdent(db.ResolveTableName(ref.Table)) + " WHERE " +
                            conds.join(" AND ");
        QVariantList params;
        // Looping over the fields, not the key, keeps the parameters equal in number to the
        // placeholders.
        for (int i = 0; i < ref.Fields.size(); ++i)
            params << key.value(i).toString();
        if (db.Exec(sql + " LIMIT 1", params).next())
            return ref.Table;
    }
    return {};
}

TOutcome CheckCatalogDelete(TDatabase& db, TCatalogKind kind, const QVariantList& key)
{
    if (!FindCatalogReference(db, kind, key).isEmpty())
        return TOutcome::Refused(CodeInUseMessage(CatalogCodeText(kind, key)));
    return TOutcome::Success();
}

TOutcome CheckCatalogKeyChange(TDatabase& db, TCatalogKind kind, const QVariantList& oldKey,
                               const QVariantList& newKey)
{
    // Parts are compared as text, so number 7 and "7" are the same key; a different number of
    // parts counts as a change.
    bool same = oldKey.size() == newKey.size();
    for (int i = 0; same && i < oldKey.size(); ++i)
        same = oldKey[i].toString() == newKey[i].toString();
    if (same)
        return TOutcome::Success();
    return CheckCatalogDelete(db, kind, oldKey);
}
