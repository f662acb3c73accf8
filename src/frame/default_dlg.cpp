/*
 * Lets the user edit the program's settings and, when a connected database is given, the rights of
 * the access levels, in one modal dialog of seven tabs. ShowDefaultsDialog gathers the inputs and
 * runs it; the constructor builds the widgets, then fills them from the working copy m_edit. Arrow
 * buttons write their steps straight into m_edit, while the other fields stay in their widgets
 * until OK. OK checks numbers, accounts and rights rows, then saves the rights and last the
 * settings. m_checking and m_fillingRights keep focus changes and cell signals raised by the code
 * itself from being taken for user edits.
 */
#include "frame/default_dlg.h"

#include "controls/entry_keys.h"
#include "controls/pick_list_delegate.h"
#include "controls/program_utils.h"
#include "frame/app_exception.h"
#include "frame/rights.h"
#include "frame/settings_state.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/db/dataset.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QShortcut>
#include <cmath>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// Holds the program-wide launcher behind the form layout buttons. The reference lets
// SetLayoutEditorLauncher replace it and CreatePages test and call it.
TLayoutEditorLauncher& LayoutLauncher()
{
    // A function-local static is built on first use, so the launcher can be set even during
    // start-up of other globals. Until then it is empty and tests false.
    static TLayoutEditorLauncher launcher;
    return launcher;
}

// These texts are both shown and read back: RightText writes them, the grid's pick list offers
// them, and RightsCellEdited compares with kYes. A change of wording has to go through these
// constants.
const char* const kYes = "Da";
const char* const kNo = "Nu";

// A null right gives an empty cell, so "not chosen yet" stays distinct from "Nu".
QString RightText(const QVariant& v)
{
    return v.isNull() ? QString() : QString(v.toBool() ? kYes : kNo);
}


// Formats with the given separators without touching the program's own.
QString FormatWithSeparators(const QString& mask, double value, bool decimalComma)
{
    // FormatFloat takes its separators from these shared settings, so they are swapped for the one
    // call and put back afterwards. The old values must be copied before the first assignment.
    TFormatSettings& fs = FormatSettings();
    const QChar dec = fs.DecimalSeparator, thou = fs.ThousandSeparator;
    fs.DecimalSeparator = decimalComma ? ',' : '.';
    fs.ThousandSeparator = decimalComma ? '.' : ',';
    const QString text = FormatFloat(mask, value);
    fs.DecimalSeparator = dec;
    fs.ThousandSeparator = thou;
    return text;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// The lower limit is fixed at 0, so a field made here refuses negative numbers in HasValidNumber.
TNumberField* NewNumber(QWidget* parent, const char* name, int decimals, double max)
{
    auto* e = new TNumberField(parent, decimals, 0, max);
    e->setObjectName(name);
    return e;
}

// Reads a number written with either decimal separator; an empty text is 0.
bool ParseTypedNumber(const QString& text, double& value)
{
    // Spaces alone count as empty too, and therefore as a valid 0.
    QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    t.replace(',', '.');
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& caption)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

QToolButton* NewArrow(QWidget* parent, const QString& name, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    // A held arrow keeps emitting clicked, so the step handler runs again for each repeat and must
    // be able to run many times in a row.
    b->setAutoRepeat(true);
    return b;
}

// A label with the up and down arrows next to it.
QWidget* WithArrows(QWidget* parent, const QString& name, QLineEdit* label, QToolButton*& up, QToolButton*& down)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    label->setMinimumWidth(110);
    label->setMaximumWidth(160);
    h->addWidget(label);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    up = NewArrow(box, "Up", Qt::UpArrow);
    down = NewArrow(box, "Down", Qt::DownArrow);
    arrows->addWidget(up);
    arrows->addWidget(down);
    h->addLayout(arrows);
    h->addStretch(1);
    return box;
}

}  // namespace

// Limits and decimals are only stored here. Typing is not restricted by them; HasValidNumber
// applies them when OK is pressed.
TNumberField::TNumberField(QWidget* parent, int decimals, double min, double max)
    : QLineEdit(parent), m_decimals(decimals), m_min(min), m_max(max)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the largest value, not stretched across the page.
    const int digits = QString::number(qint64(max)).size() + (decimals > 0 ? decimals + 1 : 0) + 2;
    // The digit count covers the whole part, the separator with its decimals, and two spare
    // places. With max 100 and 2 decimals that is 3 + 3 + 2 = 8 nines wide, plus 16 pixels for the
    // frame.
    setMaximumWidth(fontMetrics().horizontalAdvance(QString(digits, '9')) + 16);
}

// Unreadable text gives 0, the same as an empty field, so the result can be relied on only after
// HasValidNumber has accepted the text.
double TNumberField::value() const
{
    double v = 0;
    return ParseTypedNumber(text(), v) ? v : 0;
}

void TNumberField::setValue(double v)
{
    // QString::number writes a point whatever the chosen decimal separator is; ParseTypedNumber
    // reads either one back.
    QString t = QString::number(v, 'f', m_decimals);
    // Trailing zeros are cut only after a decimal point: 24.50 becomes "24.5" and 24.00 becomes
    // "24". Without the test for the point, a whole number such as 100 would shrink to "1".
    if (m_decimals > 0 && t.contains('.')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
    }
    setText(t);
}

// Accepts text that is a number, lies within the limits (both included) and has no more decimals
// than the field allows. An empty field is checked as 0.
bool TNumberField::HasValidNumber() const
{
    double v = 0;
    if (!ParseTypedNumber(text(), v) || v < m_min || v > m_max)
        return false;
    // Scaling moves the allowed decimals before the point, so what is left after rounding is
    // excess precision. With 2 decimals, 19.12 scales to 1912 and passes, while 19.125 scales to
    // 1912.5 and is refused. The small tolerance absorbs binary rounding, as in 0.29 * 100, which
    // is not exactly 29.
    const double scale = std::pow(10.0, m_decimals);
    return std::fabs(v * scale - std::round(v * scale)) < 1e-6;
}

