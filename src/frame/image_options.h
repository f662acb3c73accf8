#pragma once
// "Imagini...": the two pictures of a workstation, the header printed on offers
// ([Options] "ImageHeader") and the background tiled over the main window ([Options]
// "ImageBackground"), chosen from the files of a folder with a preview.
#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>

class QButtonGroup;
class QFileSystemModel;
class QLabel;
class QListView;
class QTreeView;
class TIniFile;

namespace ImageMsg {
inline const char* Caption = "Imagini...";
// The pictures Qt reads; Windows metafiles are refused.
inline const char* Unreadable = "Fisierul <%1> nu este o imagine care poate fi afisata (BMP, PNG, JPEG)!";
}  // namespace ImageMsg

// The preview's size: the picture scaled to fit the area, proportions kept, never enlarged.
QSize PreviewSize(const QSize& picture, const QSize& area);

class TImgOptDlg : public QDialog {
    Q_OBJECT
public:
    explicit TImgOptDlg(QWidget* owner = nullptr);
    QString HeaderPath, BackgroundPath;
    // 0 "&Antet oferta", 1 "&Fundal program".
    int Index() const;
    void SetIndex(int index);
    // Selects a file in the lists (its folder shown); false when it does not exist.
    bool SelectFile(const QString& path);
    // A file chosen: the preview shows it and its path is stored for the picture of the
    // radio group; false (with the message) when it is not a picture that can be shown.
    bool ChooseFile(const QString& path);

    QTreeView* DirList = nullptr;
    QListView* FileList = nullptr;
    QButtonGroup* RadioGroup = nullptr;
    QLabel* Preview = nullptr;

private:
    void showStored();
    QFileSystemModel* m_dirs = nullptr;
    QFileSystemModel* m_files = nullptr;
};

// Runs the dialog on the program INI; True when confirmed (both paths then written).
bool ShowImageOptions(QWidget* owner, TIniFile* ini);
