/*
 * Replaces marked delivery notes of a partner by one invoice, and keeps the state of the dialog
 * that asks for it. The model lists notes through the service, collects marks by document id and
 * hands them back with the partner and period of that listing. The service puts the marks in one
 * scratch table, drops those that no longer qualify, and maps old line keys to new line numbers in
 * a second one. The statements that copy, re-point, archive and delete then work from these two
 * tables inside one transaction. Table and field names come from TConsolidationSide.
 */
#include "commerce/note_consolidation.h"

#include "documents/doc_policy.h"
#include "documents/doc_taxes.h"
#include "documents/sql_values.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "platform/db/statement.h"

#include <QAtomicInt>
#include <QSqlQuery>
#include <algorithm>

namespace {
const int kConsolidationLockKey = 0x47500161;  // serialises consolidations across programs
// Gives scratch tables distinct names within the process; the increment is atomic, so two threads
// cannot draw the same suffix.
QAtomicInt g_scratchTables;

QString q(const QString& name) { return QuoteIdent(name); }

// Field names of a stored table, in stored order.
QStringList fieldNames(TDatabase& db, const QString& table)
{
    TFieldDefs fields;
    TIndexDefs indexes;
    db.CachedTableDefs(table, fields, indexes);
    QStringList out;
    for (const TFieldDef& f : fields) out << f.Name;
    return out;
}

// Declared ahead because insertRows uses it; the default prefix stands here and may not be
// repeated at the definition.
QStringList quoted(const QStringList& names, const QString& prefix = {});

// Inserts rows of `columns` values into `table` (its SQL spelling), many rows per statement:
// one round trip per chunk instead of one per row.
void insertRows(TDatabase& db, const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows)
{
    constexpr size_t kRowsPerStatement = 200;
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, quoted(columns).join(", "));
    const QString one = "(" + QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
    for (size_t at = 0; at < rows.size(); at += kRowsPerStatement) {
        // The last chunk takes what is left: 450 rows go out as 200, 200 and 50. With no rows the
        // loop body never runs, so no statement without values is sent.
        const size_t n = std::min(kRowsPerStatement, rows.size() - at);
        QVariantList params;
        params.reserve(qsizetype(n) * columns.size());
        // Values are appended row after row, in the order of the placeholders, so a row must hold
        // exactly one value per column.
        for (size_t i = at; i < at + n; ++i) params += rows[i];
        db.Exec(head + QStringList(qsizetype(n), one).join(", "), params);
    }
}

QStringList quoted(const QStringList& names, const QString& prefix)
{
    QStringList out;
    for (const QString& n : names) out << prefix + q(n);
    return out;
}

// A scratch table of the private place for one consolidation, dropped when done.
class TScratchTable {
public:
    TScratchTable(TDatabase& db, const QString& base, const QString& fields, const QString& key) : m_db(db)
    {
        // A private database is used directly, otherwise the one attached to it; with none
        // attached the table is made in the main database.
        m_priv = db.IsPrivate() ? &db : db.PrivateDatabase();
        if (!m_priv) m_priv = &db;
        m_name = QStringLiteral("%1_%2").arg(base).arg(++g_scratchTables);
        // A table left under this name by an earlier run would stand in the way of the creation
        // below.
        m_priv->DropTable(m_name);
        TIndexDefs indexes;
        indexes.push_back(TIndexDef(QString(), key, ixPrimary));
        m_priv->CreateTable(m_name, ParseFieldDefs(fields), indexes);
        m_ref = m_priv->TableRef(m_name);
    }
    ~TScratchTable()
    {
        // An exception leaving a destructor ends the program when another one is already
        // unwinding, so a failed drop is swallowed and the table stays behind.
        try {
            m_priv->DropTable(m_name);
        } catch (...) {
        }
    }
    const QString& Ref() const { return m_ref; }

private:
    TDatabase& m_db;
    TDatabase* m_priv = nullptr;
    QString m_name;
    QString m_ref;
};
}  // namespace

const TConsolidationSide& TConsolidationSide::Receipts()
{
    // Built on first use and kept until the program ends, so the service and the model can hold it
    // by reference.
    static const TConsolidationSide s = [] {
        TConsolidationSide d;
        d.Caption = ConsMsg::InCaption;
        d.DocTable = "Doc_in";
        d.ItemTable = "Item_in";
        d.ArchiveTable = "Av_in";
        d.ArchiveItemTable = "Avit_in";
        d.PartnerField = "Furnizor";
        d.ArchiveInvoiceField = "Contor_fact";
        d.PriceField = "Pret_achizitie_lei";
        d.Counter = TCounterKind::In;
        d.PaymentTables = {"Splpay", "Splvpay"};
        d.Serials = true;
        d.DueDateAndAgent = false;
        d.PartnerTable = "Furn";
        d.PartnerCodeField = "Cod_furnizor";
        d.PartnerNameField = "Nume_furnizor";
        d.PartnerOrderField = "Nume_furnizor";
        return d;
    }();
    return s;
}

