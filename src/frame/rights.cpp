/*
 * Turns the access record of a level into enabled and visible states of menu items. ApplyRights
 * reads the record through ReadRights, then hands it to ApplySettingsToMenu, which calls
 * ApplyRightsToMenu to walk the rule table. The TRightsRead it returns lets the caller repeat the
 * last two steps after a settings change without reading the database. On the way, doubt means no:
 * a missing record, a missing right or a failed read switches the governed items off.
 */
#include "frame/rights.h"
#include "frame/main_menu.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/db/dataset.h"

#include <QAction>

// Shown by ApplyRights when the level has no record; it tells the user to log in with access code
// 0 and define the access codes under the default values option.
const char* const kNoRightsRecordWarning =
    "Intrati cu codul de acces 0 si definiti corect la Optiuni\\Valori implicite... codurile de acces.";

// Each name is used as a field name of table Acces, for writing the first record as well as for
// reading, and as the key in TRightsRecord. The spelling must therefore match the table and the
// rules below.
const QStringList& RightNames()
{
    static const QStringList names = {
        "Doc_in", "Doc_out", "Cat_art", "Cat_cl", "Cat_fur", "Cat_gest", "Date_firma", "Utilizatori",
        "Stoc_crt", "Stoc_init", "Fact_neinc", "Fact_neac", "Oferta", "Intrari", "Iesiri", "Intr_valuta",
        "Ies_valuta", "Jurnale", "Note_contabile", "Balanta", "Balanta_verif", "Incasari", "Plati_Lei",
        "Plati_Valuta", "Stoc_Lei", "Stoc_Valuta", "Arhivare", "Restaurare", "Recalc_stoc",
        "Valori_implicite", "Interval_actualizare", "Consolidare_In", "Consolidare_Out", "Intr_Agenti",
        "Stoc_Agenti", "Comenzi", "Comenzi_Emise", "Comenzi_Neonorate", "Centralizator", "Stoc_Total",
        "Modul_Aux", "Op_Arhivare", "Vinz_Zilnice", "Vinz_Perioada", "Retur", "Grila_discount",
    };
    return names;
}

// A right may govern several items. Stoc_Lei has two rules with opposite lot conditions, so when
// it is granted StockLotLei shows with lots on and StockLei with lots off, never both. An item
// should have one rule per property, since a later rule would overwrite the state set by an
// earlier one.
const std::vector<TRightRule>& RightRules()
{
    using P = TRightProperty;
    using C = TRightCondition;
    static const std::vector<TRightRule> rules = {
        {"Doc_in", "Documentedeintrare1", P::Enabled, C::None},
        {"Doc_out", "DocOut1", P::Enabled, C::None},
        {"Cat_art", "Catalogarticole1", P::Enabled, C::None},
        {"Grila_discount", "Editaregriladiscount1", P::Enabled, C::None},
        {"Cat_cl", "Catalogclienti1", P::Enabled, C::None},
        {"Cat_fur", "Catalogfurnizori1", P::Enabled, C::None},
        {"Cat_gest", "Cataloggestiuni1", P::Enabled, C::None},
        {"Date_firma", "Datedefirma1", P::Enabled, C::None},
        {"Utilizatori", "Users1", P::Enabled, C::None},
        {"Stoc_crt", "Stocuricurente1", P::Enabled, C::None},
        {"Stoc_init", "Stocuriinitiale1", P::Enabled, C::None},
        {"Fact_neinc", "Facturineincasate1", P::Enabled, C::None},
        {"Fact_neac", "Facturineachitate1", P::Enabled, C::None},
        {"Oferta", "Oferta1", P::Enabled, C::None},
        {"Intrari", "Intrari1", P::Enabled, C::None},
        {"Iesiri", "Iesiri1", P::Enabled, C::None},
        {"Intr_Agenti", "IntrAgenti", P::Enabled, C::None},
        {"Intr_valuta", "IntrariInvaluta2", P::Enabled, C::None},
        {"Ies_valuta", "IesiriInUSD1", P::Enabled, C::None},
        {"Jurnale", "Jurnale1", P::Enabled, C::None},
        {"Note_contabile", "Notecontabile1", P::Enabled, C::None},
        {"Balanta", "Balanta1", P::Enabled, C::None},
        {"Balanta_verif", "BalVer1", P::Enabled, C::None},
        {"Incasari", "Incasari1", P::Enabled, C::None},
        {"Plati_Lei", "PlatiInLei2", P::Enabled, C::None},
        {"Plati_Valuta", "PlatiInvaluta1", P::Enabled, C::None},
        {"Stoc_Lei", "StockLei", P::Visible, C::LotsOff},
        {"Stoc_Lei", "StockLotLei", P::Visible, C::LotsOn},
        {"Stoc_Valuta", "StockUSD", P::Visible, C::LotsOff},
        {"Stoc_Valuta", "StockLotVal", P::Visible, C::LotsOn},
        {"Stoc_Agenti", "AgentiLot", P::Visible, C::LotsOn},
        {"Stoc_Agenti", "StocAgenti", P::Visible, C::LotsOff},
        {"Arhivare", "ArhivareExt", P::Enabled, C::None},
        {"Restaurare", "RestaurareExt", P::Enabled, C::None},
        {"Recalc_stoc", "Recalculare1", P::Enabled, C::None},
        {"Valori_implicite", "Valoriimplicite1", P::Enabled, C::None},
        {"Valori_implicite", "ConversielaRON1", P::Enabled, C::None},
        {"Interval_actualizare", "Intervaldeactualizare1", P::Enabled, C::None},
        {"Consolidare_In", "ConsolidareIntrari1", P::Enabled, C::None},
        {"Consolidare_Out", "ConsolidareIesiri1", P::Enabled, C::None},
        {"Modul_Aux", "ModuleAuxiliare1", P::Enabled, C::None},
        {"Comenzi", "Comenzi", P::Visible, C::OrdersOn},
        {"Comenzi_Emise", "ComenziEmise1", P::Visible, C::OrdersOn},
        {"Comenzi_Neonorate", "Neonorate", P::Visible, C::OrdersOn},
        {"Centralizator", "Centralizator", P::Visible, C::OrdersOn},
        {"Vinz_Zilnice", "Vinzarizilnice1", P::Visible, C::None},
        {"Vinz_Perioada", "VinzariLunare", P::Visible, C::None},
        {"Retur", "Retur1", P::Enabled, C::None},
    };
    return rules;
}

