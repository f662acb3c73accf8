#pragma once
// Consolidation of delivery notes: the notes ("AE") of one partner in a period, marked by
// the user, replaced by one new invoice ("FCT", "Consolidare avize", today) holding all
// their lines. The notes go to the archive tables with the invoice's id and leave the live
// tables; stock does not move (it moved with the notes). One service for the receipt side
// (suppliers, `Doc_in`/`Item_in`) and the issue side (clients, `Doc_out`/`Item_out`); what
// differs between them is data (`TConsolidationSide`).
//
// Rules kept here:
//  - the whole consolidation is one transaction: a failure anywhere leaves every table as
//    it was and comes back as the database-error text;
//  - nothing marked is refused before anything is written (no id drawn);
//  - only notes that are still "AE" notes of the partner and period they were listed for are
//    consolidated (another workstation may have consolidated some meanwhile);
//  - the invoice's lines are the notes' lines in note and line order, numbered from 0, every
//    field carried (order link, serial flag, barcode, lot, agent); VAT is recomputed from
//    the catalog rate of the article (half to even to hundredths, to whole lei with
//    `RoundToUnits`), 0 for an empty price or quantity, kept for an article missing from
//    the catalog;
//  - serial rows (`Serie`) of the notes' lines and payments recorded against the notes
//    (`Splpay`, `Splvpay`; `Clnpay`) follow the invoice;
//  - the issue-side invoice is due on its date and carries the user's initials as agent.
#include "documents/counters.h"
#include "frame/doc_outcome.h"
#include "frame/users.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDatabase;
struct TSettings;

namespace ConsMsg {
inline const QString InCaption = QStringLiteral("Consolidare factura (documente de intrare)");
inline const QString OutCaption = QStringLiteral("Consolidare factura (documente de iesire)");
inline const QString PartnerPrompt = QStringLiteral("Specificati furnizorul si perioada de selectare a avizelor:");
inline const QString MarkPrompt = QStringLiteral(
    "Marcheaza  avizele care urmeaza a fi consolidate într-o singura factura (prin dublu-clic sau apasarea tastei "
    "spatiu):");
inline const QString NoNotes = QStringLiteral("Nu exista avize pentru perioada si furnizorul indicate!");
inline const QString NothingMarked = QStringLiteral("Marcati avizele care urmeaza a fi consolidate!");
// Every marked note was consolidated (or changed) on another workstation since it was listed.
inline const QString ConsolidatedMeanwhile =
    QStringLiteral("Avizele marcate au fost consolidate sau modificate între timp de pe alt post de lucru!");
inline const QString Working = QStringLiteral("Operatiune în curs de executie...");
inline const QString Explanation = QStringLiteral("Consolidare avize");
inline const QString DbError = QStringLiteral(
    "Eroare de acces la baza de date. Verificati server-ul sau un acces neautorizat la baza de date.");
}  // namespace ConsMsg

// What differs between the receipt side and the issue side.
struct TConsolidationSide {
    QString Caption;
    QString DocTable;          // Doc_in / Doc_out
    QString ItemTable;         // Item_in / Item_out
    QString ArchiveTable;      // Av_in / Av_out
    QString ArchiveItemTable;  // Avit_in / Avit_out
    QString PartnerField;      // Furnizor / Client
    QString ArchiveInvoiceField;  // Contor_fact / Contor_factura
    QString PriceField;        // the price the VAT is computed on
    TCounterKind Counter = TCounterKind::In;
    QStringList PaymentTables;  // payments recorded against a document (`Contor_document`)
    bool Serials = false;       // `Serie` rows keyed by document and line
    bool DueDateAndAgent = false;  // the invoice is due on its date and carries the user's initials
    // The partner list: table, code, name, order.
    QString PartnerTable;
    QString PartnerCodeField;
    QString PartnerNameField;
    QString PartnerOrderField;

    static const TConsolidationSide& Receipts();
    static const TConsolidationSide& Issues();
};

// One listed note.
struct TDeliveryNote {
    double Contor = 0;
    QDate Registered;
    double Number = 0;
    QString Tip;
    QDate Date;
    QString Partner;
    QString Explanation;
    QDate Due;      // issue side
    QString Agent;  // issue side
};

struct TPartnerItem {
    QString Code;
    QString Name;
};

// What a listing answers: the notes, or a refusal. `Field` "From" when the period is
// reversed (no message: a beep and the from date), empty otherwise.
struct TNoteListing {
    std::vector<TDeliveryNote> Notes;
    std::optional<TRefusal> Refusal;
    bool Ok() const { return !Refusal.has_value(); }
};

// What a consolidation answers: the new invoice's id, or a refusal. `IsError` for a
// database failure (shown as an error), otherwise a warning.
struct TConsolidationResult {
    double Invoice = 0;
    int Notes = 0;
    int Lines = 0;
    std::optional<TRefusal> Refusal;
    bool IsError = false;
    bool Ok() const { return !Refusal.has_value(); }
};

class TNoteConsolidation {
public:
    TNoteConsolidation(TDatabase& db, const TConsolidationSide& side, const TSettings& settings,
                       const TLoggedUser& user, const QDate& today);

    // The partner list.
    std::vector<TPartnerItem> Partners() const;
    // The partner's delivery notes dated from `from` to `to`, in id order.
    TNoteListing List(const QString& partner, const QDate& from, const QDate& to) const;
    // Replaces the marked notes by one invoice, in one transaction.
    TConsolidationResult Consolidate(const QString& partner, const QDate& from, const QDate& to,
                                     const QSet<double>& marked);

    // Run when every write is done, before the commit (tests put a failure there).
    std::function<void()> BeforeCommit;

private:
    TConsolidationResult consolidate(const QString& partner, const QDate& from, const QDate& to,
                                     const QSet<double>& marked);

    TDatabase& m_db;
    const TConsolidationSide& m_side;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
};

// The dialog's state and intents: the partner and period typed, the notes listed for the
// partner and period they were listed with, the marks. Changing the partner or a date
// clears the list and the marks, so an invoice never goes to a partner other than the
// one its notes belong to.
class TConsolidationModel {
public:
    TConsolidationModel(TDatabase& db, const TConsolidationSide& side, const TSettings& settings,
                        const TLoggedUser& user, const QDate& today);

    TNoteConsolidation& Service() { return m_service; }
    const TConsolidationSide& Side() const { return m_side; }

    const QString& Partner() const { return m_partner; }
    const QDate& From() const { return m_from; }
    const QDate& To() const { return m_to; }
    // True when the list and the marks were cleared.
    bool SetPartner(const QString& code);
    bool SetFrom(const QDate& d);
    bool SetTo(const QDate& d);

    // "Selecteaza": lists the notes of the partner and period.
    TOutcome Select();
    const std::vector<TDeliveryNote>& Notes() const { return m_notes; }
    bool Listed() const { return m_listed; }

    // Double click or Space on a row.
    void ToggleMark(int row);
    bool IsMarked(int row) const;
    const QSet<double>& Marks() const { return m_marks; }

    // "Consolideaza".
    TConsolidationResult Consolidate();

private:
    void clearList();

    const TConsolidationSide& m_side;
    TNoteConsolidation m_service;
    QString m_partner;
    QDate m_from;
    QDate m_to;
    bool m_listed = false;
    QString m_listedPartner;
    QDate m_listedFrom;
    QDate m_listedTo;
    std::vector<TDeliveryNote> m_notes;
    QSet<double> m_marks;
};