// With 0 decimals the message asks for a whole number; the inserted word brings its own trailing
// space, so the sentence reads correctly without it too. Any other count leaves the wording
// unchanged. The limits are printed without decimals.
QString BadNumberMessage(const QString& field, double min, double max, int decimals)
{
    return QStringLiteral("Valoare gresita in campul \"%1\": scrieti un numar %2intre %3 si %4.")
        .arg(field, decimals == 0 ? QStringLiteral("intreg ") : QString(), QString::number(min, 'f', 0), QString::number(max, 'f', 0));
}

QString BadSeriesRangeMessage(const QString& series)
{
    return QStringLiteral("%1: \"De la numarul\" nu poate fi mai mare decat \"Pana la numarul\".").arg(series);
}

// Must be called before the dialog is built, because CreatePages enables the two form buttons
// once, according to whether a launcher is set at that moment.
void SetLayoutEditorLauncher(TLayoutEditorLauncher launcher)
{
    LayoutLauncher() = std::move(launcher);
}

QStringList ReadCurrencyCodes(TDatabase& db)
{
    QStringList codes;
    TTable t;
    t.SetDatabase(&db);
    t.TableName = "Valuta";
    t.Open();
    // The codes come out in the table's own order and unfiltered, so repeated or empty ones would
    // reach the list as they are. An exception from the table passes to the caller.
    for (t.First(); !t.Eof(); t.Next())
        codes << t.FieldByName("Moneda").AsString();
    t.Close();
    return codes;
}

TDefaultDlg::TDefaultDlg(QWidget* owner, const TSettings& start, const QStringList& currencies, const QString& dir,
                         TDatabase* db)
    : QDialog(owner), m_edit(start), m_dir(dir)
{
    // The rights are loaded before CreatePages, which decides by m_rights whether to build the
    // grid and fills it at once. Without a database m_rights stays null and the code for the
    // rights is skipped.
    if (db) {
        m_rights = std::make_unique<TRightsEditing>(*db);
        m_rights->Load();
    }
    setObjectName("DefaultDlg");
    setWindowTitle("Optiuni");
    CreatePages();
    // Filled before ShowValues, because the first item added to an empty combo box becomes its
    // current text. ShowValues then puts the saved currency there, even when the list lacks it.
    for (const QString& code : currencies)
        ComboBox1->addItem(code);
    ShowValues();
    // The dialog opens on the computation options, the third tab.
    Pages->setCurrentIndex(2);
    // Ctrl+Tab and Ctrl+Shift+Tab move between the pages from wherever the keyboard is: a
    // grid's cell editor would take them for its own next and previous cell.
    auto pageKeys = [this](const QList<QKeySequence>& keys, int step) {
        auto* a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, step] {
            const int n = Pages->count();
            // Adding n keeps the remainder from going negative: from the first of seven pages, a
            // step of -1 gives (0 - 1 + 7) % 7 = 6, the last page.
            Pages->setCurrentIndex((Pages->currentIndex() + step + n) % n);
            // the keyboard goes to the page's first field, else to the page tabs
            if (!FocusFirstControl(Pages->currentWidget()))
                Pages->tabBar()->setFocus(Qt::TabFocusReason);
        });
        addAction(a);
    };
    pageKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1);
    // Shift+Tab can be reported as Backtab, with or without the Shift modifier, so all three
    // spellings are bound to the step back.
    pageKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
              QKeySequence(Qt::CTRL | Qt::Key_Backtab)},
             -1);
}

