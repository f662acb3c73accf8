#pragma once
// The target editors "Target pe gestiuni" (`TTargetLookupForm`) and "Target pe agenti"
// (`TTargetALookupForm`): a warehouse (or agent), a group and a year chosen, the twelve
// month rows of that key in the grid with the year's total, the currency of all twelve
// rows. Both are one window over `TSalesTargets` with its dimension.
#include "commerce/sales_targets.h"
#include "controls/db_grid.h"
#include "frame/main_form.h"
#include "platform/db/dataset.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

class TTargetLookupForm : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TTargetLookupForm(QWidget* parent, TDatabase& db, const TTargetDimension& dim = TTargetDimension::Warehouses());
    ~TTargetLookupForm() override;
    bool Opened() const { return m_opened; }

    // The key chosen in the boxes; Year 0 while the year edit holds no valid year.
    TTargetKey Key() const;
    // Applies the choices: the key's month rows made when missing and shown.
    void ChoiceChanged();
    void CurrencyChanged();
    bool PostPending();
    void RefreshTimerTick() override;
    double Total() const { return m_total; }

    QComboBox* ComboGest = nullptr;    // "Gestiunea" / "Agentul": names, the codes as item data
    QComboBox* ComboGrup = nullptr;    // "Grupa": the groups taking part in targets
    QComboBox* ComboMoneda = nullptr;  // "Moneda"
    QLineEdit* EditAn = nullptr;       // "Anul"
    QLabel* TotalLabel = nullptr;      // "Total"
    TDBGridNormal* Grid = nullptr;
    TTable Target;
    TDataSource DSTarget;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTotal();
    TDatabase& m_db;
    const TTargetDimension& m_dim;
    TSalesTargets m_targets;
    TTargetKey m_shown;
    double m_total = 0;
    bool m_opened = false;
    bool m_loading = false;
};

// The agent side: the same window on `TargetA`.
class TTargetALookupForm : public TTargetLookupForm {
    Q_OBJECT
public:
    TTargetALookupForm(QWidget* parent, TDatabase& db);
};

extern QPointer<QWidget> TargetLookupForm;
extern QPointer<QWidget> TargetALookupForm;
void OpenTargetLookup(QWidget* owner);
void OpenTargetALookup(QWidget* owner);