const TConsolidationSide& TConsolidationSide::Issues()
{
    static const TConsolidationSide s = [] {
        TConsolidationSide d;
        d.Caption = ConsMsg::OutCaption;
        d.DocTable = "Doc_out";
        d.ItemTable = "Item_out";
        d.ArchiveTable = "Av_out";
        d.ArchiveItemTable = "Avit_out";
        d.PartnerField = "Client";
        d.ArchiveInvoiceField = "Contor_factura";
        d.PriceField = "Pret_vinzare";
        d.Counter = TCounterKind::Out;
        d.PaymentTables = {"Clnpay"};
        d.Serials = false;
        d.DueDateAndAgent = true;
        d.PartnerTable = "Client";
        d.PartnerCodeField = "Cod_client";
        d.PartnerNameField = "Nume_client";
        // Clients are listed by code, while the receipt side lists its suppliers by name.
        d.PartnerOrderField = "Cod_client";
        return d;
    }();
    return s;
}

// Database, side and settings are kept by reference and must outlive the service; the user and the
// day are copies.
TNoteConsolidation::TNoteConsolidation(TDatabase& db, const TConsolidationSide& side, const TSettings& settings,
                                       const TLoggedUser& user, const QDate& today)
    : m_db(db), m_side(side), m_settings(settings), m_user(user), m_today(today)
{
}

std::vector<TPartnerItem> TNoteConsolidation::Partners() const
{
    std::vector<TPartnerItem> out;
    QSqlQuery r = m_db.Exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                                .arg(q(m_side.PartnerCodeField), q(m_side.PartnerNameField), q(m_side.PartnerTable),
                                     q(m_side.PartnerOrderField) + m_db.collationClause()));
    while (r.next()) out.push_back({DocSql::str(r.value(0)), DocSql::str(r.value(1))});
    return out;
}

TNoteListing TNoteConsolidation::List(const QString& partner, const QDate& from, const QDate& to) const
{
    TNoteListing out;
    // A period of a single day passes, as only a start after the end is refused.
    if (to < from) {
        out.Refusal = TRefusal{QString(), QStringLiteral("From")};
        return out;
    }
    const bool issue = m_side.DueDateAndAgent;
    QString sql = QStringLiteral("SELECT \"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", %1, \"Explicatie\"")
                      .arg(q(m_side.PartnerField));
    if (issue) sql += QStringLiteral(", \"Data_scadenta\", \"Agent\"");
    sql += QStringLiteral(" FROM %1 WHERE \"Tip\" = ? AND \"Data\" >= ? AND \"Data\" <= ? AND %2 = ? ORDER BY \"Contor\"")
               .arg(q(m_side.DocTable), q(m_side.PartnerField));
    // Values are read by position below: 0 to 6 exist on both sides, 7 and 8 only when the issue
    // columns were added, so a new column has to keep these places.
    QSqlQuery r = m_db.Exec(sql, {DocType::DispatchNote, from, to, partner});
    while (r.next()) {
        TDeliveryNote n;
        n.Contor = r.value(0).toDouble();
        n.Registered = DocSql::toDate(r.value(1));
        n.Number = r.value(2).toDouble();
        n.Tip = DocSql::str(r.value(3));
        n.Date = DocSql::toDate(r.value(4));
        n.Partner = DocSql::str(r.value(5));
        n.Explanation = DocSql::str(r.value(6));
        if (issue) {
            n.Due = DocSql::toDate(r.value(7));
            n.Agent = DocSql::str(r.value(8));
        }
        out.Notes.push_back(n);
    }
    if (out.Notes.empty()) out.Refusal = TRefusal{ConsMsg::NoNotes, {}};
    return out;
}

TConsolidationResult TNoteConsolidation::Consolidate(const QString& partner, const QDate& from, const QDate& to,
                                                     const QSet<double>& marked)
{
    TConsolidationResult out;
    if (marked.isEmpty()) {
        out.Refusal = TRefusal{ConsMsg::NothingMarked, {}};
        return out;
    }
    // The engine error is caught ahead of the general one so that its own text reaches the
    // message. An EAbort goes on to the caller without becoming a refusal. Only the two database
    // handlers lead to the IsError line below, since a normal result returns from inside the try.
    try {
        return consolidate(partner, from, to, marked);
    } catch (const EAbort&) {
        throw;
    } catch (const EDBEngineError& e) {
        out.Refusal = TRefusal{ConsMsg::DbError + "\n<" + e.EngineText() + ">", {}};
    } catch (const EDatabaseError& e) {
        out.Refusal = TRefusal{ConsMsg::DbError + "\n<" + e.Message() + ">", {}};
    }
    out.IsError = true;
    return out;
}