// Builds the widgets empty, apart from the county list and the rights grid. The order of the
// addTab calls is fixed: the checks jump to pages by number, 0 for accounts, 1 for series, 2 for
// computation, 3 for VAT rates and 6 for rights.
void TDefaultDlg::CreatePages()
{
    auto* main = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    // All seven tabs in view: the dialog is as wide as its tab bar.
    Pages->setUsesScrollButtons(false);
    main->addWidget(Pages, 1);

    // Page 1: default accounts of new suppliers, clients and articles.
    {
        auto* page = new QWidget;
        auto* f = new QFormLayout(page);
        EditFurn = NewEdit(page, "EditFurn", 12);
        EditCln = NewEdit(page, "EditCln", 12);
        EditMf = NewEdit(page, "EditMf", 12);
        EditCh = NewEdit(page, "EditCh", 12);
        EditTVA_I = NewEdit(page, "EditTVA_I", 12);
        EditTVA_E = NewEdit(page, "EditTVA_E", 12);
        EditAcc = NewEdit(page, "EditAcc", 20);
        EditAd = NewEdit(page, "EditAd", 20);
        EditV = NewEdit(page, "EditV", 20);
        f->addRow("Cont furnizori:", EditFurn);
        f->addRow("Cont clienti:", EditCln);
        f->addRow("Cont marfa:", EditMf);
        f->addRow("Cont cheltuieli:", EditCh);
        f->addRow("Cont TVA intrari:", EditTVA_I);
        f->addRow("Cont TVA iesiri:", EditTVA_E);
        f->addRow("Cont accize:", EditAcc);
        f->addRow("Cont adaos:", EditAd);
        f->addRow("Cont venituri:", EditV);
        // The six accounts that AccountEdit knows are checked when the focus leaves them. The
        // excise, markup and income accounts have no such filter.
        for (int i = 0; i < 6; ++i)
            AccountEdit(i)->installEventFilter(this);
        Pages->addTab(page, "&Valori implicite");
    }

    // Page 2: county and document series.
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* county = new QHBoxLayout;
        MSCombo = new QComboBox(page);
        MSCombo->setObjectName("MSCombo");
        MSCombo->addItems(CountyCodes());
        county->addWidget(new QLabel("Judet:", page));
        county->addWidget(MSCombo);
        county->addStretch(1);
        v->addLayout(county);
        // Builds one group with a series and its number range. The widget pointers are passed by
        // reference, so the dialog's own members receive the new fields.
        auto series = [&](const char* caption, QLineEdit*& ser, const char* serName, TNumberField*& from,
                          const char* fromName, TNumberField*& to, const char* toName) {
            auto* g = new QGroupBox(caption, page);
            auto* f = new QFormLayout(g);
            ser = NewEdit(g, serName, 10);
            // The numbers are held as double; twelve digits are well below 2^53, so every whole
            // number up to this limit is exact.
            from = NewNumber(g, fromName, 0, 999999999999.0);
            to = NewNumber(g, toName, 0, 999999999999.0);
            f->addRow("Serie:", ser);
            f->addRow("De la numarul:", from);
            f->addRow("Pana la numarul:", to);
            v->addWidget(g);
        };
        series("Facturi", FactSerEdit, "FactSerEdit", FactNoFrom, "FactNoFrom", FactNoTo, "FactNoTo");
        series("Chitante fiscale", CFSerEdit, "CFSerEdit", CFNoFrom, "CFNoFrom", CFNoTo, "CFNoTo");
        series("Avize de expeditie", AESerEdit, "AESerEdit", AENoFrom, "AENoFrom", AENoTo, "AENoTo");
        auto* receipt = new QFormLayout;
        ChNrEdit = NewNumber(page, "ChNrEdit", 0, 999999999999.0);
        receipt->addRow("Primul numar de chitanta:", ChNrEdit);
        v->addLayout(receipt);
        PrePrintedInvCB = NewCheck(page, "PrePrintedInvCB", "Imprima pe facturi si avize standard pretiparite");
        v->addWidget(PrePrintedInvCB);
        v->addStretch(1);
        Pages->addTab(page, "&Serii de acte");
    }

    // Page 3: computation options.
    {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        // Running grid row: a label takes the current row without moving on, and the widget beside
        // it advances the counter.
        int row = 0;
        EpsLabel = new QLineEdit(page);
        EpsLabel->setObjectName("EpsLabel");
        EpsLabel1 = new QLineEdit(page);
        EpsLabel1->setObjectName("EpsLabel1");
        g->addWidget(new QLabel("Stoc zero (epsilon):", page), row, 0);
        g->addWidget(WithArrows(page, "EpsilonBtn", EpsLabel, EpsilonUpBtn, EpsilonDownBtn), row++, 1);
        g->addWidget(new QLabel("Suma achitata (epsilon):", page), row, 0);
        g->addWidget(WithArrows(page, "EpsilonBtn1", EpsLabel1, Epsilon1UpBtn, Epsilon1DownBtn), row++, 1);

        auto* sep = new QGroupBox("Separator zecimal", page);
        auto* sh = new QHBoxLayout(sep);
        // Radio buttons exclude each other among those with the same parent. Each pair on this
        // page sits in its own group box, so choosing a separator does not clear the price or
        // discount choice.
        RadioComa = NewRadio(sep, "RadioComa", "Virgula");
        RadioPeriod = NewRadio(sep, "RadioPeriod", "Punct");
        ExampleLabel = new QLabel(sep);
        ExampleLabel->setObjectName("ExampleLabel");
        sh->addWidget(RadioComa);
        sh->addWidget(RadioPeriod);
        sh->addWidget(ExampleLabel, 1);
        g->addWidget(sep, row++, 0, 1, 2);

        ComboBox1 = new QComboBox(page);
        ComboBox1->setObjectName("ComboBox1");
        // Must come before lineEdit() is used, which is null for a combo box that is not editable.
        ComboBox1->setEditable(true);
        ComboBox1->lineEdit()->setMaxLength(3);
        g->addWidget(new QLabel("Valuta de referinta:", page), row, 0);
        g->addWidget(ComboBox1, row++, 1);

        LotCheckBox = NewCheck(page, "LotCheckBox", "Se lucreaza cu loturi");
        ComenziCheckBox = NewCheck(page, "ComenziCheckBox", "Se lucreaza cu modulul de comenzi");
        SeriiCheckBox = NewCheck(page, "SeriiCheckBox", "Se lucreaza cu serii generate automat");
        CodBCheckBox = NewCheck(page, "CodBCheckBox", "Se lucreaza cu Coduri de Bare");
        AtentCheckBox = NewCheck(page, "AtentCheckBox", "Se doreste atentionarea  Pret vanzare < Pret achizitie");
        for (QCheckBox* c : {LotCheckBox, ComenziCheckBox, SeriiCheckBox, CodBCheckBox, AtentCheckBox})
            g->addWidget(c, row++, 0, 1, 2);

        auto* price = new QGroupBox("Pret de vanzare", page);
        auto* pv = new QVBoxLayout(price);
        RBGetPrice = NewRadio(price, "RBGetPrice", "Pretul de vanzare din catalog");
        RBGetPercent = NewRadio(price, "RBGetPercent", "Pret de achizitie plus adaosul din catalog");
        pv->addWidget(RBGetPrice);
        pv->addWidget(RBGetPercent);
        g->addWidget(price, row++, 0, 1, 2);

        auto* disc = new QGroupBox("Discount", page);
        auto* dv = new QVBoxLayout(disc);
        Discount = NewRadio(disc, "Discount", "Foloseste acelasi discount pentru toate produsele");
        Grila = NewRadio(disc, "Grila", "Foloseste grila de discounturi in mod automat");
        dv->addWidget(Discount);
        dv->addWidget(Grila);
        g->addWidget(disc, row++, 0, 1, 2);

        NrZecValutaEd = new QLineEdit(page);
        NrZecValutaEd->setObjectName("NrZecValutaEd");
        NrZecLeiEd = new QLineEdit(page);
        NrZecLeiEd->setObjectName("NrZecLeiEd");
        g->addWidget(new QLabel("Nr. zecimale valuta:", page), row, 0);
        g->addWidget(WithArrows(page, "UpDownValuta", NrZecValutaEd, UpDownValutaUp, UpDownValutaDown), row++, 1);
        g->addWidget(new QLabel("Nr. zecimale lei:", page), row, 0);
        g->addWidget(WithArrows(page, "UpDownLei", NrZecLeiEd, UpDownLeiUp, UpDownLeiDown), row++, 1);

        BackupCB = NewCheck(page, "BackupCB", "Salveaza baza date la prima pornire din zi a aplicatiei");
        VersCB = NewCheck(page, "VersCB", "Verifica existenta versiuni noi la pornirea programului");
        g->addWidget(BackupCB, row++, 0, 1, 2);
        g->addWidget(VersCB, row++, 0, 1, 2);
        g->setRowStretch(row, 1);

        connect(EpsilonUpBtn, &QToolButton::clicked, this, &TDefaultDlg::EpsilonUpClick);
        connect(EpsilonDownBtn, &QToolButton::clicked, this, &TDefaultDlg::EpsilonDownClick);
        connect(Epsilon1UpBtn, &QToolButton::clicked, this, &TDefaultDlg::Epsilon1UpClick);
        connect(Epsilon1DownBtn, &QToolButton::clicked, this, &TDefaultDlg::Epsilon1DownClick);
        connect(UpDownValutaUp, &QToolButton::clicked, this, [this] { CurrencyDecimalsClick(1); });
        connect(UpDownValutaDown, &QToolButton::clicked, this, [this] { CurrencyDecimalsClick(-1); });
        connect(UpDownLeiUp, &QToolButton::clicked, this, [this] { LeiDecimalsClick(1); });
        connect(UpDownLeiDown, &QToolButton::clicked, this, [this] { LeiDecimalsClick(-1); });
        // One connection serves both buttons: choosing either of them toggles RadioComa, because
        // the pair is exclusive. The example and both epsilons are then rewritten with the new
        // separator.
        connect(RadioComa, &QRadioButton::toggled, this, [this] {
            ShowExample();
            ShowEpsilons();
        });
        Pages->addTab(page, "&Optiuni de &calcul");
        // The tab bar takes only the first mark (Alt+O); Alt+C opens the page too.
        auto* altC = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
        connect(altC, &QShortcut::activated, this, [this] { Pages->setCurrentIndex(2); });
    }

    // Page 4: VAT rates.
    {
        auto* page = new QWidget;
        auto* f = new QFormLayout(page);
        // Rates are percentages from 0 to 100 with at most two decimals. The digits in the field
        // names do not fix a rate; the values come from the settings.
        CfTVA = NewNumber(page, "CfTVA", 2, 100);
        TVA0Edit = NewNumber(page, "TVA0Edit", 2, 100);
        TVA11Edit = NewNumber(page, "TVA11Edit", 2, 100);
        TVA22Edit = NewNumber(page, "TVA22Edit", 2, 100);
        f->addRow("Cota TVA implicita (%):", CfTVA);
        f->addRow("Jurnale TVA - prima cota (%):", TVA0Edit);
        f->addRow("Jurnale TVA - cota redusa (%):", TVA11Edit);
        f->addRow("Jurnale TVA - cota standard (%):", TVA22Edit);
        TVACheckBox = NewCheck(page, "TVACheckBox", "Rotunjeste valorile calculate la unitati (lei)");
        CBCalcTVA = NewCheck(page, "CBCalcTVA", "Completeaza automat TVA numai pe facturi (FCT)");
        f->addRow(TVACheckBox);
        f->addRow(CBCalcTVA);
        Pages->addTab(page, "Coeficienti &TVA");
    }

    // Page 5: layout editors of the pre-printed forms.
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        // Alt+F and Alt+A are the pages "&Formulare pretiparita" and "&Acces".
        FacturiBtn = new QPushButton("Fact&uri", page);
        FacturiBtn->setObjectName("FacturiBtn");
        AvizeBtn = new QPushButton("Avi&ze", page);
        AvizeBtn->setObjectName("AvizeBtn");
        v->addWidget(FacturiBtn);
        v->addWidget(AvizeBtn);
        v->addStretch(1);
        // Read once while the page is built. The click handlers test the launcher again, since
        // calling an empty one would throw.
        const bool editor = bool(LayoutLauncher());
        FacturiBtn->setEnabled(editor);
        AvizeBtn->setEnabled(editor);
        connect(FacturiBtn, &QPushButton::clicked, this, [this] {
            if (LayoutLauncher())
                LayoutLauncher()(this, "Factura.INI");
        });
        connect(AvizeBtn, &QPushButton::clicked, this, [this] {
            if (LayoutLauncher())
                LayoutLauncher()(this, "Aviz.INI");
        });
        Pages->addTab(page, "&Formulare pretiparita");
    }

    // Page 6: document types of the VAT journals.
    {
        auto* page = new QWidget;
        auto* f = new QFormLayout(page);
        auto* text = new QLabel(
            "Tipurile de documente incluse in jurnalele de TVA, separate prin \";\" "
            "(de exemplu AE;FCT). Documentele de alte tipuri nu apar in jurnal.",
            page);
        text->setWordWrap(true);
        f->addRow(text);
        EditIncludeJurnCump = NewEdit(page, "EditIncludeJurnCump", 255);
        EditIncludeJurnVanz = NewEdit(page, "EditIncludeJurnVanz", 255);
        f->addRow("Jurnal de cumparari:", EditIncludeJurnCump);
        f->addRow("Jurnal de vanzari:", EditIncludeJurnVanz);
        Pages->addTab(page, "&Jurnale TVA");
    }

    // Page 7: rights of the access levels.
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* text = new QLabel(
            "Se pot defini oricate niveluri de acces; fiecare utilizator primeste drepturile nivelului sau. "
            "Nivelul 0 (administrator) nu trebuie modificat.",
            page);
        text->setWordWrap(true);
        v->addWidget(text);
        if (m_rights) {
            const QStringList& names = RightNames();
            // Column 0 is the level and column i + 1 is right i. FillRightsGrid and
            // RightsCellEdited convert with the same offset, and the headers follow the order of
            // RightNames().
            AccesGrid = new QTableWidget(0, 1 + int(names.size()), page);
            AccesGrid->setObjectName("AccesGrid");
            AccesGrid->setHorizontalHeaderLabels(QStringList{"Nivel de acces"} + names);
            AccesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
            AccesGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
            // The level is a small whole number, a right is picked from "Da" and "Nu".
            auto* editors = new TPickListDelegate(AccesGrid);
            // An empty list for column 0 means there is nothing to pick for the level, which is
            // typed instead.
            editors->PickList = [](const QModelIndex& index) {
                return index.column() == 0 ? QStringList() : QStringList{kYes, kNo};
            };
            editors->SetupEdit = [](QLineEdit* edit, const QModelIndex&) {
                // The limits are those of a signed 16-bit number. The validator belongs to the
                // cell's edit field and is deleted with it.
                edit->setValidator(new QIntValidator(-32768, 32767, edit));
            };
            AccesGrid->setItemDelegate(editors);
            // Lets eventFilter turn Insert and Ctrl+Delete into adding and deleting a level while
            // the grid has the keyboard.
            AccesGrid->installEventFilter(this);
            v->addWidget(AccesGrid, 1);
            // Filled before cellChanged is connected; later refills are covered by
            // m_fillingRights.
            FillRightsGrid();
            connect(AccesGrid, &QTableWidget::cellChanged, this, &TDefaultDlg::RightsCellEdited);
        } else {
            v->addStretch(1);
        }
        Pages->addTab(page, "&Acces");
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Renunta", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    main->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TDefaultDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// OKBtnClick passes the result of FirstInvalidAccount straight in, so this order has to match the
// numbering used there. An index outside 0 to 5 gives null, which OKBtnClick takes as "no invalid
// account".
QLineEdit* TDefaultDlg::AccountEdit(int index) const
{
    // The order in which they are checked.
    QLineEdit* const order[] = {EditFurn, EditCln, EditMf, EditCh, EditTVA_I, EditTVA_E};
    return index >= 0 && index < 6 ? order[index] : nullptr;
}

