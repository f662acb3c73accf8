/*
 * Lets the user pick a purchase price from an article's stock rows, or type a discount percent.
 * Both choices run as modal dialogs wrapped by a function that writes the caller's variable only
 * after acceptance. One SQL text serves two paths: TPricesDlg gives it named parameters and shows
 * it in a grid, while StockPriceRows rewrites it with positional ones and reads plain structs. In
 * the price dialog OpenRows has to come before CurrentPrice, since that reads the query's current
 * row.
 */
#include "stock/price_dialogs.h"

#include "controls/currency_edit.h"
#include "controls/db_grid.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// The catalog is joined on its whole key, group and code; a stock row without a catalog
// entry is kept (its name and unit stay empty).
const QStringList kPriceQuery = {
    "SELECT D.\"Cod_articol\", D1.\"Denumire\", D.\"Pret_achizitie\", D.\"Cantitate\", D1.\"Unitate_masura\", D.\"Lot\", D.\"Agent\"",
    "FROM \"Stoc\" D LEFT JOIN \"Catalog\" D1 ON D1.\"Grupa\" = D.\"Cod_grupa\" AND D1.\"Cod\" = D.\"Cod_articol\"",
    "WHERE",
    "(D.\"Cod_gestiune\" = :Gest)",
    " AND (D.\"Cod_grupa\" = :Grp)",
    " AND (D.\"Cod_articol\" = :Art)",
    "ORDER BY D.\"Cod_articol\", D.\"Pret_achizitie\", D.\"Lot\", D.\"Agent\"",
};

// Each placeholder occurs once, in the order Gest, Grp, Art, so the values must be bound as
// warehouse, group, article. Reusing or reordering a placeholder in the query breaks that match.
QString positional(QString sql)
{
    return sql.replace(":Gest", "?").replace(":Grp", "?").replace(":Art", "?");
}
}  // namespace

void PreparePriceQuery(TQuery& query, const QString& warehouse, const QString& group, const QString& article)
{
    query.Close();
    query.SQL = kPriceQuery;
    query.ParamByName("Gest").SetAsString(warehouse);
    query.ParamByName("Grp").SetAsString(group);
    query.ParamByName("Art").SetAsString(article);
}

