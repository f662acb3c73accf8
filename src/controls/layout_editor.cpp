/*
 * Edits the positions, margins and band heights kept in the open layout file. EditLayoutIni loads
 * them from the file into a TLayoutEditData, and the form copies the rows into two linked
 * temporary tables, groups above and their items below. Saving in the form only moves checked
 * values back into the data; the file is written afterwards, once the dialog has been accepted. A
 * layout file must be open throughout, and the data must outlive the form, which holds a reference
 * to it.
 */
#include "controls/layout_editor.h"

#include "controls/currency_edit.h"
#include "controls/db_grid.h"
#include "controls/handler_guard.h"
#include "controls/wait_cursor.h"
#include "controls/window_placement.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/temp_table.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {
// Load and Save share these names; they are the sections and the key in the layout file, so a
// changed name would no longer find the values stored before.
const QString kSubsol = QStringLiteral("Baza Subsol");
const QString kHeader = QStringLiteral("Antet+cap tabel");
const QString kMargins = QStringLiteral("Margini");
const QString kHeight = QStringLiteral("Inaltime");

// Holds the replacement for the modal dialog, shared by SetLayoutEditorRunner and EditLayoutIni;
// it starts empty, which means the window is shown.
TLayoutEditorRunner& editorRunner()
{
    static TLayoutEditorRunner runner;
    return runner;
}

QString offPaper(const QString& what, QSizeF paper)
{
    // All three values go into one arg call, which fills the places in a single pass, so a percent
    // sign in the item's name is not taken for a place.
    return QStringLiteral("%1: pozitiile si latimile se dau in milimetri, intre 0 si marimea hartiei (%2 x %3 mm)!")
        .arg(what, FloatToStr(paper.width()), FloatToStr(paper.height()));
}
}  // namespace

// Both edges count as on the paper. On a width of 210, a left-aligned item at 150 may be 60 wide
// (150 + 60 = 210) but not 61. With AlignRight the item extends leftwards from XLeft: at 200 with
// width 60 it covers 140 to 200, and a width of 201 would pass the left edge.
QString CheckLayoutRow(const TLayoutEditRow& row, QSizeF paper)
{
    const double w = paper.width(), h = paper.height();
    const bool fits = row.XLeft >= 0 && row.XTop >= 0 && row.XWidth >= 0 && row.XTop <= h &&
                      (row.AlignRight ? row.XLeft <= w && row.XWidth <= row.XLeft : row.XLeft + row.XWidth <= w);
    return fits ? QString() : offPaper(row.Name, paper);
}

// The side margins must leave some width, hence the strict comparison, while the height may be
// used up exactly. Header and footer are each tested with the margins: the default values on 210 x
// 297 give 8 + 8 = 16 across, and 115 and 70 down.
QString CheckLayoutPage(const TLayoutPageValues& p, QSizeF paper)
{
    const double w = paper.width(), h = paper.height();
    const bool fits = p.Top >= 0 && p.Left >= 0 && p.Right >= 0 && p.Bottom >= 0 && p.HeaderHeight >= 0 &&
                      p.FooterHeight >= 0 && p.Left + p.Right < w && p.Top + p.Bottom + p.HeaderHeight <= h &&
                      p.Top + p.Bottom + p.FooterHeight <= h;
    return fits ? QString() : offPaper(QStringLiteral("Margini"), paper);
}

