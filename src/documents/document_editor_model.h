#pragma once
// What every document editor model shares, whatever its tables: which documents it shows
// and how the window walks them (first, prior, next, last, within the period shown), the
// period and the caption, the flags of the current document and of the line being edited,
// the last warehouse and registration date a new line or document starts from, the save of
// pending changes and the close rule. The issue, return and proforma model
// (issue_editor_model.h) and the receipt model (receipt_editor_model.h) derive from it;
// the document windows (editors/document_window.h) talk to it. `TDocumentEditorModelOf`
// below adds what a model over one header, line and service type does alike (the order
// and the receipt models).
#include "catalogs/article_catalog.h"
#include "frame/doc_outcome.h"
#include "documents/editor_dialogs.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TDatabase;
struct TSettings;

// Which documents an editor shows, as data.
struct TEditorDocuments {
    QString HeaderTable;  // the header table
    QString OwnFilter;    // SQL condition on it that picks this editor's documents (empty: every row)
    QString Caption;      // the window's caption without the period
    // The period after the caption: the format of its first day (text in double quotes is
    // kept as it is), the last day following as d.m.yy.
    QString PeriodFormat;
};

class TDocumentEditorModel {
public:
    enum TNavigate { First, Prior, Next, Last };

    TDocumentEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                         TEditorDocuments documents);
    virtual ~TDocumentEditorModel() = default;
    TDocumentEditorModel(const TDocumentEditorModel&) = delete;
    TDocumentEditorModel& operator=(const TDocumentEditorModel&) = delete;

    const TSettings& Settings() const { return m_settings; }

    // ---- which documents this editor shows
    // The newest own document, whatever the period (0 when none).
    double LastDocument() const;
    // Browsing the own documents (within the period when one is shown) in id order; 0 when none.
    double NeighbourDocument(double from, TNavigate how) const;

    // ---- current document
    // Goes to the newest own document, or starts a new one when there is none.
    TOutcome Open();
    virtual bool HasDocument() const = 0;
    // The id of the current document (0 when none).
    virtual double CurrentContor() const = 0;
    bool IsNewDocument() const { return m_isNew; }
    bool HeaderModified() const { return m_headerModified; }
    virtual TOutcome Load(double contor) = 0;

    // ---- header intents
    // Asks "Salvez documentul curent?" when the current document has changes.
    virtual TOutcome NewDocument() = 0;
    virtual TOutcome PostHeader() = 0;
    // A new document: "Sterg documentul curent?" and its removal; a stored one is read again.
    virtual TOutcome CancelHeader() = 0;
    // "Sterg documentul curent?", then the removal.
    virtual TOutcome DeleteDocument() = 0;

    // ---- lines (stored lines of the current document, in line-number order)
    virtual int LineCount() const = 0;
    virtual double LineContorSec(int row) const = 0;
    // The row of the stored line numbered `contorSec` (-1 when none).
    int LineRow(double contorSec) const;
    bool LineEditing() const { return m_lineEditing; }
    bool EditedLineIsNew() const { return m_lineIsNew; }
    const QString& LastWarehouse() const { return m_lastWarehouse; }
    // A stored line comes up in edit (the one already in edit answers success; another
    // line's pending edit refuses).
    TOutcome BeginLineEdit(int row);
    // The pending line is posted first.
    TOutcome NewLine();
    // Field names of the line table; a refusal leaves the field as it was.
    virtual TOutcome SetLineField(const QString& field, const QVariant& value) = 0;
    virtual TOutcome PostLine() = 0;
    // Drops the pending changes: nothing of an edit is stored before it is posted.
    virtual void CancelLine() = 0;
    // A new line in edit is dropped; a stored one is deleted with its effects once
    // "Stergeti inregistrarea?" is answered OK. The stored line in edit, when there is one,
    // is the line deleted; otherwise the one at `row`.
    TOutcome DeleteLine(int row);

    // ---- commands
    virtual TOutcome Totals() = 0;
    virtual TOutcome Print() = 0;
    // Saves pending changes (closing, the refresh timer): the line, then the header.
    TOutcome PostPending();
    // Closing the window: the pending changes are saved; a refusal keeps the window open.
    // A new document without lines is dropped (its number given back) unless it was
    // changed and "Salvez documentul curent?" is answered OK.
    virtual TOutcome CloseQuery();

    // ---- period view and caption
    // The caption, with the period when one is shown.
    QString Caption() const;
    bool PeriodActive() const { return m_periodActive; }
    QDate PeriodFirst() const { return m_periodFirst; }
    QDate PeriodLast() const { return m_periodLast; }
    void SetPeriod(const QDate& first, const QDate& last);
    void ShowAll() { m_periodActive = false; }

