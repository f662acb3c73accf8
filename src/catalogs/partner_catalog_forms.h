#pragma once
// The warehouse, supplier and client list windows: an order combo, a search edit, an
// "&Editeaza" toggle and OK / "&Renunta" over one grid. Each serves as a single-instance
// catalog editor (ShowGestCatalog, ShowFurnCatalog, ShowClientCatalog); the warehouse and
// client windows also as modal pickers (GestLookupSelect, ClientLookupSelect in
// catalog_pickers.h). The rules live in TPartnerCatalog.
#include "controls/db_grid.h"
#include "catalogs/partner_catalogs.h"
#include "frame/main_form.h"
#include "platform/db/dataset.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

enum class TPartnerUse { Editor, Picker };

class TPartnerLookupForm : public QDialog, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TPartnerLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir,
                       TPartnerKind kind, TPartnerUse use);
    ~TPartnerLookupForm() override;

    bool Opened() const { return m_opened; }
    TPartnerKind Kind() const { return m_catalog.Kind(); }
    // Positions the table on a code under the primary index (nothing when absent).
    void Position(const QString& code);
    QString CurrentCode() const;

    void SetOrder(int index);  // 0 "dupa Cod", 1 "dupa Denumire"
    void Search(const QString& text);
    void SetEditMode(bool on);
    bool EditMode() const;
    bool PostPending();
    void RefreshTimerTick() override;

    TTable Table;
    TDataSource DS;
    TDBGridNormal* Grid = nullptr;
    QComboBox* OrderCombo = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildColumns();
    void refuse(const TOutcome& outcome);
    void saveLayout();

    TDatabase& m_db;
    TPartnerCatalog m_catalog;
    TPartnerUse m_use;
    QString m_layoutFile;
    bool m_opened = false;
    bool m_layoutSaved = false;
};

class TGestlookupForm : public TPartnerLookupForm {
    Q_OBJECT
public:
    TGestlookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir, TPartnerUse use)
        : TPartnerLookupForm(parent, db, settings, layoutDir, TPartnerKind::Warehouse, use) {}
};

class TFurnLookupForm : public TPartnerLookupForm {
    Q_OBJECT
public:
    TFurnLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir, TPartnerUse use)
        : TPartnerLookupForm(parent, db, settings, layoutDir, TPartnerKind::Supplier, use) {}
};

class TClientLookupForm : public TPartnerLookupForm {
    Q_OBJECT
public:
    TClientLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir, TPartnerUse use)
        : TPartnerLookupForm(parent, db, settings, layoutDir, TPartnerKind::Client, use) {}
};

extern QPointer<QWidget> GestlookupForm;
extern QPointer<QWidget> FurnLookupForm;
extern QPointer<QWidget> ClientLookupForm;

void ShowGestCatalog(QWidget* owner);
void ShowFurnCatalog(QWidget* owner);
void ShowClientCatalog(QWidget* owner);