// Copies m_edit into the widgets, so it can run only after CreatePages. Edited() is its
// counterpart: a setting added to one needs its line in the other, or the user's change is not
// shown or not kept.
void TDefaultDlg::ShowValues()
{
    const TSettings& s = m_edit;
    EditFurn->setText(s.DefaultAccountSupplier);
    EditCln->setText(s.DefaultAccountClient);
    EditCh->setText(s.DefaultAccountExpense);
    EditMf->setText(s.DefaultAccountGoods);
    EditTVA_I->setText(s.DefaultAccountVatIn);
    EditTVA_E->setText(s.DefaultAccountVatOut);
    EditAcc->setText(s.DefaultAccountExcise);
    EditAd->setText(s.DefaultAccountMarkup);
    EditV->setText(s.DefaultAccountIncome);

    // Without the added item findText would give -1, the box would be blank, and Edited() would
    // replace the saved county with an empty text.
    if (MSCombo->findText(s.CountyInitials) < 0)
        MSCombo->addItem(s.CountyInitials);  // keep a code the list lacks
    MSCombo->setCurrentIndex(MSCombo->findText(s.CountyInitials));
    FactSerEdit->setText(s.InvoiceSeries);
    FactNoFrom->setValue(s.InvoiceFirstNumber);
    FactNoTo->setValue(s.InvoiceLastNumber);
    CFSerEdit->setText(s.FiscalReceiptSeries);
    CFNoFrom->setValue(s.FiscalReceiptFirstNumber);
    CFNoTo->setValue(s.FiscalReceiptLastNumber);
    AESerEdit->setText(s.DispatchNoteSeries);
    AENoFrom->setValue(s.DispatchNoteFirstNumber);
    AENoTo->setValue(s.DispatchNoteLastNumber);
    ChNrEdit->setValue(s.ReceiptFirstNumber);
    PrePrintedInvCB->setChecked(s.PrePrintedForms);

    (s.DecimalComma ? RadioComa : RadioPeriod)->setChecked(true);
    ComboBox1->setCurrentText(s.RefCurrency);
    LotCheckBox->setChecked(s.LotsEnabled);
    ComenziCheckBox->setChecked(s.OrdersEnabled);
    SeriiCheckBox->setChecked(s.SerialsEnabled);
    CodBCheckBox->setChecked(s.BarcodesEnabled);
    AtentCheckBox->setChecked(s.WarnSaleBelowCost);
    (s.SalePriceFromMarkup ? RBGetPercent : RBGetPrice)->setChecked(true);
    (s.DiscountFromGrid ? Grila : Discount)->setChecked(true);
    NrZecValutaEd->setText(QString::number(s.CurrencyDecimals));
    NrZecLeiEd->setText(QString::number(s.LeiDecimals));
    BackupCB->setChecked(s.DailyBackupEnabled);
    VersCB->setChecked(s.CheckVersionAtStart);

    CfTVA->setValue(s.DefaultVatRate);
    TVA0Edit->setValue(s.VatRateZero);
    TVA11Edit->setValue(s.VatRateReduced);
    TVA22Edit->setValue(s.VatRateStandard);
    TVACheckBox->setChecked(s.RoundToUnits);
    CBCalcTVA->setChecked(s.VatOnlyOnInvoices);

    EditIncludeJurnCump->setText(s.PurchaseJournalTypes);
    EditIncludeJurnVanz->setText(s.SalesJournalTypes);
    // Called explicitly because the radio signal is not enough: when the point is the saved
    // separator, RadioComa was never checked, does not toggle, and so triggers no refresh.
    ShowEpsilons();
    ShowExample();
}