protected:
    virtual const TEditorDialogs& dialogs() const = 0;
    // The parts of the line intents that differ: called once the shared checks passed.
    virtual double editedContorSec() const = 0;
    virtual TOutcome beginStoredLineEdit(int row) = 0;
    virtual TOutcome beginNewLine() = 0;
    // Whether a stored line may be deleted (before anything of the edit is dropped).
    virtual TOutcome mayDeleteLine() { return TOutcome::Success(); }
    // Deletes the stored line with its effects (the service's transaction).
    virtual TOutcome deleteStoredLine(double contorSec) = 0;
    // Reads the current document's lines again.
    virtual void reloadLines() = 0;
    // Drops the current document and its lines from the model (nothing is written).
    virtual void clearDocument() = 0;

    // The flags of a document just shown: read (`isNew` false) or just begun; no line in edit.
    void documentShown(bool isNew);
    // "Sterg documentul curent?", then `remove` (the service's own transaction); the model
    // then drops the document and shows the newest own one.
    TOutcome confirmRemoval(const std::function<TOutcome()>& remove);
    // Whether the line in edit holds anything typed.
    virtual bool lineTouched() const { return m_lineEditing; }
    // Drops the new current document (no lines), giving its number back.
    virtual TOutcome dropNewDocument() = 0;

    int ask(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) const
    {
        return dialogs().AskUser(text, type, buttons);
    }
    void notify(const QString& text, TMsgDlgType type) const { dialogs().NotifyUser(text, type); }
    void beep() const { dialogs().BeepUser(); }
    // Before a new document: when the current one has changes, "Salvez documentul curent?"
    // and its save; a cancel or a refused save refuses.
    TOutcome saveBeforeNew();
    // Posts the line in edit, if any.
    TOutcome postEditedLine();
    // A change of the current header: `change` runs when `beginHeaderChange` allows it,
    // and the header is then modified (saved by the next post).
    TOutcome changeHeader(const std::function<void()>& change);
    // Whether the header may change now (by default: when there is a document).
    virtual TOutcome beginHeaderChange() { return HasDocument() ? TOutcome::Success() : TOutcome::Refused({}); }

    TDatabase& m_db;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
    const TEditorDocuments m_documents;

    bool m_isNew = false;
    bool m_headerModified = false;
    bool m_lineEditing = false;
    bool m_lineIsNew = false;
    QString m_lastWarehouse;
    QDate m_lastRegDate;

    bool m_periodActive = false;
    QDate m_periodFirst, m_periodLast;

private:
    double newest(double from, TNavigate how, bool withinPeriod) const;
};

// What the line being edited read once from the catalog: read again only when its group or
// article changes, dropped at every new edit.
template <typename T>
class TLineArticle {
public:
    template <typename Read>
    const T* Get(const QString& group, const QString& code, Read read)
    {
        if (!m_read || m_group != group || m_code != code) {
            m_value = read();
            m_group = group;
            m_code = code;
            m_read = true;
        }
        return m_value ? &*m_value : nullptr;
    }
    void Forget()
    {
        m_read = false;
        m_value.reset();
    }

private:
    std::optional<T> m_value;
    QString m_group, m_code;
    bool m_read = false;
};

