#include "documents/transfer_service.h"

#include "documents/counters.h"
#include "documents/doc_checks.h"
#include "documents/doc_policy.h"
#include "platform/db/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

QVariant keyText(const QString& s) { return QVariant(s.isNull() ? QStringLiteral("") : s); }
QVariant text(const QString& s)
{
    return s.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}
QVariant date(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }
QVariant num(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)); }
QString str(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
std::optional<double> optNum(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toDouble();
}
QDate toDate(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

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

// What a line brings to the receipt, and what identifies it there.
struct MovedLine {
    QString Warehouse, Group, Article, Lot;
    double Price = 0;
    double Qty = 0;
    bool operator==(const MovedLine&) const = default;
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

// The default receipt writer: the receipt tables and the receipt variant of the stock rule.
class TReceiptTables : public TTransferReceipts {
public:
    TReceiptTables(TDatabase& db, const TSettings& settings) : m_db(db), m_stock(db, settings) {}

    double NewReceipt(const TTransferReceiptHeader& h, std::optional<TRefusal>& refusal) override
    {
        const TCounterDraw draw = TDocCounters(m_db).Draw(TCounterKind::In);
        if (!draw.Ok()) {
            refusal = draw.Refusal;
            return 0;
        }
        m_db.Exec(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Explicatie")
                     VALUES (?, ?, ?, ?, ?, ?))",
                  {draw.Contor, date(h.RegDate), num(h.Number), QStringLiteral("AE"), date(h.Date),
                   QString(TransferMsg::ReceiptExplanation)});
        return draw.Contor;
    }

    void AddLine(const TTransferReceiptLine& l) override
    {
        // The accounts come from the article's catalog row (none when it has no row).
        m_db.Exec(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Lot",
                                            "Cantitate", "Pret_achizitie_lei", "TVA", "Cont_marfa", "Cont_TVA_Intrari",
                                            "Agent")
                     VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0,
                             (SELECT "Cont_marfa" FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?),
                             (SELECT "Cont_TVA_Intrari" FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?), ?))",
                  {l.Contor, l.ContorSec, text(l.Key.Warehouse), text(l.Key.Group), text(l.Key.Article), text(l.Key.Lot),
                   l.Qty, l.Key.Price, keyText(l.Key.Group), keyText(l.Key.Article), keyText(l.Key.Group),
                   keyText(l.Key.Article), text(l.Key.Agent)});
        m_stock.Apply(StockRule(TStockVariant::Receipt), l.Key, l.Qty);
    }

private:
    TDatabase& m_db;
    TStockService m_stock;
};

}  // namespace

QString TransferMsg::AlreadyTransferred(double receiptContor)
{
    return QStringLiteral("Documentul a fost deja transferat (documentul de intrare nr. %1)!")
        .arg(QString::number(receiptContor, 'f', 0));
}

std::unique_ptr<TTransferReceipts> DefaultTransferReceipts(TDatabase& db, const TSettings& settings)
{
    return std::make_unique<TReceiptTables>(db, settings);
}

TTransferService::TTransferService(TDatabase& db, const TSettings& settings, TLoggedUser user)
    : m_db(db), m_settings(settings), m_user(std::move(user)), m_receipts(DefaultTransferReceipts(db, settings))
{
}

TTransferService::~TTransferService() = default;

void TTransferService::SetReceipts(std::unique_ptr<TTransferReceipts> receipts) { m_receipts = std::move(receipts); }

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

std::optional<double> TTransferService::TransferReceipt(double contor) const
{
    const auto h = readHeader(m_db, contor);
    if (!h) return std::nullopt;
    QString sql = R"(SELECT "Contor" FROM "Doc_in" WHERE "Tip" = 'AE' AND "Explicatie" = ?
                     AND "Data_inregistrarii" = ? AND "Data" = ? AND )";
    QVariantList params{QString(TransferMsg::ReceiptExplanation), date(h->RegDate), date(h->Date)};
    if (h->Number) {
        sql += R"("Numar" = ?)";
        params << *h->Number;
    } else {
        sql += R"("Numar" IS NULL)";
    }
    sql += R"( ORDER BY "Contor")";
    std::vector<double> candidates;
    {
        QSqlQuery q = m_db.Exec(sql, params);
        while (q.next()) candidates.push_back(q.value(0).toDouble());
    }
    if (candidates.empty()) return std::nullopt;
    const std::vector<MovedLine> issued = issueLines(m_db, contor);
    for (double receipt : candidates) {
        std::vector<MovedLine> received;
        QSqlQuery q = m_db.Exec(R"(SELECT "Cod_grupa", "Cod_articol", "Lot", "Pret_achizitie_lei", "Cantitate"
                                   FROM "Item_in" WHERE "Contor" = ? ORDER BY "Contor_secundar")",
                                {receipt});
        while (q.next())
            received.push_back({QString(), str(q.value(0)), str(q.value(1)), str(q.value(2)), q.value(3).toDouble(),
                                q.value(4).toDouble()});
        if (received.size() != issued.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < issued.size(); ++i) {
            MovedLine a = issued[i];
            a.Warehouse.clear();
            same = a == received[i];
        }
        if (same) return receipt;
    }
    return std::nullopt;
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
            m_db.Exec(R"(DELETE FROM "Cfser" WHERE "Contor" = ?)", {contor});
        }

        // The receipt header.
        std::optional<TRefusal> refusal;
        const double receipt = m_receipts->NewReceipt({h.RegDate, h.Number, h.Date}, refusal);
        if (refusal) {
            r.Outcome = TOutcome{refusal};
            return r;
        }

        // The issue lines at purchase price, without VAT; their key and quantity stay, so
        // their stock does not move.
        m_db.Exec(R"(UPDATE "Item_out" SET "Pret_vinzare" = "Pret_achizitie", "TVA" = 0, "Pret_vz_echiv_USD" = 0
                     WHERE "Contor" = ? AND NOT (COALESCE("Pret_vinzare", 0) = COALESCE("Pret_achizitie", 0)
                     AND "TVA" IS NOT NULL AND "TVA" = 0 AND COALESCE("Pret_vz_echiv_USD", 0) = 0))",
                  {contor});

        // One receipt line per issue line, in line order, numbered from 0.
        const QString agent = target.AgentChosen ? target.Agent.trimmed() : QString();
        double sec = 0;
        for (const MovedLine& l : issueLines(m_db, contor)) {
            m_receipts->AddLine({receipt, sec, StockKey{target.Warehouse, l.Group, l.Article, l.Price, l.Lot, agent}, l.Qty});
            sec += 1;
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
