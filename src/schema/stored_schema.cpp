/*
 * Builds the reference list of table definitions once and hands out the same read-only object on
 * each call. Each entry is written in the compact notation, parsed by MakeTableDef into fields and
 * indexes, then copied into the list by Add. The sequence of tables, and of fields within a table,
 * is part of the definition, because TVTables::Equals compares position by position. The entries
 * carry no Owner; code that needs one has to copy the list and call SetOwner on the copy.
 */
#include "schema/stored_schema.h"

// The tables of a firm's database, in stored order.
const TVTables& StoredSchema()
{
    // The lambda runs on the first call, and C++ makes other threads wait for it. If MakeTableDef
    // throws on a malformed entry, the static stays uninitialised and the exception reaches the
    // caller; the next call tries again.
    static const TVTables tables = [] {
        TVTables t;
        // table, fields in stored order, indexes ('' is the primary index)
        t.Add(MakeTableDef("Versiune.db",
                           "Ver A10",
                           ""));
        // The index text "'':Contor" gets an empty Name, Fields "Contor" and Options 1 | 2 = 3,
        // primary and unique, so a Contor value can occur once.
        t.Add(MakeTableDef("Aeser.DB",
                           "Contor N, Serie A10, Number N",
                           "'':Contor"));
        t.Add(MakeTableDef("Av_in.DB",
                           "Contor N, Data_inregistrarii D, Numar N, Tip A3, Data D, Furnizor A30, Explicatie A255, Contor_fact N, Agent A3",
                           "'':Contor"));
        t.Add(MakeTableDef("Av_out.DB",
                           "Contor N, Data_inregistrarii D, Numar N, Tip A3, Data D, Client A30, Explicatie A255, Data_scadenta D, Contor_factura N, Agent A3",
                           "'':Contor"));
        // The key pairs Contor with Contor_secundar, so one Contor can have many lines as long as
        // Contor_secundar differs.
        t.Add(MakeTableDef("Avit_in.DB",
                           "Contor N, Contor_secundar N, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Cantitate N, Pret_achizitie_valuta N, Valuta A3, Pret_achizitie_lei N, Pret_echiv_USD N, TVA N, Cont_marfa A20, Cont_TVA_Intrari A20",
                           "'':Contor;Contor_secundar"));
        t.Add(MakeTableDef("Avit_out.DB",
                           "Contor N, Contor_secundar N, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Cantitate N, Pret_achizitie N, Pret_vinzare N, Pret_vz_echiv_USD N, TVA N, Cont_marfa A20, Cont_cheltuieli A20, Cont_TVA_Iesiri A20, Cont_accize A20, Acciza N, Cont_adaos A20, Cont_venituri A20",
                           "'':Contor;Contor_secundar"));
        // Field names may contain spaces: "Generic 1 A15" is cut at its last space into the name
        // "Generic 1" and the type A15. Grupa comes first in the key, so the same Cod may exist in
        // two groups, and the price query must join on both fields.
        t.Add(MakeTableDef("Catalog.DB",
                           "Grupa A8, Cod A30, Denumire A255, Descriere A255, Unitate_masura A4, Generic 1 A15, Generic 2 A15, Generic 3 A15, Generic 4 A15, Pret_vinzare N, Moneda A3, Cont_marfa A20, Cont_cheltuieli A20, Cont_TVA_Intrari A20, Cont_TVA_Iesiri A20, Coef_TVA N, Cont_accize A20, Coef_accize N, Cont_adaos A20, Cont_venituri A20, Stock_minim N, Cod_bare A60",
                           "'':Grupa;Cod|ByDescript:Grupa;Descriere|ByName:Grupa;Denumire"));
        t.Add(MakeTableDef("Cfser.DB",
                           "Contor N, Serie A10, Number N",
                           "'':Contor"));
        t.Add(MakeTableDef("Ch_agent.DB",
                           "Agent A3, Data D, Tip A10, Chitanta A10, Suma N, Comentariu M10, Emitent A100",
                           "'':Agent;Data;Tip;Chitanta"));
        t.Add(MakeTableDef("Chser.db",
                           "Contor N, Data_platii D, Numar N",
                           "'':Contor;Data_platii"));
        t.Add(MakeTableDef("Client.DB",
                           "Cod_client A30, Nume_client A255, Adresa A30, Judetul A15, Banca A255, Cont_bancar A60, Cod_fiscal A15, ORC A20, Tel A12, Fax A12, Cont A20, Discount N, Grila I, Lock L, Limita_credit N",
                           "'':Cod_client|ByName:Nume_client"));
        // The + field closes the key, so two rows with the same client, document and date remain
        // separate.
        t.Add(MakeTableDef("Clnpay.DB",
                           "Cod_client A30, Contor_document N, Data_platii D, Nrcrt +, Suma N, Comentariu A255, Cont_contabil A20",
                           "'':Cod_client;Contor_document;Data_platii;Nrcrt"));
        // An empty index string gives an empty Indexes list, so this definition sets no key and no
        // uniqueness.
        t.Add(MakeTableDef("Counter.DB",
                           "NewCounterIn N, NewCounterOut N, NewCounterOff N, NewCounterCom N, NewCounterOffC N, NewCounterProf N",
                           ""));
        t.Add(MakeTableDef("Curs.db",
                           "Valuta A3, Data D, Curs N",
                           "'':Valuta;Data"));
        t.Add(MakeTableDef("Doc_Com.Db",
                           "Contor N, Data D, Numar N, Cod_Furnizor A30, Explicatie A255",
                           "'':Contor"));
        // ByDate is a named index, so its Options are 8, case-insensitive without the unique bit,
        // and many rows may share a date. Numar, Tip and Explicatie are the fields the transfer
        // query addresses by name; renaming one means changing that text too.
        t.Add(MakeTableDef("Doc_in.DB",
                           "Contor N, Data_inregistrarii D, Numar N, Tip A3, Data D, Furnizor A30, Explicatie A255, Contor_out N",
                           "'':Contor|ByDate:Data_inregistrarii"));
        t.Add(MakeTableDef("Doc_out.DB",
                           "Contor N, Data_inregistrarii D, Numar N, Tip A3, Data D, Client A30, Explicatie A255, Data_scadenta D, Agent A3",
                           "'':Contor|ByDate:Data_inregistrarii"));
        t.Add(MakeTableDef("Doc_prof.DB",
                           "Contor N, Data_inregistrarii D, Numar N, Data D, Client A30, Explicatie A255, Data_scadenta D",
                           "'':Contor|ByDate:Data_inregistrarii"));
        t.Add(MakeTableDef("Fctser.DB",
                           "Contor N, Serie A10, Number N",
                           "'':Contor"));
        t.Add(MakeTableDef("Firmdata.DB",
                           "Cod S, Denumire A255, Adresa A40, Judet A20, Cod fiscal A20, ORC A20, Banca A255, Cont A60, Capital N, Capital_text A100",
                           "'':Cod"));
        t.Add(MakeTableDef("Furn.DB",
                           "Cod_furnizor A30, Nume_furnizor A255, Cont_creditor A20, Adresa A30, Banca A15, Cont_bancar A60, Cod_fiscal A15, ORC A20, Tel A12, Fax A12",
                           "'':Cod_furnizor|ByName:Nume_furnizor"));
        t.Add(MakeTableDef("Gest.db",
                           "Cod A4, Denumire A30",
                           "'':Cod|ByName:Denumire"));
        // Target is a boolean in this table, while Target.DB and TargetA.DB hold a float under the
        // same name.
        t.Add(MakeTableDef("Grup.db",
                           "Cod_grupa A8, Denumire A30, Target L",
                           "'':Cod_grupa|ByDen:Denumire"));
        // Cod_Agent has a capital A here but not in Stoc_Com, so Field("Cod_Agent") finds it in
        // this table and returns null for that one.
        t.Add(MakeTableDef("Item_Com.DB",
                           "Contor N, Contor_secundar N, Cod_grupa A8, Cod_articol A30, Cantitate_solicitata N, Cod_Agent A3",
                           "'':Contor;Contor_secundar"));
        // ByCodArt ends in Pret_achizitie_lei because this table has no Pret_achizitie; Item_out
        // and Item_prof index the latter.
        t.Add(MakeTableDef("Item_in.DB",
                           "Contor N, Contor_secundar N, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Lot A30, Cantitate N, Pret_achizitie_valuta N, Valuta A3, Pret_achizitie_lei N, Pret_echiv_USD N, TVA N, Cont_marfa A20, Cont_TVA_Intrari A20, Agent A3, Contor_Com N, Serii L, Cod_bare A60",
                           "'':Contor;Contor_secundar|ByCodArt:Cod_grupa;Cod_articol;Pret_achizitie_lei"));
        t.Add(MakeTableDef("Item_out.DB",
                           "Contor N, Contor_secundar N, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Cantitate N, Pret_achizitie N, Pret_vinzare N, Pret_vz_echiv_USD N, TVA N, Cont_marfa A20, Cont_cheltuieli A20, Cont_TVA_Iesiri A20, Cont_accize A20, Acciza N, Cont_adaos A20, Cont_venituri A20, Lot A30, Agent A3, Cod_bare A60",
                           "'':Contor;Contor_secundar|ByCodArt:Cod_grupa;Cod_articol;Pret_achizitie"));
        t.Add(MakeTableDef("Item_prof.DB",
                           "Contor N, Contor_secundar N, Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Cantitate N, Pret_achizitie N, Pret_vinzare N, Pret_vz_echiv_USD N, TVA N",
                           "'':Contor;Contor_secundar|ByCodArt:Cod_grupa;Cod_articol;Pret_achizitie"));
        t.Add(MakeTableDef("Of_item.DB",
                           "Contor N, ContorSec N, Group A8, Art A30, Name A30, UM A4, Descript A255, Gen1 A15, Gen2 A15, Gen3 A15, Gen4 A15, Price N, Currency A3",
                           "'':Contor;ContorSec"));
        t.Add(MakeTableDef("OfC_item.DB",
                           "Contor N, ContorSec N, Group A8, Art A30, Name A30, UM A4, Descript A255, Price N, Currency A3, Cant N, Val N",
                           "'':Contor;ContorSec"));
        t.Add(MakeTableDef("Offer.DB",
                           "Contor N, Data D, Client A30, Attn A20, FilledBy A20, Expl A40, Header M2, Footer M2",
                           "'':Contor"));
        t.Add(MakeTableDef("OfferC.DB",
                           "Contor N, Data D, Client A30, Attn A20, FilledBy A20, Expl A40, Header M2, Footer M2",
                           "'':Contor"));
        // Cod_Grupa is outside the key: a second row with the same Cod and Cod_MatPrim is a
        // duplicate even when its group differs.
        t.Add(MakeTableDef("Reteta.DB",
                           "Cod A30, Cod_MatPrim A30, Cod_Grupa A8, Cant_MatPrim N",
                           "'':Cod;Cod_MatPrim"));
        t.Add(MakeTableDef("Serie.DB",
                           "Contor N, ContorSec N, Grupa A8, Cod_articol A30, SerieFurn N, Serie N",
                           ""));
        t.Add(MakeTableDef("Splpay.DB",
                           "Cod_furn A30, Contor_document N, Data_platii D, Nrcrt +, Suma N, Comentariu A255, Cont_contabil A20",
                           "'':Cod_furn;Contor_document;Data_platii;Nrcrt"));
        // Valuta is part of the key, unlike in Splpay, so the rows of one document are ordered by
        // currency before date and NrCtr.
        t.Add(MakeTableDef("Splvpay.DB",
                           "Cod_furn A30, Contor_document N, Valuta A3, Data_platii D, NrCtr +, Suma N, Comentariu A255, Cont_contabil A20",
                           "'':Cod_furn;Contor_document;Valuta;Data_platii;NrCtr"));
        // Price, lot and agent belong to the key, so an article can have several rows in one
        // warehouse: 5 pieces at 10.00 in lot X and 3 at 10.00 in lot Y stay two rows. The price
        // dialog lists these rows one by one; merging them by price would lose the lot and agent.
        t.Add(MakeTableDef("Stoc.DB",
                           "Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, Cantitate N, Cod_bare A60",
                           "'':Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent"));
        t.Add(MakeTableDef("Stoc_Com.DB",
                           "Contor N, Cod_grupa A8, Cod_articol A30, Cod_agent A3, Cod_furnizor A30, Cant_solicitata N, Cant_anulata N",
                           "'':Contor;Cod_grupa;Cod_articol;Cod_agent"));
        t.Add(MakeTableDef("Target.DB",
                           "Cod_gest A4, Cod_grupa A8, An I, Luna I, Target N, Moneda A3",
                           ""));
        t.Add(MakeTableDef("User.db",
                           "Init A3, Name A20, Psw A128, Acces S",
                           "'':Init"));
        t.Add(MakeTableDef("Valuta.db",
                           "Moneda A3, Denumire A20",
                           "'':Moneda"));
        // Niv_acces is the unique key, so there is one row per level; the remaining fields are L,
        // parsed as vftBoolean with Size 0. Since fields are compared in order, adding or moving a
        // flag makes Equals fail against a list stored before the change.
        t.Add(MakeTableDef("Acces.DB",
                           "Niv_acces S, Doc_in L, Doc_out L, Cat_art L, Cat_cl L, Cat_fur L, Cat_gest L, Date_firma L, Utilizatori L, Stoc_crt L, Stoc_init L, Fact_neinc L, Fact_neac L, Oferta L, Intrari L, Iesiri L, Intr_valuta L, Ies_valuta L, Jurnale L, Note_contabile L, Balanta L, Balanta_verif L, Incasari L, Plati_Lei L, Plati_Valuta L, Stoc_Lei L, Stoc_Valuta L, Arhivare L, Restaurare L, Recalc_stoc L, Valori_implicite L, Interval_actualizare L, Consolidare_In L, Consolidare_Out L, Intr_Agenti L, Stoc_Agenti L, Comenzi L, Comenzi_Emise L, Comenzi_Neonorate L, Centralizator L, Stoc_Total L, Modul_Aux L, Op_Arhivare L, Vinz_Zilnice L, Vinz_Perioada L, Retur L, Grila_discount L",
                           "'':Niv_acces"));
        t.Add(MakeTableDef("item_grila.DB",
                           "Grila I, Cod_grupa A8, Discount N",
                           "'':Grila;Cod_grupa"));
        t.Add(MakeTableDef("grila.DB",
                           "Grila I, Nume_grila A30",
                           "'':Grila"));
        // Tables the program uses beside the ones above.
        t.Add(MakeTableDef("TargetA.DB",
                           "Agent A3, Cod_Grupa A8, An I, Luna I, Target N, Moneda A3",
                           ""));
        t.Add(MakeTableDef("LockPass.db",
                           "Master A25, Secundar A128",
                           ""));
        // Data_ora is text of up to 19 characters, so it sorts as a string, unlike the date field
        // Data.
        t.Add(MakeTableDef("IstoricLock.DB",
                           "Data_ora A19, Agent A20, Observatii A30, Numar N, Data D, Client A30, Operatie A30",
                           ""));
        // TVTables declares its own copy operations and so has no move constructor: unless the
        // compiler builds t in place, this return copies each table through operator=.
        return t;
    }();
    return tables;
}
