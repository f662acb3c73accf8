/*
 * Holds the purchase order being edited and turns the window's actions into calls of the order
 * service. Typed line fields gather in m_line without any check; PostLine hands them to the
 * service, which checks and stores them, and then reads the lines again. The supplier is the
 * exception among the header fields, stored as soon as it is set, because the service takes a
 * line's supplier from the stored header. Closing and printing go through PostPending, so a
 * refusal there stops them.
 */
#include "documents/order_editor_model.h"

#include "documents/doc_checks.h"
#include "documents/entry_values.h"
#include "platform/db/database.h"

#include <algorithm>

TOrderEditorModel::TOrderEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                                     Hooks hooks)
    : TDocumentEditorModelOf(db, settings, std::move(user), today,
                             {QStringLiteral("Doc_Com"), QString(), QStringLiteral("Comenzi"), QString()},
                             std::move(hooks), &OrderHeader::Date, db, settings)
{
}

// ---------------------------------------------------------------- documents

int TOrderEditorModel::Position() const
{
    // Counts the orders up to and including this one by `Contor`: with 3, 7 and 9 on file, order 7
    // is at position 2. Without a current order it is 0.
    if (!m_header) return 0;
    return m_db.Scalar(R"(SELECT COUNT(*) FROM "Doc_Com" WHERE "Contor" <= ?)", {m_header->Contor}).toInt();
}

// A new order is counted too, since the service's NewDocument inserts its row at once; hence
// CloseQuery compares with 1, not 0.
int TOrderEditorModel::DocumentCount() const { return m_db.Scalar(R"(SELECT COUNT(*) FROM "Doc_Com")").toInt(); }

// ---------------------------------------------------------------- header

TOutcome TOrderEditorModel::SetSupplier(const QString& codeText)
{
    if (!m_header) return TOutcome::Refused({});
    const QString code = codeText.trimmed();
    if (!code.isEmpty() && !m_svc.SupplierExists(code)) return TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
    if (code == m_header->Supplier) return TOutcome::Success();
    // Stored at once: the lines typed next are kept on order under it.
    if (auto o = m_svc.SetSupplier(m_header->Contor, code); !o) return o;
    // Changed only after the service accepted the code, so a refusal leaves the header showing the
    // stored supplier.
    m_header->Supplier = code;
    return TOutcome::Success();
}

// A new line still being typed counts as content: the order then goes to PostPending although
// m_lines is empty.
TOutcome TOrderEditorModel::CloseQuery()
{
    // A new order without lines is cancelled only while no other order is on file, and
    // only once "Sterg documentul curent?" is answered OK (Cancel keeps the window open).
    // With other orders on file it is saved like any order: its checks refuse it with their
    // message and the window stays open, so nothing the user typed goes without a word.
    if (m_header && m_isNew && m_lines.empty() && !(m_lineEditing && m_lineIsNew) && DocumentCount() <= 1) {
        if (ask(DocMsg::ConfirmDelete, mtConfirmation, mbOKCancel) != mrOk) return TOutcome::Refused({});
        CancelLine();
        return dropNewDocument();
    }
    return PostPending();
}

TOutcome TOrderEditorModel::Print()
{
    if (!m_header) return TOutcome::Success();
    if (auto o = PostPending(); !o) return o;
    // The hook gets nothing but the `Contor`, so what was typed has to be stored before it runs.
    if (m_hooks.Print) m_hooks.Print(m_header->Contor);
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

TOutcome TOrderEditorModel::beginNewLine()
{
    TDocumentEditorModelOf::beginNewLine();
    // Set after the base call, so that nothing done there to the line can replace it.
    m_line.Agent = m_lastAgent;
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::SetLineField(const QString& f, const QVariant& value)
{
    if (!m_lineEditing) return TOutcome::Refused({});
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (f == "Cod_grupa")
        m_line.Group = text;
    else if (f == "Cod_articol")
        m_line.Article = text;
    else if (f == "Cantitate_solicitata")
        m_line.Qty = DocEntry::NumberFrom(value);
    else if (f == "Cod_Agent")
        m_line.Agent = text.toUpper();
    else
        return TOutcome::Refused({});
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::PostLine()
{
    if (!m_lineEditing) return TOutcome::Success();
    // A refusal returns before the remembered agent or the line list changes. The row is looked up
    // by `Contor_secundar` after the reload, since its position may differ.
    OrderLinePostResult r = m_svc.PostLine(m_line);
    if (!r.Outcome) return r.Outcome;
    m_lastAgent = r.Line.Agent;
    linePosted(r.Line);
    reloadLines();
    m_currentRow = LineRow(m_line.ContorSec);
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::pickedArticle(const TArticleKey& article)
{
    m_line.Group = article.Group;
    m_line.Article = article.Code;
    return TOutcome::Success();
}

std::function<TOutcome(const TArticleKey&)> TOrderEditorModel::selectionLine()
{
    // Copied once, before the insertion starts: PostLine changes m_lastAgent, and every chosen
    // article must get the same agent.
    const QString agent = m_lineEditing ? m_line.Agent : m_lastAgent;
    return [this, agent](const TArticleKey& k) {
        m_line.Group = k.Group;
        m_line.Article = k.Code;
        m_line.Qty = 1;
        m_line.Agent = agent;
        return TOutcome::Success();
    };
}

// ---------------------------------------------------------------- computed fields

QString TOrderEditorModel::ArticleName(const QString& group, const QString& code) const
{
    if (code.isEmpty()) return {};
    // A missing article and an empty name both give a null value here, shown as blank text.
    const QVariant v = m_db.Scalar(R"(SELECT "Denumire" FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?)", {group, code});
    return v.isNull() ? QString() : v.toString();
}

QString TOrderEditorModel::ArticleUnit(const QString& group, const QString& code) const
{
    if (code.isEmpty()) return {};
    const QVariant v =
        m_db.Scalar(R"(SELECT "Unitate_masura" FROM "Catalog" WHERE "Grupa" = ? AND "Cod" = ?)", {group, code});
    return v.isNull() ? QString() : v.toString();
}

QString TOrderEditorModel::AgentName(const QString& code) const
{
    if (code.isEmpty()) return {};
    const QVariant v = m_db.Scalar(R"(SELECT "Name" FROM "User" WHERE "Init" = ?)", {code});
    return v.isNull() ? QString() : v.toString();
}