// Call it after CheckTypedNumbers has succeeded: a number field with unreadable text would
// otherwise be taken over as 0.
TSettings TDefaultDlg::Edited() const
{
    // Starting from m_edit carries over whatever is not read below, among it the epsilons and
    // decimal counts, which CheckTypedNumbers stores there.
    TSettings s = m_edit;
    s.DefaultAccountSupplier = EditFurn->text();
    s.DefaultAccountClient = EditCln->text();
    s.DefaultAccountExpense = EditCh->text();
    s.DefaultAccountGoods = EditMf->text();
    s.DefaultAccountVatIn = EditTVA_I->text();
    s.DefaultAccountVatOut = EditTVA_E->text();
    s.DefaultAccountExcise = EditAcc->text();
    s.DefaultAccountMarkup = EditAd->text();
    s.DefaultAccountIncome = EditV->text();

    s.CountyInitials = MSCombo->currentText();
    s.InvoiceSeries = FactSerEdit->text();
    s.InvoiceFirstNumber = FactNoFrom->value();
    s.InvoiceLastNumber = FactNoTo->value();
    s.FiscalReceiptSeries = CFSerEdit->text();
    s.FiscalReceiptFirstNumber = CFNoFrom->value();
    s.FiscalReceiptLastNumber = CFNoTo->value();
    s.DispatchNoteSeries = AESerEdit->text();
    s.DispatchNoteFirstNumber = AENoFrom->value();
    s.DispatchNoteLastNumber = AENoTo->value();
    s.ReceiptFirstNumber = ChNrEdit->value();
    s.PrePrintedForms = PrePrintedInvCB->isChecked();

    // One button of each radio pair is enough, since the other is its opposite.
    s.DecimalComma = RadioComa->isChecked();
    // The currency box is editable, so a code may be typed with stray spaces.
    s.RefCurrency = ComboBox1->currentText().trimmed();
    s.LotsEnabled = LotCheckBox->isChecked();
    s.OrdersEnabled = ComenziCheckBox->isChecked();
    s.SerialsEnabled = SeriiCheckBox->isChecked();
    s.BarcodesEnabled = CodBCheckBox->isChecked();
    s.WarnSaleBelowCost = AtentCheckBox->isChecked();
    s.SalePriceFromMarkup = RBGetPercent->isChecked();
    s.DiscountFromGrid = Grila->isChecked();
    s.DailyBackupEnabled = BackupCB->isChecked();
    s.CheckVersionAtStart = VersCB->isChecked();

    s.DefaultVatRate = CfTVA->value();
    s.VatRateZero = TVA0Edit->value();
    s.VatRateReduced = TVA11Edit->value();
    s.VatRateStandard = TVA22Edit->value();
    s.RoundToUnits = TVACheckBox->isChecked();
    s.VatOnlyOnInvoices = CBCalcTVA->isChecked();

    s.PurchaseJournalTypes = EditIncludeJurnCump->text();
    s.SalesJournalTypes = EditIncludeJurnVanz->text();
    return s;
}

