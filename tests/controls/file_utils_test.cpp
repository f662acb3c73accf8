/*
 * Runs program launching, packed file copying, drive classification and the network directory
 * dialog against real processes, temporary folders and a live modal dialog. The helpers serve the
 * copy tests: one packs data so that the copy has to expand it, one turns a thrown copy error into
 * its text, one lists a folder so that leftovers show up. Where a call blocks while something else
 * must happen, the test queues a timer first and lets the event loop inside that call fire it.
 */
#include "controls/file_utils.h"
#include "controls/net_dir_dialog.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>
#include <QTimer>
#include <functional>

// Google Test finds PrintTo through the namespace of its argument, so this overload must sit where
// QString lives, even in a Qt built inside a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A small SZDD packer: greedy LZSS over the same 4096-byte blank-filled window the
// expander uses, so back-references may point into the initial blanks and overlap
// the bytes they produce.
QByteArray szddPack(const QByteArray& data)
{
    // The header takes 14 bytes: the magic, the letter A, a zero byte and the unpacked length,
    // lowest byte first. A length of 1850 (0x073A) becomes 3A 07 00 00.
    QByteArray out("SZDD\x88\xF0\x27\x33", 8);
    out.append('A');
    out.append('\0');
    const quint32 n = static_cast<quint32>(data.size());
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((n >> (8 * i)) & 0xFF));

    QByteArray window(4096, ' ');
    unsigned pos = 4096 - 16;
    qsizetype i = 0;
    while (i < data.size()) {
        // A flag byte precedes up to eight items and is known only once they are chosen, so a zero
        // holds its place until the round ends. Bits fill from the lowest up: 1 for a literal, 0
        // for a reference.
        const qsizetype flagAt = out.size();
        out.append('\0');
        quint8 flags = 0;
        for (int bit = 0; bit < 8 && i < data.size(); ++bit) {
            int bestLen = 0;
            unsigned bestFrom = 0;
            for (unsigned from = 0; from < 4096; ++from) {
                int len = 0;
                // Four bits store the length less 3, so a reference covers 3 to 18 bytes. Shorter
                // matches go out as literals.
                while (len < 18 && i + len < data.size()) {
                    const unsigned src = (from + len) & 0xFFF;
                    // In a run of z with one already written, from is pos - 1. The first step
                    // reads the window (ahead is 4095); the second has src equal to pos, so ahead
                    // is 0 and the byte comes from data[i], because the window is not updated
                    // before the match ends.
                    const unsigned ahead = (src - pos) & 0xFFF;  // written during this match?
                    const char c = ahead < static_cast<unsigned>(len) ? data[i + ahead] : window[src];
                    if (c != data[i + len])
                        break;
                    ++len;
                }
                if (len > bestLen) {
                    bestLen = len;
                    bestFrom = from;
                }
            }
            int emitted;
            if (bestLen >= 3) {
                out.append(static_cast<char>(bestFrom & 0xFF));
                // The upper four bits of the position share this byte with the length: position
                // 0xFF0 and length 7 give F0, then F0 | 4 = F4.
                out.append(static_cast<char>(((bestFrom >> 4) & 0xF0) | (bestLen - 3)));
                emitted = bestLen;
            } else {
                flags |= 1u << bit;
                out.append(data[i]);
                emitted = 1;
            }
            for (int k = 0; k < emitted; ++k) {
                window[pos] = data[i + k];
                pos = (pos + 1) & 0xFFF;
            }
            i += emitted;
        }
        out[flagAt] = static_cast<char>(flags);
    }
    return out;
}

// Gives the text of the EInOutError thrown by the copy, or an empty string on success. Other
// exceptions pass through and fail the test.
QString copyError(const QString& source, const QString& dest)
{
    try {
        LZCopyFile(source, dest);
    } catch (const EInOutError& e) {
        return e.Message();
    }
    return {};
}

