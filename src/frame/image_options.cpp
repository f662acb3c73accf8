/*
 * Lets the user pick the offer header and the program background, and writes both paths to the
 * INI. The dialog holds the two paths side by side, and the checked radio button decides which one
 * is shown or replaced. A click on a folder refills the file list, and a click on a file goes to
 * ChooseFile, which stores the path after the picture has loaded. Switching the radio button goes
 * to showStored, which changes neither path. ShowImageOptions sets the paths before SetIndex,
 * which displays from them, and writes them after OK.
 */
#include "frame/image_options.h"

#include "frame/defaults.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Fixed size of the preview label in pixels, and so the area pictures are scaled into.
constexpr QSize kPreviewArea(200, 150);
}

// An 800x400 picture in a 200x150 area becomes 200x100, the width being the tighter limit; a
// 100x50 one stays as it is. An empty picture or area gives an invalid size.
QSize PreviewSize(const QSize& picture, const QSize& area)
{
    if (picture.isEmpty() || area.isEmpty()) return QSize();
    if (picture.width() <= area.width() && picture.height() <= area.height()) return picture;
    return picture.scaled(area, Qt::KeepAspectRatio);
}

TImgOptDlg::TImgOptDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ImgOptDlg");
    setWindowTitle(QString::fromUtf8(ImageMsg::Caption));
    auto* root = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    // Folders and files have separate models, because each list needs its own filter and root.
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(QDir::rootPath());
    DirList = new QTreeView(this);
    DirList->setObjectName("DirList");
    DirList->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c) DirList->hideColumn(c);
    DirList->setHeaderHidden(true);
    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files);
    m_files->setNameFilters({"*.bmp", "*.BMP", "*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG", "*.wmf", "*.WMF",
                             "*.emf", "*.EMF"});
    // Files that don't match are hidden; by default the model would show them greyed out.
    m_files->setNameFilterDisables(false);
    FileList = new QListView(this);
    FileList->setObjectName("FileList");
    FileList->setModel(m_files);
    auto* fileBox = new QVBoxLayout;
    auto* fileLabel = new QLabel("&Imagini (*.BMP):", this);
    fileLabel->setBuddy(FileList);
    fileBox->addWidget(fileLabel);
    fileBox->addWidget(FileList);
    lists->addWidget(DirList, 1);
    lists->addLayout(fileBox, 1);
    root->addLayout(lists, 1);

    auto* bottom = new QHBoxLayout;
    auto* group = new QGroupBox(this);
    auto* gl = new QVBoxLayout(group);
    RadioGroup = new QButtonGroup(this);
    const char* radios[] = {"&Antet oferta", "&Fundal program"};
    // The ids 0 and 1 are given explicitly, as Index returns them and the path is chosen by them.
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(radios[i], group);
        RadioGroup->addButton(r, i);
        gl->addWidget(r);
    }
    // One button is checked from the start, so Index has a valid id before any click.
    RadioGroup->button(0)->setChecked(true);
    bottom->addWidget(group);
    Preview = new QLabel(this);
    Preview->setObjectName("Preview");
    // The fixed size lets PreviewSize be given the label's size while the label is still hidden.
    Preview->setFixedSize(kPreviewArea);
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setFrameShape(QFrame::Box);
    bottom->addWidget(Preview);
    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Renunta", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    root->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // setRootPath returns the index of the folder, which the view needs as its root to list that
    // folder's files.
    connect(DirList, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        FileList->setRootIndex(m_files->setRootPath(m_dirs->filePath(i)));
    });
    connect(FileList, &QListView::clicked, this, [this](const QModelIndex& i) { ChooseFile(m_files->filePath(i)); });
    connect(RadioGroup, &QButtonGroup::idClicked, this, [this](int) { showStored(); });
    Preview->hide();
    resize(560, 420);
}

int TImgOptDlg::Index() const
{
    return RadioGroup->checkedId();
}

// Checking a button from code does not emit idClicked, so the stored picture is shown by a direct
// call. The index must be 0 or 1, since the button is used without a null check.
void TImgOptDlg::SetIndex(int index)
{
    RadioGroup->button(index)->setChecked(true);
    showStored();
}

// Works from the path FindFileNoCase returns, and refuses a folder as well as a missing file.
// Setting the current index does not emit clicked, so selecting here does not run ChooseFile or
// change a stored path.
bool TImgOptDlg::SelectFile(const QString& path)
{
    const QString found = FindFileNoCase(path);
    const QFileInfo f(found);
    if (path.isEmpty() || !f.exists() || !f.isFile()) return false;
    DirList->setCurrentIndex(m_dirs->index(f.absolutePath()));
    FileList->setRootIndex(m_files->setRootPath(f.absolutePath()));
    FileList->setCurrentIndex(m_files->index(f.absoluteFilePath()));
    return true;
}

bool TImgOptDlg::ChooseFile(const QString& path)
{
    // An empty path clears the choice: the preview goes away and the empty path is stored below.
    if (path.isEmpty()) {
        Preview->hide();
    } else {
        QImageReader reader(path);
        const QImage picture = reader.read();
        // The list also offers metafiles, so a listed file may fail to load. The return comes
        // before the assignment, so the earlier path is kept and is what OK will write.
        if (picture.isNull()) {
            Preview->hide();
            MessageDlg(QString::fromUtf8(ImageMsg::Unreadable).arg(path), mtError, mbOK);
            return false;
        }
        const QSize size = PreviewSize(picture.size(), Preview->size());
        Preview->setPixmap(QPixmap::fromImage(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        Preview->show();
    }
    (Index() == 0 ? HeaderPath : BackgroundPath) = path;
    return true;
}

// Unlike ChooseFile, gives no message when the picture is missing or unreadable. It hides the
// preview and keeps the path, so a file that is unreachable for now is not lost from the settings.
void TImgOptDlg::showStored()
{
    const QString path = Index() == 0 ? HeaderPath : BackgroundPath;
    if (path.isEmpty() || !SelectFile(path)) {
        Preview->hide();
        return;
    }
    // Looks the path up again as SelectFile did, so the preview comes from the file selected in
    // the list.
    QImageReader reader(FindFileNoCase(path));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        Preview->hide();
        return;
    }
    Preview->setPixmap(QPixmap::fromImage(
        picture.scaled(PreviewSize(picture.size(), Preview->size()), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Preview->show();
}

bool ShowImageOptions(QWidget* owner, TIniFile* ini)
{
    if (!ini) return false;
    TImgOptDlg dlg(owner);
    dlg.HeaderPath = ini->ReadString(ProgramIni::Options, ProgramIni::ImageHeader, QString());
    dlg.BackgroundPath = ini->ReadString(ProgramIni::Options, ProgramIni::ImageBackground, QString());
    // Tells the user about a missing header at once; the background path is tried when its radio
    // button is clicked.
    if (!dlg.HeaderPath.isEmpty() && !dlg.SelectFile(dlg.HeaderPath))
        MessageDlg("Fisierul <" + dlg.HeaderPath + "> este inaccesibil!", mtError, mbOK);
    dlg.SetIndex(0);
    if (dlg.exec() != QDialog::Accepted) return false;
    // Both writes stand in one update, and its result is returned, so true needs OK and a
    // successful EndUpdate. An empty path is written too.
    ini->BeginUpdate();
    ini->WriteString(ProgramIni::Options, ProgramIni::ImageHeader, dlg.HeaderPath);
    ini->WriteString(ProgramIni::Options, ProgramIni::ImageBackground, dlg.BackgroundPath);
    return ini->EndUpdate();
}