// An editor model over one service, header and line type: the current document and its
// stored lines, the line in edit and the current row; reading, starting, cancelling and
// deleting a document; the start and cancel of a line edit; the article picker and the
// insertion of several chosen articles. The derived model gives what differs: the service
// arguments, the header's registration date (the date a new document starts from), the
// defaults of a new line, what a picked article fills in and `forgetLine` (what one edit
// remembers). `Hooks` has the article picker `CatLookup` and the status line `Status`.
template <typename TService, typename THeader, typename TLine, typename THooks>
class TDocumentEditorModelOf : public TDocumentEditorModel {
public:
    using Hooks = THooks;

    TService& Service() { return m_svc; }
    Hooks& GetHooks() { return m_hooks; }

    bool HasDocument() const override { return m_header.has_value(); }
    double CurrentContor() const override { return m_header ? m_header->Contor : 0; }
    const THeader& Header() const { return *m_header; }
    // A document that is not the editor's own (`ownDocument`) is refused.
    TOutcome Load(double contor) override
    {
        auto h = m_svc.ReadHeader(contor);
        if (!h || !ownDocument(contor)) return TOutcome::Refused({});
        m_header = h;
        documentShown(false);
        forgetLine();
        reloadLines();
        m_currentRow = m_lines.empty() ? -1 : 0;
        return TOutcome::Success();
    }
    TOutcome NewDocument() override
    {
        if (auto o = saveBeforeNew(); !o) return o;
        auto r = m_svc.NewDocument(m_lastRegDate);
        if (!r.Outcome) return r.Outcome;
        m_header = r.Header;
        documentShown(true);
        forgetLine();
        m_lines.clear();
        m_currentRow = -1;
        return TOutcome::Success();
    }
    TOutcome PostHeader() override
    {
        if (!m_header) return TOutcome::Success();
        if (auto o = m_svc.PostHeader(*m_header); !o) return o;
        m_isNew = false;
        m_headerModified = false;
        m_lastRegDate = (*m_header).*m_regDate;
        return TOutcome::Success();
    }
    TOutcome CancelHeader() override
    {
        if (!m_header) return TOutcome::Success();
        CancelLine();
        if (!m_isNew) return Load(m_header->Contor);
        return confirmRemoval([this] { return m_svc.DeleteDocument(m_header->Contor); });
    }
    TOutcome DeleteDocument() override
    {
        if (!m_header) return TOutcome::Success();
        return confirmRemoval([this] {
            CancelLine();
            return m_svc.DeleteDocument(m_header->Contor);
        });
    }

    const std::vector<TLine>& Lines() const { return m_lines; }
    int LineCount() const override { return int(m_lines.size()); }
    double LineContorSec(int row) const override { return m_lines[size_t(row)].ContorSec; }
    const TLine& EditedLine() const { return m_line; }
    int CurrentRow() const { return m_currentRow; }
    void CancelLine() override
    {
        // Nothing of an edit is stored before it is posted, so a cancel moves nothing.
        m_lineEditing = false;
        m_lineIsNew = false;
        forgetLine();
    }
    // Ctrl+Enter on the group or article: the line (the current one, else a new one) comes
    // up in edit; one chosen article fills it (`pickedArticle`), several are inserted.
    TOutcome PickArticle()
    {
        if (!m_header || !m_hooks.CatLookup) return TOutcome::Refused({});
        if (auto o = editLineForPicker(); !o) return o;
        return takeChosen(m_hooks.CatLookup(m_line.Group, m_line.Article),
                          [this](const TArticleKey& k) { return pickedArticle(k); });
    }
    // One posted line per article (quantity 1, filled by `selectionLine`), numbered on; a
    // stored line in edit is posted first, a new one is used for the first article. The row
    // of the first inserted line becomes current.
    TOutcome InsertSelection(const std::vector<TArticleKey>& articles)
    {
        if (!m_header || articles.empty()) return TOutcome::Refused({});
        const std::function<TOutcome(const TArticleKey&)> fill = selectionLine();
        if (m_lineEditing && !m_lineIsNew) {
            if (auto o = PostLine(); !o) return o;
        }
        CancelLine();
        if (m_hooks.Status) m_hooks.Status("Inserez articolele selectate...");
        double first = 0;
        TOutcome result = TOutcome::Success();
        for (const TArticleKey& k : articles) {
            result = NewLine();
            if (result) result = fill(k);
            if (result) result = PostLine();
            if (!result) break;
            if (first == 0) first = m_line.ContorSec;
        }
        if (!result) CancelLine();
        if (first > 0) m_currentRow = LineRow(first);
        if (m_hooks.Status) m_hooks.Status(" OK.");
        return result;
    }

protected:
    // `regDate`: the header field a new document's date starts from (the last saved one).
    template <typename... ServiceArgs>
    TDocumentEditorModelOf(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                           TEditorDocuments documents, Hooks hooks, QDate THeader::*regDate, ServiceArgs&&... service)
        : TDocumentEditorModel(db, settings, std::move(user), today, std::move(documents)),
          m_svc(std::forward<ServiceArgs>(service)...),
          m_hooks(std::move(hooks)),
          m_regDate(regDate)
    {
    }