QStringList filesIn(const TestDir& dir, const QString& sub = {})
{
    // Hidden entries are included so that a temporary file with a leading dot is noticed; sorting
    // allows comparison with a fixed list.
    return QDir(dir.file(sub)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST(IncludeBackslash, AddsOneDelimiter)
{
    EXPECT_EQ(IncludeBackslash("/data/firma"), "/data/firma/");
    EXPECT_EQ(IncludeBackslash("/data/firma/"), "/data/firma/");
    EXPECT_EQ(IncludeBackslash(""), "");
    EXPECT_EQ(IncludeBackslash("C:\\FIRMA\\"), "C:\\FIRMA\\");
}

// The return value says whether the program was started, the exit code how it ended. So false
// answers 32 with exit code 1, while a program that cannot be started answers below 32 with exit
// code -1.
TEST(ExecuteAndWait, ExitCodeReachesTheCaller)
{
    struct Case {
        QString program;
        QStringList args;
        int answer;
        int exitCode;
    };
    const Case cases[] = {
        {"true", {}, 32, 0},
        {"false", {}, 32, 1},
        {"sh", {"-c", "exit 7"}, 32, 7},
        {"sh", {"-c", "kill -9 $$"}, 32, -1},  // killed: no exit code, never a success
        {"no-such-archiver-xyz", {}, 2, -1},
        {"/no/such/folder/pkzip", {}, 3, -1},
        {"", {}, 2, -1},
    };
    for (const Case& c : cases) {
        // An unlikely start value exposes a call that leaves the exit code unset.
        int exitCode = 12345;
        EXPECT_EQ(ExecuteAndWait(c.program, c.args, kSwShow, -1, &exitCode), c.answer) << c.program.toStdString();
        EXPECT_EQ(exitCode, c.exitCode) << c.program.toStdString();
    }
    // The answer alone, as the callers that only test it below 32 use it.
    EXPECT_EQ(ExecuteAndWait("true", {}), 32);
}

TEST(ExecuteAndWait, MissingAndUnrunnableFiles)
{
    TestDir dir;
    EXPECT_EQ(ExecuteAndWait(dir.file("arj"), {}), 2) << "a missing program answers file not found";
    dir.write("notes.txt", "not a program");
    EXPECT_LT(ExecuteAndWait(dir.file("notes.txt"), {}), 32);
    EXPECT_LT(ExecuteAndWait(dir.path(), {}), 32) << "a folder is no program";
}

TEST(ExecuteAndWait, ArgumentsArePassedAsTheyAreWithoutAShell)
{
    TestDir dir;
    const QString tricky = "a b \"c\" ; echo x > $HOME/oops *";
    int exitCode = -1;
    // The argument after the script becomes $0, so tricky arrives as $1 and the output path as $2.
    // As printf %s adds no newline, the file must equal tricky exactly.
    ASSERT_EQ(ExecuteAndWait("sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", tricky, dir.file("out.txt")}, kSwShow,
                             -1, &exitCode),
              32);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(dir.read("out.txt")), tricky);
}

TEST(ExecuteAndWait, EventsAreDispatchedWhileWaiting)
{
    // The program ends only after a timer of this program has fired and written the
    // flag file, which can happen only if the wait dispatches events.
    TestDir dir;
    const QString flag = dir.file("flag");
    bool fired = false;
    // Queued before the blocking call, as nothing could start it afterwards. Opening the file for
    // writing creates it, which ends the shell loop.
    QTimer::singleShot(0, [&] {
        fired = true;
        QFile f(flag);
        f.open(QIODevice::WriteOnly);
    });
    int exitCode = -1;
    // The limit of 60000 ms makes a wait that dispatches no events end in failed checks instead of
    // a hang.
    EXPECT_EQ(ExecuteAndWait("sh", {"-c", "while [ ! -f \"$1\" ]; do sleep 0.01; done; exit 4", "sh", flag}, kSwShow,
                             60000, &exitCode),
              32);
    EXPECT_TRUE(fired);
    EXPECT_EQ(exitCode, 4);
}