std::vector<TStockPriceRow> StockPriceRows(TDatabase& db, const QString& warehouse, const QString& group, const QString& article)
{
    std::vector<TStockPriceRow> rows;
    QSqlQuery q = db.Exec(positional(kPriceQuery.join('\n')), {warehouse, group, article});
    while (q.next()) {
        TStockPriceRow r;
        // Columns are read by position and follow the SELECT list: a column inserted there shifts
        // these indexes. For a row without a catalog entry columns 1 and 4 are NULL, and
        // toString() makes them empty strings.
        r.Article = q.value(0).toString();
        r.Name = q.value(1).toString();
        r.Price = q.value(2).toDouble();
        r.Quantity = q.value(3).toDouble();
        r.Unit = q.value(4).toString();
        r.Lot = q.value(5).toString();
        r.Agent = q.value(6).toString();
        rows.push_back(r);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------

TPricesDlg::TPricesDlg(QWidget* owner)
    : QDialog(owner), m_query(std::make_unique<TQuery>()), m_source(std::make_unique<TDataSource>())
{
    setWindowTitle("Selectati un pret de achizitie");
    QSel = m_query.get();
    QSel->Name = "QSel";
    // Fields are created by hand before the query opens, so labels, format and visibility are set
    // up front; the names have to match the SELECT columns. An empty label leaves DisplayLabel
    // alone.
    auto field = [&](const QString& name, TFieldType type, const QString& label, const QString& format = {}) {
        TField& f = QSel->AddField(name, type);
        if (!label.isEmpty()) f.DisplayLabel = label;
        f.DisplayFormat = format;
        return &f;
    };
    field("Cod_articol", ftString, "Cod articol");
    field("Denumire", ftString, {});
    field("Pret_achizitie", ftFloat, "Pret achizitie", "#,##0.00");
    field("Cantitate", ftFloat, {});
    field("Unitate_masura", ftString, "U.M.");
    field("Lot", ftString, {});
    field("Agent", ftString, {})->Visible = false;
    m_source->SetDataSet(QSel);

    Grid = new TDBGridNormal(this);
    Grid->setObjectName("Grid");
    Grid->SetOptions((Grid->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    Grid->ReadOnly = true;
    Grid->SetDataSource(m_source.get());
    // A double click on an empty grid must not accept, as there would be no row to take a price
    // from.
    Grid->OnDblClick = [this](TNormalCustomDBGrid&) {
        if (QSel->Active() && !QSel->IsEmpty()) accept();
    };
    Grid->OnKeyDown = [this](TNormalCustomDBGrid&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            if (QSel->Active() && !QSel->IsEmpty()) accept();
        }
    };
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("&Renunta", this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(buttons);
    resize(560, 260);
}

TPricesDlg::~TPricesDlg()
{
    // The grid is a child widget, deleted by the QWidget base destructor after m_source and
    // m_query are gone, so it is detached here while both still exist.
    Grid->SetDataSource(nullptr);
    QSel->Close();
}

bool TPricesDlg::OpenRows(const QString& warehouse, const QString& group, const QString& article)
{
    PreparePriceQuery(*QSel, warehouse, group, article);
    QSel->Open();
    return !QSel->IsEmpty();
}

double TPricesDlg::CurrentPrice() const
{
    return QSel->FieldByName("Pret_achizitie").AsFloat();
}

bool SelectPurchasePrice(QWidget* owner, const QString& warehouse, const QString& group, double& price, const QString& article)
{
    TPricesDlg dlg(owner);
    if (!dlg.OpenRows(warehouse, group, article)) {
        MessageDlg(NoStockForArticle, mtWarning, mbOK);
        return false;
    }
    // The OK button is wired straight to accept() without the grid's check for rows, so emptiness
    // is tested again before the price is read.
    if (dlg.exec() != QDialog::Accepted || dlg.QSel->IsEmpty()) return false;
    price = dlg.CurrentPrice();
    return true;
}

// ---------------------------------------------------------------------------------------

TOutcome CheckDiscountPercent(double percent)
{
    // A percent of -100 would bring the price to zero and anything lower below zero; at -99.99 a
    // price of 200 still leaves 0.02, so that passes. There is no upper limit.
    if (percent <= -100) return TOutcome::Refused(DiscountBelowHundred, "PercentEdit");
    return TOutcome::Success();
}

TDiscountDlg::TDiscountDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Discount");
    Label1 = new QLabel(
        "Specificati discount-ul procentual cu care se reduce pretul (valoare negativa) sau se mareste (valoare pozitiva):", this);
    Label1->setWordWrap(true);
    PercentEdit = new TCurrencyEdit(this);
    PercentEdit->setObjectName("PercentEdit");
    // room for a sign, two digits, the separator and two decimals ("-99.99")
    PercentEdit->setMaxLength(7);
    PercentEdit->setMaximumWidth(90);
    PercentLabel = new QLabel("%", this);
    OKBtn = new QPushButton("Aplica", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("&Renunta", this);
    connect(OKBtn, &QPushButton::clicked, this, &TDiscountDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* edit = new QHBoxLayout;
    edit->addWidget(PercentEdit);
    edit->addWidget(PercentLabel);
    edit->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(edit);
    layout->addLayout(buttons);
}

void TDiscountDlg::accept()
{
    double typed = 0;
    // The text on screen decides; Value() is used only when the text cannot be converted.
    if (!CurrencyFromText(PercentEdit->text(), typed)) typed = PercentEdit->Value();
    const TOutcome check = CheckDiscountPercent(typed);
    if (!check) {
        MessageDlg(check.Message(), mtError, mbOK);
        PercentEdit->setFocus();
        return;
    }
    // Stored back so that ExecuteDiscountDlg, which reads Value() after exec(), works from the
    // number that was checked.
    PercentEdit->SetValue(typed);
    QDialog::accept();
}

bool ExecuteDiscountDlg(QWidget* owner, double& percent)
{
    TDiscountDlg dlg(owner);
    // The reference is read as well as written: its value on entry prefills the edit, so the
    // caller must initialise it.
    dlg.PercentEdit->SetValue(percent);
    if (dlg.exec() != QDialog::Accepted) return false;
    percent = dlg.PercentEdit->Value();
    return true;
}