    // Whether the document `contor` is one this editor shows (by default every one read).
    virtual bool ownDocument(double) const { return true; }
    // Drops what the edit of one line remembers (by default nothing).
    virtual void forgetLine() {}
    // A chosen article fills the line in edit.
    virtual TOutcome pickedArticle(const TArticleKey& article) = 0;
    // How each inserted line is filled from its article: what it takes from the line current
    // when the picker opened is read before anything is posted.
    virtual std::function<TOutcome(const TArticleKey&)> selectionLine() = 0;

    TOutcome beginStoredLineEdit(int row) override
    {
        m_line = m_lines[size_t(row)];
        forgetLine();
        m_lineEditing = true;
        m_lineIsNew = false;
        m_currentRow = row;
        return TOutcome::Success();
    }
    // An empty line of the current document; the derived model adds its defaults.
    TOutcome beginNewLine() override
    {
        m_line = TLine{};
        m_line.Contor = m_header->Contor;
        forgetLine();
        m_lineEditing = true;
        m_lineIsNew = true;
        return TOutcome::Success();
    }
    // The line the service stored is the line shown; the edit is over.
    void linePosted(const TLine& stored)
    {
        m_lineEditing = false;
        m_lineIsNew = false;
        m_line = stored;
        forgetLine();
    }
    TOutcome deleteStoredLine(double contorSec) override { return m_svc.DeleteLine(m_header->Contor, contorSec); }
    double editedContorSec() const override { return m_line.ContorSec; }
    const TEditorDialogs& dialogs() const override { return m_hooks; }
    void reloadLines() override
    {
        m_lines = m_header ? m_svc.ReadLines(m_header->Contor) : std::vector<TLine>{};
        if (m_currentRow >= int(m_lines.size())) m_currentRow = int(m_lines.size()) - 1;
    }
    void clearDocument() override
    {
        m_header.reset();
        documentShown(false);
        m_lines.clear();
        m_currentRow = -1;
    }
    TOutcome dropNewDocument() override
    {
        if (auto o = m_svc.DeleteDocument(m_header->Contor); !o) return o;
        clearDocument();
        return TOutcome::Success();
    }
    // A picker's line: the one in edit, else the current row, else a new line.
    TOutcome editLineForPicker()
    {
        if (m_lineEditing) return TOutcome::Success();
        return m_currentRow >= 0 ? BeginLineEdit(m_currentRow) : NewLine();
    }
    // What a picker answered: nothing chosen refuses, one article goes to `one`, several
    // are inserted.
    TOutcome takeChosen(const std::optional<std::vector<TArticleKey>>& chosen,
                        const std::function<TOutcome(const TArticleKey&)>& one)
    {
        if (!chosen || chosen->empty()) return TOutcome::Refused({});
        if (chosen->size() > 1) return InsertSelection(*chosen);
        return one(chosen->front());
    }

    TService m_svc;
    Hooks m_hooks;
    std::optional<THeader> m_header;
    std::vector<TLine> m_lines;
    int m_currentRow = -1;
    TLine m_line;

private:
    QDate THeader::*m_regDate;
};
