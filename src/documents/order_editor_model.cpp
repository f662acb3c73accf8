#include "documents/order_editor_model.h"

#include "documents/doc_checks.h"
#include "documents/entry_values.h"
#include "platform/db/database.h"

#include <algorithm>

TOrderEditorModel::TOrderEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                                     Hooks hooks)
    : TDocumentEditorModel(db, settings, std::move(user), today,
                           {QStringLiteral("Doc_Com"), QString(), QStringLiteral("Comenzi"), QString()}),
      m_svc(db, settings), m_hooks(std::move(hooks))
{
}

// ---------------------------------------------------------------- documents

TOutcome TOrderEditorModel::Load(double contor)
{
    auto h = m_svc.ReadHeader(contor);
    if (!h) return TOutcome::Refused({});
    m_header = h;
    documentShown(false);
    reloadLines();
    m_currentRow = m_lines.empty() ? -1 : 0;
    return TOutcome::Success();
}

void TOrderEditorModel::reloadLines()
{
    m_lines = m_header ? m_svc.ReadLines(m_header->Contor) : std::vector<OrderLine>{};
    if (m_currentRow >= int(m_lines.size())) m_currentRow = int(m_lines.size()) - 1;
}

int TOrderEditorModel::Position() const
{
    if (!m_header) return 0;
    return m_db.Scalar(R"(SELECT COUNT(*) FROM "Doc_Com" WHERE "Contor" <= ?)", {m_header->Contor}).toInt();
}

int TOrderEditorModel::DocumentCount() const { return m_db.Scalar(R"(SELECT COUNT(*) FROM "Doc_Com")").toInt(); }

void TOrderEditorModel::clearDocument()
{
    m_header.reset();
    documentShown(false);
    m_lines.clear();
    m_currentRow = -1;
}

// ---------------------------------------------------------------- header

TOutcome TOrderEditorModel::SetSupplier(const QString& codeText)
{
    if (!m_header) return TOutcome::Refused({});
    const QString code = codeText.trimmed();
    if (!code.isEmpty() && !m_svc.SupplierExists(code)) return TOutcome::Refused(OrderMsg::SupplierFirst, "Cod_Furnizor");
    if (code == m_header->Supplier) return TOutcome::Success();
    // Stored at once: the lines typed next are kept on order under it.
    if (auto o = m_svc.SetSupplier(m_header->Contor, code); !o) return o;
    m_header->Supplier = code;
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::NewDocument()
{
    if (auto o = saveBeforeNew(); !o) return o;
    OrderNewResult r = m_svc.NewDocument(m_lastRegDate);
    if (!r.Outcome) return r.Outcome;
    m_header = r.Header;
    documentShown(true);
    m_lines.clear();
    m_currentRow = -1;
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::PostHeader()
{
    if (!m_header) return TOutcome::Success();
    if (auto o = m_svc.PostHeader(*m_header); !o) return o;
    m_isNew = false;
    m_headerModified = false;
    m_lastRegDate = m_header->Date;
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::CancelHeader()
{
    if (!m_header) return TOutcome::Success();
    CancelLine();
    if (!m_isNew) return Load(m_header->Contor);
    return confirmRemoval([this] { return m_svc.DeleteDocument(m_header->Contor); });
}

TOutcome TOrderEditorModel::DeleteDocument()
{
    if (!m_header) return TOutcome::Success();
    return confirmRemoval([this] {
        CancelLine();
        return m_svc.DeleteDocument(m_header->Contor);
    });
}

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

TOutcome TOrderEditorModel::dropNewDocument()
{
    if (auto o = m_svc.DeleteDocument(m_header->Contor); !o) return o;
    clearDocument();
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::Print()
{
    if (!m_header) return TOutcome::Success();
    if (auto o = PostPending(); !o) return o;
    if (m_hooks.Print) m_hooks.Print(m_header->Contor);
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

TOutcome TOrderEditorModel::beginStoredLineEdit(int row)
{
    m_line = m_lines[size_t(row)];
    m_lineEditing = true;
    m_lineIsNew = false;
    m_currentRow = row;
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::beginNewLine()
{
    m_line = OrderLine{};
    m_line.Contor = m_header->Contor;
    m_line.Agent = m_lastAgent;
    m_lineEditing = true;
    m_lineIsNew = true;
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
    OrderLinePostResult r = m_svc.PostLine(m_line);
    if (!r.Outcome) return r.Outcome;
    m_lastAgent = r.Line.Agent;
    m_lineEditing = false;
    m_lineIsNew = false;
    m_line = r.Line;
    reloadLines();
    m_currentRow = LineRow(m_line.ContorSec);
    return TOutcome::Success();
}

void TOrderEditorModel::CancelLine()
{
    // Nothing of an edit is stored before it is posted.
    m_lineEditing = false;
    m_lineIsNew = false;
}

TOutcome TOrderEditorModel::PickArticle()
{
    if (!m_header || !m_hooks.CatLookup) return TOutcome::Refused({});
    if (!m_lineEditing) {
        if (auto o = m_currentRow >= 0 ? BeginLineEdit(m_currentRow) : NewLine(); !o) return o;
    }
    const auto chosen = m_hooks.CatLookup(m_line.Group, m_line.Article);
    if (!chosen || chosen->empty()) return TOutcome::Refused({});
    if (chosen->size() > 1) return InsertSelection(*chosen);
    m_line.Group = chosen->front().Group;
    m_line.Article = chosen->front().Code;
    return TOutcome::Success();
}

TOutcome TOrderEditorModel::InsertSelection(const std::vector<TArticleKey>& articles)
{
    if (!m_header || articles.empty()) return TOutcome::Refused({});
    // A stored line being edited keeps its own changes; a new line is used for the first article.
    if (m_lineEditing && !m_lineIsNew) {
        if (auto o = PostLine(); !o) return o;
    }
    const QString agent = m_lineEditing ? m_line.Agent : m_lastAgent;
    CancelLine();
    if (m_hooks.Status) m_hooks.Status("Inserez articolele selectate...");
    double first = 0;
    TOutcome result = TOutcome::Success();
    for (const TArticleKey& k : articles) {
        if (auto o = NewLine(); !o) {
            result = o;
            break;
        }
        m_line.Group = k.Group;
        m_line.Article = k.Code;
        m_line.Qty = 1;
        m_line.Agent = agent;
        if (auto o = PostLine(); !o) {
            result = o;
            break;
        }
        if (first == 0) first = m_line.ContorSec;
    }
    if (!result) CancelLine();
    if (first > 0) m_currentRow = LineRow(first);
    if (m_hooks.Status) m_hooks.Status(" OK.");
    return result;
}

// ---------------------------------------------------------------- computed fields

QString TOrderEditorModel::ArticleName(const QString& group, const QString& code) const
{
    if (code.isEmpty()) return {};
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
