#include "commerce/pay_window_parts.h"

#include "controls/date_edit.h"
#include "controls/db_grid.h"

#include <QBoxLayout>
#include <QDialog>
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
