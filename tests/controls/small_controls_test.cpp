/*
 * Exercises small widgets and window helpers without a user: list extents are read back, links and
 * folder choices go to callbacks, painting goes into an image, and placement is judged by
 * geometry. The link opener and the folder script are static hooks shared by all instances, so the
 * tests that set them reset them to null at the end.
 */
#include "controls/browse_folder.h"
#include "controls/label_3d.h"
#include "controls/link_label.h"
#include "controls/tab_listbox.h"
#include "controls/window_placement.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QUrl>

TEST(TabListbox, ExtentFollowsTheWidestLine)
{
    TTabListbox box;
    box.AddLine("scurt");
    const int narrow = box.HorizontalExtent();
    EXPECT_GT(narrow, 0);
    box.InsertLine(0, "o linie\tmult mai lunga decat prima");
    const int wide = box.HorizontalExtent();
    EXPECT_GT(wide, narrow);
    // Removing the widest line must shrink the extent to that of the remaining line, so keeping
    // only the largest width ever seen would not be enough. An empty list goes back to 0.
    box.DeleteLine(0);
    EXPECT_EQ(box.HorizontalExtent(), narrow);
    box.DeleteLine(0);
    EXPECT_EQ(box.HorizontalExtent(), 0);
    EXPECT_EQ(box.count(), 0);
}

TEST(LinkLabel, TargetsAndOnlyWebAndMailOpen)
{
    QList<QUrl> opened;
    // The callback records each address instead of opening it. It refers to a local list, so it
    // must not outlive this test.
    TLinkLabel::SetOpener([&](const QUrl& u) { opened << u; return true; });
    TLinkLabel label;
    label.setText("x");
    // With Url empty, the text of the label serves as the address, and the prefix comes from the
    // link type.
    EXPECT_EQ(label.TargetURL(), "mailto:x");
    label.setText("mailto:ana@firma.ro");  // the scheme is not doubled
    EXPECT_EQ(label.TargetURL(), "mailto:ana@firma.ro");
    // A scheme already present is recognised in capitals too, and the address is kept as written.
    label.Url = "HTTPS://www.example.org";
    label.URLType = utHttps;
    EXPECT_EQ(label.TargetURL(), "HTTPS://www.example.org");
    label.Url.clear();
    label.URLType = utMailto;
    label.setText("x");
    EXPECT_TRUE(label.ExecuteURL());
    label.Url = "www.example.org";
    label.URLType = utHttps;
    EXPECT_TRUE(label.ExecuteURL());
    label.URLType = utFile;
    label.Url = "/bin/sh";
    EXPECT_FALSE(label.ExecuteURL());  // never a local program or file
    label.URLTypeAdd = false;
    label.Url = "javascript:alert(1)";
    EXPECT_FALSE(label.ExecuteURL());
    label.URLEnabled = false;
    label.Url = "https://www.example.org";
    EXPECT_FALSE(label.ExecuteURL());
    label.URLEnabled = true;
    label.Url.clear();
    label.setText("");
    EXPECT_FALSE(label.ExecuteURL());
    // Refused links must not reach the opener at all: of all the calls above only the two that
    // returned true left an entry.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), "mailto:x");
    EXPECT_EQ(opened[1].toString(), "https://www.example.org");

    label.setText("pagina");
    label.Url = "www.example.org";
    label.URLType = utHttp;
    label.URLTypeAdd = true;
    label.resize(80, 20);
    label.show();
    // A real click must take the same route as ExecuteURL, including the added http prefix.
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].toString(), "http://www.example.org");
    TLinkLabel::SetOpener(nullptr);
}

TEST(BrowseFolder, ShortensLongPathsInTheMiddle)
{
    // A short path is returned unchanged. In a long one, middle folders give way to dots while the
    // last folder, which tells the user most, stays whole.
    EXPECT_EQ(ShortenPath("/home/ana"), "/home/ana");
    const QString four = "/home/utilizator/documente firma/evidenta prezentei 2026";
    const QString s = ShortenPath(four);
    EXPECT_TRUE(s.contains("..."));
    EXPECT_TRUE(s.endsWith("evidenta prezentei 2026"));
    EXPECT_EQ(ShortenPath("/" + QString(40, 'a')), "/" + QString(40, 'a'));  // too few parts
}

TEST(BrowseFolder, ScriptAnswersInPlaceOfTheUser)
{
    int initialized = 0;
    // The script acts as the user while Execute runs: it picks a folder and presses the extra
    // button, and its return value stands for OK or Cancel.
    TBrowseFolder::SetScript([](TBrowseFolder& b) {
        b.SelectDirectory("/tmp");
        b.ClickCustomButton();
        return true;
    });
    TBrowseFolder browse;
    browse.CustomButtonVisible = true;
    browse.CustomButtonCaption = "New directory";
    bool pressed = false;
    // The handlers have to be in place before Execute, which runs the script and fires them.
    browse.OnInitialized = [&](TBrowseFolder&) { ++initialized; };
    browse.OnCustomButtonClick = [&](TBrowseFolder&) { pressed = true; };
    EXPECT_TRUE(browse.Execute());
    EXPECT_EQ(browse.Directory, "/tmp");
    EXPECT_EQ(browse.StatusText(), "/tmp");
    EXPECT_TRUE(pressed);
    EXPECT_EQ(initialized, 1);
    TBrowseFolder::SetScript(nullptr);
}

TEST(Label3D, PaintsEveryStyle)
{
    TLabel3D label;
    label.setText("Arhivare");
    EXPECT_EQ(label.CaptionStyle, csRecessed);
    for (TCaptionStyle s : {csNone, csRaised, csHeavyRaised, csRecessed, csHeavyRecessed}) {
        label.CaptionStyle = s;
        // Grabbing renders the label without showing it. This proves that each style can be
        // painted, not how it looks.
        QImage img = label.grab().toImage();
        EXPECT_FALSE(img.isNull());
    }
}

TEST(WindowPlacement, DialogsOpenCentredOnTheirOwnerOrTheScreen)
{
    QWidget owner;
    owner.setGeometry(100, 80, 600, 400);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(200, 100);
    CentreOnOwner(&dialog);
    // Centres are whole pixels, so halving odd sizes may shift them slightly; the allowance of 2
    // covers that rounding.
    EXPECT_LE((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    // A hidden owner gives no useful place, so the dialog must be centred on the free area of the
    // primary screen.
    owner.hide();
    CentreOnOwner(&dialog);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}