TConsolidationResult TNoteConsolidation::consolidate(const QString& partner, const QDate& from, const QDate& to,
                                                     const QSet<double>& marked)
{
    TConsolidationResult out;
    // Scratch tables are made before the transaction (a schema change), filled inside it.
    TScratchTable notes(m_db, QStringLiteral("CONS_AV"), QStringLiteral("Contor N"), QStringLiteral("Contor"));
    // Maps an old line key to its number on the invoice (`Nou`) and its recomputed VAT.
    TScratchTable lines(m_db, QStringLiteral("CONS_IT"), QStringLiteral("Contor N, Contor_secundar N, Nou N, TVA N"),
                        QStringLiteral("Contor;Contor_secundar"));
    const QString doc = q(m_side.DocTable);
    const QString item = q(m_side.ItemTable);
    const QString inNotes = QStringLiteral(" IN (SELECT \"Contor\" FROM %1)").arg(notes.Ref());

    // Declared after the scratch tables and so destroyed before them: on any exit the transaction
    // is over by the time they are dropped.
    TTransaction tr(m_db);
    // Taken before the notes are checked, so that two consolidations cannot both find the same
    // note still live.
    LockForDrawing(m_db, kConsolidationLockKey);

    // The marked notes that are still notes of the partner and period listed.
    std::vector<QVariantList> markRows;
    QList<double> sortedMarks(marked.begin(), marked.end());
    // A QSet has no defined order; sorting makes the inserts the same from run to run. The line
    // order does not depend on it, as it comes from the ORDER BY below.
    std::sort(sortedMarks.begin(), sortedMarks.end());
    for (double c : sortedMarks) markRows.push_back({c});
    insertRows(m_db, notes.Ref(), {"Contor"}, markRows);
    // Marks that no longer qualify are dropped and the rest go on: with 10, 12 and 15 marked and
    // 12 consolidated elsewhere, 10 and 15 remain and Notes is 2. Only an empty remainder is
    // refused, before any live table is written.
    m_db.Exec(QStringLiteral("DELETE FROM %1 WHERE \"Contor\" NOT IN (SELECT \"Contor\" FROM %2 WHERE \"Tip\" = ? AND "
                             "\"Data\" >= ? AND \"Data\" <= ? AND %3 = ?)")
                  .arg(notes.Ref(), doc, q(m_side.PartnerField)),
              {DocType::DispatchNote, from, to, partner});
    out.Notes = m_db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(notes.Ref())).toInt();
    if (out.Notes == 0) {
        out.Refusal = TRefusal{ConsMsg::ConsolidatedMeanwhile, {}};
        return out;
    }

    // The lines in note and line order, numbered from 0, with their VAT from the catalog rate.
    std::vector<QVariantList> lineRows;
    {
        // The left join keeps lines whose article is not in the catalog. The CASE column tells
        // these from a catalog row with an empty rate, which counts as found and is read as rate
        // 0.
        QSqlQuery r = m_db.Exec(
            QStringLiteral("SELECT L.\"Contor\", L.\"Contor_secundar\", L.%1, L.\"Cantitate\", L.\"TVA\", C.\"Coef_TVA\", "
                           "CASE WHEN C.\"Cod\" IS NULL THEN 0 ELSE 1 END FROM %2 L LEFT JOIN \"Catalog\" C ON "
                           "C.\"Grupa\" = COALESCE(L.\"Cod_grupa\", '') AND C.\"Cod\" = COALESCE(L.\"Cod_articol\", '') "
                           "WHERE L.\"Contor\"%3 ORDER BY L.\"Contor\", L.\"Contor_secundar\"")
                .arg(q(m_side.PriceField), item, inNotes));
        double next = 0;
        while (r.next()) {
            const QVariant price = r.value(2), qty = r.value(3);
            QVariant vat = r.value(4);  // an article missing from the catalog keeps its VAT
            // The test for an empty price or quantity comes first, so such a line gets 0 even when
            // its article is missing from the catalog.
            if (price.isNull() || qty.isNull())
                vat = 0.0;
            else if (r.value(6).toInt() == 1)
                vat = LineTax(price.toDouble(), qty.toDouble(), r.value(5).toDouble(), m_settings.RoundToUnits);
            lineRows.push_back({r.value(0), r.value(1), next++, vat});
        }
    }
    out.Lines = int(lineRows.size());
    insertRows(m_db, lines.Ref(), {"Contor", "Contor_secundar", "Nou", "TVA"}, lineRows);
    // Expects the item table under the alias L; the mapping is then available as M.
    const QString mapJoin = QStringLiteral(" JOIN %1 M ON M.\"Contor\" = L.\"Contor\" AND M.\"Contor_secundar\" = "
                                           "L.\"Contor_secundar\"")
                                .arg(lines.Ref());

    // The invoice's id.
    const TCounterDraw draw = TDocCounters(m_db).Draw(m_side.Counter);
    if (!draw.Ok()) {
        out.Refusal = draw.Refusal;
        out.IsError = true;
        return out;
    }
    const double invoice = draw.Contor;

    // The invoice header.
    if (m_side.DueDateAndAgent)
        m_db.Exec(QStringLiteral("INSERT INTO %1 (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Data\", %2, "
                                 "\"Explicatie\", \"Data_scadenta\", \"Agent\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(doc, q(m_side.PartnerField)),
                  {invoice, m_today, DocType::Invoice, m_today, DocSql::text(partner), ConsMsg::Explanation, m_today,
                   DocSql::text(m_user.Init)});
    else
        m_db.Exec(QStringLiteral("INSERT INTO %1 (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Data\", %2, "
                                 "\"Explicatie\") VALUES (?, ?, ?, ?, ?, ?)")
                      .arg(doc, q(m_side.PartnerField)),
                  {invoice, m_today, DocType::Invoice, m_today, DocSql::text(partner), ConsMsg::Explanation});

    // The invoice lines: every field of the notes' lines, under the new id and numbers.
    const QStringList itemFields = fieldNames(m_db, m_side.ItemTable);
    QStringList selected;
    // The select list follows the stored field order, so it pairs by position with the column list
    // of the INSERT. Fields Contor, Contor_secundar, Cantitate, TVA give the parameter, M."Nou",
    // L."Cantitate", M."TVA". A field added to the table later is carried along without a change
    // here. The cast gives the parameter a type, which a bare one in a select list lacks.
    for (const QString& f : itemFields) {
        if (f.compare("Contor", Qt::CaseInsensitive) == 0)
            selected << QStringLiteral("CAST(? AS DOUBLE PRECISION)");
        else if (f.compare("Contor_secundar", Qt::CaseInsensitive) == 0)
            selected << QStringLiteral("M.\"Nou\"");
        else if (f.compare("TVA", Qt::CaseInsensitive) == 0)
            selected << QStringLiteral("M.\"TVA\"");
        else
            selected << "L." + q(f);
    }
    m_db.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 L%4")
                  .arg(item, quoted(itemFields).join(", "), selected.join(", "), mapJoin),
              {invoice});

    // Serial rows follow their lines.
    if (m_side.Serials) {
        const QString match = QStringLiteral("M.\"Contor\" = \"Serie\".\"Contor\" AND M.\"Contor_secundar\" = "
                                             "\"Serie\".\"ContorSec\"");
        // The expressions of an UPDATE see the row as it was, so the subquery still matches on the
        // old `Contor` although the same statement replaces it. Without the EXISTS, serial rows of
        // other documents would be moved to the invoice too.
        m_db.Exec(QStringLiteral("UPDATE \"Serie\" SET \"ContorSec\" = (SELECT M.\"Nou\" FROM %1 M WHERE %2), "
                                 "\"Contor\" = ? WHERE EXISTS (SELECT 1 FROM %1 M WHERE %2)")
                      .arg(lines.Ref(), match),
                  {invoice});
    }
    // Payments recorded against the notes now pay the invoice.
    for (const QString& pay : m_side.PaymentTables)
        m_db.Exec(QStringLiteral("UPDATE %1 SET \"Contor_document\" = ? WHERE \"Contor_document\"%2").arg(q(pay), inNotes),
                  {invoice});

    // The archive: the notes with the invoice's id, their lines as they were.
    const QStringList docFields = fieldNames(m_db, m_side.DocTable);
    QStringList archiveFields;
    // Only fields that both tables have are copied, so the archive may have fields of its own; the
    // invoice id is added separately in the statement below.
    for (const QString& f : fieldNames(m_db, m_side.ArchiveTable))
        if (docFields.contains(f, Qt::CaseInsensitive)) archiveFields << f;
    m_db.Exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %4, CAST(? AS DOUBLE PRECISION) FROM %5 D WHERE D.\"Contor\"%6")
                  .arg(q(m_side.ArchiveTable), quoted(archiveFields).join(", "), q(m_side.ArchiveInvoiceField),
                       quoted(archiveFields, "D.").join(", "), doc, inNotes),
              {invoice});
    QStringList archiveItemFields;
    for (const QString& f : fieldNames(m_db, m_side.ArchiveItemTable))
        if (itemFields.contains(f, Qt::CaseInsensitive)) archiveItemFields << f;
    // The invoice's lines are already in the item table, but their id is not among the notes, so
    // only the original lines are archived, with their old ids, numbers and VAT.
    m_db.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 L WHERE L.\"Contor\"%5")
                  .arg(q(m_side.ArchiveItemTable), quoted(archiveItemFields).join(", "),
                       quoted(archiveItemFields, "L.").join(", "), item, inNotes));

    // The notes leave the live tables; stock stays as the notes left it.
    m_db.Exec(QStringLiteral("DELETE FROM %1 WHERE \"Contor\"%2").arg(item, inNotes));
    m_db.Exec(QStringLiteral("DELETE FROM %1 WHERE \"Contor\"%2").arg(doc, inNotes));

    // An exception thrown here skips the commit, with all the writes done but none of them final.
    if (BeforeCommit) BeforeCommit();
    tr.Commit();
    // Set only once the commit has succeeded; if it throws, the caller's result keeps the id 0.
    out.Invoice = invoice;
    return out;
}