// Writes both fields from m_edit and replaces their text. A typed value that should survive has to
// be taken into m_edit first, as the step handlers do for their own field.
void TDefaultDlg::ShowEpsilons()
{
    const QChar sep = RadioComa->isChecked() ? ',' : '.';
    EpsLabel->setText(FormatEpsilon(m_edit.StockEpsilon, sep));
    EpsLabel1->setText(FormatEpsilon(m_edit.MoneyEpsilon, sep));
}

void TDefaultDlg::ShowExample()
{
    // With the comma chosen the sample reads 12.345,67, with the point 12,345.67.
    ExampleLabel->setText(FormatWithSeparators("#,##0.00", 12345.67, RadioComa->isChecked()));
}

namespace {
// Text that is not a positive number leaves the value alone, so the next step goes on from the
// last good one. The upper limit is not tested here; EpsilonUp receives it, and OK checks it.
void takeTypedEpsilon(const QLineEdit* field, double& value)
{
    double typed = 0;
    if (ParseEpsilon(field->text(), typed) && typed > 0)
        value = typed;
}
// Accepts whole numbers from 2 to 10, the same range as CheckTypedNumbers. With 11 or letters in
// the field, the step starts from the stored count instead.
void takeTypedDecimals(const QLineEdit* field, int& value)
{
    bool ok = false;
    const int typed = field->text().trimmed().toInt(&ok);
    if (ok && typed >= 2 && typed <= 10)
        value = typed;
}
}  // namespace

void TDefaultDlg::EpsilonUpClick()
{
    takeTypedEpsilon(EpsLabel, m_edit.StockEpsilon);  // a step goes on from what was typed
    m_edit.StockEpsilon = EpsilonUp(m_edit.StockEpsilon, StockEpsilonLimit);
    ShowEpsilons();
}

void TDefaultDlg::EpsilonDownClick()
{
    takeTypedEpsilon(EpsLabel, m_edit.StockEpsilon);  // a step goes on from what was typed
    m_edit.StockEpsilon = EpsilonDown(m_edit.StockEpsilon);
    ShowEpsilons();
}

void TDefaultDlg::Epsilon1UpClick()
{
    takeTypedEpsilon(EpsLabel1, m_edit.MoneyEpsilon);  // a step goes on from what was typed
    m_edit.MoneyEpsilon = EpsilonUp(m_edit.MoneyEpsilon, MoneyEpsilonLimit);
    ShowEpsilons();
}

void TDefaultDlg::Epsilon1DownClick()
{
    takeTypedEpsilon(EpsLabel1, m_edit.MoneyEpsilon);  // a step goes on from what was typed
    m_edit.MoneyEpsilon = EpsilonDown(m_edit.MoneyEpsilon);
    ShowEpsilons();
}

