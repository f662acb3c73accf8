#pragma once
// File routines used by the frame: a trailing path delimiter, running an outside
// program (an archiver) and waiting for it while the windows stay alive, copying a
// file with expansion of the LZ ("SZDD") packed format, telling removable and CD-ROM
// drives apart, and the dialog that sets the database session's network control
// directory.

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QWidget;

// The path ending with one delimiter: unchanged when it already ends with '/' or '\',
// otherwise '/' is added; an empty path becomes "/".
QString IncludeBackslash(const QString& path);

// Window show commands for the started program (used where the system has them).
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwShowMinimized = 2;
constexpr int kSwShowMaximized = 3;
constexpr int kSwShow = 5;

// Error codes answered when a program cannot be started (all below 32).
constexpr int kExecFileNotFound = 2;     // no such program
constexpr int kExecPathNotFound = 3;     // the program's folder does not exist
constexpr int kExecAccessDenied = 5;     // not an executable file
constexpr int kExecBadFormat = 11;       // the system refused to start it
constexpr int kExecInterrupted = 1;      // the program quit while waiting; the started program runs on
constexpr int kExecStarted = 32;

// Runs `program` with `arguments` (passed as they are, no shell) and waits until it
// ends, dispatching window events meanwhile so the windows repaint and timers fire.
// Answers 32 when the program was started and the wait ended, or one of the error
// codes above when it could not be started; callers treat an answer below 32 as a
// failure to run the program. `exitCode` (when given) receives the program's exit
// code; it is -1 when the program was not started, crashed, or was still running
// when `timeoutMs` (-1 = no limit) ran out (it is then left running). When this program
// quits while waiting, the wait is cut short with kExecInterrupted: the started program
// still runs, so nothing may take it as done.
// The program's standard input is empty; its output goes to this program's output.
int ExecuteAndWait(const QString& program, const QStringList& arguments, int showCommand = kSwShowNormal,
                   int timeoutMs = -1, int* exitCode = nullptr);

// An input/output error with its message text.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// Copies `source` to `dest`; a file packed in the LZ "SZDD" format is expanded, any
// other file is copied as it is. The copy is written under a temporary name next to
// `dest` and renamed at the end, so a failed copy leaves `dest` as it was. A link named
// `dest` is replaced by the copy; the file it points to is never written.
// Raises EInOutError: "Error opening source file "<source>"", "Error opening destination
// file "<dest>"" or "Error copying file "<source>"" (also for packed data that ends
// before the length its header announces, or a packing method other than 'A').
void LZCopyFile(const QString& source, const QString& dest);

// What kind of drive holds a path, from the system's mount information.
enum class TDriveKind { Unknown, Fixed, Removable, CdRom, Remote };
TDriveKind DriveKindOf(const QString& path);
// True when the path lies on a removable drive (a CD-ROM drive is not counted here).
bool IsRemovableDrive(const QString& path);
// True when the path lies on a CD-ROM (or DVD) drive.
bool IsCdRomDrive(const QString& path);
// The classification behind DriveKindOf for a mounted device and file system type;
// `sysRoot` is where the kernel's device tree is read (the default "/sys").
TDriveKind ClassifyMountedDevice(const QString& device, const QString& fsType, const QString& sysRoot = "/sys");

// The database session's side of the network control directory dialog. The engine
// layer installs these; until then no dataset counts as open and the directory is
// kept here.
struct TNetDirHooks {
    std::function<bool()> AnyDatasetOpen;               // any dataset of any database open
    std::function<QString()> NetDir;                    // the session's current directory
    std::function<void(const QString&)> SetNetDir;      // sets the session's directory
};
void SetNetDirHooks(const TNetDirHooks& hooks);
// Restores the defaults.
void ResetNetDirHooks();

// Refuses (error beep and a warning) while any dataset is open; otherwise lets the
// user choose a directory and, on "&Schimba", sets it as the session's network
// control directory and answers True.
bool ExecuteNetDirDialog(QWidget* owner);
