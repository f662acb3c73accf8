/*
 * Drives the shared life of a document in an editor: finding it by id, editing its lines and
 * header, saving and closing. The public methods do the common checks and questions, then call the
 * virtual parts a derived model supplies. Four flags (new document, header modified, line in edit,
 * line is new) decide what still has to be saved. The line in edit is posted before the header,
 * and a refusal stops the chain and goes back to the caller.
 */
#include "documents/document_editor_model.h"

#include "documents/doc_checks.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

#include <QStringList>

TDocumentEditorModel::TDocumentEditorModel(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                                           TEditorDocuments documents)
    : m_db(db),
      m_settings(settings),
      m_user(std::move(user)),
      m_today(today),
      m_documents(std::move(documents)),
      m_lastRegDate(today)
{
    // The period view starts on the first day of the month and lasts 30 days.
    m_periodFirst = QDate(today.year(), today.month(), 1);
    // Both ends belong to the period, so 1 March gives 31 March and 1 April gives 1 May. The dates
    // filter nothing until SetPeriod turns the period on.
    m_periodLast = m_periodFirst.addDays(30);
    m_lastWarehouse = m_db.Scalar(R"(SELECT "Cod" FROM "Gest" ORDER BY "Cod" LIMIT 1)").toString();
}

// ---------------------------------------------------------------- own documents

double TDocumentEditorModel::LastDocument() const { return newest(0, Last, false); }

double TDocumentEditorModel::NeighbourDocument(double from, TNavigate how) const { return newest(from, how, true); }

// Builds one query for all four moves: Prior and Last sort downwards, First and Next upwards, and
// the first row is the answer. `from` counts only for Prior and Next: with ids 3, 5 and 9, Prior
// from 9 gives 5. Values are appended in the order of their placeholders. OwnFilter is joined by
// AND as it stands, so it must hold no placeholder, and an OR in it needs its own parentheses.
double TDocumentEditorModel::newest(double from, TNavigate how, bool withinPeriod) const
{
    QStringList where;
    QVariantList values;
    if (!m_documents.OwnFilter.isEmpty()) where << m_documents.OwnFilter;
    if (withinPeriod && m_periodActive) {
        where << R"("Data_inregistrarii" >= ? AND "Data_inregistrarii" <= ?)";
        values << m_periodFirst << m_periodLast;
    }
    if (how == Prior || how == Next) {
        where << (how == Prior ? R"("Contor" < ?)" : R"("Contor" > ?)");
        values << from;
    }
    const bool down = how == Prior || how == Last;
    return m_db
        .Scalar(QString(R"(SELECT "Contor" FROM %1%2 ORDER BY "Contor" %3 LIMIT 1)")
                    .arg(QuoteIdent(m_documents.HeaderTable), where.isEmpty() ? "" : " WHERE " + where.join(" AND "),
                         down ? "DESC" : "ASC"),
                values)
        .toDouble();
}

// ---------------------------------------------------------------- current document

TOutcome TDocumentEditorModel::Open()
{
    if (const double last = LastDocument(); last > 0) return Load(last);
    return NewDocument();
}

// Resets the flags without saving anything, so pending changes must be posted or dropped before
// this is called.
void TDocumentEditorModel::documentShown(bool isNew)
{
    m_isNew = isNew;
    m_headerModified = false;
    m_lineEditing = false;
    m_lineIsNew = false;
}

TOutcome TDocumentEditorModel::confirmRemoval(const std::function<TOutcome()>& remove)
{
    if (ask(DocMsg::ConfirmDelete, mtConfirmation, mbOKCancel) != mrOk) return TOutcome::Refused({});
    if (auto o = remove(); !o) return o;
    clearDocument();
    // When no own document is left, the model stays without one. The outcome returned tells of the
    // removal, not of this Load.
    if (const double last = LastDocument(); last > 0) Load(last);
    return TOutcome::Success();
}

// ---------------------------------------------------------------- lines

int TDocumentEditorModel::LineRow(double contorSec) const
{
    for (int i = 0; i < LineCount(); ++i)
        if (LineContorSec(i) == contorSec) return i;
    return -1;
}