void TLayoutEditData::Load(TQuickRep& report, const QString& footerSection)
{
    if (!LayoutIni())
        throw std::logic_error(kLayoutNotOpen);
    FooterSection = footerSection;
    Paper = report.OrientedPaperSize();
    // Emptied first, so the same object can be loaded again without doubling its rows.
    Rows.clear();
    Sections.clear();
    BeginLayoutUpdate();
    for (TQRIniItem* item : IniItemsOf(report)) {
        // Placing the item comes before the reads below, as it puts missing positions into the
        // file; read earlier, those would come back as 0.
        ApplyLayoutIni(*item);
        const TQRIniPlacement& p = item->Ini;
        TLayoutEditRow row;
        row.Section = p.IniSection;
        row.Name = item->Printable().Name;
        row.LeftTopic = p.IniLeftTopic;
        row.TopTopic = p.IniTopTopic;
        row.WidthTopic = p.IniWidthTopic;
        row.AlignRight = p.AlignRight;
        row.XLeft = ReadLayoutInteger(p.IniSection, p.IniLeftTopic, 0);
        row.XTop = ReadLayoutInteger(p.IniSection, p.IniTopTopic, 0);
        row.XWidth = ReadLayoutInteger(p.IniSection, p.IniWidthTopic, 0);
        // Names differing only in case count as one group, as they do in Find and in SaveClick.
        if (!Sections.contains(row.Section, Qt::CaseInsensitive))
            Sections << row.Section;
        Rows.push_back(row);
    }
    EndLayoutUpdate();
    Page.Top = ReadLayoutInteger(kMargins, "Sus", 10);
    Page.Left = ReadLayoutInteger(kMargins, "Stinga", 8);
    Page.Right = ReadLayoutInteger(kMargins, "Dreapta", 8);
    Page.Bottom = ReadLayoutInteger(kMargins, "Jos", 10);
    Page.HeaderHeight = ReadLayoutInteger(kHeader, kHeight, 95);
    // What the form's footer prints with, else what the editor kept.
    const int kept = ReadLayoutInteger(kSubsol, kHeight, 50);
    // The form's own section wins. With 50 under the editor's section and 60 under the form's, 60
    // is shown; without the latter, 50 is.
    Page.FooterHeight = footerSection.isEmpty() ? kept : ReadLayoutInteger(footerSection, kHeight, kept);
}

bool TLayoutEditData::Save() const
{
    if (!LayoutIni())
        throw std::logic_error(kLayoutNotOpen);
    BeginLayoutUpdate();
    bool ok = true;
    auto put = [&ok](const QString& section, const QString& key, int value) {
        // An item may lack a topic, and then there is no key to write. The write stands before "&&
        // ok", so one failure does not stop the later writes but is still remembered.
        if (!key.isEmpty())
            ok = WriteLayoutInteger(section, key, value) && ok;
    };
    for (const TLayoutEditRow& r : Rows) {
        put(r.Section, r.LeftTopic, r.XLeft);
        put(r.Section, r.TopTopic, r.XTop);
        put(r.Section, r.WidthTopic, r.XWidth);
    }
    put(kMargins, "Sus", Page.Top);
    put(kMargins, "Stinga", Page.Left);
    put(kMargins, "Dreapta", Page.Right);
    put(kMargins, "Jos", Page.Bottom);
    put(kHeader, kHeight, Page.HeaderHeight);
    put(kSubsol, kHeight, Page.FooterHeight);
    if (!FooterSection.isEmpty())
        put(FooterSection, kHeight, Page.FooterHeight);
    // EndLayoutUpdate stands first so that the update is closed even when a write has failed.
    return EndLayoutUpdate() && ok;
}

QString TLayoutEditData::Check() const
{
    for (const TLayoutEditRow& r : Rows)
        if (QString w = CheckLayoutRow(r, Paper); !w.isEmpty())
            return w;
    return CheckLayoutPage(Page, Paper);
}

// The pointer leads into Rows and is valid only until Rows is filled again or resized; null means
// no such item.
const TLayoutEditRow* TLayoutEditData::Find(const QString& section, const QString& name) const
{
    for (const TLayoutEditRow& r : Rows)
        if (r.Section.compare(section, Qt::CaseInsensitive) == 0 && r.Name == name)
            return &r;
    return nullptr;
}

// ---- the window

QString LayoutItemTitle(const QString& name)
{
    // The first word is kept as it is. Later words are lowered unless they are all capitals and
    // longer than one letter: "Pret_TVA_A" becomes "Pret TVA a". Doubled underscores leave no
    // empty word.
    QStringList words = name.split('_', Qt::SkipEmptyParts);
    for (int i = 1; i < words.size(); ++i)
        if (words[i] != words[i].toUpper() || words[i].size() == 1)
            words[i] = words[i].toLower();
    return words.join(' ');
}

