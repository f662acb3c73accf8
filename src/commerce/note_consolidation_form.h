#pragma once
// The two consolidation dialogs: `TConsInDlg` (receipt notes of a supplier) and
// `TConsOutDlg` (delivery notes to a client), one dialog over `TConsolidationModel` with
// the side as data. The top panel takes the partner and the period; "Selecteaza" lists the
// partner's notes in the lower panel, where a double click or Space marks a note (marked
// rows in bold); "Consolideaza" replaces the marked notes by one invoice and closes with
// OK, or shows why not and stays open.
#include "commerce/note_consolidation.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TDateEdit;
class TMainForm;

class TConsDlg : public QDialog {
    Q_OBJECT
public:
    TConsDlg(QWidget* owner, TDatabase& db, const TConsolidationSide& side, const TSettings& settings,
             const TLoggedUser& user, const QDate& today);

    TConsolidationModel& Model() { return m_model; }
    // The invoice made when the dialog closed with OK.
    double Invoice() const { return m_invoice; }

    void SelectClick();
    void ConsolidateClick();
    // Double click or Space on a row: marks or unmarks its note.
    void ToggleRow(int row);

    QComboBox* PartnerBox = nullptr;
    TDateEdit* FromEdit = nullptr;
    TDateEdit* ToEdit = nullptr;
    QPushButton* SelectBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QWidget* NotesPanel = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* ConsBtn = nullptr;
    QLabel* InfoLabel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void partnerChosen();
    void showNotes();
    void showMarks();
    void setExpanded(bool on);

    TConsolidationModel m_model;
    double m_invoice = 0;
};

class TConsInDlg : public TConsDlg {
    Q_OBJECT
public:
    TConsInDlg(QWidget* owner, TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today)
        : TConsDlg(owner, db, TConsolidationSide::Receipts(), settings, user, today)
    {
    }
};

class TConsOutDlg : public TConsDlg {
    Q_OBJECT
public:
    TConsOutDlg(QWidget* owner, TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today)
        : TConsDlg(owner, db, TConsolidationSide::Issues(), settings, user, today)
    {
    }
};

// Runs the dialog; on OK opens (or brings forward) the receipt documents window on the new
// invoice. Menu "ConsolidareIntrari1Click".
void RunConsInDlg(TMainForm& form);
// The same for the issue side and the issue documents window ("ConsolidareIesiri1Click").
void RunConsOutDlg(TMainForm& form);
