#pragma once
// "Editare grila discount" (`TDiscGrilaForm`): the grids at the left, the discount per
// article group of the current grid at the right, the group chosen from a drop-down list.
#include "controls/db_grid.h"
#include "catalogs/discount_grids.h"
#include "frame/main_form.h"
#include "platform/db/dataset.h"

#include <QPointer>
#include <QWidget>

class TDiscGrilaForm : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    TDiscGrilaForm(QWidget* parent, TDatabase& db);
    ~TDiscGrilaForm() override;
    bool Opened() const { return m_opened; }
    bool PostPending();
    void RefreshTimerTick() override;

    TTable Grila;
    TTable ItemGrila;
    TDataSource DSGrila;
    TDataSource DSItemGrila;
    TDBGridNormal* GrilaGrid = nullptr;
    TDBGridNormal* ItemGrid = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TDiscountGrids m_grids;
    bool m_opened = false;
};

extern QPointer<QWidget> DiscGrilaForm;
void ShowDiscountGrids(QWidget* owner);
