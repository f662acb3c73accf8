/*
 * Prints the listings of receipt and issue documents, each described by data instead of by its own
 * query code. listSql gives a listing's line fields, sums, lookups, filters and order, and
 * DocListLayout gives its printed columns and groups. A Run function hands the kind and its
 * dialogs to runList, which collects the choices and creates a TDocListForm; the form builds
 * TDocListRows from the first description and the report from the second. The two have to agree,
 * since a printed column, group key or total names a field that the rows must supply.
 */
#include "reports/document_lists.h"

#include "controls/date_dialogs.h"
#include "controls/exchange_rates.h"
#include "controls/print_settings.h"
#include "controls/work_message.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/collation_core.h"
#include "platform/db/database.h"
#include "reports/code_filter.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"

#include <QHash>
#include <cmath>

namespace {

// ---------------------------------------------------------------------------------------
// What the statement of a listing is made of.

enum TLookup : unsigned { lkW = 1, lkCL = 2, lkF = 4, lkC = 8, lkG = 16, lkU = 32 };
// Bits that say which choices a listing applies. A choice whose bit is missing is left unread even
// when it is filled in. fInvoices also needs InvoicesOnly to be set, while fCurrencyLines applies
// without any choice of the user.
enum TFilterUse : unsigned {
    fWarehouses = 1, fTypes = 2, fPartners = 4, fAgents = 8, fArticles = 16, fName = 32, fInvoices = 64, fCurrencyLines = 128
};

// The recipe that TDocListRows turns into a statement. Field names in Keys and Sums have to be
// known to lineExpr for the side given by In.
struct TListSql {
    bool In = false;         // receipt lines (else issue lines)
    QStringList Keys;        // line fields; with Sums: the fields the sums are taken by
    QStringList Sums;        // summed fields (empty: one row per line)
    unsigned Lookups = 0;
    unsigned Filters = 0;
    QString Order;           // over L (the lines or sums) and the lookups; %C: name ordering
};

// The expression of a line field (blank codes as the empty text, blank amounts as 0).
QString lineExpr(bool in, const QString& f)
{
    const QString qty = QStringLiteral("COALESCE(I.\"Cantitate\", 0)");
    // Without COALESCE a NULL code and an empty one would form two groups, and the NULL one would
    // print no text where its name is missing from the catalog.
    auto code = [](const char* t, const char* c) { return QStringLiteral("COALESCE(%1.\"%2\", '')").arg(t, c); };
    auto num = [](const char* c) { return QStringLiteral("COALESCE(I.\"%1\", 0)").arg(c); };
    if (f == "Cod_gestiune" || f == "Cod_grupa" || f == "Cod_articol") return code("I", f.toUtf8().constData());
    if (f == "Client" || f == "Furnizor") return code("D", f.toUtf8().constData());
    // Receipts hold the agent on the line, issues on the document, so the same field name reads a
    // different table.
    if (f == "Agent") return in ? code("I", "Agent") : code("D", "Agent");
    // These go out as stored: a NULL currency or counter stays NULL.
    if (f == "Valuta" || f == "Contor_secundar") return "I.\"" + f + "\"";
    if (f == "Contor" || f == "Data_inregistrarii" || f == "Numar" || f == "Tip" || f == "Data") return "D.\"" + f + "\"";
    if (f == "Cantitate") return qty;
    if (f == "TVA") return num("TVA");
    // A name can stand for different columns on the two sides. Val is quantity times purchase
    // price on both, but a receipt takes the price from Pret_achizitie_lei and an issue from
    // Pret_achizitie.
    if (in) {
        if (f == "Pret_achizitie") return num("Pret_achizitie_lei");
        if (f == "Val") return qty + " * " + num("Pret_achizitie_lei");
        // TVA is an amount for the whole line, so it is added once and not multiplied by the
        // quantity: 3 pieces at 10 with a TVA of 5.70 give 35.70.
        if (f == "TVal") return qty + " * " + num("Pret_achizitie_lei") + " + " + num("TVA");
        if (f == "ValCur") return qty + " * " + num("Pret_achizitie_valuta");
        if (f == "ValUS") return qty + " * " + num("Pret_echiv_USD");
    } else {
        if (f == "Pret_achizitie" || f == "Pret_vinzare") return num(f.toUtf8().constData());
        if (f == "Val") return qty + " * " + num("Pret_achizitie");
        if (f == "VVal") return qty + " * " + num("Pret_vinzare");
        if (f == "TVal") return qty + " * " + num("Pret_vinzare") + " + " + num("TVA");
        // The markup of the line, equal to VVal less Val: 4 pieces bought at 12 and sold at 15
        // give 4 * 3 = 12, the same as 60 - 48.
        if (f == "AVal") return qty + " * (" + num("Pret_vinzare") + " - " + num("Pret_achizitie") + ")";
        if (f == "ValUSD") return qty + " * " + num("Pret_vz_echiv_USD");
    }
    // A name unknown for this side, such as VVal for a receipt, stops a debug build here. With
    // asserts off the bare name goes into the statement.
    Q_ASSERT_X(false, "lineExpr", qPrintable(f));
    return f;
}

// The document fields, joined into Keys as one block. TDocListRows looks for Tip among the keys
// and then expects Numar and Data as well, so the block should stay whole.
const QString kDoc = QStringLiteral("Contor,Data_inregistrarii,Numar,Tip,Data");

QStringList fields(const QString& list)
{
    return list.split(',', Qt::SkipEmptyParts);
}

// Gives the recipe of one listing. A listing with Sums gets one row for each distinct combination
// of its keys; one without gets a row for each line. Adding a key to a summed listing therefore
// splits its rows, and removing one merges them.
TListSql listSql(TDocList kind)
{
    TListSql s;
    switch (kind) {
    case TDocList::OutDocs:
        // The warehouse is a key beside the document counter, so a document with lines from two
        // warehouses gives two rows, each with the sums of its own part.
        s.Keys = fields("Cod_gestiune,Client," + kDoc);
        s.Sums = fields("Val,VVal,TVA,TVal");
        s.Lookups = lkW | lkCL;
        s.Filters = fWarehouses | fTypes;
        // %C marks a name to be sorted with the database's collation; TDocListRows replaces it.
        // The client code after the name keeps two clients of the same name apart.
        s.Order = "L.\"Cod_gestiune\", Nume_client%C, L.\"Client\", L.\"Data_inregistrarii\", L.\"Numar\", L.\"Contor\"";
        break;
    case TDocList::OutDocsCurrency:
        s.Keys = fields("Cod_gestiune,Client," + kDoc);
        s.Sums = fields("VVal,ValUSD");
        s.Lookups = lkW | lkCL;
        s.Filters = fWarehouses | fTypes;
        s.Order = "L.\"Cod_gestiune\", Nume_client%C, L.\"Data_inregistrarii\", L.\"Client\", L.\"Contor\"";
        break;
    case TDocList::OutByClient:
        // No document field is a key here, so the sales of an article to a client fold into one
        // row over the period. Sales of 2 at 10 and 3 at 12 give a quantity of 5 and a VVal of 56.
        s.Keys = fields("Cod_gestiune,Client,Cod_grupa,Cod_articol");
        s.Sums = fields("Cantitate,VVal,TVA,TVal");
        s.Lookups = lkW | lkCL | lkC | lkG;
        s.Filters = fWarehouses | fPartners;
        s.Order = "L.\"Cod_gestiune\", L.\"Client\", L.\"Cod_grupa\", L.\"Cod_articol\"";
        break;
    case TDocList::OutByArticle:
        // Sums stays empty, so every issue line of the chosen articles is a row with its own
        // prices. Contor_secundar closes the order and settles the sequence of lines within one
        // document.
        s.Keys = fields("Cod_gestiune,Cod_grupa,Cod_articol,Client," + kDoc +
                        ",Contor_secundar,Cantitate,Pret_achizitie,Pret_vinzare,Val,VVal,TVA,TVal");
        s.Lookups = lkW | lkCL | lkC | lkG;
        s.Filters = fWarehouses | fArticles;
        s.Order = "L.\"Cod_gestiune\", L.\"Cod_grupa\", L.\"Cod_articol\", Nume_client%C, L.\"Tip\", L.\"Data\", "
                  "L.\"Numar\", L.\"Contor\", L.\"Contor_secundar\"";
        break;
    case TDocList::OutMarkup:
        // The price is no key: lines of one article at different prices merge, and AVal is the sum
        // of their markups.
        s.Keys = fields("Cod_gestiune,Cod_grupa,Cod_articol");
        s.Sums = fields("Cantitate,Val,VVal,AVal");
        s.Lookups = lkW | lkC | lkG;
        s.Filters = fWarehouses;
        s.Order = "L.\"Cod_gestiune\", L.\"Cod_grupa\", L.\"Cod_articol\"";
        break;
    case TDocList::OutArticleSearch:
        s.Keys = fields("Cod_gestiune,Cod_grupa,Cod_articol," + kDoc +
                        ",Contor_secundar,Cantitate,Pret_achizitie,Pret_vinzare,Val,VVal,AVal");
        // fName needs lkC, because the text search compares the catalog's Denumire and that table
        // is joined just when the flag is set.
        s.Lookups = lkW | lkC;
        s.Filters = fWarehouses | fName;
        s.Order = "L.\"Cod_gestiune\", L.\"Cod_grupa\", L.\"Cod_articol\", L.\"Data_inregistrarii\", L.\"Contor\", "
                  "L.\"Contor_secundar\"";
        break;
    case TDocList::AgentSales:
        s.Keys = fields("Agent,Cod_gestiune,Client," + kDoc);
        s.Sums = fields("VVal,TVal");
        s.Lookups = lkU | lkW | lkCL;
        // The document types are not chosen in a dialog here; fInvoices narrows them when the
        // caller asks for invoices alone.
        s.Filters = fAgents | fWarehouses | fInvoices;
        s.Order = "L.\"Agent\", L.\"Cod_gestiune\", L.\"Data_inregistrarii\", L.\"Client\", L.\"Contor\"";
        break;
    case TDocList::InDocs:
        s.In = true;
        // Unlike the issue documents, receipts are listed line by line: quantity and price are
        // keys and nothing is summed in SQL, so a document with three lines gives three rows.
        s.Keys = fields("Cod_gestiune,Furnizor," + kDoc + ",Contor_secundar,Cod_articol,Cantitate,Pret_achizitie,TVA,Val,TVal");
        s.Lookups = lkW | lkF;
        s.Filters = fWarehouses | fTypes;
        s.Order = "L.\"Cod_gestiune\", L.\"Furnizor\", L.\"Data_inregistrarii\", L.\"Numar\", L.\"Contor\", "
                  "L.\"Contor_secundar\"";
        break;
    case TDocList::InDocsCurrency:
        s.In = true;
        // The currency has to be a key, because ValCur is an amount in that currency. A receipt
        // with lines in two currencies gives two rows instead of one sum of unlike amounts.
        s.Keys = fields("Cod_gestiune,Furnizor,Valuta," + kDoc);
        s.Sums = fields("ValCur,ValUS");
        s.Lookups = lkW | lkF;
        s.Filters = fWarehouses | fTypes | fCurrencyLines;
        s.Order = "L.\"Cod_gestiune\", L.\"Furnizor\", L.\"Valuta\", L.\"Data_inregistrarii\", L.\"Tip\", L.\"Contor\"";
        break;
    case TDocList::InBySupplier:
        s.In = true;
        // Cod_grupa is a key although the layout has no group for it: the catalog is joined by
        // group and code together, so the code alone would not find the name.
        s.Keys = fields("Cod_gestiune,Furnizor,Cod_grupa,Cod_articol");
        s.Sums = fields("Cantitate,Val");
        s.Lookups = lkW | lkF | lkC;
        s.Filters = fWarehouses | fPartners;
        s.Order = "L.\"Cod_gestiune\", L.\"Furnizor\", L.\"Cod_grupa\", L.\"Cod_articol\"";
        break;
    case TDocList::InByArticle:
        s.In = true;
        s.Keys = fields("Cod_gestiune,Cod_grupa,Cod_articol,Furnizor," + kDoc + ",Contor_secundar,Cantitate,Pret_achizitie,Val");
        s.Lookups = lkW | lkF | lkC | lkG;
        s.Filters = fWarehouses | fArticles;
        s.Order = "L.\"Cod_gestiune\", L.\"Cod_grupa\", L.\"Cod_articol\", L.\"Furnizor\", L.\"Tip\", L.\"Data\", "
                  "L.\"Numar\", L.\"Contor\", L.\"Contor_secundar\"";
        break;
    case TDocList::InByAgent:
        s.In = true;
        // The agent of a receipt is held on its lines, so a document with lines of two agents
        // appears under both, each time with that agent's amounts.
        s.Keys = fields("Agent,Cod_gestiune," + kDoc);
        s.Sums = fields("Val,TVA,TVal");
        s.Lookups = lkU | lkW;
        s.Filters = fAgents | fWarehouses;
        s.Order = "L.\"Agent\", L.\"Cod_gestiune\", L.\"Data_inregistrarii\", L.\"Tip\", L.\"Contor\"";
        break;
    }
    return s;
}

// The names printed for codes, the code itself where the catalog has no row.
struct TLookupDef {
    unsigned Flag;
    const char* Join;
    const char* Fields;
    // The comma-separated names of the columns in Fields, in the same order. They are added to the
    // list that gives each column of a row its name, so a difference would shift the names after
    // it.
    const char* FieldNames;
    const char* NameExpr;  // the expression the order clauses call by the field's name
    // The name as the order clauses spell it before %C.
    const char* Name;
};
// Each join reads L, the finished lines or sums, so the lookups take no part in the summing. The
// sequence of the entries fixes the sequence of the joined columns in the result.
const TLookupDef kLookups[] = {
    {lkW, "LEFT JOIN \"Gest\" W ON W.\"Cod\" = L.\"Cod_gestiune\"",
     "COALESCE(W.\"Denumire\", L.\"Cod_gestiune\") AS \"Den_gestiune\"", "Den_gestiune", "COALESCE(W.\"Denumire\", L.\"Cod_gestiune\")",
     "Den_gestiune"},
    {lkCL, "LEFT JOIN \"Client\" CL ON CL.\"Cod_client\" = L.\"Client\"",
     "COALESCE(CL.\"Nume_client\", L.\"Client\") AS \"Nume_client\"", "Nume_client", "COALESCE(CL.\"Nume_client\", L.\"Client\")",
     "Nume_client"},
    {lkF, "LEFT JOIN \"Furn\" F ON F.\"Cod_furnizor\" = L.\"Furnizor\"",
     "COALESCE(F.\"Nume_furnizor\", L.\"Furnizor\") AS \"Nume_furnizor\"", "Nume_furnizor", "COALESCE(F.\"Nume_furnizor\", L.\"Furnizor\")",
     "Nume_furnizor"},
    {lkC, "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = L.\"Cod_grupa\" AND C.\"Cod\" = L.\"Cod_articol\"",
     "COALESCE(C.\"Denumire\", L.\"Cod_articol\") AS \"Denumire\", C.\"Unitate_masura\" AS \"Unitate_masura\"",
     "Denumire,Unitate_masura",
     "COALESCE(C.\"Denumire\", L.\"Cod_articol\")", "Denumire"},
    {lkG, "LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = L.\"Cod_grupa\"",
     "COALESCE(G.\"Denumire\", L.\"Cod_grupa\") AS \"Den_grupa\"", "Den_grupa", "COALESCE(G.\"Denumire\", L.\"Cod_grupa\")", "Den_grupa"},
    {lkU, "LEFT JOIN \"User\" U ON U.\"Init\" = L.\"Agent\"", "COALESCE(U.\"Name\", L.\"Agent\") AS \"Agent_name\"", "Agent_name",
     "COALESCE(U.\"Name\", L.\"Agent\")", "Agent_name"},
};

}  // namespace

