/*
 * Decides whether a warehouse, supplier or client record may be posted, given a new key or
 * deleted. One class serves the three kinds: m_kind picks the table and field names, the messages
 * and the default account. CheckRecord works on the values passed in and names the field at fault
 * with each refusal, while key changes and deletions go to the shared catalog checks, with the
 * kind translated by CatalogKindOf.
 */
#include "catalogs/partner_catalogs.h"

#include "controls/program_utils.h"
#include "platform/db/database.h"

const TPartnerTable& PartnerTable(TPartnerKind kind)
{
    // Built once and kept for the whole run, so the returned reference stays valid for callers
    // that hold it.
    static const TPartnerTable warehouse{"Gest", "Cod", "Denumire", ""};
    static const TPartnerTable supplier{"Furn", "Cod_furnizor", "Nume_furnizor", "Cont_creditor"};
    static const TPartnerTable client{"Client", "Cod_client", "Nume_client", "Cont"};
    switch (kind) {
    case TPartnerKind::Warehouse: return warehouse;
    case TPartnerKind::Supplier: return supplier;
    case TPartnerKind::Client: return client;
    }
    // Reached only by a value outside the enum. CatalogKindOf falls back to the warehouse too, so
    // the two stay in step.
    return warehouse;
}

TCatalogKind CatalogKindOf(TPartnerKind kind)
{
    switch (kind) {
    case TPartnerKind::Warehouse: return TCatalogKind::Warehouse;
    case TPartnerKind::Supplier: return TCatalogKind::Supplier;
    case TPartnerKind::Client: return TCatalogKind::Client;
    }
    return TCatalogKind::Warehouse;
}

QString TPartnerCatalog::DefaultAccount() const
{
    switch (m_kind) {
    case TPartnerKind::Supplier: return m_settings.DefaultAccountSupplier;
    case TPartnerKind::Client: return m_settings.DefaultAccountClient;
    default: return {};
    }
}

TOutcome TPartnerCatalog::CheckRecord(const QString& code, const QString& name, const QString& account) const
{
    const TPartnerTable& t = PartnerTable(m_kind);
    switch (m_kind) {
    case TPartnerKind::Warehouse:
        // Blanks alone count as an empty code. The name and account passed for a warehouse are not
        // looked at.
        if (code.trimmed().isEmpty())
            return TOutcome::Refused(PartnerMsg::WarehouseCode, t.CodeField);
        return TOutcome::Success();
    case TPartnerKind::Supplier:
    case TPartnerKind::Client: {
        const char* msg = m_kind == TPartnerKind::Supplier ? PartnerMsg::SupplierCodeAndName : PartnerMsg::ClientCodeAndName;
        if (code.trimmed().isEmpty())
            return TOutcome::Refused(QString::fromUtf8(msg), t.CodeField);
        if (name.trimmed().isEmpty())
            return TOutcome::Refused(QString::fromUtf8(msg), t.NameField);
        // An empty account is accepted. Unlike the code and name, the account is not trimmed
        // first, so one made of blanks still goes through the symbol check.
        if (!account.isEmpty() && !IsValidDottedCode(account))
            return TOutcome::Refused(QString::fromUtf8(PartnerMsg::BadAccount), t.AccountField);
        return TOutcome::Success();
    }
    }
    return TOutcome::Success();
}

TOutcome TPartnerCatalog::CheckKeyChange(const QString& oldCode, const QString& newCode) const
{
    return CheckCatalogKeyChange(m_db, CatalogKindOf(m_kind), {oldCode}, {newCode});
}

TOutcome TPartnerCatalog::CheckDelete(const QString& code) const
{
    return CheckCatalogDelete(m_db, CatalogKindOf(m_kind), {code});
}
