#pragma once
// The print options dialog of issue documents (`TFactPrnForm`, "Listeaza..."): what to
// print, the switches that shape the invoice, the footer text, the naming of invoice lines
// and, on the second page, the delegate and transport data. The rules live in
// `TPrintOptionsLogic` (print_options.h); the window only binds to it.
#include "printing/print_options.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class TFactPrnForm : public QDialog {
    Q_OBJECT
public:
    TFactPrnForm(TPrintOptionsLogic& logic, QWidget* owner = nullptr);

    QTabWidget* Pages = nullptr;
    QCheckBox* Box[TPrintOptionsLogic::BoxCount] = {};  // "&Factura" ... "&Bon de consum"
    QCheckBox* ExplCB = nullptr;
    QCheckBox* CBComment = nullptr;
    QLabel* CommentLabel = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QCheckBox* NoPvCB = nullptr;
    QCheckBox* Naming[TPrintOptionsLogic::NamingCount] = {};
    QLineEdit *ENDeleg = nullptr, *ESer = nullptr, *ENr = nullptr, *ETransp = nullptr, *EDataExp = nullptr;
    QCheckBox* CBEXp = nullptr;

    // Copies the widgets into the logic ("&Printeaza").
    void Store();

private:
    void showState();
    TPrintOptionsLogic& m_logic;
};

// Tests: runs the logic instead of the window (after Open and Load); answers whether
// "&Printeaza" was pressed. Returns the previous runner; an empty one restores the window.
using TPrintOptionsRunner = std::function<bool(TPrintOptionsLogic& options)>;
TPrintOptionsRunner SetPrintOptionsRunner(TPrintOptionsRunner runner);

// The dialog over the files of `workingDir`: the mask and switches in and out; true for
// "&Printeaza" (the choices saved), false for "&Inchide" (nothing changes).
bool ExecutePrintOptions(QWidget* owner, const QString& workingDir, bool prePrinted, int& mask,
                         TPrintSwitches& switches);
// The same over the open database's working directory and settings.
bool ShowPrintOptions(QWidget* owner, int& mask, bool& comment, bool& explanation, bool& noSalePrice);