// ---------------------------------------------------------------------------------------

TDocListRows::TDocListRows(TDatabase& db, const TSettings&, TDocList kind, const TDocListChoices& ch)
    : TQueryRows(db), m_kind(kind)
{
    // Builds the statement from the inside out: the lines with their conditions and sums become L,
    // then the lookups, the name search and the order are put around it. Values are appended to
    // params in the order their marks appear, so the steps below can't be rearranged freely.
    const TListSql s = listSql(kind);
    QVariantList params;
    // The lines of the period with the chosen conditions, blank codes and amounts made
    // plain, summed by the listing's keys when it prints sums.
    QStringList cols;
    // Keys first, then sums; the list of names further down repeats this sequence for L.*.
    for (const QString& k : s.Keys) cols << lineExpr(s.In, k) + " AS \"" + k + "\"";
    for (const QString& k : s.Sums) cols << "SUM(" + lineExpr(s.In, k) + ") AS \"" + k + "\"";
    // The period is tested on the registration date. A document without one fails both comparisons
    // and is left out of the listing.
    QString inner = QStringLiteral("SELECT %1 FROM %2 I JOIN %3 D ON D.\"Contor\" = I.\"Contor\" "
                                   "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?")
                        .arg(cols.join(", "), s.In ? "\"Item_in\"" : "\"Item_out\"", s.In ? "\"Doc_in\"" : "\"Doc_out\"");
    params << ch.From << ch.To;
    // Adds the condition together with its values, then keeps the filter as long as the rows,
    // since a long selection is held in a table that goes away with it. An empty selection adds no
    // text and no values.
    auto filter = [&](std::unique_ptr<TCodeFilter> f) {
        inner += f->AndCondition(params);
        m_filters.push_back(std::move(f));
    };
    if (s.Filters & fWarehouses) filter(std::make_unique<TCodeFilter>(db, "I.\"Cod_gestiune\"", ch.Warehouses));
    if (s.Filters & fTypes) filter(std::make_unique<TCodeFilter>(db, "D.\"Tip\"", ch.Types));
    // The partner is the supplier of a receipt or the client of an issue; the same choice serves
    // both sides.
    if (s.Filters & fPartners)
        filter(std::make_unique<TCodeFilter>(db, s.In ? "D.\"Furnizor\"" : "D.\"Client\"", ch.Partners));
    if (s.Filters & fAgents) filter(std::make_unique<TCodeFilter>(db, s.In ? "I.\"Agent\"" : "D.\"Agent\"", ch.Agents));
    // Groups and codes go in as pairs, so group 1 with code A and group 2 with code B do not also
    // let through group 1 with code B.
    if (s.Filters & fArticles)
        filter(std::make_unique<TCodeFilter>(db, "I.\"Cod_grupa\"", "I.\"Cod_articol\"", ch.Groups, ch.Codes));
    // A fixed selection passed through the same filter as the user's choices, so these two types
    // are bound as values too.
    if ((s.Filters & fInvoices) && ch.InvoicesOnly)
        filter(std::make_unique<TCodeFilter>(db, "D.\"Tip\"", TCodeSelection{{"FCT", "CF"}}));
    // Lines in a currency: the one rule that tells lei from currency ("LEI", "RON", any case).
    if (s.Filters & fCurrencyLines) inner += " AND " + ForeignCurrencyCondition("I.\"Valuta\"", params);
    // GROUP BY repeats the expressions of the keys, since standard SQL does not accept the output
    // names there. Using the same lineExpr text for both keeps blank and NULL codes in one group.
    if (!s.Sums.isEmpty()) {
        QStringList by;
        for (const QString& k : s.Keys) by << lineExpr(s.In, k);
        inner += " GROUP BY " + by.join(", ");
    }

    QStringList outCols{"L.*"};
    // Has to match the selected columns one for one: L.* gives the keys and then the sums, and the
    // loop below adds the lookup fields. The computed column also finds its values by position in
    // this list.
    QStringList names = s.Keys + s.Sums;
    QString joins;
    QString order = s.Order;
    for (const TLookupDef& l : kLookups) {
        if (!(s.Lookups & l.Flag)) continue;
        outCols << QString::fromUtf8(l.Fields);
        names << QString::fromUtf8(l.FieldNames).split(',');
        joins += " " + QString::fromUtf8(l.Join);
        // Replaces a marked name by its full expression, because some databases do not accept an
        // output name inside a longer ORDER BY term. Thus Nume_client%C becomes
        // COALESCE(CL."Nume_client", L."Client")%C, with the mark still in place.
        order.replace(QString::fromUtf8(l.Name) + "%C", QString::fromUtf8(l.NameExpr) + "%C");
    }
    // Comes after the loop, which finds the names by their %C; replaced earlier, the marks would
    // be gone and the names left unexpanded.
    order.replace("%C", db.collationClause());
    QString where;
    // With nothing typed there is no name condition, and the listing takes in all articles.
    const bool byName = (s.Filters & fName) && !ch.NameText.isEmpty();
    if (byName) {
        // The typed text is matched as it is ("%" and "_" are no wildcards), without regard
        // to case or to the two forms of ş and ţ.
        where = " WHERE " + db.CaseFoldExpr("C.\"Denumire\"") + " LIKE ?" + TDatabase::LikeEscapeClause();
    }
    // All parts go in through one arg call, so a percent sign inside an inserted part is not taken
    // for a place mark.
    QString sql = QStringLiteral("SELECT %1 FROM (%2) L%3%4 ORDER BY %5").arg(outCols.join(", "), inner, joins, where, order);
    // Bound last, because its mark stands after the whole inner select. The typed text is folded
    // like the column it is compared with, then made literal, and the outer percent signs are
    // added after that so they still match any text before and after it.
    if (byName) params << "%" + TDatabase::LikeLiteral(CaseFoldText(ch.NameText)) + "%";
    SetQuery(sql, params, names);
    SetDateFields({"Data_inregistrarii", "Data"});

    // "Document": type, number and date of the document. A listing prints many documents
    // of few dates: each date's text is made once.
    if (s.Keys.contains("Tip")) {
        // The positions are looked up once and captured; names runs parallel to the values of a
        // row, so an index in one is an index in the other.
        const int tip = int(names.indexOf("Tip")), nr = int(names.indexOf("Numar")), data = int(names.indexOf("Data"));
        // The lambda is mutable because it fills its own cache of date texts, keyed by the day
        // number, from one call to the next.
        AddComputed("Document", [tip, nr, data, dates = QHash<qint64, QString>()](const QVariantList& row) mutable {
            // Each part brings its own leading space, so a missing number or date leaves no gap:
            // type FCT with number 125 and no date gives "FCT 125".
            QString text = row[tip].toString().trimmed();
            if (!row[nr].isNull()) {
                // A whole number prints without decimals, so 125.0 becomes 125. Below 1e15 a
                // double holds whole numbers exactly and fits in qint64; larger or fractional
                // values go through FormatFloat.
                const double n = row[nr].toDouble();
                text += ' ' + (n == std::floor(n) && std::abs(n) < 1e15 ? QString::number(qint64(n)) : FormatFloat("0", n));
            }
            if (!row[data].isNull()) {
                const QDate d = row[data].toDate();
                auto it = dates.find(d.toJulianDay());
                if (it == dates.end()) it = dates.insert(d.toJulianDay(), DateToStr(d));
                text += ' ' + *it;
            }
            return QVariant(text);
        });
    }
}

