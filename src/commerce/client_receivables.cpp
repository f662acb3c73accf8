#include "commerce/client_receivables.h"

#include "documents/doc_policy.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "platform/db/temp_table.h"

#include <QSqlQuery>
#include <algorithm>
#include <set>
#include <cmath>

namespace ReceivablesMsg {
QString BadInterval(const QDate& from, const QDate& to)
{
    return QStringLiteral("Interval de timp incorect (") + DateToStr(from) + " - " + DateToStr(to) + ") !";
}

QString NoDocuments(const TLoggedUser& user, const QDate& from, const QDate& to)
{
    return QStringLiteral("Nu exista facturi emise ") + (user.Level >= 1 ? " de " + user.Name : QString()) + " din " +
           DateToStr(from) + " pîna în " + DateToStr(to) + " !";
}

QString WindowCaption(const TLoggedUser& user, const QDate& from, const QDate& to)
{
    const QString text = "Facturi scadente emise din " + DateToStr(from) + " pîna în " + DateToStr(to);
    return user.Level >= 1 ? user.Name + ": " + text : text;
}
}  // namespace ReceivablesMsg

namespace {
TDatabase& privateOf(TDatabase& db)
{
    if (db.IsPrivate()) return db;
    if (TDatabase* p = db.PrivateDatabase()) return *p;
    return db;
}

TDatabase& mainOf(TDatabase& db) { return db.IsPrivate() && db.MainDatabase() ? *db.MainDatabase() : db; }

QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }
QVariant keyText(const QString& s) { return QVariant(s.isNull() ? QStringLiteral("") : s); }

QDate dateOf(const QVariant& v) { return v.isNull() ? QDate() : v.toDate(); }

TReceivableDoc docOf(const QSqlQuery& q)
{
    TReceivableDoc d;
    d.Client = q.value(0).toString();
    d.Contor = q.value(1).toDouble();
    d.Data = dateOf(q.value(2));
    d.Numar = q.value(3).toDouble();
    d.Tip = q.value(4).toString();
    d.DueDate = dateOf(q.value(5));
    d.Value = q.value(6).toDouble();
    d.Paid = q.value(7).toDouble();
    return d;
}
}  // namespace

TOutcome CheckReceivablesPeriod(const TReceivablesPeriod& period)
{
    if (period.From > period.To) return TOutcome::Refused(ReceivablesMsg::BadInterval(period.From, period.To));
    return TOutcome::Success();
}

bool IsSettled(double value, double paid, const TSettings& settings)
{
    return std::fabs(RoundDecimals(value - paid, settings.LeiDecimals)) <= settings.MoneyEpsilon;
}

void EnsureReceivableIndexes(TDatabase& db)
{
    TDatabase& main = mainOf(db);
    // Looked at once per database and run: reading the index list costs more than the
    // receivables of a small period.
    static std::set<std::pair<const TDatabase*, QString>> ensured;
    const auto key = std::make_pair(static_cast<const TDatabase*>(&main), main.Directory());
    if (ensured.count(key)) return;
    const TIndexDefs have = main.GetIndexDefs("Doc_out");
    const bool present = std::any_of(have.begin(), have.end(), [](const TIndexDef& d) {
        return d.Name.compare(QLatin1String("ByDocDate"), Qt::CaseInsensitive) == 0;
    });
    if (!present) {
        try {
            main.ExecRaw(QStringLiteral("CREATE INDEX IF NOT EXISTS \"Doc_out$ByDocDate\" ON \"Doc_out\" (\"Data\")"));
        } catch (const EDatabaseError&) {
            // another program created it at the same moment, or the table is busy: the query
            // is only slower without it, and the next opening tries again
            return;
        }
    }
    ensured.insert(key);
}

TClientReceivables::TClientReceivables(TDatabase& db, const TSettings& settings, const TLoggedUser& user)
    : m_db(mainOf(db)), m_settings(settings), m_user(user)
{
}

QString TClientReceivables::TableRef() const { return privateOf(m_db).TableRef(AnswerTable); }

void TClientReceivables::status(const char* text)
{
    if (OnStatus) OnStatus(QString::fromUtf8(text));
}

