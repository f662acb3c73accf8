#pragma once
// What every document editor model shares, whatever its tables: which documents it shows
// and how the window walks them (first, prior, next, last, within the period shown), the
// period and the caption, the flags of the current document and of the line being edited,
// the last warehouse and registration date a new line or document starts from, the save of
// pending changes and the close rule. The issue, return and proforma model
// (issue_editor_model.h) and the receipt model (receipt_editor_model.h) derive from it;
// the document windows (editors/document_window.h) talk to it.
#include "frame/doc_outcome.h"
#include "documents/editor_dialogs.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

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
