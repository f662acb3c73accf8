#pragma once
// The editor of a layout file: "Editare " + the file's name. On the left the groups of
// printed fields and, for the group chosen, each field's left, top and width in millimetres;
// on the right the page margins and the heights of the header and footer bands. "&Salveaza"
// writes everything into the open layout file (controls/layout_ini.h), "Renunta" nothing.
//
// The rows are the report's layout items: each is placed by the positioning rule first, so
// a key the file lacks gets the item's design position (written into the file at once), and
// the grid shows what prints. Rows are neither added nor deleted in the grid, and values
// that would put a field off the paper (negative, or beyond its width or height) are
// refused with a warning.
//
// The footer height is kept under "Baza Subsol" / "Inaltime" and also under the section
// the form's footer reads ("Baza factura" for the invoice, "Baza aviz" for the dispatch
// note), so what the editor saves is what prints.
#include "controls/layout_ini.h"

#include <QDialog>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TCurrencyEdit;
class TDataSource;
class TDBGridNormal;
class TTempTable;
class QPushButton;

inline constexpr const char* kLayoutNotOpen = "IniFile must be initialised!";

// One item of the report as the editor shows it.
struct TLayoutEditRow {
    QString Section, Name, LeftTopic, TopTopic, WidthTopic;
    int XLeft = 0, XTop = 0, XWidth = 0;
    bool AlignRight = false;  // XLeft is the right edge
};

// The page values, in whole millimetres.
struct TLayoutPageValues {
    int Top = 10, Left = 8, Right = 8, Bottom = 10;
    int HeaderHeight = 95;
    int FooterHeight = 50;
};

// How the editor names a printed item: its name in words ("Cod_Fiscal_Client": "Cod fiscal
// client"; abbreviations such as "TVA" stay as they are).
QString LayoutItemTitle(const QString& name);

// A row's values checked against the paper: the warning, empty when they fit.
QString CheckLayoutRow(const TLayoutEditRow& row, QSizeF paper);
// The page values checked against the paper: the warning, empty when they fit.
QString CheckLayoutPage(const TLayoutPageValues& page, QSizeF paper);

// What the editor edits, apart from its window.
class TLayoutEditData {
public:
    // Reads the rows of the report's layout items and the page values from the open layout
    // file. `footerSection`: where the form's footer height is read ("" for none).
    void Load(TQuickRep& report, const QString& footerSection);
    // Writes every row and the page values; false when a write failed (LayoutWriteError()).
    bool Save() const;
    // The first warning among the rows and page values; empty when all fit.
    QString Check() const;
    const TLayoutEditRow* Find(const QString& section, const QString& name) const;

    std::vector<TLayoutEditRow> Rows;
    QStringList Sections;  // in the order met
    TLayoutPageValues Page;
    QSizeF Paper{210, 297};
    QString FooterSection;
};

class TQRIniEditForm : public QDialog {
    Q_OBJECT
public:
    // The two temporary tables live on the private connection "BNV_PRIV".
    TQRIniEditForm(QWidget* owner, TLayoutEditData& data);
    ~TQRIniEditForm() override;

    // "&Salveaza": posts the grid's pending edit, checks and stores the values into the data;
    // false (after the warning) leaves the dialog open.
    bool SaveClick();

    TDBGridNormal* SectionsGrid = nullptr;
    TDBGridNormal* CtrlsGrid = nullptr;
    TCurrencyEdit *TopEdit = nullptr, *LeftEdit = nullptr, *RightEdit = nullptr, *BottomEdit = nullptr;
    TCurrencyEdit *HeaderEdit = nullptr, *FooterEdit = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
    std::unique_ptr<TTempTable> Sections;  // X1X: Section
    std::unique_ptr<TTempTable> Ctrls;     // X2X: Section, Name, Title, topics, XLeft, XTop, XWidth

private:
    TLayoutEditData& m_data;
    std::unique_ptr<TDataSource> m_sectionsSource, m_ctrlsSource;
};

// Runs the editor on the report's layout items; true when the user saved. Raises
// kLayoutNotOpen when no layout file is open; false when no report is given. A write that
// failed is kept for LayoutWriteError(); the caller reports it.
bool EditLayoutIni(QWidget* owner, TQuickRep* report, const QString& footerSection = QString());

// Tests drive the dialog instead of showing it: the runner answers whether "&Salveaza"
// was chosen (it calls SaveClick itself). nullptr restores the window.
using TLayoutEditorRunner = std::function<bool(TQRIniEditForm& form)>;
TLayoutEditorRunner SetLayoutEditorRunner(TLayoutEditorRunner runner);