TEST(ExecuteAndWait, TimeOutAnswersWithoutAnExitCode)
{
    // The program runs as long as the test's folder exists: past the wait, which gives
    // up after a millisecond, and no longer than the test.
    TestDir dir;
    // Starts at 0 so that the -1 must come from the call. The answer is still 32 because the
    // program did start, so callers that set a limit need the exit code too.
    int exitCode = 0;
    EXPECT_EQ(ExecuteAndWait("sh", {"-c", "while [ -d \"$1\" ]; do sleep 0.01; done", "sh", dir.path()}, kSwHide, 1,
                             &exitCode),
              32);
    EXPECT_EQ(exitCode, -1) << "a program still running has no exit code";
}

TEST(ExecuteAndWait, QuittingWhileWaitingIsAFailureNotASuccess)
{
    // The program quits while the started one still runs (as long as the test's folder exists).
    TestDir dir;
    int answer = 0;
    int exitCode = 0;
    // quit() has no effect without a running event loop, so the wait is started from inside
    // exec(). The inner timer then fires during that wait, and the answer is stored before exec()
    // returns.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [] { QCoreApplication::quit(); });
        answer = ExecuteAndWait("sh", {"-c", "while [ -d \"$1\" ]; do sleep 0.01; done", "sh", dir.path()}, kSwHide, -1,
                                &exitCode);
    });
    QCoreApplication::exec();
    EXPECT_EQ(answer, kExecInterrupted);
    EXPECT_LT(kExecInterrupted, 32);  // callers take it as a failure
    EXPECT_EQ(exitCode, -1);
}

TEST(LZCopyFile, ExpandsAHandAssembledFixture)
{
    // Literals A B C, then a reference to where A was written (0xFF0), 7 bytes long,
    // overlapping its own output, then 3 bytes from the blank-filled window start.
    QByteArray packed("SZDD\x88\xF0\x27\x33" "A" "\0" "\x0D\0\0\0", 14);
    // Flags 07 mark A, B and C as literals, stored at 0xFF0 to 0xFF2. F0 F4 is position 0xFF0,
    // length 4 + 3 = 7, giving ABCABCA. 00 00 is position 0, length 3, still blank because writing
    // has reached 0xFFA. Expansion must stop there, although three flag bits remain.
    packed.append("\x07" "ABC" "\xF0\xF4" "\x00\x00", 8);
    TestDir dir;
    dir.write("DATA.DB_", packed);
    LZCopyFile(dir.file("DATA.DB_"), dir.file("DATA.DB"));
    EXPECT_EQ(dir.read("DATA.DB"), QByteArray("ABCABCABCA   "));
}

// A round trip would also pass if packer and expander shared a mistake about the format; the
// hand-assembled fixture above covers that.
TEST(LZCopyFile, ExpandsWhatThePackerMade)
{
    QByteArray data;
    data += QByteArray(40, ' ');  // blanks match the initial window
    for (int i = 0; i < 300; ++i)
        data += "Cod_articol;" + QByteArray::number(i % 17) + ";Denumire " + QByteArray::number(i * 7 % 13) + "\r\n";
    for (int i = 0; i < 600; ++i)
        data += static_cast<char>((i * 37) & 0xFF);  // binary bytes, little repetition
    data += QByteArray(50, 'z');                     // a run: overlapping reference
    ASSERT_GT(data.size(), 4096) << "the window must wrap";
    const QByteArray packed = szddPack(data);
    ASSERT_LT(packed.size(), data.size());

    TestDir dir;
    dir.write("STOC.DB_", packed);
    dir.write("STOC.DB", "old content");
    LZCopyFile(dir.file("STOC.DB_"), dir.file("STOC.DB"));
    EXPECT_EQ(dir.read("STOC.DB"), data);
    EXPECT_EQ(filesIn(dir), QStringList({"STOC.DB", "STOC.DB_"})) << "no temporary file left behind";
}

