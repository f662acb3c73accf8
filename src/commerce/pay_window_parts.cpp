#include "commerce/pay_window_parts.h"

#include "controls/date_edit.h"
#include "controls/db_grid.h"

#include "controls/grid_layout.h"
#include "controls/handler_guard.h"
#include "controls/program_utils.h"
#include "platform/db/dataset.h"
#include "platform/db/db_errors.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

TDateEdit* NewPayDateEdit(QWidget* owner, const char* name)
{
    auto* e = new TDateEdit(owner);
    e->setObjectName(name);
    e->setMaxLength(10);
    return e;
}

void AddPayDialogButtons(QDialog* d, QPushButton*& ok, QPushButton*& cancel, QBoxLayout* into)
{
    ok = new QPushButton("OK", d);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    cancel = new QPushButton("&Renunta", d);
    cancel->setObjectName("CancelBtn");
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    into->addLayout(row);
}

void AddPayGridColumns(TDBGridNormal* grid, const std::vector<TPayGridColumn>& columns)
{
    for (const TPayGridColumn& c : columns) {
        TColumn& col = grid->Columns().Add();
        col.FieldName = c.Field;
        if (*c.Title) col.Title.SetCaption(c.Title);
        col.SetVisible(c.Visible);
    }
}

void MakeBrowseGrid(TDBGridNormal* grid)
{
    grid->SetOptions((grid->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    grid->ReadOnly = true;
}

void MakeEditGrid(TDBGridNormal* grid)
{
    grid->SetOptions((grid->Options() | dgEditing) & ~(dgRowSelect | dgAlwaysShowSelection));
    grid->ReadOnly = false;
}

TPayWindowParts BuildPayWindow(QWidget* w, const char* partnersGrid, const QString& partnersLabel,
                               const QString& docsLabel, const QString& paymentsLabel)
{
    TPayWindowParts p;
    auto* root = new QVBoxLayout(w);
    auto* menu = new QMenuBar(w);
    QMenu* doc = menu->addMenu("&Document");
    p.List = doc->addAction("&Listeaza");
    p.List->setShortcut(QKeySequence("Ctrl+L"));
    p.List->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    w->addAction(p.List);
    root->setMenuBar(menu);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    p.Partners = new TDBGridNormal(w);
    p.Partners->setObjectName(partnersGrid);
    auto* pLabel = new QLabel(partnersLabel, w);
    pLabel->setBuddy(p.Partners);
    p.Search = new QLineEdit(w);
    p.Search->setObjectName("SearchEdit");
    left->addWidget(pLabel);
    left->addWidget(p.Search);
    left->addWidget(p.Partners, 1);
    // The partners keep their list's width; the documents and payments take the rest, at
    // least what their columns need.
    body->addLayout(left);

    auto* right = new QVBoxLayout;
    p.Docs = new TDBGridNormal(w);
    p.Docs->setObjectName("FGrid");
    p.Payments = new TDBGridNormal(w);
    p.Payments->setObjectName("PGrid");
    auto* fLabel = new QLabel(docsLabel, w);
    fLabel->setBuddy(p.Docs);
    auto* payLabel = new QLabel(paymentsLabel, w);
    payLabel->setBuddy(p.Payments);
    right->addWidget(fLabel);
    right->addWidget(p.Docs, 2);
    right->addWidget(payLabel);
    right->addWidget(p.Payments, 1);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    p.Buttons = new QHBoxLayout;
    root->addLayout(p.Buttons);
    return p;
}

void SetUpOpenDocuments(TTable& answ, TDatabase& priv, const QString& table)
{
    answ.SetDatabase(&priv);
    answ.DatabaseName = "BNV_PRIV";
    answ.Name = "Answ";
    answ.TableName = table;
    answ.ReadOnly = true;
    answ.AddCalcField("TDiff", ftFloat);
    answ.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("TDiff").SetAsFloat(d.FieldByName("TVal").AsFloat() - d.FieldByName("TPVal").AsFloat());
    };
}

void FollowPayments(TDataSet& payments, TDataSet& answ, std::function<void(TDataSet& answ)> refreshRow)
{
    auto changed = [&answ, refreshRow](TDataSet&) {
        if (answ.IsEmpty()) return;
        refreshRow(answ);
        answ.Refresh();
    };
    payments.AfterPost = changed;
    payments.AfterDelete = changed;
}

bool PostPendingPayment(TDataSet& pay, TDBGridNormal* grid)
{
    if (!pay.Active() || (pay.State() != dsEdit && pay.State() != dsInsert)) return true;
    grid->UpdateEditorText();
    return Guarded([&] {
        if (!pay.Post()) throw EAbort();
    });
}

void RefreshPaymentsTick(TTable& pay, TDBGridNormal* grid, const std::function<bool()>& ready)
{
    Guarded([&] {
        if (pay.State() == dsEdit || pay.State() == dsInsert) {
            grid->UpdateEditorText();
            if (!ready() || !pay.Post()) return;
        }
        pay.PrepareRefresh();
        RefreshDataSet(pay);
    });
}

bool ClosePayWindow(bool opened, TDataSet& pay, TDBGridNormal* grid, TDBGridNormal* docs, const QString& docsLayout,
                    const QString& paymentsLayout, TDataSet& answ, TDataSet& partners)
{
    if (opened && !PostPendingPayment(pay, grid)) return false;
    if (opened) {
        SaveColumnLayout(docs->Columns(), docsLayout);
        SaveColumnLayout(grid->Columns(), paymentsLayout);
    }
    try {
        pay.Close();
        answ.Close();
        partners.Close();
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    }
    return true;
}
