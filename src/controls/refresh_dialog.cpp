/*
 * Lets the user choose how many seconds pass between automatic refreshes and keeps the choice
 * under Refresh in the [Options] section of an INI file. The caller's variable supplies the
 * starting value and changes only when the dialog is accepted. Reading and asking both hold the
 * value between 0 and kMaxSeconds, where 0 turns refreshing off.
 */
#include "controls/refresh_dialog.h"

#include "controls/program_utils.h"
#include "platform/core/ini_file.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kDefaultSeconds = 30;
}

TRefreshDlg::TRefreshDlg(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle("Interval de actualizare");

    auto* prompt = new QLabel("Specificati intervalul de timp la care se actualizeaza modificarile din baza de date:", this);
    prompt->setWordWrap(true);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(0, kMaxSeconds);
    auto* unit = new QLabel("secunde;", this);
    auto* note = new QLabel("zero secunde dezactiveaza actualizarea automata.", this);

    OKBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Renunta", this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(SpinEdit1);
    row->addWidget(unit);
    row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(prompt);
    main->addLayout(row);
    main->addWidget(note);
    main->addLayout(buttons);
    SpinEdit1->setFocus();
}

bool AskRefreshInterval(QWidget* owner, quint16& seconds)
{
    TRefreshDlg dlg(owner);
    // min<int> brings the quint16 and the limit to one type.
    dlg.SpinEdit1->setValue(std::min<int>(seconds, TRefreshDlg::kMaxSeconds));
    dlg.SpinEdit1->selectAll();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The dialog object outlives exec, so its spin box can still be read here.
    dlg.SpinEdit1->interpretText();  // a value typed but not yet committed counts
    seconds = static_cast<quint16>(dlg.SpinEdit1->value());
    return true;
}

quint16 ReadRefreshInterval(const TIniFile& ini)
{
    const int stored = ini.ReadInteger("Options", "Refresh", kDefaultSeconds);
    // Limits the value before narrowing it: a stored -1 becomes 0, where a bare cast would give
    // 65535.
    return static_cast<quint16>(std::clamp(stored, 0, static_cast<int>(TRefreshDlg::kMaxSeconds)));
}

bool ChangeRefreshInterval(QWidget* owner, TIniFile& ini, quint16& seconds)
{
    if (!AskRefreshInterval(owner, seconds))
        return false;
    // Reached only after OK, so a cancelled dialog leaves the stored value alone.
    ini.WriteInteger("Options", "Refresh", seconds);
    return true;
}

bool ChangeRefreshInterval(QWidget* owner, quint16& seconds)
{
    // Outside the lifetime of the program INI object the choice lives only in the caller's
    // variable.
    if (TIniFile* ini = ExeIni())
        return ChangeRefreshInterval(owner, *ini, seconds);
    return AskRefreshInterval(owner, seconds);
}