// Both arrows share this handler, with delta 1 for up and -1 for down. A typed 5 is taken over
// first, so the up arrow steps from 5 and not from the count stored before.
void TDefaultDlg::CurrencyDecimalsClick(int delta)
{
    takeTypedDecimals(NrZecValutaEd, m_edit.CurrencyDecimals);
    m_edit.CurrencyDecimals = StepDecimals(m_edit.CurrencyDecimals, delta);
    NrZecValutaEd->setText(QString::number(m_edit.CurrencyDecimals));
}

void TDefaultDlg::LeiDecimalsClick(int delta)
{
    takeTypedDecimals(NrZecLeiEd, m_edit.LeiDecimals);
    m_edit.LeiDecimals = StepDecimals(m_edit.LeiDecimals, delta);
    NrZecLeiEd->setText(QString::number(m_edit.LeiDecimals));
}

// Rebuilds the grid from m_rights, so a grid row number is also the row number in m_rights. The
// other methods depend on this and refill after adding or deleting a row.
void TDefaultDlg::FillRightsGrid()
{
    // Each setItem below emits cellChanged. Without the flag RightsCellEdited would run in the
    // middle of filling and write the half-built grid back into m_rights.
    m_fillingRights = true;
    AccesGrid->setRowCount(m_rights->Count());
    for (int r = 0; r < m_rights->Count(); ++r) {
        const TRightsRow& row = m_rights->Row(r);
        AccesGrid->setItem(r, 0, new QTableWidgetItem(row.Level.isNull() ? QString() : row.Level.toString()));
        for (size_t i = 0; i < row.Rights.size(); ++i)
            AccesGrid->setItem(r, int(i) + 1, new QTableWidgetItem(RightText(row.Rights[i])));
    }
    m_fillingRights = false;
}

// Passes one edited cell on to m_rights, where it waits until OK saves the rows.
void TDefaultDlg::RightsCellEdited(int row, int column)
{
    if (m_fillingRights || row < 0 || row >= m_rights->Count())
        return;
    const QString text = AccesGrid->item(row, column)->text().trimmed();
    if (column == 0) {
        bool ok = false;
        const int level = text.toInt(&ok);
        // Text that is not a whole number, empty included, makes the level null rather than 0,
        // since 0 is the administrator's level.
        m_rights->SetLevel(row, ok ? QVariant(level) : QVariant());
    } else {
        // Column 3, for example, sets right 2. An empty cell clears the right to null, kYes gives
        // true, and other text gives false.
        m_rights->SetRight(row, column - 1, text.isEmpty() ? QVariant() : QVariant(text == kYes));
    }
}

void TDefaultDlg::InsertRightsRow()
{
    if (!m_rights)
        return;
    const int row = m_rights->Append();
    FillRightsGrid();
    // The new row has to exist in the grid before it can become current, so this follows the
    // refill. The cursor lands on the level, the first thing to enter.
    AccesGrid->setCurrentCell(row, 0);
}

void TDefaultDlg::DeleteRightsRow()
{
    if (!m_rights)
        return;
    // currentRow is -1 when no cell is current, for example in an empty grid; nothing is deleted
    // then.
    const int row = AccesGrid->currentRow();
    if (row < 0 || row >= m_rights->Count())
        return;
    m_rights->Delete(row);
    FillRightsGrid();
}

// Checks number fields first, then the series ranges, then epsilons and decimal counts, and stops
// at the first failure. The ranges come after the single fields because value() turns unreadable
// text into 0.
bool TDefaultDlg::CheckTypedNumbers()
{
    auto refuse = [this](int page, QLineEdit* field, const QString& message) {
        // The message box and setFocus move the focus; the flag stops an account field that loses
        // it from starting a check of its own and a second message. The page is shown first so
        // that the field can receive the focus.
        m_checking = true;
        Pages->setCurrentIndex(page);
        MessageDlg(message, mtWarning, mbOK);
        field->setFocus();
        field->selectAll();
        m_checking = false;
        return false;
    };
    struct Number {
        int page;
        TNumberField* field;
        const char* caption;
    };
    const Number numbers[] = {
        {1, FactNoFrom, "Facturi - De la numarul"}, {1, FactNoTo, "Facturi - Pana la numarul"},
        {1, CFNoFrom, "Chitante fiscale - De la numarul"}, {1, CFNoTo, "Chitante fiscale - Pana la numarul"},
        {1, AENoFrom, "Avize de expeditie - De la numarul"}, {1, AENoTo, "Avize de expeditie - Pana la numarul"},
        {1, ChNrEdit, "Primul numar de chitanta"},
        {3, CfTVA, "Cota TVA implicita (%)"}, {3, TVA0Edit, "Jurnale TVA - prima cota (%)"},
        {3, TVA11Edit, "Jurnale TVA - cota redusa (%)"}, {3, TVA22Edit, "Jurnale TVA - cota standard (%)"},
    };
    for (const Number& n : numbers)
        if (!n.field->HasValidNumber())
            return refuse(n.page, n.field,
                          BadNumberMessage(QString::fromUtf8(n.caption), n.field->Minimum(), n.field->Maximum(), n.field->Decimals()));
    struct Range {
        TNumberField *from, *to;
        const char* series;
    };
    for (const Range& r : {Range{FactNoFrom, FactNoTo, "Facturi"}, Range{CFNoFrom, CFNoTo, "Chitante fiscale"},
                           Range{AENoFrom, AENoTo, "Avize de expeditie"}})
        if (r.to->value() > 0 && r.from->value() > r.to->value())
            return refuse(1, r.from, BadSeriesRangeMessage(QString::fromUtf8(r.series)));
    // The epsilons and decimal counts, typed or stepped.
    double eps = 0, eps1 = 0;
    // Zero is refused although the message gives 0 as the lower bound. The last argument just has
    // to differ from 0, so that the message does not ask for a whole number.
    if (!ParseEpsilon(EpsLabel->text(), eps) || eps <= 0 || eps > StockEpsilonLimit)
        return refuse(2, EpsLabel, BadNumberMessage("Stoc zero (epsilon)", 0, StockEpsilonLimit, 10));
    if (!ParseEpsilon(EpsLabel1->text(), eps1) || eps1 <= 0 || eps1 > MoneyEpsilonLimit)
        return refuse(2, EpsLabel1, BadNumberMessage("Suma achitata (epsilon)", 0, MoneyEpsilonLimit, 10));
    bool okValuta = false, okLei = false;
    const int valuta = NrZecValutaEd->text().trimmed().toInt(&okValuta);
    const int lei = NrZecLeiEd->text().trimmed().toInt(&okLei);
    if (!okValuta || valuta < 2 || valuta > 10)
        return refuse(2, NrZecValutaEd, BadNumberMessage("Nr. zecimale valuta", 2, 10, 0));
    if (!okLei || lei < 2 || lei > 10)
        return refuse(2, NrZecLeiEd, BadNumberMessage("Nr. zecimale lei", 2, 10, 0));
    // Stored only once every check has passed, so a refused OK leaves m_edit as it was. Edited()
    // takes these four values from here.
    m_edit.StockEpsilon = eps;
    m_edit.MoneyEpsilon = eps1;
    m_edit.CurrencyDecimals = valuta;
    m_edit.LeiDecimals = lei;
    return true;
}