TEST(LZCopyFile, CopiesOtherFilesUnchanged)
{
    QByteArray binary;
    for (int i = 0; i < 200000; ++i)
        binary += static_cast<char>((i * 131 + i / 7) & 0xFF);
    // The third row stops one byte short of the magic. The last has a complete header announcing 3
    // bytes, but X as its fourth byte.
    const QByteArray cases[] = {
        binary,
        QByteArray(),
        QByteArray("SZDD\x88\xF0\x27", 7),                  // almost the magic
        QByteArray("SZDX\x88\xF0\x27\x33" "A\0\3\0\0\0abc", 17),
    };
    TestDir dir;
    int n = 0;
    for (const QByteArray& content : cases) {
        const QString src = QString("src%1.bin").arg(n);
        const QString dst = QString("dst%1.bin").arg(n++);
        dir.write(src, content);
        LZCopyFile(dir.file(src), dir.file(dst));
        EXPECT_EQ(dir.read(dst), content) << n;
    }
}

TEST(LZCopyFile, FailuresNameTheFileAndLeaveNoHalfFile)
{
    TestDir dir;
    QByteArray whole = szddPack(QByteArray("Gestiunea prezentei - fisa prezentei ").repeated(50));
    dir.write("ok.pk_", whole);
    dir.write("cut.pk_", whole.left(whole.size() / 2));        // ends before its announced length
    dir.write("halfref.pk_", QByteArray("SZDD\x88\xF0\x27\x33" "A\0\x09\0\0\0" "\x00\xF0", 16));
    // With the letter A this file would be complete: three literals and a size of 3. The method
    // letter alone makes it fail.
    dir.write("method.pk_", QByteArray("SZDD\x88\xF0\x27\x33" "B\0\x03\0\0\0" "\x07xyz", 18));
    // Here the magic is whole, so the file counts as packed and its short header is an error,
    // unlike the 7-byte file that is copied unchanged.
    dir.write("shorthdr.pk_", QByteArray("SZDD\x88\xF0\x27\x33" "A", 9));
    QDir().mkpath(dir.file("out"));
    dir.write("out/keep.db", "the previous good copy");

    struct Case {
        QString source;
        QString dest;
        QString message;
    };
    const Case cases[] = {
        {dir.file("missing.pk_"), dir.file("out/a.db"),
         "Error opening source file \"" + dir.file("missing.pk_") + "\""},
        {dir.file("ok.pk_"), dir.file("no/such/dir/a.db"),
         "Error opening destination file \"" + dir.file("no/such/dir/a.db") + "\""},
        {dir.file("ok.pk_"), dir.file("out"), "Error opening destination file \"" + dir.file("out") + "\""},
        {dir.file("cut.pk_"), dir.file("out/keep.db"), "Error copying file \"" + dir.file("cut.pk_") + "\""},
        {dir.file("halfref.pk_"), dir.file("out/keep.db"), "Error copying file \"" + dir.file("halfref.pk_") + "\""},
        {dir.file("method.pk_"), dir.file("out/keep.db"), "Error copying file \"" + dir.file("method.pk_") + "\""},
        {dir.file("shorthdr.pk_"), dir.file("out/new.db"), "Error copying file \"" + dir.file("shorthdr.pk_") + "\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(copyError(c.source, c.dest), c.message) << c.source.toStdString();

    // Three of the failed copies aimed at this file, so an existing destination must stay
    // untouched until expansion has succeeded.
    EXPECT_EQ(dir.read("out/keep.db"), QByteArray("the previous good copy"));
    EXPECT_EQ(filesIn(dir, "out"), QStringList({"keep.db"})) << "no half file and no temporary file";
}

// Each target reveals a different slip: a file outside would be overwritten, a folder would
// receive the copy inside it, and a missing target would be created.
TEST(LZCopyFile, ALinkInTheCopysPlaceIsReplacedNotWrittenThrough)
{
    TestDir dir;
    QDir().mkpath(dir.file("work"));
    QDir().mkpath(dir.file("elsewhere"));
    dir.write("new.INI", "[Default]\r\nLots=1\r\n");
    dir.write("elsewhere/secret.txt", "not to be touched");
    struct Case {
        const char* what;
        QString target;  // what the link in the working folder points to
    };
    const Case cases[] = {
        {"a file outside", dir.file("elsewhere/secret.txt")},
        {"a folder outside", dir.file("elsewhere")},
        {"nothing", dir.file("elsewhere/missing.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = dir.file("work/BNVDEF.INI");
        // From the second round on, the copied file stands here, and QFile::link fails when the
        // name exists.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        LZCopyFile(dir.file("new.INI"), link);
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(dir.read("work/BNVDEF.INI"), "[Default]\r\nLots=1\r\n");
        EXPECT_EQ(dir.read("elsewhere/secret.txt"), "not to be touched");
        EXPECT_FALSE(QFileInfo::exists(dir.file("elsewhere/missing.txt")));
        EXPECT_EQ(filesIn(dir, "elsewhere"), QStringList{"secret.txt"});
    }
}

TEST(DriveKind, ClassifiesFromTheKernelDeviceTree)
{
    TestDir dir;
    const QString sys = dir.file("sys");
    // A USB stick: the partition's folder lies inside its disk's folder, which holds
    // the removable flag.
    dir.write("sys/devices/usb1/block/sdb/removable", "1\n");
    dir.write("sys/devices/usb1/block/sdb/sdb1/partition", "1\n");
    dir.write("sys/devices/ata1/block/sda/removable", "0\n");
    dir.write("sys/devices/ata1/block/sda/sda2/partition", "2\n");
    dir.write("sys/devices/usb2/block/sdc/removable", "1\n");  // a stick without partitions
    dir.write("sys/devices/ata2/block/sdd/removable", "1\n");
    // The removable flag is 1 here as well, so the device type must take precedence over it.
    dir.write("sys/devices/ata2/block/sdd/device/type", "5\n");  // an optical drive
    QDir().mkpath(sys + "/class/block");
    // A partition has no removable flag of its own: the link must be resolved first, so that the
    // parent folder is sdb and not class/block.
    QFile::link(sys + "/devices/usb1/block/sdb/sdb1", sys + "/class/block/sdb1");
    QFile::link(sys + "/devices/ata1/block/sda/sda2", sys + "/class/block/sda2");
    QFile::link(sys + "/devices/usb2/block/sdc", sys + "/class/block/sdc");
    QFile::link(sys + "/devices/ata2/block/sdd", sys + "/class/block/sdd");

    struct Case {
        QString device;
        QString fs;
        TDriveKind kind;
    };
    // Devices missing from the tree need other signs: sr1 is known by its name, loop3 by its udf
    // file system, and nvme0n1p1 falls back to Fixed.
    const Case cases[] = {
        {"/dev/sdb1", "vfat", TDriveKind::Removable},
        {"/dev/sda2", "ext4", TDriveKind::Fixed},
        {"/dev/sdc", "exfat", TDriveKind::Removable},
        {"/dev/sdd", "", TDriveKind::CdRom},
        {"/dev/sr0", "iso9660", TDriveKind::CdRom},
        {"/dev/sr1", "", TDriveKind::CdRom},
        {"/dev/loop3", "udf", TDriveKind::CdRom},
        {"//server/firma", "cifs", TDriveKind::Remote},
        {"server:/export/firma", "nfs4", TDriveKind::Remote},
        {"tmpfs", "tmpfs", TDriveKind::Fixed},
        {"/dev/nvme0n1p1", "ext4", TDriveKind::Fixed},  // not in the tree
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyMountedDevice(c.device, c.fs, sys), c.kind) << c.device.toStdString();
}

// The kind found depends on the machine, so results are compared with each other. Neither not nor
// yet exists, so the lookup must climb several levels.
TEST(DriveKind, PathsThatDoNotExistYetUseTheirFolder)
{
    TestDir dir;
    const TDriveKind here = DriveKindOf(dir.path());
    EXPECT_NE(here, TDriveKind::Unknown);
    EXPECT_EQ(DriveKindOf(dir.file("not/yet/ARHIVA.ZIP")), here);
    EXPECT_EQ(DriveKindOf(""), TDriveKind::Unknown);
    EXPECT_EQ(IsRemovableDrive(dir.path()), here == TDriveKind::Removable);
    EXPECT_EQ(IsCdRomDrive(dir.path()), here == TDriveKind::CdRom);
}

// Records the messages shown and resets the hooks after each test. The hooks refer to local
// variables of the test, which are gone once it ends.
class NetDirDialog : public ::testing::Test {
protected:
    void TearDown() override { ResetNetDirHooks(); }
    TScriptedAnswerer answers;
};

TEST_F(NetDirDialog, RefusedWhileADatasetIsOpen)
{
    bool set = false;
    TNetDirHooks h;
    h.AnyDatasetOpen = [] { return true; };
    h.SetNetDir = [&](const QString&) { set = true; };
    SetNetDirHooks(h);
    // Closes the dialog should it appear (a timer owned by the test: it goes with it).
    bool dialogShown = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<TNetDirDlg*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dlg->reject();
        }
    });
    closer.start(0);
    EXPECT_FALSE(ExecuteNetDirDialog(nullptr));
    EXPECT_FALSE(dialogShown);
    EXPECT_FALSE(set);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text,
              QString::fromUtf8("Schimbarea directorului de control în retea nu poate fi efectuata daca baza de date "
                                "este deschisa. Inchideti ferestrele de acces la baza de date si reîncercati."));
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    EXPECT_EQ(answers.messages[0].buttons, mbOK);
    EXPECT_EQ(answers.beeps, 1);
}

