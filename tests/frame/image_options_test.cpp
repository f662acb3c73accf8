// "Imagini...": the two picture paths, the preview and what is written.
#include "frame/image_options.h"
#include "frame/defaults.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

// Fitting uses one factor for both sides, the smaller of width and height ratio, and caps it at 1.
// A 400x150 picture has ratios 0.5 and 1, so it becomes 200x75; 300x600 has 0.67 and 0.25, so it
// becomes 75x150.
TEST(ImageOptions, PreviewFitsWithoutEnlarging)
{
    const QSize area(200, 150);
    EXPECT_EQ(PreviewSize({100, 50}, area), QSize(100, 50));
    EXPECT_EQ(PreviewSize({400, 150}, area), QSize(200, 75));
    EXPECT_EQ(PreviewSize({300, 600}, area), QSize(75, 150));
    EXPECT_EQ(PreviewSize({200, 150}, area), QSize(200, 150));
    // A picture of no size has no ratio to scale by; the result has to be an empty size.
    EXPECT_TRUE(PreviewSize({0, 0}, area).isEmpty());
}

TEST(ImageOptions, BothPathsAreKeptAndWrittenOnOK)
{
    TestDir dir;
    TScriptedAnswerer answers;
    QImage(400, 300, QImage::Format_RGB32).save(dir.file("antet.png"));
    QImage(20, 20, QImage::Format_RGB32).save(dir.file("fundal.bmp"));
    // Plain text is enough here: the choice has to fail, and the file name has to turn up in the
    // message.
    dir.write("desen.wmf", "nu se poate afisa");
    TIniFile ini(dir.file("gestiune.INI"));
    ini.WriteString(ProgramIni::Options, ProgramIni::ImageHeader, dir.file("disparut.bmp"));

    TImgOptDlg dlg;
    EXPECT_FALSE(dlg.SelectFile(dir.file("disparut.bmp")));
    // Index 1 is the background and index 0 the header. ChooseFile stores into the path of the
    // current index, so the index must be set before each choice.
    dlg.SetIndex(1);
    ASSERT_TRUE(dlg.ChooseFile(dir.file("fundal.bmp")));
    EXPECT_EQ(dlg.Preview->pixmap().size(), QSize(20, 20));  // never enlarged
    dlg.SetIndex(0);
    ASSERT_TRUE(dlg.ChooseFile(dir.file("antet.png")));
    // 400x300 is halved to fill the 200x150 preview area exactly.
    EXPECT_EQ(dlg.Preview->pixmap().size(), QSize(200, 150));
    EXPECT_EQ(dlg.HeaderPath, dir.file("antet.png"));
    EXPECT_EQ(dlg.BackgroundPath, dir.file("fundal.bmp"));
    // A Windows metafile is refused with a clear message and stores nothing.
    EXPECT_FALSE(dlg.ChooseFile(dir.file("desen.wmf")));
    // This is the first message of the whole test, so neither the failed SelectFile nor the two
    // good choices may have reported anything.
    EXPECT_TRUE(answers.Texts().value(0).contains("desen.wmf"));
    EXPECT_EQ(dlg.HeaderPath, dir.file("antet.png"));
    // Switching back shows the stored picture; an empty one hides the preview.
    dlg.BackgroundPath.clear();
    // The header is still the current picture while the background path is cleared; the preview
    // only follows once the index changes. isHidden is asked because isVisible would be false in
    // any case for a dialog that was never shown.
    dlg.SetIndex(1);
    EXPECT_TRUE(dlg.Preview->isHidden());
}

TEST(ImageOptions, AMissingHeaderFileIsReportedAndTheDialogStillOpens)
{
    TestDir dir;
    TScriptedAnswerer answers;
    TIniFile ini(dir.file("gestiune.INI"));
    ini.WriteString(ProgramIni::Options, ProgramIni::ImageHeader, "/nicaieri/antet.bmp");
    ini.WriteString(ProgramIni::Options, ProgramIni::ImageBackground, "/nicaieri/fundal.bmp");
    answers.onMessage = [](const TMessageRecord&) { return int(mrOk); };
    // The dialog is cancelled: nothing written.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    // The call blocks until the dialog closes, so the timer that rejects it has to be queued
    // beforehand.
    EXPECT_FALSE(ShowImageOptions(nullptr, &ini));
    EXPECT_EQ(answers.Texts().value(0), "Fisierul </nicaieri/antet.bmp> este inaccesibil!");
    // The unreachable background path must survive a cancelled dialog unchanged.
    EXPECT_EQ(ini.ReadString(ProgramIni::Options, ProgramIni::ImageBackground, ""), "/nicaieri/fundal.bmp");
}

TEST(ImageOptions, OKWritesBothChosenPathsToTheFile)
{
    TestDir dir;
    TScriptedAnswerer answers;
    QImage(40, 30, QImage::Format_RGB32).save(dir.file("vechi.png"));
    QImage(40, 30, QImage::Format_RGB32).save(dir.file("antet.png"));
    QImage(20, 20, QImage::Format_RGB32).save(dir.file("fundal.bmp"));
    TIniFile ini(dir.file("gestiune.INI"));
    // Both keys start with a picture that exists, so opening the dialog reports nothing and a key
    // left unwritten would still show the old path.
    ini.WriteString(ProgramIni::Options, ProgramIni::ImageHeader, dir.file("vechi.png"));
    ini.WriteString(ProgramIni::Options, ProgramIni::ImageBackground, dir.file("vechi.png"));
    QTimer::singleShot(0, [&dir] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TImgOptDlg*>(w); d && d->isVisible()) {
                // Both pictures are chosen before the single accept, so the first choice has to
                // outlast the switch to the other index.
                d->SetIndex(1);
                d->ChooseFile(dir.file("fundal.bmp"));
                d->SetIndex(0);
                d->ChooseFile(dir.file("antet.png"));
                d->accept();
            }
    });
    EXPECT_TRUE(ShowImageOptions(nullptr, &ini));
    EXPECT_TRUE(answers.Texts().isEmpty());
    // Both keys are on disk, read back by another reader of the file.
    TIniFile again(dir.file("gestiune.INI"));
    EXPECT_EQ(again.ReadString(ProgramIni::Options, ProgramIni::ImageHeader, ""), dir.file("antet.png"));
    EXPECT_EQ(again.ReadString(ProgramIni::Options, ProgramIni::ImageBackground, ""), dir.file("fundal.bmp"));
}
