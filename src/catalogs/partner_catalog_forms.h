#pragma once
// The warehouse, supplier and client list windows: an order combo, a search edit, an
// "&Editeaza" toggle and OK / "&Renunta" over one grid. Each serves as a single-instance
// catalog editor (ShowGestCatalog, ShowFurnCatalog, ShowClientCatalog); the warehouse and
// client windows also as modal pickers (GestLookupSelect, ClientLookupSelect in
// catalog_pickers.h). The rules live in TPartnerCatalog.
#include "catalogs/catalog_window.h"
#include "catalogs/partner_catalogs.h"

#include <QPointer>

enum class TPartnerUse { Editor, Picker };

class TPartnerLookupForm : public TCatalogWindow {
    Q_OBJECT
public:
    TPartnerLookupForm(QWidget* parent, TDatabase& db, const TSettings& settings, const QString& layoutDir,
                       TPartnerKind kind, TPartnerUse use);
    ~TPartnerLookupForm() override;

    TPartnerKind Kind() const { return m_catalog.Kind(); }
    // Positions the table on a code under the primary index (nothing when absent).
    void Position(const QString& code);
    QString CurrentCode() const;

    void SetOrder(int index) override;  // 0 "dupa Cod", 1 "dupa Denumire"
    void Search(const QString& text) override;
    bool EditMode() const override;
    bool PostPending() override;
    void RefreshTimerTick() override;

    TTable Table;
    TDataSource DS;
    TDBGridNormal* Grid = nullptr;

protected:
    void setGridsEditing(bool on) override { SetGridEditing(Grid, on); }
    TDBGridNormal* mainGrid() const override { return Grid; }
    // The warehouse list closes without posting.
    bool postsOnClose() const override { return m_catalog.Kind() != TPartnerKind::Warehouse; }
    void writeLayout() override;

private:
    void buildColumns();

    TDatabase& m_db;
    TPartnerCatalog m_catalog;
    TPartnerUse m_use;
    QString m_layoutFile;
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
