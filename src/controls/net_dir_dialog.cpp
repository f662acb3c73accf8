/*
 * Lets the user choose a folder and stores it as the network control directory through replaceable
 * hooks. ExecuteNetDirDialog refuses while a dataset is open, otherwise shows the dialog at the
 * stored folder and saves the choice only when it is accepted. Inside the dialog, the drive box,
 * the folder list and the starting folder all go through SetDirectory, which normalises the path,
 * selects the matching drive and refills the list.
 */
#include "controls/net_dir_dialog.h"

#include "controls/file_utils.h"
#include "platform/core/files.h"
#include "platform/core/messages.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Held in memory only and empty at first. SetDirectory ignores an empty path, so the dialog then
// stays at the process's current directory.
QString g_netDir;  // kept here until the engine layer takes the setting over

TNetDirHooks defaultHooks()
{
    TNetDirHooks h;
    h.AnyDatasetOpen = [] { return false; };
    h.NetDir = [] { return g_netDir; };
    h.SetNetDir = [](const QString& dir) { g_netDir = dir; };
    return h;
}

TNetDirHooks& hooks()
{
    static TNetDirHooks h = defaultHooks();
    return h;
}

}  // namespace

void SetNetDirHooks(const TNetDirHooks& h)
{
    // A hook left unset goes back to its default, not to the one installed before. No entry is
    // ever empty, so callers use them untested.
    const TNetDirHooks d = defaultHooks();
    hooks().AnyDatasetOpen = h.AnyDatasetOpen ? h.AnyDatasetOpen : d.AnyDatasetOpen;
    hooks().NetDir = h.NetDir ? h.NetDir : d.NetDir;
    hooks().SetNetDir = h.SetNetDir ? h.SetNetDir : d.SetNetDir;
}

void ResetNetDirHooks()
{
    // The stored folder lives outside the hooks, so it needs clearing separately.
    g_netDir.clear();
    hooks() = defaultHooks();
}

TNetDirDlg::TNetDirDlg(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8("Directorul de control în retea"));

    DriveBox = new QComboBox(this);
    DriveBox->setObjectName("DriveBox");
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    // Volumes that are not ready, such as a drive without a medium, are left out. The data holds
    // the root with its trailing delimiter, the same form SetDirectory searches for; the two must
    // stay alike.
    for (const QStorageInfo& v : volumes)
        if (v.isValid() && v.isReady())
            DriveBox->addItem(v.rootPath(), IncludeTrailingPathDelimiter(v.rootPath()));
    auto* driveLabel = new QLabel("&Selecteaza discul:", this);
    driveLabel->setBuddy(DriveBox);

    DirList = new QListWidget(this);
    DirList->setObjectName("DirList");
    DirLabel = new QLabel(this);
    DirLabel->setObjectName("DirLabel");
    auto* dirCaption = new QLabel("Selecteaza &directorul:", this);
    dirCaption->setBuddy(DirList);

    OkBtn = new QPushButton("&Schimba", this);
    CancelBtn = new QPushButton("&Renunta", this);
    HelpBtn = new QPushButton("&Asistent", this);
    HelpBtn->setEnabled(false);  // no help file is installed with the program
    OkBtn->setDefault(true);
    OkBtn->setAutoDefault(true);
    // Push buttons in a dialog are autoDefault unless told otherwise, and Enter would then press
    // this one while it has the focus. Now Enter goes to the default button instead.
    CancelBtn->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(dirCaption);
    left->addWidget(DirLabel);
    left->addWidget(DirList, 1);
    left->addWidget(driveLabel);
    left->addWidget(DriveBox);
    auto* right = new QVBoxLayout;
    right->addWidget(OkBtn);
    right->addWidget(CancelBtn);
    right->addWidget(HelpBtn);
    right->addStretch(1);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the user's choice. SetDirectory also changes the index, and with
    // currentIndexChanged that would call driveChosen and throw the folder back to the drive's
    // root.
    connect(DriveBox, &QComboBox::activated, this, &TNetDirDlg::driveChosen);
    connect(DirList, &QListWidget::itemActivated, this, &TNetDirDlg::itemChosen);
    DirList->installEventFilter(this);

    // Must follow the creation of the widgets, since it fills the list, the label and the drive
    // box.
    SetDirectory(QDir::currentPath());
    resize(360, 300);
}

void TNetDirDlg::SetDirectory(const QString& dir)
{
    QFileInfo fi(dir);
    // A missing folder or a plain file leaves the dialog where it was.
    if (dir.isEmpty() || !fi.isDir())
        return;
    // The trailing delimiter is relied on by fillList, which appends folder names directly.
    m_directory = IncludeTrailingPathDelimiter(QDir::cleanPath(fi.absoluteFilePath()));
    const QString root = IncludeTrailingPathDelimiter(QStorageInfo(m_directory).rootPath());
    const int drive = DriveBox->findData(root);
    // A root that is not in the box gives -1, and the box keeps its former choice.
    if (drive >= 0)
        DriveBox->setCurrentIndex(drive);
    fillList();
}

bool TNetDirDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list opens the folder; it must not also press the default button.
    if (watched == DirList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The current item is null in an empty list, which itemChosen accepts.
            itemChosen(DirList->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNetDirDlg::driveChosen(int index)
{
    SetDirectory(DriveBox->itemData(index).toString());
}

void TNetDirDlg::itemChosen(QListWidgetItem* item)
{
    // The path is taken out as a string first, because SetDirectory refills the list and so
    // destroys this very item.
    if (item)
        SetDirectory(item->data(Qt::UserRole).toString());
}

void TNetDirDlg::fillList()
{
    DirLabel->setText(QDir::toNativeSeparators(m_directory));
    DirList->clear();
    QDir dir(m_directory);
    // At a root cdUp fails and no ".." row appears.
    if (dir.cdUp()) {
        auto* up = new QListWidgetItem("..", DirList);
        up->setData(Qt::UserRole, dir.absolutePath());
    }
    const QStringList subdirs =
        QDir(m_directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subdirs) {
        auto* item = new QListWidgetItem(s, DirList);
        item->setData(Qt::UserRole, m_directory + s);
    }
    // Keeps a current row after each refill, so Enter can go on opening folders from the keyboard.
    if (DirList->count() > 0)
        DirList->setCurrentRow(0);
}

bool ExecuteNetDirDialog(QWidget* owner)
{
    if (hooks().AnyDatasetOpen()) {
        Beep();
        MessageDlg(QString::fromUtf8("Schimbarea directorului de control în retea nu poate fi efectuata daca baza de "
                                     "date este deschisa. Inchideti ferestrele de acces la baza de date si "
                                     "reîncercati."),
                   mtWarning, mbOK);
        return false;
    }
    // The process's current directory is the same afterwards, whatever happens.
    struct RestoreCurrentDir {
        // Taken when the object is made and put back by its destructor, so each return below and
        // an exception are covered. The dialog is declared later and is therefore destroyed before
        // the directory is restored.
        QString dir = QDir::currentPath();
        ~RestoreCurrentDir() { QDir::setCurrent(dir); }
    } restore;
    TNetDirDlg dlg(owner);
    // When the stored folder is empty or gone, the constructor's starting folder remains.
    dlg.SetDirectory(hooks().NetDir());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    hooks().SetNetDir(dlg.Directory());
    return true;
}
