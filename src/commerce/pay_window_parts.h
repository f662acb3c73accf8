#pragma once
// Pieces the receivables and payables windows and their dialogs share: the date edits of
// their dialogs, the OK / "&Renunta" row, the grid columns and the window itself
// (`TPayWindow`).
#include "controls/db_grid.h"
#include "frame/doc_outcome.h"
#include "frame/main_form.h"
#include "platform/db/dataset.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QBoxLayout;
class QCloseEvent;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class TDatabase;
class TDateEdit;

// A date edit of a period dialog.
TDateEdit* NewPayDateEdit(QWidget* owner, const char* name);
// OK (default) and "&Renunta" at the right of a row added to `into`.
void AddPayDialogButtons(QDialog* d, QPushButton*& ok, QPushButton*& cancel, QBoxLayout* into);
// The first row of an opening dialog: "&Facturi emise din" `from` "pîna în" `to`.
void AddPayIssuedRow(QDialog* d, QGridLayout* grid, TDateEdit*& from, TDateEdit*& to);

// The period an opening dialog proposes: the last 30 days up to today, the first day as
// kept in the program INI ("Default"/"StartDate") when it holds one.
void ProposePayPeriod(QDate& from, QDate& to, const QDate& today);
// Keeps the first day chosen for the next opening.
void KeepPayStartDate(const QDate& from);
// A period refused by its check is warned (with a beep); whether it was accepted.
bool PayPeriodAccepted(const TOutcome& check);
// Runs an opening dialog on `state`: OK with a period `check` accepts writes the choices
// back and answers true; a refused period keeps only its dates, is warned and answers
// false, as does Cancel.
template <typename TDialog, typename TState, typename TCheck>
bool ExecutePayDialog(TDialog& dlg, TState& state, TCheck check)
{
    dlg.Show(state);
    if (dlg.exec() != QDialog::Accepted) return false;
    const TState chosen = dlg.State();
    state.From = chosen.From;
    state.To = chosen.To;
    if (!PayPeriodAccepted(check(chosen.Period()))) return false;
    state = chosen;
    return true;
}

struct TPayGridColumn {
    const char* Field;
    const char* Title;  // empty: the field's own label
    bool Visible = true;
};
void AddPayGridColumns(TDBGridNormal* grid, const std::vector<TPayGridColumn>& columns);
// A receivables or payables window: a list of partners
// with open documents (with its search box) at the left, their open documents (the
// window's answer table) over the payments of the current document at the right, the
// "&Document" > "&Listeaza" (Ctrl+L) menu and a row of buttons. The window builds the
// answer table once when it opens; payments typed afterwards are stored at once, and the
// document's paid and remaining sums follow them. What differs between the windows comes
// as data (`TPayWindowSetup`, `TPayOpening`) and as the overrides below, which reach the
// window's own model.
class TPayWindow : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    ~TPayWindow() override;
    bool Opened() const { return m_opened; }

    // Posts a pending payment row (the grid's editor text first); false when it was refused
    // (the row stays in edit).
    bool PostPending();
    // The buttons: the list of every partner (also "&Listeaza" of the menu), the current
    // partner's list, and the current partner's list in the period asked by `AskPeriod`.
    void ListClick();
    void PartnerClick();
    void PartnerPeriodClick();
    // A pending payment row that `paymentReady` finds complete is saved (any other waits for
    // the user), then the payments are read again.
    void RefreshTimerTick() override;

    TQuery Partners;  // the partners with open documents
    TTable Answ;      // their open documents, read-only, with `TDiff` = `TVal` - `TPVal`
    TTable Pay;       // the payments of the current document, edited in place
    TDataSource DSPartners;
    TDataSource DSAnsw;
    TDataSource DSPay;
    TDBGridNormal* PartnersGrid = nullptr;
    TDBGridNormal* FGrid = nullptr;
    TDBGridNormal* PGrid = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QPushButton* PrnBtn = nullptr;   // the list of every partner
    QPushButton* BitBtn1 = nullptr;  // one partner's list (none: the window has only the first)
    QPushButton* BitBtn2 = nullptr;  // one partner's list within a period

    // Runs the period dialog of the one-partner list; tests replace it (answers whether it
    // was confirmed, and the dates).
    std::function<bool(QWidget* owner, QDate& from, QDate& to)> AskPeriod;

