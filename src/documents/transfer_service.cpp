#include "documents/transfer_service.h"
#include "documents/sql_values.h"

#include "catalogs/article_catalog.h"
#include "documents/counters.h"
#include "documents/doc_checks.h"
#include "documents/doc_policy.h"
#include "documents/receipt_service.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

using namespace DocSql;

struct IssueHeader {
    QDate RegDate;
    std::optional<double> Number;
    QString Tip;
    QDate Date;
    QString Client;
    QDate DueDate;
    QString Agent;
};

std::optional<IssueHeader> readHeader(TDatabase& db, double contor)
{
    QSqlQuery q = db.Exec(R"(SELECT "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Data_scadenta", "Agent"
                             FROM "Doc_out" WHERE "Contor" = ?)",
                          {contor});
    if (!q.next()) return std::nullopt;
    IssueHeader h;
    h.RegDate = toDate(q.value(0));
    h.Number = optNum(q.value(1));
    h.Tip = str(q.value(2));
    h.Date = toDate(q.value(3));
    h.Client = str(q.value(4));
    h.DueDate = toDate(q.value(5));
    h.Agent = str(q.value(6));
    return h;
}

// What a line brings to the receipt.
struct MovedLine {
    QString Warehouse, Group, Article, Lot;
    double Price = 0;
    double Qty = 0;
};

std::vector<MovedLine> issueLines(TDatabase& db, double contor)
{
    std::vector<MovedLine> lines;
    QSqlQuery q = db.Exec(R"(SELECT "Cod_gestiune", "Cod_grupa", "Cod_articol", "Lot", "Pret_achizitie", "Cantitate"
                             FROM "Item_out" WHERE "Contor" = ? ORDER BY "Contor_secundar")",
                          {contor});
    while (q.next())
        lines.push_back({str(q.value(0)), str(q.value(1)), str(q.value(2)), str(q.value(3)), q.value(4).toDouble(),
                         q.value(5).toDouble()});
    return lines;
}

}  // namespace

TTransferService::TTransferService(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today)
    : m_db(db), m_settings(settings), m_user(std::move(user)), m_today(today)
{
}

TTransferFlags TTransferService::Flags(double contor) const
{
    TTransferFlags f;
    const auto h = readHeader(m_db, contor);
    if (!h) return f;
    f.ClearsClient = !h->Client.trimmed().isEmpty();
    f.ChangesType = h->Tip != DocType::DispatchNote;
    f.ChangesPrices =
        m_db.Scalar(R"(SELECT 1 FROM "Item_out" WHERE "Contor" = ?
                       AND COALESCE("Pret_vinzare", 0) <> COALESCE("Pret_achizitie", 0))",
                    {contor})
            .isValid();
    return f;
}

QString TransferMsg::AlreadyTransferred(double receiptContor)
{
    return QStringLiteral("Documentul a fost deja transferat (documentul de intrare nr. %1)!")
        .arg(QString::number(receiptContor, 'f', 0));
}

std::optional<double> TTransferService::TransferReceipt(double contor) const
{
    const QVariant v =
        m_db.Scalar(R"(SELECT "Contor" FROM "Doc_in" WHERE "Contor_out" = ? ORDER BY "Contor" LIMIT 1)", {contor});
    if (!v.isValid()) return std::nullopt;
    return v.toDouble();
}

QStringList TTransferService::SourceWarehouses(double contor) const
{
    QStringList codes;
    QSqlQuery q = m_db.Exec(R"(SELECT DISTINCT "Cod_gestiune" FROM "Item_out" WHERE "Contor" = ? ORDER BY "Cod_gestiune")",
                            {contor});
    while (q.next()) codes << q.value(0).toString();
    return codes;
}

TOutcome TTransferService::Check(double contor) const
{
    const auto h = readHeader(m_db, contor);
    if (!h) return TOutcome::Refused(DocMsg::NoLines);
    if (auto o = CheckRights(DocPolicy::Issue(), m_user, h->Agent); !o) return o;
    if (!m_db.Scalar(R"(SELECT 1 FROM "Item_out" WHERE "Contor" = ?)", {contor}).isValid())
        return TOutcome::Refused(DocMsg::NoLines);
    if (const auto receipt = TransferReceipt(contor)) return TOutcome::Refused(TransferMsg::AlreadyTransferred(*receipt));
    return TOutcome::Success();
}