TOutcome TDocumentEditorModel::BeginLineEdit(int row)
{
    if (!HasDocument() || row < 0 || row >= LineCount()) return TOutcome::Refused({});
    if (m_lineEditing && !m_lineIsNew && editedContorSec() == LineContorSec(row)) return TOutcome::Success();
    if (m_lineEditing) return TOutcome::Refused({});
    return beginStoredLineEdit(row);
}

TOutcome TDocumentEditorModel::NewLine()
{
    if (!HasDocument()) return TOutcome::Refused({});
    // A refused post leaves the old line in edit and starts no new one.
    if (auto o = postEditedLine(); !o) return o;
    return beginNewLine();
}

TOutcome TDocumentEditorModel::DeleteLine(int row)
{
    if (!HasDocument()) return TOutcome::Refused({});
    if (m_lineEditing && m_lineIsNew) {
        CancelLine();
        return TOutcome::Success();
    }
    // A stored line in edit is the one shown in the entry row: that is the line deleted,
    // whatever row the grid's cursor is on.
    if (m_lineEditing) row = LineRow(editedContorSec());
    if (row < 0 || row >= LineCount()) return TOutcome::Refused({});
    if (auto o = mayDeleteLine(); !o) return o;
    if (ask(DocMsg::ConfirmDeleteLine, mtConfirmation, mbOKCancel) != mrOk) return TOutcome::Refused({});
    // The edit is dropped only after the OK, so a cancelled question leaves it as it was.
    CancelLine();
    // The stored line is what gets reversed, whatever the edit had changed.
    if (auto o = deleteStoredLine(LineContorSec(row)); !o) return o;
    reloadLines();
    return TOutcome::Success();
}

TOutcome TDocumentEditorModel::postEditedLine()
{
    if (m_lineEditing) return PostLine();
    return TOutcome::Success();
}

// ---------------------------------------------------------------- commands

TOutcome TDocumentEditorModel::saveBeforeNew()
{
    // A new document counts as changed even when nothing was typed, so starting another one asks
    // first.
    if (HasDocument() && (m_headerModified || m_isNew || m_lineEditing)) {
        if (ask(DocMsg::ConfirmSaveCurrent, mtConfirmation, mbOKCancel) != mrOk) return TOutcome::Refused({});
        if (auto o = PostPending(); !o) return o;
    }
    return TOutcome::Success();
}

TOutcome TDocumentEditorModel::changeHeader(const std::function<void()>& change)
{
    if (auto o = beginHeaderChange(); !o) return o;
    change();
    m_headerModified = true;
    return TOutcome::Success();
}

TOutcome TDocumentEditorModel::CloseQuery()
{
    if (!HasDocument()) return TOutcome::Success();
    // LineCount sees stored lines only, so a first line still in edit leaves the document without
    // lines here, and lineTouched brings up the question.
    if (m_isNew && LineCount() == 0) {
        if ((m_headerModified || lineTouched()) && ask(DocMsg::ConfirmSaveCurrent, mtConfirmation, mbOKCancel) == mrOk)
            return PostPending();
        CancelLine();
        return dropNewDocument();
    }
    return PostPending();
}

TOutcome TDocumentEditorModel::PostPending()
{
    if (!HasDocument()) return TOutcome::Success();
    if (auto o = postEditedLine(); !o) return o;
    // The flags are read after the line was posted, so a header change made by that post is saved
    // too.
    if (m_headerModified || m_isNew) return PostHeader();
    return TOutcome::Success();
}

// ---------------------------------------------------------------- period and caption

QString TDocumentEditorModel::Caption() const
{
    // Rebuilt from the base each time, so choosing a period again does not repeat it.
    QString c = m_documents.Caption;
    if (m_periodActive)
        c += FormatDateTime(m_documents.PeriodFormat, m_periodFirst) + FormatDateTime("d.m.yy", m_periodLast);
    return c;
}

// Only the bounds change: the current document stays, even when it lies outside them. A `first`
// later than `last` matches no document.
void TDocumentEditorModel::SetPeriod(const QDate& first, const QDate& last)
{
    m_periodFirst = first;
    m_periodLast = last;
    m_periodActive = true;
}