// The order matters: the number check fills m_edit before Edited() copies it, and both account and
// rights checks come before anything is saved.
void TDefaultDlg::OKBtnClick()
{
    if (!CheckTypedNumbers())
        return;
    const TSettings edited = Edited();
    // A null pointer means that all six accounts passed.
    if (QLineEdit* bad = AccountEdit(FirstInvalidAccount(edited))) {
        m_checking = true;  // the focus moves below: no second check on the way
        Pages->setCurrentIndex(0);
        MessageDlg(InvalidAccountMessage, mtWarning, mbOK);
        bad->setFocus();
        bad->selectAll();
        m_checking = false;
        return;
    }
    if (m_rights) {
        // A negative result means that no row is incomplete; otherwise it is the grid row to show.
        const int incomplete = m_rights->FirstIncompleteRow();
        if (incomplete >= 0) {
            Pages->setCurrentIndex(6);
            MessageDlg(IncompleteRightsMessage, mtWarning, mbOK);
            AccesGrid->setCurrentCell(incomplete, 0);
            AccesGrid->setFocus();
            return;
        }
        // The rights are saved before the settings. When this fails, the settings are not touched
        // and the dialog stays open on the rights page.
        if (!m_rights->Save()) {
            Pages->setCurrentIndex(6);
            return;
        }
        // The dialog may remain open if saving the settings fails, so the grid is brought in line
        // with m_rights after its save.
        FillRightsGrid();
    }
    if (ApplyAndSaveSettings(m_dir, edited))
        accept();
    // A failed save was reported; the dialog stays open with the user's values.
}

// Serves two kinds of watched widgets: the rights grid for its row keys and the six account fields
// for the check on leaving. Apart from the two handled keys, events go on to their widget.
bool TDefaultDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed into an open cell editor go to that editor and not to the grid, so they do not
    // add or delete rows here.
    if (watched == AccesGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            InsertRightsRow();
            return true;
        }
        // Deleting a level needs Ctrl; plain Delete is left to the grid.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteRightsRow();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && !m_checking) {
        // The grid is watched too and also loses focus; the cast gives null for it, so only the
        // account fields go further.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving for Cancel or OK is not checked here (OK checks all six itself);
        // neither is the window losing the focus.
        QWidget* next = QApplication::focusWidget();
        // The check waits until the focus change is finished, because a message box opened in the
        // middle of it would move the focus again. With the dialog as context, the pending call is
        // dropped if the dialog is destroyed first.
        if (edit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && next != CancelBtn && next != OKBtn && next != nullptr)
            QTimer::singleShot(0, this, [this, edit] { CheckAccountOnExit(edit); });
    }
    return QDialog::eventFilter(watched, event);
}

void TDefaultDlg::CheckAccountOnExit(QLineEdit* edit)
{
    // Conditions are tested again because this runs later than the event that asked for it: the
    // dialog may have closed, another check may have begun, or Cancel may have the focus by now.
    if (m_checking || !isVisible() || QApplication::focusWidget() == CancelBtn)
        return;
    if (IsValidDottedCode(edit->text()))
        return;
    m_checking = true;
    // The user may have left the field by changing tabs; a field on a hidden page cannot take the
    // focus, so its page comes back first.
    Pages->setCurrentIndex(0);
    MessageDlg(InvalidAccountMessage, mtWarning, mbOK);
    edit->setFocus();
    edit->selectAll();
    m_checking = false;
}

// Returns true only when the dialog was accepted, which means that the settings were saved. Cancel
// and exceptions both give false.
bool ShowDefaultsDialog(QWidget* owner)
{
    try {
        TDatabase* db = Session().FindDatabase("TSTOCK");
        // A database that is missing or not connected is treated the same: the dialog still opens
        // for the settings, but with no list of currencies and no rights grid.
        if (db && !db->Connected())
            db = nullptr;
        const QStringList currencies = db ? ReadCurrencyCodes(*db) : QStringList();
        TDefaultDlg dlg(owner, CaptureSettings(), currencies, WorkingDir, db);
        return dlg.exec() == QDialog::Accepted;
    } catch (...) {
        // current_exception() has an exception to return only while one is being handled, so it is
        // read inside the catch block.
        AppException(std::current_exception());
    }
    return false;
}