TOutcome TClientReceivables::Build(const TReceivablesPeriod& period)
{
    if (TOutcome o = CheckReceivablesPeriod(period); !o) return o;
    TDatabase& priv = privateOf(m_db);
    EnsureReceivableIndexes(m_db);

    // The documents of the period: invoices and fiscal receipts by their document date;
    // agents see their own; with a limit, due at the due date or else at registration.
    QString cond = QStringLiteral("D.\"Data\" >= ? AND D.\"Data\" <= ? AND D.\"Tip\" IN (?, ?)");
    QVariantList condParams{period.From, period.To, DocType::Invoice, DocType::FiscalReceipt};
    if (m_user.Level >= 1) {
        cond += QStringLiteral(" AND D.\"Agent\" = ?");
        condParams << keyText(m_user.Init);
    }
    if (period.DueBy) {
        cond += QStringLiteral(" AND COALESCE(D.\"Data_scadenta\", D.\"Data_inregistrarii\") <= ?");
        condParams << *period.DueBy;
    }

    status(ReceivablesMsg::SummingDocuments);
    {
        QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT 1 FROM \"Doc_out\" D WHERE %1 AND EXISTS "
                                                  "(SELECT 1 FROM \"Item_out\" I WHERE I.\"Contor\" = D.\"Contor\") LIMIT 1")
                                       .arg(cond),
                                   condParams);
        const bool any = q.next();
        q.finish();
        if (!any) {
            if (priv.IsKnownTable(AnswerTable)) priv.DropTable(AnswerTable);
            return TOutcome::Refused(ReceivablesMsg::NoDocuments(m_user, period.From, period.To));
        }
    }

    // Emptied when it is there from an earlier opening: no schema change, no catalog reload.
    CreateOrEmptyTable(priv, AnswerTable,
                       ParseFieldDefs("Client A30, Contor N, Data D, Numar N, Tip A3, Data_scadenta D, TVal N, TPVal N"),
                       {TIndexDef{QString(), "Client;Contor", ixPrimary | ixUnique}});
    status(ReceivablesMsg::SummingPayments);
    status(ReceivablesMsg::Matching);
    // One statement: the value of each document from its lines (a blank term counts 0),
    // the payments of its client up to the end of the period, the unpaid ones when asked.
    // The documents drive the join (CROSS JOIN keeps SQLite from walking every line of
    // every document first); the payments are summed once, in one pass, and joined; the
    // rows go in by the answer table's key, so its index grows at one end.
    QVariantList params{period.To};
    params << condParams;
    QString unpaid;
    if (period.OnlyUnpaid) {
        status(ReceivablesMsg::SelectingUnpaid);
        unpaid = QStringLiteral(" WHERE ABS(ROUND(CAST(G.v - G.p AS NUMERIC), ?)) > ?");
        params << m_settings.LeiDecimals << m_settings.MoneyEpsilon;
    }
    const QString sql =
        QStringLiteral(
            "INSERT INTO %1 (\"Client\", \"Contor\", \"Data\", \"Numar\", \"Tip\", \"Data_scadenta\", \"TVal\", \"TPVal\") "
            "SELECT G.c, G.k, G.d, G.n, G.t, G.s, G.v, G.p FROM ("
            " SELECT COALESCE(D.\"Client\", '') AS c, D.\"Contor\" AS k, D.\"Data\" AS d, D.\"Numar\" AS n,"
            "  D.\"Tip\" AS t, D.\"Data_scadenta\" AS s,"
            "  SUM(COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_vinzare\", 0) + COALESCE(I.\"TVA\", 0)) AS v,"
            "  COALESCE(MAX(P.s), 0) AS p"
            " FROM \"Doc_out\" D CROSS JOIN \"Item_out\" I"
            " LEFT JOIN (SELECT \"Cod_client\", \"Contor_document\", SUM(\"Suma\") AS s FROM \"Clnpay\""
            "  WHERE \"Data_platii\" <= ? GROUP BY \"Cod_client\", \"Contor_document\") P"
            "  ON P.\"Cod_client\" = COALESCE(D.\"Client\", '') AND P.\"Contor_document\" = D.\"Contor\""
            " WHERE I.\"Contor\" = D.\"Contor\" AND %2"
            " GROUP BY D.\"Contor\", D.\"Client\", D.\"Data\", D.\"Numar\", D.\"Tip\", D.\"Data_scadenta\""
            ") G%3 ORDER BY G.c, G.k")
            .arg(TableRef(), cond, unpaid);
    try {
        m_db.ExecRaw(sql, params);
    } catch (...) {
        priv.DropTable(AnswerTable);
        throw;
    }
    status(ReceivablesMsg::Done);
    return TOutcome::Success();
}