// Releases m_filters too, and with them the tables that held long selections, so the rows must not
// be read after this.
TDocListRows::~TDocListRows() = default;

// ---------------------------------------------------------------------------------------
// Layouts

namespace {
// Places the columns one after the other from the left margin, 1 mm apart.
std::vector<TListColumn> place(std::vector<TListColumn> cols)
{
    // Widths of 27 and 50 put the first three columns at 0, 28 and 79. A Left set earlier is
    // overwritten, so the order in the list alone decides the position.
    double x = 0;
    for (TListColumn& c : cols) {
        c.Left = x;
        x += c.Width + 1;
    }
    return cols;
}

TListColumn col(const char* name, const char* title, const char* field, double width, TColKind kind,
                const char* over = nullptr)
{
    // Left is given as 0 and gets its real value in place, so a column made here has to pass
    // through it.
    return TListColumn{QString::fromUtf8(name), QString::fromUtf8(title), QString::fromUtf8(field), 0, width, kind,
                       over ? QString::fromUtf8(over) : QString()};
}

TListGroup group(const char* name, const char* key, bool newPage, const char* headerLabel, const QStringList& headerFields,
                 const char* footerLabel, const QStringList& sums)
{
    // The name given here is also used to find the group's bands later: GHClient and GFClient
    // belong to the group called Client. Renaming a group means changing those searches in
    // TDocListForm.
    TListGroup g;
    g.Name = QString::fromUtf8(name);
    g.Key = QString::fromUtf8(key);
    g.NewPage = newPage;
    g.HeaderLabel = QString::fromUtf8(headerLabel);
    g.HeaderFields = headerFields;
    g.FooterLabel = QString::fromUtf8(footerLabel);
    g.Sums = sums;
    return g;
}

constexpr TColKind T = TColKind::Text, D = TColKind::Date, M = TColKind::Money, P = TColKind::Price,
                   Qn = TColKind::Quantity;
}  // namespace

