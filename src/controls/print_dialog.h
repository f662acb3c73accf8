#pragma once
// The print settings window ("Setari pentru listarea rapoarte"): a thin view over
// TPrintDialogLogic (print_settings.h).

#include <QDialog>

#include "controls/print_settings.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TQRPrnDlg : public QDialog {
    Q_OBJECT
public:
    TQRPrnDlg(TPrintDialogLogic& logic, QWidget* owner = nullptr);

    QCheckBox* CBPrev;
    QLabel* LabFnt;
    QLabel* LabPrn;
    QRadioButton* CBAll;
    QRadioButton* CBPartial;
    QSpinBox* EdFirst;
    QSpinBox* EdLast;
    QSpinBox* EdCopies;
    QRadioButton* CBPortrait;
    QRadioButton* CBLandscape;
    QSpinBox* EdMargin[4];
    QLabel* ImgOrientation;  // the page as oriented
    QLabel* ImgMargins;      // the page with its margins
    QTabWidget* Notebook;

    // "&Printeaza": asks about margins that are too small; closes when confirmed.
    void PrintClicked();

private:
    void load();
    void drawPictures();
    void fontClicked();
    void printerClicked();

    TPrintDialogLogic& m_logic;
    bool m_guard = false;
};