TTransferResult TTransferService::Transfer(double contor, const TTransferTarget& target)
{
    TTransferResult r;
    try {
        TTransaction tr(m_db);
        // Two programs transferring the same document wait for each other here: the second
        // finds the first one's receipt.
        LockDocument(m_db, "Doc_out", contor);
        // The rights first; nothing is read for a document the user may not change.
        if (auto o = Check(contor); !o) {
            r.Outcome = o;
            return r;
        }
        if (target.Warehouse.trimmed().isEmpty() ||
            !m_db.Scalar(R"(SELECT 1 FROM "Gest" WHERE "Cod" = ?)", {target.Warehouse}).isValid()) {
            r.Outcome = TOutcome::Refused(TransferMsg::NoTarget);
            return r;
        }
        const IssueHeader h = *readHeader(m_db, contor);
        const TTransferFlags flags = Flags(contor);

        // The issue header: no due date; no client; a dispatch note, with its explanation
        // when it becomes one. A document that stops being an invoice or a receipt loses its
        // own payment row and its fiscal-receipt number row, as a change of kind does.
        QString set = R"("Data_scadenta" = NULL)";
        if (flags.ClearsClient) set += R"(, "Client" = NULL)";
        if (flags.ChangesType || flags.ClearsClient) {
            set += R"(, "Tip" = 'AE', "Explicatie" = ?)";
            m_db.Exec(QString(R"(UPDATE "Doc_out" SET %1 WHERE "Contor" = ?)").arg(set),
                      {QString(TransferMsg::ReceiptExplanation), contor});
        } else {
            m_db.Exec(QString(R"(UPDATE "Doc_out" SET %1 WHERE "Contor" = ?)").arg(set), {contor});
        }
        if (flags.ChangesType) {
            m_db.Exec(R"(DELETE FROM "Clnpay" WHERE "Nrcrt" IN (SELECT MIN("Nrcrt") FROM "Clnpay" WHERE "Cod_client" = ?
                         AND "Contor_document" = ? AND "Data_platii" = ?) AND "Contor_document" = ?)",
                      {keyText(h.Client), contor, date(h.RegDate), contor});
            // The fiscal-receipt row goes only with a receipt's own number; one drawn for an
            // invoice with receipt stays, so a reprint shows the same numbers.
            if (h.Tip == DocType::Receipt) m_db.Exec(R"(DELETE FROM "Cfser" WHERE "Contor" = ?)", {contor});
        }

        // The receipt: the document's dates and number, "AE", "Transfer".
        TReceiptService receipts(m_db, m_settings, m_user, m_today);
        const ReceiptNewResult made = receipts.NewDocument(h.RegDate);
        if (!made.Outcome) {
            r.Outcome = made.Outcome;
            return r;
        }
        const double receipt = made.Header.Contor;
        m_db.Exec(R"(UPDATE "Doc_in" SET "Numar" = ?, "Tip" = 'AE', "Data" = ?, "Explicatie" = ?, "Contor_out" = ?
                     WHERE "Contor" = ?)",
                  {num(h.Number), date(h.Date), QString(TransferMsg::ReceiptExplanation), contor, receipt});

        // The issue lines at purchase price, without VAT; their key and quantity stay, so
        // their stock does not move.
        m_db.Exec(R"(UPDATE "Item_out" SET "Pret_vinzare" = "Pret_achizitie", "TVA" = 0, "Pret_vz_echiv_USD" = 0
                     WHERE "Contor" = ? AND NOT (COALESCE("Pret_vinzare", 0) = COALESCE("Pret_achizitie", 0)
                     AND "TVA" IS NOT NULL AND "TVA" = 0 AND COALESCE("Pret_vz_echiv_USD", 0) = 0))",
                  {contor});

        // One receipt line per issue line, in line order, at the target warehouse and the
        // same purchase price and lot, VAT 0, the article's goods and input-VAT accounts.
        const QString agent = target.AgentChosen ? target.Agent.trimmed() : QString();
        for (const MovedLine& l : issueLines(m_db, contor)) {
            ReceiptLine line;
            line.Contor = receipt;
            line.Warehouse = target.Warehouse;
            line.Group = l.Group;
            line.Article = l.Article;
            line.Lot = l.Lot;
            line.Qty = l.Qty;
            line.LeiPrice = l.Price;
            line.Agent = agent;
            if (const auto art = ReadArticle(m_db, {l.Group, l.Article})) {
                line.GoodsAccount = art->Cont_marfa;
                line.VatAccount = art->Cont_TVA_Intrari;
            }
            if (const ReceiptLinePostResult posted = receipts.PostLine(line); !posted.Outcome) {
                r.Outcome = posted.Outcome;
                return r;
            }
        }
        tr.Commit();
        r.ReceiptContor = receipt;
    } catch (const EDatabaseError& e) {
        const auto* engine = dynamic_cast<const EDBEngineError*>(&e);
        r.Outcome = TOutcome::Refused(QString(TransferMsg::AccessError) + "\n" + (engine ? engine->EngineText() : e.Message()));
        r.IsError = true;
        r.ReceiptContor = 0;
    }
    return r;
}