// ---- the dialog's model

TConsolidationModel::TConsolidationModel(TDatabase& db, const TConsolidationSide& side, const TSettings& settings,
                                         const TLoggedUser& user, const QDate& today)
    : m_side(side), m_service(db, side, settings, user, today), m_from(today.addDays(-30)), m_to(today)
{
}

void TConsolidationModel::clearList()
{
    // The partner and dates typed stay, and so do the listed ones, which Consolidate does not read
    // while m_listed is false.
    m_listed = false;
    m_notes.clear();
    m_marks.clear();
}

// A change of what the list was made for: the list and the marks go. True when there was one.
template <typename T>
static bool changeListed(T& field, const T& value, bool listed, const std::function<void()>& clear)
{
    if (value == field) return false;
    field = value;
    clear();
    // `listed` was passed by value, so it still tells whether a list was shown before clear()
    // reset the member. A first change after a listing answers true, a second one false, since
    // nothing is left to clear.
    return listed;
}

bool TConsolidationModel::SetPartner(const QString& code)
{
    return changeListed(m_partner, code, m_listed, [this] { clearList(); });
}

bool TConsolidationModel::SetFrom(const QDate& d)
{
    return changeListed(m_from, d, m_listed, [this] { clearList(); });
}

bool TConsolidationModel::SetTo(const QDate& d)
{
    return changeListed(m_to, d, m_listed, [this] { clearList(); });
}

