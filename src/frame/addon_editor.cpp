/*
 * Edits the stored list of add-on modules on a copy in memory. TAddOnEditing reads the list when
 * it is constructed, checks additions and remembers whether anything changed; TAddOnEditDlg shows
 * the entries and passes the button clicks on to it. Nothing is stored before OK, so closing the
 * dialog in another way drops the changes.
 */
#include "frame/addon_editor.h"

#include "controls/program_utils.h"
#include "controls/tab_listbox.h"
#include "platform/core/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Brings two spellings of one file to the same text, following symbolic links. canonicalFilePath
// is empty for a file that does not exist, as with a listed module since deleted; the cleaned
// absolute path then stands in.
QString samePath(const QString& p)
{
    const QFileInfo f(p);
    const QString canonical = f.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(f.absoluteFilePath()) : canonical;
}
}  // namespace

TAddOnEditing::TAddOnEditing() : m_entries(ReadAddOnList()) {}

QString TAddOnEditing::Add(const QString& path)
{
    const TAddOnInfo info = ReadAddOnInfo(path);
    if (!info.Valid) return info.Error;
    // A module without a name in its metadata is listed under its file name: "/x/stock.so" becomes
    // "stock".
    QString name = info.Name.isEmpty() ? QFileInfo(path).completeBaseName() : info.Name;
    for (const TAddOnEntry& e : m_entries)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0 || samePath(e.Path) == samePath(path))
            return QStringLiteral("Modulul \"%1\" este deja încarcat!").arg(e.Name.compare(name, Qt::CaseInsensitive) == 0 ? name : e.Name);
    m_entries.push_back({name, path});
    m_changed = true;
    return QString();
}

void TAddOnEditing::Remove(int index)
{
    // Also covers Delete with no row selected, where the index is -1; the list then does not count
    // as changed.
    if (index < 0 || index >= int(m_entries.size())) return;
    m_entries.erase(m_entries.begin() + index);
    m_changed = true;
}

bool TAddOnEditing::Save()
{
    return WriteAddOnList(m_entries);
}

TAddOnEditDlg::TAddOnEditDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("AddOnEditDlg");
    setWindowTitle(QString::fromUtf8(AddOnMsg::EditorCaption));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QString::fromUtf8(AddOnMsg::EditorLabel), this));
    List = new TTabListbox(this);
    List->setObjectName("List");
    root->addWidget(List, 1);
    auto* row = new QHBoxLayout;
    AddBtn = new QPushButton("&Adauga", this);
    DeleteBtn = new QPushButton("&Sterge", this);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    row->addWidget(AddBtn);
    row->addWidget(DeleteBtn);
    row->addStretch(1);
    row->addWidget(OKBtn);
    root->addLayout(row);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
    ChooseFile = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QString::fromUtf8(AddOnMsg::OpenCaption), ProgramDir(),
                                            "Module (*.so *.SO *.dll *.DLL)");
    };
    showList();
    resize(560, 300);
}

// Rows are added in the order of the entries, so row n is entry n. DeleteClick relies on this when
// it passes the current row as an index.
void TAddOnEditDlg::showList()
{
    List->clear();
    for (const TAddOnEntry& e : m_editing.Entries()) List->AddLine(e.Name + '\t' + e.Path);
}

void TAddOnEditDlg::AddClick()
{
    const QString path = ChooseFile ? ChooseFile(this) : QString();
    if (path.isEmpty()) return;
    const QString refusal = m_editing.Add(path);
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, mtWarning, mbOK);
        return;
    }
    showList();
}

void TAddOnEditDlg::DeleteClick()
{
    m_editing.Remove(List->currentRow());
    showList();
}

void TAddOnEditDlg::OKClick()
{
    // An unchanged list is neither written nor followed by the restart message. If writing fails
    // the dialog stays open with the edits intact, so OK can be tried again.
    if (m_editing.Changed()) {
        if (!m_editing.Save()) {
            MessageDlg(QString::fromUtf8(AddOnMsg::CannotWrite), mtError, mbOK);
            return;
        }
        MessageDlg(QString::fromUtf8(AddOnMsg::Restart), mtInformation, mbOK);
    }
    accept();
}

void ShowAddOnEditor(QWidget* owner)
{
    TAddOnEditDlg dlg(owner);
    dlg.exec();
}
