#pragma once
// What the catalog windows share (`TCatalogWindow`): the order combo, the search edit and
// the "&Editeaza" toggle over the grids, OK and "&Renunta" under them; one class serves as
// the single-instance catalog editor (everything editable, the buttons hidden) and as the
// modal picker (read only until "&Editeaza"). Pending edits are posted before OK, before
// leaving edit mode and before closing; a refused post keeps the window as it is. The
// article catalog (article_catalog_form.h) and the warehouse, supplier and client
// catalogs (partner_catalog_forms.h) derive from it.
#include "controls/db_grid.h"
#include "frame/doc_outcome.h"
#include "frame/main_form.h"
#include "platform/db/dataset.h"

#include <QDialog>

#include <initializer_list>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;

// Asked when Esc would throw away a new row the user typed into.
inline const char* DropNewRowQuestion = "Renuntati la inregistrarea noua?";

// Posts the pending edit of `ds` (the grid's editor text first); true when nothing was
// pending or the post went through, false when it was refused (the refusal was shown).
bool PostPendingEdit(TDataSet& ds, TDBGridNormal& grid);

class TCatalogWindow : public QDialog, public IRefreshTimerTarget {
    Q_OBJECT
public:
    // False when the tables could not be opened (the message was shown).
    bool Opened() const { return m_opened; }

    // Commands of the window (the controls call them; tests drive them too).
    virtual void SetOrder(int index) = 0;
    virtual void Search(const QString& text) = 0;
    // Edit mode on posts the pending edits first; a refusal leaves it on.
    void SetEditMode(bool on);
    virtual bool EditMode() const = 0;
    // Posts pending edits; false when one was refused (the window stays open).
    virtual bool PostPending() = 0;

    QComboBox* OrderCombo = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    // The editor closes its window; the picker answers cancel.
    void reject() override;

protected:
    TCatalogWindow(QWidget* parent, bool editor);

    // "Or&dine de afisare:" with `orders`, "&Cauta:" and "&Editeaza", in a row.
    void addTopRow(QBoxLayout* root, const QStringList& orders);
    // OK and "&Renunta" at the right, and the commands bound to the controls.
    void addButtons(QBoxLayout* root);
    // The editor use: the grids editable, OK, "&Renunta" and "&Editeaza" hidden.
    void startAsEditor(std::initializer_list<TDBGridNormal*> grids);
    // An empty catalog opens with `grid` in edit mode and says so.
    void startEmpty(TDBGridNormal* grid, const char* message);
    // Esc on a new row that holds typed values asks first (the grids' own key handlers
    // run after): "Da" throws it away, "Nu" keeps it in edit.
    static void askBeforeDroppingNewRows(std::initializer_list<TDBGridNormal*> grids);
    // Edit mode of one grid; `showEditor` keeps the cell editor shown while editing.
    static void SetGridEditing(TDBGridNormal* grid, bool on, bool showEditor = true);
    // The grids read again when nothing is being edited (the refresh tick).
    static void RefreshTables(std::initializer_list<TTable*> tables);
    // Shows a refusal of a before-post or before-delete rule, puts the cursor on its field
    // when the grid shows it, and aborts the post.
    [[noreturn]] static void Refuse(const TOutcome& outcome, TDBGridNormal* grid, TDataSet& ds);

    // ---- what each catalog adds
    virtual void setGridsEditing(bool on) = 0;
    virtual TDBGridNormal* mainGrid() const = 0;
    // The grid the keyboard starts in when the window is first shown (not the order combo
    // above it, where typed text would go unnoticed).
    virtual TDBGridNormal* startGrid() const { return mainGrid(); }
    // Whether closing posts the pending edits first.
    virtual bool postsOnClose() const { return true; }
    // Saves the grids' column layout (once, on close or destruction).
    virtual void writeLayout() = 0;

    void saveLayout();
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    bool m_editor = false;
    bool m_opened = false;

private:
    bool m_layoutSaved = false;
    bool m_shownOnce = false;
};