TOutcome TConsolidationModel::Select()
{
    // Done before the query, so a refused selection leaves an empty list and not the notes of the
    // previous one.
    clearList();
    TNoteListing l = m_service.List(m_partner, m_from, m_to);
    if (!l.Ok()) return TOutcome{l.Refusal};
    m_notes = std::move(l.Notes);
    m_listed = true;
    // Consolidate sends these copies, so the service checks the marks against the same partner and
    // period that produced the list.
    m_listedPartner = m_partner;
    m_listedFrom = m_from;
    m_listedTo = m_to;
    return TOutcome::Success();
}

void TConsolidationModel::ToggleMark(int row)
{
    if (row < 0 || row >= int(m_notes.size())) return;
    const double c = m_notes[size_t(row)].Contor;
    // remove() answers whether the id was there, so a marked note is unmarked and any other is
    // marked. Marks hold document ids, not row numbers.
    if (!m_marks.remove(c)) m_marks.insert(c);
}

bool TConsolidationModel::IsMarked(int row) const
{
    // The bounds are tested first, so the index is not evaluated for a row outside the list.
    return row >= 0 && row < int(m_notes.size()) && m_marks.contains(m_notes[size_t(row)].Contor);
}

TConsolidationResult TConsolidationModel::Consolidate()
{
    if (!m_listed || m_marks.isEmpty()) {
        TConsolidationResult r;
        r.Refusal = TRefusal{ConsMsg::NothingMarked, {}};
        return r;
    }
    TConsolidationResult r = m_service.Consolidate(m_listedPartner, m_listedFrom, m_listedTo, m_marks);
    // After a refusal the list and the marks stay for another try; after a success the listed
    // notes are out of date, as those consolidated have left the live tables.
    if (r.Ok()) clearList();
    return r;
}