TEST_F(NetDirDialog, ChangeSetsTheChosenFolderAndCancelKeepsIt)
{
    TestDir dir;
    QDir().mkpath(dir.file("retea/NETCTL"));
    // Stored without a trailing slash, while the dialog shows the folder and returns the chosen
    // one with a slash.
    QString stored = dir.file("retea");
    int sets = 0;
    TNetDirHooks h;
    h.NetDir = [&] { return stored; };
    h.SetNetDir = [&](const QString& d) {
        stored = d;
        ++sets;
    };
    SetNetDirHooks(h);
    const QString cwd = QDir::currentPath();

    QString shownFirst;
    bool stayedOpen = false;
    // Queued first because ExecuteNetDirDialog returns only when the dialog closes; its modal loop
    // fires the timer. A failed ASSERT here leaves the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TNetDirDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Directorul de control în retea"));
        shownFirst = dlg->Directory();
        const auto found = dlg->DirList->findItems("NETCTL", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dlg->DirList->setCurrentItem(found[0]);
        QTest::keyClick(dlg->DirList, Qt::Key_Return);  // opens the folder only
        stayedOpen = dlg->isVisible();
        QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(ExecuteNetDirDialog(nullptr));
    EXPECT_EQ(shownFirst, dir.file("retea/"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(stored, dir.file("retea/NETCTL/"));
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(QDir::currentPath(), cwd);

    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TNetDirDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // Another folder is set before cancelling, so a Cancel that saved it would show in stored
        // and sets.
        dlg->SetDirectory(dir.path());
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(ExecuteNetDirDialog(nullptr));
    EXPECT_EQ(stored, dir.file("retea/NETCTL/"));
    EXPECT_EQ(sets, 1);
    EXPECT_TRUE(answers.messages.empty());
}