QString TClientReceivables::ClientsSql(const QString& placeholder) const
{
    return QStringLiteral(
               "SELECT X.\"Client\", X.\"Nume_client\" FROM ("
               "SELECT A.\"Client\" AS \"Client\", COALESCE(C.\"Nume_client\", CASE WHEN A.\"Client\" = '' "
               "THEN CAST(%3 AS VARCHAR(255)) ELSE A.\"Client\" END) AS \"Nume_client\" "
               "FROM (SELECT DISTINCT \"Client\" FROM %1) A LEFT JOIN \"Client\" C ON C.\"Cod_client\" = A.\"Client\") X "
               "ORDER BY X.\"Nume_client\"%2, X.\"Client\"")
        .arg(TableRef(), m_db.collationClause(), placeholder);
}

std::vector<TReceivableClient> TClientReceivables::Clients() const
{
    std::vector<TReceivableClient> out;
    QSqlQuery q = m_db.ExecRaw(ClientsSql(), {ReceivablesMsg::NoClient});
    while (q.next()) out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::vector<TReceivableDoc> TClientReceivables::Documents(const QString& client) const
{
    std::vector<TReceivableDoc> out;
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT \"Client\", \"Contor\", \"Data\", \"Numar\", \"Tip\", \"Data_scadenta\", "
                                              "\"TVal\", \"TPVal\" FROM %1 WHERE \"Client\" = ? ORDER BY \"Data\", \"Contor\"")
                                   .arg(TableRef()),
                               {keyText(client)});
    while (q.next()) out.push_back(docOf(q));
    return out;
}

TReceivableTotals TClientReceivables::Totals(const std::optional<QString>& client) const
{
    QVariantList params;
    QString where;
    if (client) {
        where = QStringLiteral(" WHERE \"Client\" = ?");
        params << keyText(*client);
    }
    QSqlQuery q = m_db.ExecRaw(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(\"TVal\"), 0), COALESCE(SUM(\"TPVal\"), 0) FROM %1%2").arg(TableRef(), where),
        params);
    TReceivableTotals t;
    if (q.next()) {
        t.Documents = q.value(0).toInt();
        t.Value = q.value(1).toDouble();
        t.Paid = q.value(2).toDouble();
    }
    return t;
}

TOutcome TClientReceivables::CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount)
{
    // A payment of 0 pays nothing: it is refused like a missing amount.
    if (!date || !date->isValid() || !amount || *amount == 0)
        return TOutcome::Refused(ReceivablesMsg::PaymentIncomplete);
    return TOutcome::Success();
}

TOutcome TClientReceivables::RecordPayment(const TClientPayment& p)
{
    const std::optional<QDate> date = p.Date.isValid() ? std::optional<QDate>(p.Date) : std::nullopt;
    if (TOutcome o = CheckPayment(date, p.Amount); !o) return o;
    TTransaction tr(m_db);
    m_db.Exec(QStringLiteral("INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Data_platii\", \"Suma\", "
                             "\"Comentariu\", \"Cont_contabil\") VALUES (?, ?, ?, ?, ?, ?)"),
              {keyText(p.Client), p.Contor, p.Date, *p.Amount, textOrNull(p.Comment), textOrNull(p.Account)});
    tr.Commit();
    return TOutcome::Success();
}

std::vector<TClientPayment> TClientReceivables::Payments(const QString& client, double contor) const
{
    std::vector<TClientPayment> out;
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT \"Cod_client\", \"Contor_document\", \"Data_platii\", \"Suma\", "
                                              "\"Comentariu\", \"Cont_contabil\" FROM \"Clnpay\" WHERE \"Cod_client\" = ? "
                                              "AND \"Contor_document\" = ? ORDER BY \"Data_platii\", \"Nrcrt\""),
                               {keyText(client), contor});
    while (q.next()) {
        TClientPayment p;
        p.Client = q.value(0).toString();
        p.Contor = q.value(1).toDouble();
        p.Date = dateOf(q.value(2));
        if (!q.value(3).isNull()) p.Amount = q.value(3).toDouble();
        p.Comment = q.value(4).toString();
        p.Account = q.value(5).toString();
        out.push_back(p);
    }
    return out;
}

TSeriesNumber TClientReceivables::ReceiptNumber(double contor, const QDate& paymentDate)
{
    return NextReceiptNumber(m_db, m_settings, contor, paymentDate);
}

void TClientReceivables::RefreshPaid(const TReceivablesPeriod& period, const QString& client, double contor)
{
    m_db.ExecRaw(QStringLiteral("UPDATE %1 SET \"TPVal\" = COALESCE((SELECT SUM(P.\"Suma\") FROM \"Clnpay\" P"
                                " WHERE P.\"Cod_client\" = ? AND P.\"Contor_document\" = ? AND P.\"Data_platii\" <= ?), 0)"
                                " WHERE \"Client\" = ? AND \"Contor\" = ?")
                     .arg(TableRef()),
                 {client, contor, period.To, client, contor});
}