// The order matters: the tables are defined, opened and filled, then get their guards and the link
// between them, and only then are the grids attached.
TQRIniEditForm::TQRIniEditForm(QWidget* owner, TLayoutEditData& data) : QDialog(owner), m_data(data)
{
    setObjectName("QRIniEditForm");
    Sections = std::make_unique<TTempTable>();
    Sections->Name = "Sections";
    Sections->DatabaseName = "BNV_PRIV";
    Sections->TableName = "X1X";
    Sections->FieldDefs = ParseFieldDefs("Section A80");
    Sections->IndexDefs = {TIndexDef("Main", "Section", ixPrimary)};
    Ctrls = std::make_unique<TTempTable>();
    Ctrls->Name = "Ctrls";
    Ctrls->DatabaseName = "BNV_PRIV";
    Ctrls->TableName = "X2X";
    Ctrls->FieldDefs = ParseFieldDefs(
        "Section A80, Name A80, Title A80, LeftTopic A80, TopTopic A80, WidthTopic A80, XLeft I, XTop I, XWidth I");
    // Section and name together identify an item, the same pair by which SaveClick finds the row
    // to update.
    Ctrls->IndexDefs = {TIndexDef("Main", "Section;Name", ixPrimary)};
    Sections->Open();
    Ctrls->Open();
    for (const QString& s : data.Sections) {
        Sections->Append();
        Sections->FieldByName("Section").SetAsString(s);
        Sections->Post();
    }
    int titleChars = 12;  // "Denumire": the item's name in words, wide enough for the longest
    for (const TLayoutEditRow& r : data.Rows) {
        const QString title = LayoutItemTitle(r.Name);
        // Two characters are added as margin: a longest title of 20 gives a column 22 average
        // characters wide.
        titleChars = std::max(titleChars, int(title.size()) + 2);
        Ctrls->Append();
        Ctrls->FieldByName("Section").SetAsString(r.Section);
        Ctrls->FieldByName("Name").SetAsString(r.Name);
        Ctrls->FieldByName("Title").SetAsString(title);
        Ctrls->FieldByName("LeftTopic").SetAsString(r.LeftTopic);
        Ctrls->FieldByName("TopTopic").SetAsString(r.TopTopic);
        Ctrls->FieldByName("WidthTopic").SetAsString(r.WidthTopic);
        Ctrls->FieldByName("XLeft").SetAsInteger(r.XLeft);
        Ctrls->FieldByName("XTop").SetAsInteger(r.XTop);
        Ctrls->FieldByName("XWidth").SetAsInteger(r.XWidth);
        Ctrls->Post();
    }
    // The rows are the report's items: none is added or deleted here.
    for (TTempTable* t : {Sections.get(), Ctrls.get()}) {
        // Set after the tables are filled, because the Append calls above would be aborted too.
        t->BeforeInsert = [](TDataSet&) { Abort(); };
        t->BeforeDelete = [](TDataSet&) { Abort(); };
    }
    // Checks a changed row before it is accepted. Being set after the fill, it lets stored values
    // that do not fit the paper still appear in the grid, where they can be corrected.
    Ctrls->BeforePost = [this](TDataSet& ds) {
        const TLayoutEditRow* known = m_data.Find(ds.FieldByName("Section").AsString(), ds.FieldByName("Name").AsString());
        // The table does not hold AlignRight, so the check starts from the loaded row and takes
        // only the three numbers from the grid.
        TLayoutEditRow row = known ? *known : TLayoutEditRow();
        row.XLeft = ds.FieldByName("XLeft").AsInteger();
        row.XTop = ds.FieldByName("XTop").AsInteger();
        row.XWidth = ds.FieldByName("XWidth").AsInteger();
        if (const QString w = CheckLayoutRow(row, m_data.Paper); !w.isEmpty()) {
            MessageDlg(w, mtWarning, mbOK);
            Abort();
        }
    };
    m_sectionsSource = std::make_unique<TDataSource>(Sections.get());
    m_ctrlsSource = std::make_unique<TDataSource>(Ctrls.get());
    // From here on the lower table shows just the items of the group selected above.
    Ctrls->SetMasterSource(m_sectionsSource.get());
    Ctrls->SetMasterFields("Section");
    Sections->First();

    auto* hint = new QLabel("  Selectati un grup, apoi modificati pozitionarea în mm în tabelul de mai jos.", this);
    hint->setWordWrap(true);
    SectionsGrid = new TDBGridNormal(this);
    SectionsGrid->setObjectName("SectionsGrid");
    // This grid only selects a group: whole rows, no editing. The lower one is set the other way
    // round, to edit single cells.
    SectionsGrid->SetOptions((SectionsGrid->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    SectionsGrid->ReadOnly = true;
    {
        TColumn& c = SectionsGrid->Columns().Add();
        c.FieldName = "Section";
        c.Title.SetCaption("Grup");
    }
    SectionsGrid->SetDataSource(m_sectionsSource.get());
    CtrlsGrid = new TDBGridNormal(this);
    CtrlsGrid->setObjectName("CtrlsGrid");
    CtrlsGrid->SetNoEditSelection(true);
    CtrlsGrid->SetOptions((CtrlsGrid->Options() | dgEditing) & ~(dgRowSelect | dgAlwaysShowSelection));
    const std::pair<const char*, const char*> columns[] = {
        {"Title", "Denumire"}, {"XLeft", "Pozitie stînga"}, {"XTop", "Pozitie sus"}, {"XWidth", "Latime"}};
    for (const auto& [field, caption] : columns) {
        TColumn& c = CtrlsGrid->Columns().Add();
        c.FieldName = field;
        c.Title.SetCaption(QString::fromUtf8(caption));
        if (QString(field) == "Title") {
            // The title is derived from the item's name and is not written back, so it cannot be
            // edited.
            c.ReadOnly = true;
            c.Width = CtrlsGrid->fontMetrics().averageCharWidth() * titleChars;
        }
    }
    CtrlsGrid->SetDataSource(m_ctrlsSource.get());
    // Esc with nothing to cancel in a grid closes the editor, as "Renunta" does.
    for (TDBGridNormal* grid : {SectionsGrid, CtrlsGrid})
        grid->OnKeyDown = [this](TNormalCustomDBGrid& g, int& key, Qt::KeyboardModifiers mods) {
            TDataSet* ds = g.DataSet();
            // While a row is being edited or inserted, Esc is left to the grid, so that it cancels
            // the edit and not the whole dialog.
            if (key == Qt::Key_Escape && mods == Qt::NoModifier &&
                (!ds || (ds->State() != dsEdit && ds->State() != dsInsert))) {
                key = 0;
                reject();
            }
        };

    auto number = [this](const char* name, int value) {
        auto* e = new TCurrencyEdit(this);
        e->setObjectName(name);
        e->SetDisplayFormat("0");
        e->SetValue(value);
        return e;
    };
    TopEdit = number("TopEdit", data.Page.Top);
    LeftEdit = number("LeftEdit", data.Page.Left);
    RightEdit = number("RightEdit", data.Page.Right);
    BottomEdit = number("BottomEdit", data.Page.Bottom);
    HeaderEdit = number("HeaderEdit", data.Page.HeaderHeight);
    FooterEdit = number("FooterEdit", data.Page.FooterHeight);
    auto group = [this](const QString& title, std::initializer_list<std::pair<const char*, TCurrencyEdit*>> edits) {
        auto* box = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(box);
        for (const auto& [caption, edit] : edits) {
            v->addWidget(new QLabel(caption, box));
            v->addWidget(edit);
        }
        return box;
    };

    OKBtn = new QPushButton("&Salveaza", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Renunta", this);
    // The dialog closes only on a true answer. An abort raised by a refused row ends in
    // GuardedHandler without a second message, and the dialog stays open.
    connect(OKBtn, &QPushButton::clicked, this, GuardedHandler([this] {
                if (SaveClick())
                    accept();
            }));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(hint);
    left->addWidget(SectionsGrid, 1);
    left->addWidget(CtrlsGrid, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(group("Margini", {{"Sus", TopEdit}, {"Stanga", LeftEdit}, {"Dreapta", RightEdit}, {"Jos", BottomEdit}}));
    right->addWidget(group("Antet + cap tabel", {{"Inaltime", HeaderEdit}}));
    right->addWidget(group("Baza Subsol", {{"Inaltime", FooterEdit}}));
    right->addStretch(1);
    right->addWidget(OKBtn);
    right->addWidget(CancelBtn);
    auto* root = new QHBoxLayout(this);
    root->addLayout(left, 1);
    root->addLayout(right);
    resize(sizeHint().expandedTo(QSize(640, 480)));
}

// Qt would delete the child grids in the base class destructor, after the sources and tables held
// by the members are gone, so they are deleted here while both still exist.
TQRIniEditForm::~TQRIniEditForm()
{
    // The grids let go of their sources before the tables close.
    delete SectionsGrid;
    delete CtrlsGrid;
    SectionsGrid = CtrlsGrid = nullptr;
    Ctrls->Close();
    Sections->Close();
}

bool TQRIniEditForm::SaveClick()
{
    Ctrls->CheckBrowseMode();  // a refused row stays in edit: the silent abort goes up
    TLayoutPageValues page;
    // Rounded before the cast, which alone would cut 10.6 to 10 instead of giving 11.
    page.Top = int(RoundDecimals(TopEdit->Value(), 0));
    page.Left = int(RoundDecimals(LeftEdit->Value(), 0));
    page.Right = int(RoundDecimals(RightEdit->Value(), 0));
    page.Bottom = int(RoundDecimals(BottomEdit->Value(), 0));
    page.HeaderHeight = int(RoundDecimals(HeaderEdit->Value(), 0));
    page.FooterHeight = int(RoundDecimals(FooterEdit->Value(), 0));
    // Checked before anything is stored, so a refusal leaves the data as it was. Edited rows have
    // passed their own check when posted.
    if (const QString w = CheckLayoutPage(page, m_data.Paper); !w.isEmpty()) {
        MessageDlg(w, mtWarning, mbOK);
        return false;
    }
    // Every row, whatever group is chosen.
    Ctrls->SetMasterSource(nullptr);
    Ctrls->First();
    while (!Ctrls->Eof()) {
        const QString section = Ctrls->FieldByName("Section").AsString();
        const QString name = Ctrls->FieldByName("Name").AsString();
        // Only the three numbers are copied; topics and alignment stay as loaded.
        for (TLayoutEditRow& r : m_data.Rows)
            if (r.Section.compare(section, Qt::CaseInsensitive) == 0 && r.Name == name) {
                r.XLeft = Ctrls->FieldByName("XLeft").AsInteger();
                r.XTop = Ctrls->FieldByName("XTop").AsInteger();
                r.XWidth = Ctrls->FieldByName("XWidth").AsInteger();
            }
        Ctrls->Next();
    }
    // The link is restored, so the grid again follows the chosen group if the form is used
    // further.
    Ctrls->SetMasterSource(m_sectionsSource.get());
    m_data.Page = page;
    return true;
}

// The former runner is handed back so that the caller can reinstate it later.
TLayoutEditorRunner SetLayoutEditorRunner(TLayoutEditorRunner runner)
{
    TLayoutEditorRunner old = std::move(editorRunner());
    editorRunner() = std::move(runner);
    return old;
}

bool EditLayoutIni(QWidget* owner, TQuickRep* report, const QString& footerSection)
{
    if (!LayoutIni())
        throw std::logic_error(kLayoutNotOpen);
    if (!report)
        return false;
    TLayoutEditData data;
    {
        // The block ends the wait cursor before the dialog appears.
        TWaitCursor wait;
        data.Load(*report, footerSection);
    }
    TQRIniEditForm form(owner, data);
    form.setWindowTitle("Editare " + QFileInfo(LayoutIni()->FileName()).fileName());
    CentreOnScreen(&form);
    // With a runner installed no window is shown, and its answer alone decides whether the file is
    // written.
    const bool saved = editorRunner() ? editorRunner()(form) : form.exec() == QDialog::Accepted;
    if (saved)
        data.Save();
    return saved;
}
