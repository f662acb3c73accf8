#pragma once
// The warehouse (`Gest`), supplier (`Furn`) and client (`Client`) catalogs: the checks
// before a record is posted, the defaults of a new one and the refusal of key changes and
// deletions while documents refer to a record.
#include "catalogs/catalog_references.h"
#include "frame/doc_outcome.h"
#include "frame/defaults.h"

#include <QString>

class TDatabase;

enum class TPartnerKind { Warehouse, Supplier, Client };

namespace PartnerMsg {
inline const char* SupplierCodeAndName = "Completati cel putin codul si denumirea furnizorului!";
inline const char* ClientCodeAndName = "Completati cel putin codul si denumirea clientului!";
inline const char* WarehouseCode = "Completati codul gestiunii!";
inline const char* BadAccount = "Introduceti simbolul contului în format 999(9).99(9).99(9) !";
// What an empty catalog says when it opens, each catalog of its own rows.
inline const char* AddWarehouses = "Adaugati gestiuni în catalog!";
inline const char* AddSuppliers = "Adaugati furnizori în catalog!";
inline const char* AddClients = "Adaugati clienti în catalog!";
// The opening message of an empty catalog of `kind`.
inline const char* AddRows(TPartnerKind kind)
{
    return kind == TPartnerKind::Warehouse ? AddWarehouses : kind == TPartnerKind::Supplier ? AddSuppliers : AddClients;
}
}  // namespace PartnerMsg

// The table, key field, name field and account field (empty for a warehouse) of a kind.
struct TPartnerTable {
    QString Table;
    QString CodeField;
    QString NameField;
    QString AccountField;
};
const TPartnerTable& PartnerTable(TPartnerKind kind);
TCatalogKind CatalogKindOf(TPartnerKind kind);

class TPartnerCatalog {
public:
    TPartnerCatalog(TDatabase& db, const TSettings& settings, TPartnerKind kind)
        : m_db(db), m_settings(settings), m_kind(kind) {}

    TPartnerKind Kind() const { return m_kind; }
    // The account a new supplier or client starts with (empty for a warehouse).
    QString DefaultAccount() const;
    // Before posting: code (and name for suppliers and clients), the account symbol.
    TOutcome CheckRecord(const QString& code, const QString& name, const QString& account) const;
    TOutcome CheckKeyChange(const QString& oldCode, const QString& newCode) const;
    TOutcome CheckDelete(const QString& code) const;

private:
    TDatabase& m_db;
    const TSettings& m_settings;
    TPartnerKind m_kind;
};
