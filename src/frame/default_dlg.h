#pragma once
// The settings dialog "Optiuni": seven pages over a copy of the settings. Nothing the
// user does in it reaches the program before OK; OK checks the account codes, saves
// BNVDEF.INI and only then makes the copy the live settings. Cancel leaves everything
// as it was.

#include "frame/defaults.h"
#include "frame/rights_editing.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TDatabase;

// A number field of the dialog: what the user types stays as typed (nothing is clamped
// or dropped), and OK checks it against its bounds, naming the field in its message.
class TNumberField : public QLineEdit {
public:
    TNumberField(QWidget* parent, int decimals, double min, double max);
    double value() const;  // 0 while the text is not a number
    void setValue(double v);
    // True when the text is a number within the bounds (an empty text is 0).
    bool HasValidNumber() const;
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    int Decimals() const { return m_decimals; }

private:
    int m_decimals;
    double m_min, m_max;
};

// The message for a number field that holds no number within its bounds.
QString BadNumberMessage(const QString& field, double min, double max, int decimals);
// The message for a series whose first number is above its last.
QString BadSeriesRangeMessage(const QString& series);

// Opens the layout editor of a pre-printed form ("Factura.INI" or "Aviz.INI"). The layout
// editor installs it; while none is installed the two buttons of the page are disabled.
using TLayoutEditorLauncher = std::function<void(QWidget* owner, const QString& layoutFile)>;
void SetLayoutEditorLauncher(TLayoutEditorLauncher launcher);

// Codes of the currency table `Valuta` (field `Moneda`), in table order.
QStringList ReadCurrencyCodes(TDatabase& db);

class TDefaultDlg : public QDialog {
    Q_OBJECT
public:
    // `currencies`: the codes offered for the reference currency, in table order.
    // `db`: the database whose rights table the "&Acces" page edits (none: no editor).
    TDefaultDlg(QWidget* owner, const TSettings& start, const QStringList& currencies, const QString& dir,
                TDatabase* db = nullptr);

    // The settings as the controls hold them now.
    TSettings Edited() const;

    // The buttons' work, callable without a mouse.
    void EpsilonUpClick();
    void EpsilonDownClick();
    void Epsilon1UpClick();
    void Epsilon1DownClick();
    void CurrencyDecimalsClick(int delta);
    void LeiDecimalsClick(int delta);
    void OKBtnClick();
    // Rights grid keys: Insert adds a level, Ctrl+Delete removes the current one.
    void InsertRightsRow();
    void DeleteRightsRow();

    QTabWidget* Pages = nullptr;
    // "&Valori implicite"
    QLineEdit *EditFurn = nullptr, *EditCln = nullptr, *EditCh = nullptr, *EditMf = nullptr;
    QLineEdit *EditTVA_I = nullptr, *EditTVA_E = nullptr, *EditAcc = nullptr, *EditAd = nullptr, *EditV = nullptr;
    // "&Serii de acte"
    QComboBox* MSCombo = nullptr;
    QLineEdit *FactSerEdit = nullptr, *CFSerEdit = nullptr, *AESerEdit = nullptr;
    TNumberField *FactNoFrom = nullptr, *FactNoTo = nullptr, *CFNoFrom = nullptr, *CFNoTo = nullptr;
    TNumberField *AENoFrom = nullptr, *AENoTo = nullptr, *ChNrEdit = nullptr;
    QCheckBox* PrePrintedInvCB = nullptr;
    // "&Optiuni de &calcul"
    QLineEdit *EpsLabel = nullptr, *EpsLabel1 = nullptr;  // typed or stepped
    QToolButton *EpsilonUpBtn = nullptr, *EpsilonDownBtn = nullptr, *Epsilon1UpBtn = nullptr, *Epsilon1DownBtn = nullptr;
    QRadioButton *RadioComa = nullptr, *RadioPeriod = nullptr;
    QLabel* ExampleLabel = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox *LotCheckBox = nullptr, *ComenziCheckBox = nullptr, *SeriiCheckBox = nullptr, *CodBCheckBox = nullptr;
    QCheckBox* AtentCheckBox = nullptr;
    QRadioButton *RBGetPrice = nullptr, *RBGetPercent = nullptr, *Discount = nullptr, *Grila = nullptr;
    QLineEdit *NrZecValutaEd = nullptr, *NrZecLeiEd = nullptr;  // typed or stepped
    QToolButton *UpDownValutaUp = nullptr, *UpDownValutaDown = nullptr, *UpDownLeiUp = nullptr, *UpDownLeiDown = nullptr;
    QCheckBox *BackupCB = nullptr, *VersCB = nullptr;
    // "Coeficienti &TVA"
    TNumberField *CfTVA = nullptr, *TVA0Edit = nullptr, *TVA11Edit = nullptr, *TVA22Edit = nullptr;
    QCheckBox *TVACheckBox = nullptr, *CBCalcTVA = nullptr;
    // "&Formulare pretiparita"
    QPushButton *FacturiBtn = nullptr, *AvizeBtn = nullptr;
    // "&Jurnale TVA"
    QLineEdit *EditIncludeJurnCump = nullptr, *EditIncludeJurnVanz = nullptr;

    // "&Acces": one row per access level, "Nivel de acces" and one "Da"/"Nu" column per right.
    QTableWidget* AccesGrid = nullptr;
    TRightsEditing* Rights() const { return m_rights.get(); }

    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePages();
    // Takes the typed epsilons and decimal counts and checks every number field; on the
    // first fault shows its page, names the field and answers false.
    bool CheckTypedNumbers();
    void ShowValues();
    void ShowEpsilons();
    void ShowExample();
    void CheckAccountOnExit(QLineEdit* edit);
    QLineEdit* AccountEdit(int index) const;
    void FillRightsGrid();
    void RightsCellEdited(int row, int column);

    TSettings m_edit;   // the copy: epsilons, decimal counts and everything without a control
    QString m_dir;
    bool m_checking = false;
    std::unique_ptr<TRightsEditing> m_rights;
    bool m_fillingRights = false;
};

// Runs the dialog over the live settings of WorkingDir; true when the user confirmed and
// the settings were saved.
bool ShowDefaultsDialog(QWidget* owner);