void ApplyRightsToMenu(TMainMenu& menu, const TRightsRecord* record, bool active, bool lotsEnabled, bool ordersEnabled)
{
    for (const TRightRule& rule : RightRules()) {
        const QString item = QString::fromUtf8(rule.item);
        // A rule whose item is not in this menu is passed over, so the table may name more items
        // than a menu has.
        if (!menu.Item(item))
            continue;
        // The order matters: the null test must come before the record is used. A right absent
        // from the record counts as refused.
        bool on = active && record && record->value(QString::fromUtf8(rule.right), false);
        // A condition can only take an item away; it never grants what the right refuses.
        switch (rule.condition) {
        case TRightCondition::None: break;
        case TRightCondition::LotsOn: on = on && lotsEnabled; break;
        case TRightCondition::LotsOff: on = on && !lotsEnabled; break;
        case TRightCondition::OrdersOn: on = on && ordersEnabled; break;
        }
        // Only the property named by the rule is set; the other one keeps its present state.
        if (rule.property == TRightProperty::Enabled)
            menu.SetEnabled(item, on);
        else
            menu.SetVisible(item, on);
    }
    // The reports menu follows no right, only whether a database is active. A level without a
    // record therefore still has it enabled, with the governed items in it off.
    menu.SetEnabled("Rapoarte1", active);
}

TRightsRead ApplyRights(TMainMenu& menu, TDatabase* db, int level, const TSettings& settings)
{
    TRightsRead read;
    // Here read still has Active false and no record, which ApplySettingsToMenu takes as
    // everything off.
    if (!db) {
        // No database: nothing to read, every governed item is off.
        ApplySettingsToMenu(menu, read, settings);
        return read;
    }
    TRightsRecord record;
    bool found = false;
    try {
        // The record is filled in a local first, so a read that fails halfway never reaches the
        // menu.
        found = ReadRights(*db, level, record);
    } catch (...) {
        // Rights that cannot be read give nothing: every governed item goes off, then the
        // failure is reported by the caller.
        ApplyRightsToMenu(menu, nullptr, false, false, false);
        throw;
    }
    // Active means that the database was read, not that the level was found; it is set before the
    // check so that a missing record still counts as an open database.
    read.Active = true;
    if (!found)
        MessageDlg(QString::fromUtf8(kNoRightsRecordWarning), mtWarning, mbOK);
    else
        read.Record = std::move(record);
    // A level without a record gets no governed item, whatever the menu showed before.
    ApplySettingsToMenu(menu, read, settings);
    return read;
}

void ApplySettingsToMenu(TMainMenu& menu, const TRightsRead& read, const TSettings& settings)
{
    // With no active database the settings do not matter, because each rule already starts from
    // off.
    if (!read.Active) {
        ApplyRightsToMenu(menu, nullptr, false, false, false);
        return;
    }
    // An empty optional becomes a null pointer, which refuses each governed item while the reports
    // menu stays enabled.
    ApplyRightsToMenu(menu, read.Record ? &*read.Record : nullptr, true, settings.LotsEnabled, settings.OrdersEnabled);
}

// Fills the record only when the level is found; otherwise the caller's record is left as it was.
bool ReadRights(TDatabase& db, int level, TRightsRecord& record)
{
    TTable t;
    t.SetDatabase(&db);
    t.TableName = "Acces";
    t.Open();
    // The check is on the whole table, not on the level. For level 3 on an empty table, the level
    // 0 record is created, the search for 3 still fails and the result is false.
    if (t.IsEmpty()) {
        // A new database lets the administrator in with every right.
        t.Append();
        t.FieldByName("Niv_acces").SetAsInteger(0);
        for (const QString& name : RightNames())
            t.FieldByName(name).SetAsBoolean(true);
        t.Post();
    }
    // The search runs after the insert, so a first login at level 0 finds the record just posted.
    const bool found = t.FindKey({level});
    // The fields are read from the row FindKey has moved to, so this must happen before the table
    // is closed.
    if (found)
        for (const QString& name : RightNames())
            record.insert(name, t.FieldByName(name).AsBoolean());
    t.Close();
    return found;
}