// Describes the printed form of a listing. Groups are listed from the outermost inward, and the
// order given in listSql has to bring the rows of a group together, or its header and total would
// print more than once.
TListLayout DocListLayout(TDocList kind, const TSettings& settings)
{
    TListLayout l;
    l.Title = "Listare documente";
    // The default for listings whose first group is the warehouse; those by agent replace it with
    // Agent_name below.
    l.HeadingField = "Den_gestiune";
    const QStringList none;
    switch (kind) {
    case TDocList::OutDocs: {
        l.ReportName = "TOut1FurnRepForm";
        l.HeadingLabel = "Documente de iesire; gestiunea:";
        l.Columns = place({col("DataInreg", "Data înregistrarii", "Data_inregistrarii", 27, D),
                           col("Document", "Document", "Document", 50, T),
                           col("Val", "Valoare achizitie", "Val", 28, M), col("VVal", "Valoare vînzare", "VVal", 28, M),
                           col("TVA", "T.V.A.", "TVA", 24, M)});
        const QStringList sums{"Val", "VVal", "TVA"};
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", sums),
                    group("Client", "Client", false, "Client:", {"Nume_client"}, "Total client:", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        // A second total line for the value with tax. This listing has no TVal column, so the sum
        // is set under the TVA column: a VVal of 100 and a TVA of 19 show 119 there.
        l.SummaryLabel2 = "Valoare totala + TVA:";
        l.SummarySums2 = {"TVal"};
        l.SummaryUnder2 = "TVA";
        break;
    }
    case TDocList::OutDocsCurrency: {
        l.ReportName = "TOut1ValClnRepForm";
        l.FirstLine = "Documente de iesire cu valori exprimate în Valuta";
        l.HeadingLabel = "gestiunea";
        // The last column is written out as a plain initializer because its title holds the
        // reference currency from the settings, while col takes fixed texts. place still sets its
        // position.
        l.Columns = place({col("DataInreg", "Data înregistrarii", "Data_inregistrarii", 27, D),
                           col("Document", "Document", "Document", 50, T),
                           col("Val", "Valoare vînzare fara T.V.A.(lei)", "VVal", 48, M),
                           {"ValUSD", "Val. echiv. " + settings.RefCurrency, "ValUSD", 0, 30, M, {}}});
        const QStringList sums{"VVal", "ValUSD"};
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", sums),
                    group("Client", "Client", false, "Client:", {"Nume_client"}, "Total client:", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    case TDocList::OutByClient: {
        l.ReportName = "TOut2FurnRepForm";
        l.HeadingLabel = "Total iesiri grupate pe clienti; gestiunea:";
        l.Columns = place({col("CodProdus", "Cod produs", "Cod_articol", 28, T), col("Denumire", "Denumire", "Denumire", 62, T),
                           col("Cantitate", "Cantitate", "Cantitate", 20, Qn), col("Valoare", "Valoare", "VVal", 24, M),
                           col("TVA", "T.V.A.", "TVA", 24, M), col("TVal", "Valoare totala", "TVal", 26, M)});
        const QStringList sums{"VVal", "TVA", "TVal"};
        // The article group prints a heading and no total, so its footer label and sums are empty.
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", sums),
                    group("Client", "Client", false, "Client:", {"Nume_client"}, "Total client:", sums),
                    group("Grupa", "Cod_grupa", false, "Grupa:", {"Den_grupa"}, "", none)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    case TDocList::OutByArticle: {
        l.ReportName = "TOut3FurnRepForm";
        l.Landscape = true;
        l.HeadingLabel = "Total iesiri; gestiunea:";
        l.Columns = place({col("Document", "Document", "Document", 45, T), col("Client", "Client", "Nume_client", 70, T),
                           col("Cantitate", "Cantitate", "Cantitate", 20, Qn),
                           col("PretAch", "Pret", "Pret_achizitie", 22, P, "Achizitie"), col("Val", "Valoare", "Val", 26, M),
                           col("PretVz", "Pret", "Pret_vinzare", 22, P, "Vînzare"), col("VVal", "Valoare", "VVal", 26, M),
                           col("TVA", "T.V.A.", "TVA", 24, M)});
        // Quantity is missing from these shared sums and added just to the article total, since
        // quantities of different articles may be in different units and their sum would mean
        // nothing.
        const QStringList sums{"Val", "VVal", "TVA"};
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", sums),
                    group("Grupa", "Cod_grupa", false, "Grupa:", {"Den_grupa"}, "", none),
                    group("Articol", "Cod_articol", false, "Articol:", {"Cod_articol", "Denumire"}, "Total pe articol:",
                          {"Cantitate", "Val", "VVal", "TVA"})};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    case TDocList::OutMarkup: {
        l.ReportName = "TOut4FurnRepForm";
        l.HeadingLabel = "Iesiri totale si adaos comercial; gestiunea:";
        l.Columns = place({col("Denumire", "Denumire", "Denumire", 70, T), col("Cantitate", "Cantitate", "Cantitate", 20, Qn),
                           col("Val", "Valoare achizitie", "Val", 26, M), col("VVal", "Valoare vînzare", "VVal", 25, M),
                           col("AVal", "Adaos comercial", "AVal", 25, M)});
        const QStringList sums{"Val", "VVal", "AVal"};
        // Both levels total the same three amounts, so the group totals of a warehouse add up to
        // its own total.
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune", sums),
                    group("Grupa", "Cod_grupa", false, "Grupa:", {"Den_grupa"}, "Total", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    case TDocList::OutArticleSearch: {
        l.ReportName = "TOut5FurnRepForm";
        l.HeadingLabel = "gestiunea:";
        l.Columns = place({col("Document", "Document", "Document", 45, T), col("Cantitate", "Cantitate", "Cantitate", 18, Qn),
                           col("PretAch", "Pret", "Pret_achizitie", 20, P, "Achizitie"), col("Val", "Valoare", "Val", 24, M),
                           col("PretVz", "Pret", "Pret_vinzare", 20, P, "Vînzare"), col("VVal", "Valoare", "VVal", 24, M),
                           col("AVal", " comercial", "AVal", 24, M, "Adaos")});
        const QStringList sums{"Cantitate", "Val", "VVal", "AVal"};
        // The quantity is totalled per article alone; the warehouse and general totals hold
        // amounts. The line naming the searched text is not set here but in TDocListForm, which
        // knows what was typed.
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", {"Val", "VVal", "AVal"}),
                    group("Articol", "Cod_articol", false, "", {"Cod_articol", "Denumire"}, "Total:", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = {"Val", "VVal", "AVal"};
        break;
    }
    case TDocList::AgentSales: {
        l.ReportName = "TOutAgRep";
        l.HeadingLabel = "Situatia vînzarilor pe agenti :";
        // The agent is the outer group and starts a new page, so the heading names the agent, and
        // the warehouse moves down to an inner group with its own header.
        l.HeadingField = "Agent_name";
        l.Columns = place({col("Document", "Document", "Document", 50, T), col("Client", "Client", "Nume_client", 77, T),
                           col("TVal", "Valoare (inclusiv T.V.A.)", "TVal", 38, M)});
        const QStringList sums{"TVal"};
        l.Groups = {group("Agent", "Agent", true, "", none, "Total  pe agentul   :", sums),
                    group("Gest", "Cod_gestiune", false, "Gestiunea : ", {"Den_gestiune"}, "Total pe gestiunea :", sums)};
        l.SummaryLabel = "Total general";
        l.SummarySums = sums;
        break;
    }
    case TDocList::InDocs: {
        l.ReportName = "TIn1FurnRepForm";
        l.HeadingLabel = "Documente de intrare:";
        l.Columns = place({col("DataInreg", "Data înregistrarii", "Data_inregistrarii", 27, D),
                           col("Document", "Document", "Document", 50, T),
                           col("Cantitate", "Cantitate", "Cantitate", 22, Qn), col("Pret", "Pret", "Pret_achizitie", 24, P),
                           col("Val", "Valoare", "Val", 28, M)});
        const QStringList sums{"Cantitate", "Val"};
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total:", sums),
                    group("Furnizor", "Furnizor", false, "Furnizor:", {"Nume_furnizor"}, "Total furnizor:", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    case TDocList::InDocsCurrency: {
        l.ReportName = "TIn1ValFurnRepForm";
        l.HeadingLabel = "Documente de intrare în valuta; gestiunea:";
        l.Columns = place({col("DataInreg", "Data înregistrarii", "Data_inregistrarii", 27, D),
                           col("Document", "Document", "Document", 50, T), col("Val", "Valoare", "ValCur", 28, M),
                           col("Valuta", "", "Valuta", 10, T), col("ValUS", "Valoare echivalenta", "ValUS", 30, M)});
        // ValCur is left out of the totals because its rows can be in different currencies. ValUS
        // is the one amount that can be added across them, so the totals carry the reference
        // currency as their unit.
        const QStringList sums{"ValUS"};
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", sums),
                    group("Furnizor", "Furnizor", false, "Furnizor:", {"Nume_furnizor"}, "Total furnizor:", sums),
                    group("Moneda", "Valuta", false, "", {"Valuta"}, "", none)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        l.TotalsUnit = settings.RefCurrency;
        l.UnitBeside = "Valuta";
        break;
    }
    case TDocList::InBySupplier: {
        l.ReportName = "TIn2FurnRepForm";
        l.HeadingLabel = "Intrari grupate pe furnizori; gestiunea:";
        l.Columns = place({col("CodArticol", "Cod articol", "Cod_articol", 30, T), col("Denumire", "Denumire", "Denumire", 80, T),
                           col("Cantitate", "Cantitate", "Cantitate", 22, Qn), col("Val", "Valoare", "Val", 30, M)});
        const QStringList sums{"Val"};
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", sums),
                    group("Furnizor", "Furnizor", false, "Furnizor:", {"Nume_furnizor"}, "Total furnizor:", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    case TDocList::InByArticle: {
        l.ReportName = "TIn3FurnRepForm";
        l.HeadingLabel = "Intrari;  gestiunea:";
        // Type, number and date have columns of their own here, taken straight from the query,
        // instead of the joined Document text the other line listings print.
        l.Columns = place({col("CodArticol", "Cod articol", "Cod_articol", 18, T), col("Denumire", "Denumire", "Denumire", 34, T),
                           col("Tip", "Tip", "Tip", 8, T), col("Numar", "Numar", "Numar", 12, T), col("Data", "Data", "Data", 16, D),
                           col("Furnizor", "Furnizor", "Nume_furnizor", 34, T),
                           col("Cantitate", "Cantitate", "Cantitate", 18, Qn),
                           col("Pret", "Pret achizitie", "Pret_achizitie", 21, P), col("Val", "Valoare", "Val", 21, M)});
        l.Groups = {group("Gest", "Cod_gestiune", true, "", none, "Total gestiune:", {"Val"}),
                    group("Grupa", "Cod_grupa", false, "Grupa:", {"Den_grupa"}, "", none),
                    group("Articol", "Cod_articol", false, "Articol:", {"Cod_articol", "Denumire"}, "Total produs:",
                          {"Cantitate", "Val"})};
        l.SummaryLabel = "Total general:";
        l.SummarySums = {"Val"};
        break;
    }
    case TDocList::InByAgent: {
        l.ReportName = "TInAgRepForm";
        l.HeadingLabel = "Situatia intrarilor pe agenti :";
        l.HeadingField = "Agent_name";
        l.Columns = place({col("DataInreg", "Data înregistrarii", "Data_inregistrarii", 27, D),
                           col("Document", "Document", "Document", 45, T), col("Data", "Data document", "Data", 20, D),
                           col("Val", "Valoare", "Val", 28, M), col("TVA", "T.V.A.", "TVA", 24, M),
                           col("TVal", "Valoare totala", "TVal", 28, M)});
        const QStringList sums{"Val", "TVA", "TVal"};
        // The agent leads, as in the sort order of this listing, and the warehouse totals are
        // nested within the agent's.
        l.Groups = {group("Agent", "Agent", true, "", none, "Total Agent:", sums),
                    group("Gest", "Cod_gestiune", false, "Gestiunea : ", {"Den_gestiune"}, "Total gestiune:", sums)};
        l.SummaryLabel = "Total general:";
        l.SummarySums = sums;
        break;
    }
    }
    return l;
}

// ---------------------------------------------------------------------------------------

TDocListForm::TDocListForm(TDatabase& db, const TSettings& settings, TDocList kind, const TDocListChoices& choices)
    : m_rows(std::make_unique<TDocListRows>(db, settings, kind, choices))
{
    // The layout is changed before TListReport receives it, so the search text is already in place
    // when the report is built. The rows exist by then, as the initializer list made them.
    TListLayout layout = DocListLayout(kind, settings);
    if (kind == TDocList::OutArticleSearch) layout.FirstLine = "Total iesiri pentru articolele: ..." + choices.NameText + "...";
    m_layout = std::make_unique<TListReport>(Rep, m_rows.get(), layout);
    m_layout->From = choices.From;
    m_layout->To = choices.To;
    // Both items are created hidden and stay so until SetCentralized turns them on. They are added
    // after TListReport, because the group footer searched for here comes from the layout's Client
    // group.
    if (kind == TDocList::OutByClient) {
        // The client totals alone: the client's name in a wide column on the total line.
        auto* title = Rep.Band(rbColumnHeader)->AddLabel("TDenClient", "Denumire client", 2.6, 0, 92.6, 5);
        title->Enabled = false;
        auto* name = Rep.FindBand("GFClient")->AddDBText("DenClient", m_rows.get(), "Nume_client", 2.6, 0, 92.6, 5);
        name->Enabled = false;
    }
}

TDocListForm::~TDocListForm() = default;

// Switches the client listing between its full form and one line per client. Every change is
// written from the flag, so calling it again with false brings the full form back. For other kinds
// the flag is stored and nothing else happens.
void TDocListForm::SetCentralized(bool on)
{
    m_centralized = on;
    if (m_rows->Kind() != TDocList::OutByClient) return;
    // The detail band still passes every row to the totals, printing nothing.
    TQRBand* detail = Rep.Band(rbDetail);
    // The band is flattened and not disabled, since the sums are fed by the rows passing through
    // it; 5 is the height it gets back in the full form.
    detail->Height = on ? 0 : 5;
    for (const auto& item : detail->Items()) item->Enabled = !on;
    Rep.FindBand("GHClient")->Enabled = !on;
    Rep.FindBand("GHGrupa")->Enabled = !on;
    // These titles belong to columns that are empty without the detail lines. The titles of the
    // three amounts stay, because the client totals still print below them.
    for (const char* t : {"TCodProdus", "TDenumire", "TCantitate"}) Rep.FindItem(t)->Enabled = !on;
    Rep.FindItem("LTClient")->Enabled = !on;
    // The wide name takes the place of the ordinary total label hidden above, so exactly one of
    // the two shows at a time.
    Rep.FindItem("TDenClient")->Enabled = on;
    Rep.FindItem("DenClient")->Enabled = on;
}

// ---------------------------------------------------------------------------------------
// Run procedures

namespace {
// The dialogs a listing can ask for. Types have one step per side, because SelectDocTypes is told
// whether to offer those of issues or of receipts.
enum TStep { sWarehouses, sTypesOut, sTypesIn, sClients, sSuppliers, sAgents, sArticles, sText };

// What differs between the run procedures. The members are filled by position in the calls below,
// so a new one belongs at the end.
struct TListRun {
    TDocList Kind;
    std::vector<TStep> Steps;  // the dialogs before the period
    int Defaults = 0;          // 1 portrait, 2 landscape default print parameters
    // Shows the printing status while the listing is made; just the agent sales set it.
    bool StatusListing = false;
};

bool runList(const TListRun& def, QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
             TCodeSelection* agents = nullptr, TCodeSelection* types = nullptr, TCodeSelection* groups = nullptr,
             TCodeSelection* codes = nullptr, TCodeSelection* names = nullptr, bool invoicesOnly = false)
{
    TDatabase& db = Session().Database("TSTOCK");
    TReportRun run(owner, db);
    // With 0 no default print parameters are set, and the print dialog opens without them.
    if (def.Defaults) run.DefaultPrintParameters("Arial", 8, def.Defaults == 2);
    TDocListChoices ch;
    ch.InvoicesOnly = invoicesOnly;
    TCodeSelection ownTypes, ownAgents, ownGroups, ownCodes, ownNames;
    // A selection the caller did not pass is replaced by an empty local one, so the code below can
    // use the pointers without checks. An empty selection adds no condition.
    if (!types) types = &ownTypes;
    if (!agents) agents = &ownAgents;
    if (!groups) groups = &ownGroups;
    if (!codes) codes = &ownCodes;
    if (!names) names = &ownNames;
    // The dialogs come up in the order of Steps, and a refused one ends the run. Choices confirmed
    // before that stay in the caller's selections, while the dates are still unchanged.
    for (TStep s : def.Steps) {
        bool ok = false;
        switch (s) {
        case sWarehouses: ok = SelectWarehouses(owner, warehouses); break;
        // Types are cleared before the dialog, so those of an earlier run are not carried over.
        // The other selections reach their dialogs as the caller left them.
        case sTypesOut: types->Clear(); ok = SelectDocTypes(owner, "out", *types); break;
        case sTypesIn: types->Clear(); ok = SelectDocTypes(owner, "in", *types); break;
        // Partners are kept in ch alone, so unlike the warehouses they are not returned to the
        // caller.
        case sClients: ok = SelectClients(owner, ch.Partners); break;
        case sSuppliers: ok = SelectSuppliers(owner, ch.Partners); break;
        case sAgents: ok = SelectAgents(owner, *agents); break;
        case sArticles: ok = SelectArticles(owner, *groups, *codes, *names); break;
        case sText:
            ok = InputQuery(QString::fromUtf8(DocListMsg::SearchCaption), QString::fromUtf8(DocListMsg::SearchPrompt),
                            ch.NameText);
            break;
        }
        if (!run.Ask(ok)) return false;
    }
    // The period dialog starts from the caller's dates, and a confirmed period is written back at
    // midnight of both days. It stays there even if the print dialog is cancelled next.
    QDate first = from.date(), last = to.date();
    if (!run.Ask(AskInterval(owner, first, last))) return false;
    from = QDateTime(first, QTime(0, 0));
    to = QDateTime(last, QTime(0, 0));
    if (!run.Ask(ExecutePrintDialog(owner))) return false;
    ch.From = first;
    ch.To = last;
    // Copied after all dialogs have closed, so ch holds the final choices. The names picked with
    // the articles are not copied: the query needs groups and codes alone.
    ch.Warehouses = warehouses;
    ch.Types = *types;
    ch.Agents = *agents;
    ch.Groups = *groups;
    ch.Codes = *codes;
    // The form, its rows and any selection tables live inside this call and are gone when it
    // returns.
    return run.Guarded([&] {
        if (owner) owner->repaint();
        if (def.StatusListing) run.Status(QString::fromUtf8(ReportMsg::Printing));
        TDocListForm form(db, CurrentSettings, def.Kind, ch);
        bool empty = true;
        {
            // The inner block takes the wait message down before a no-data notice or the question
            // below can appear.
            TWorkMessage wait(owner, QString::fromUtf8(ReportMsg::SelectingData));
            empty = form.Rows().IsEmpty();
        }
        if (empty) return run.NoData();
        // Asked once it is known that there are rows, and before printing, because the answer
        // changes the bands. Any answer but Yes keeps the full form.
        if (def.Kind == TDocList::OutByClient)
            form.SetCentralized(MessageDlg(QString::fromUtf8(DocListMsg::CentralizedQuestion), mtConfirmation, mbYesNo) ==
                                mrYes);
        return run.Print(form.Rep);
    });
}
}  // namespace

bool RunOutDocsReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses, TCodeSelection& types)
{
    // The null stands for the agents, which this listing does not filter by; the types are passed
    // so that the choice returns to the caller.
    return runList({TDocList::OutDocs, {sWarehouses, sTypesOut}}, owner, from, to, warehouses, nullptr, &types);
}

bool RunOutDocsCurrencyReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                              TCodeSelection& types)
{
    return runList({TDocList::OutDocsCurrency, {sWarehouses, sTypesOut}}, owner, from, to, warehouses, nullptr, &types);
}

bool RunOutByClientReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses)
{
    // The clients are chosen during the run and forgotten after it. The 1 asks for portrait
    // default print parameters.
    return runList({TDocList::OutByClient, {sWarehouses, sClients}, 1}, owner, from, to, warehouses);
}

bool RunOutByArticleReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                           TCodeSelection& groups, TCodeSelection& codes, TCodeSelection& names)
{
    // The 2 asks for landscape defaults, in line with the Landscape flag in this listing's layout.
    // Groups, codes and names travel together, as one article dialog fills all three.
    return runList({TDocList::OutByArticle, {sWarehouses, sArticles}, 2}, owner, from, to, warehouses, nullptr, nullptr,
                   &groups, &codes, &names);
}

bool RunOutMarkupReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses)
{
    return runList({TDocList::OutMarkup, {sWarehouses}}, owner, from, to, warehouses);
}

bool RunOutArticleSearchReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses)
{
    // The text dialog fills NameText, which limits the articles and also appears in the first line
    // of the report.
    return runList({TDocList::OutArticleSearch, {sWarehouses, sText}}, owner, from, to, warehouses);
}

bool RunAgentSalesReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& agents, TCodeSelection& warehouses,
                         bool invoicesOnly)
{
    // Agents are asked for before warehouses, matching the grouping of the report. With
    // invoicesOnly false no type condition is added and issues of all types count.
    return runList({TDocList::AgentSales, {sAgents, sWarehouses}, 0, true}, owner, from, to, warehouses, &agents, nullptr,
                   nullptr, nullptr, nullptr, invoicesOnly);
}

bool RunInDocsReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses, TCodeSelection& types)
{
    // Same path as the issue documents, but the dialog offers the types of receipts.
    return runList({TDocList::InDocs, {sWarehouses, sTypesIn}}, owner, from, to, warehouses, nullptr, &types);
}

bool RunInDocsCurrencyReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                             TCodeSelection& types)
{
    return runList({TDocList::InDocsCurrency, {sWarehouses, sTypesIn}}, owner, from, to, warehouses, nullptr, &types);
}

bool RunInBySupplierReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses)
{
    // The supplier choice uses the same Partners field as the clients; the receipt side of the
    // recipe applies it to Furnizor.
    return runList({TDocList::InBySupplier, {sWarehouses, sSuppliers}}, owner, from, to, warehouses);
}

bool RunInByArticleReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                          TCodeSelection& groups, TCodeSelection& codes, TCodeSelection& names)
{
    return runList({TDocList::InByArticle, {sWarehouses, sArticles}}, owner, from, to, warehouses, nullptr, nullptr, &groups,
                   &codes, &names);
}

bool RunInByAgentReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& agents, TCodeSelection& warehouses)
{
    // No type dialog and no invoice restriction here, so the receipts of the period count whatever
    // their type.
    return runList({TDocList::InByAgent, {sAgents, sWarehouses}}, owner, from, to, warehouses, &agents);
}