protected:
    // What the windows' frames differ in.
    struct TPayWindowSetup {
        const char* Name;                  // the window's object name
        QString Caption;                   // the caption until the answer table is built
        const char* PartnersName;          // the partners' query, over `PartnersSql`
        QString PartnersSql;               // with the parameter of the blank partner
        QString AnswerTable;               // in the private place
        const char* PayName;               // the payments' table, over `PayTable`
        QString PayTable;
        const char* PartnersGrid;          // the partners' grid
        QString PartnersLabel, DocsLabel, PaymentsLabel;
        QString ListText, PartnerText, PeriodText;  // the buttons; empty: no such button
    };
    // What opening the window differs in: the data sets' keys and links.
    struct TPayOpening {
        QString NoPartnerParam;  // the partners' parameter, given the blank partner's text
        QString NoPartner;
        QString PartnerField;    // the partner's code, in the partners' list and the answer table
        QString AnswIndex;
        QString PayIndex;
        QString PayMaster;       // the answer table's fields the payments are linked to
        QString PartnerName;     // the partners' name field, for the search box
        QString OpenError;       // the message over an engine error while opening
    };

    // `docsLayout` and `paymentsLayout`: the column layout files of the two right grids.
    TPayWindow(QWidget* parent, const QDate& today, const QString& docsLayout, const QString& paymentsLayout);
    // The data sets (closed) and the components; the window then adds its columns.
    void buildWindow(TDatabase& db, const TPayWindowSetup& setup);
    // A button in the buttons' row, after the others.
    QPushButton* addButton(const QString& text, const char* name);
    // The column layouts are read, the answer table built (`buildAnswers`: its refusal is
    // shown and the window stays unopened), the data sets opened and linked and the
    // commands connected; false when the window could not open.
    bool openWindow(const TPayOpening& opening);
    void closeEvent(QCloseEvent* event) override;

    // ---- the window's own model
    virtual TOutcome buildAnswers() = 0;
    virtual QString caption() const = 0;
    virtual QDate newPaymentDate() const = 0;
    // The payment row in edit may be stored (a refusal keeps it in edit).
    virtual TOutcome checkPayment() const = 0;
    // Whether the refresh tick may save the payment row in edit.
    virtual bool paymentReady() const = 0;
    // A payment of the answer table's current document `doc` was stored, changed or removed.
    virtual void paymentsChanged(TDataSet& doc) = 0;
    // The payments' fields once open.
    virtual void paymentsOpened() {}
    // The lists of the buttons (`partner`: the current partner's code, empty when none; the
    // period list runs only when `confirmed`).
    virtual void listReport() = 0;
    virtual void partnerReport(const QString& partner) = 0;
    virtual void periodReport(const QString& partner, bool confirmed, const QDate& from, const QDate& to) = 0;

    QDate m_today;
    const QString m_docsLayout;
    const QString m_paymentsLayout;

private:
    QString currentPartner() const;
    void searchPartner(const QString& text);

    QAction* m_list = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QString m_partnerField;
    QString m_partnerName;
    bool m_opened = false;
};

// A payments window over its model `TModel`, built for the period `TPeriod` it opens on.
template <typename TModel, typename TPeriod>
class TPayWindowOf : public TPayWindow {
public:
    TModel& Model() { return m_model; }

protected:
    // `model`: the model's constructor arguments.
    template <typename... ModelArgs>
    TPayWindowOf(QWidget* parent, const QDate& today, const QString& docsLayout, const QString& paymentsLayout,
                 const TPeriod& period, ModelArgs&&... model)
        : TPayWindow(parent, today, docsLayout, paymentsLayout),
          m_model(std::forward<ModelArgs>(model)...),
          m_period(period)
    {
    }

    TOutcome buildAnswers() override { return m_model.Open(m_period); }
    QString caption() const override { return m_model.Caption(); }
    QDate newPaymentDate() const override { return m_model.NewPaymentDate(); }

    TModel m_model;
    const TPeriod m_period;
};
