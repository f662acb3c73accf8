/*
 * Runs the windows around archiving and hands the work itself to TDatabaseArchive. ArchiveFromMenu
 * asks for a group, reads the remembered file name and goes through ArchiveDatabase or
 * RestoreDatabase, which both end in runArchive. There the file is asked for, the owner is blocked
 * while the work runs and a failure is shown. The settings dialog edits its own copy of the global
 * ArchiverSettings, and the global is replaced only when that dialog closes. A group is passed on
 * as a plain index, so the choice window must keep its buttons in the order of ArchiveMaskGroups.
 */
#include "frame/archive_dialogs.h"

#include "controls/program_utils.h"
#include "frame/database_archive.h"
#include "frame/defaults.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Holds the replacement for the file dialog. The static inside the function is built on first use,
// so SetArchiveFileChooser may be called at any time; an empty function tests false and lets
// askFile show the real dialog.
TArchiveFileChooser& fileChooser()
{
    static TArchiveFileChooser chooser;
    return chooser;
}

// Both the internal archiver and PKZip work with ZIP files and share a filter. `save` matters only
// for the Other type, whose extension is not known and which therefore offers both kinds.
QString filterFor(TArchiverType type, bool save)
{
    switch (type) {
    case TArchiverType::Internal:
    case TArchiverType::PKZip: return QStringLiteral("Arhive ZIP (*.zip);;Toate fisierele (*.*)");
    case TArchiverType::Arj: return QStringLiteral("Arhive ARJ (*.arj);;Toate fisierele (*.*)");
    case TArchiverType::Other: break;
    }
    return save ? QStringLiteral("Arhive (*.zip *.arj);;Toate fisierele (*.*)") : QStringLiteral("Arhive (*.zip *.arj);;Toate fisierele (*)");
}

// `file` is both input and answer: its folder and name are where the dialog starts, and it
// receives the chosen path. With the real dialog it keeps its value on cancel.
bool askFile(QWidget* owner, bool save, QString& file)
{
    if (fileChooser())
        return fileChooser()(owner, save, file);
    QFileDialog dlg(owner, QStringLiteral("Selectie fisier arhiva"), QFileInfo(file).absolutePath());
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilter(filterFor(ArchiverSettings.Type, save));
    // Qt adds the default suffix to a name typed without one, so "copie" becomes "copie.ZIP" or
    // "copie.ARJ". The Other type gets none, since its format is unknown.
    if (ArchiverSettings.Type == TArchiverType::Arj)
        dlg.setDefaultSuffix("ARJ");
    else if (ArchiverSettings.Type != TArchiverType::Other)
        dlg.setDefaultSuffix("ZIP");
    dlg.selectFile(QFileInfo(file).fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    file = dlg.selectedFiles().first();
    return true;
}

// The owner stays disabled and the hourglass shows while the work runs; both are undone
// however the work ends.
class TBusyOwner {
public:
    explicit TBusyOwner(QWidget* owner) : m_owner(owner)
    {
        if (m_owner)
            m_owner->setEnabled(false);
        // Override cursors form a stack, so this call needs exactly one restore, which the
        // destructor makes. That is also why the class cannot be copied: a second destructor would
        // take away a cursor it had not set.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets the disabled owner and the new cursor appear before the work occupies this thread.
        QApplication::processEvents();
    }
    ~TBusyOwner()
    {
        QGuiApplication::restoreOverrideCursor();
        if (m_owner)
            m_owner->setEnabled(true);
    }
    TBusyOwner(const TBusyOwner&) = delete;
    TBusyOwner& operator=(const TBusyOwner&) = delete;

private:
    // A QPointer turns null when the widget is destroyed, so the destructor does not touch an
    // owner that went away while events were processed.
    QPointer<QWidget> m_owner;
};

bool runArchive(QWidget* owner, TDatabase& db, QString& archiveFile, const QString& dir, bool askForFile, int group,
                bool restore)
{
    // The dialog works on a copy, so a cancel leaves the caller's file name as it was, even if a
    // replacement chooser had altered its argument.
    QString file = archiveFile;
    if (askForFile && !askFile(owner, !restore, file))
        return false;
    TOutcome outcome;
    {
        // The inner block ends before any message is shown, so the owner is enabled and the normal
        // cursor is back by the time the error box opens.
        TBusyOwner busy(owner);
        TDatabaseArchive work(db, dir, ArchiverSettings);
        outcome = restore ? work.Restore(file, group) : work.Archive(file, group);
    }
    // The caller gets the chosen name even when the work failed; whether to remember it is decided
    // by the returned value.
    archiveFile = file;
    if (!outcome) {
        Beep();
        MessageDlg(outcome.Message(), mtError, mbOK);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings dialog

TXZipDlg::TXZipDlg(QWidget* owner, const TArchiverSettings& settings) : QDialog(owner), Settings(settings)
{
    setWindowTitle("Optiuni de arhivare/dezarhivare");
    RBInternal = new QRadioButton("utilizeaza arhivator ZIP / UNZIP intern", this);
    RBInternal->setObjectName("RBInternal");
    auto* internalNote = new QLabel("(nu admite arhiva pe mai multe dischete)", this);
    RBExternal = new QRadioButton("utilizeaza un program extern:", this);
    RBExternal->setObjectName("RBExternal");

    Notebook = new QTabWidget(this);
    auto* program = new QWidget;
    RBPkzip = new QRadioButton("PKZIP25 for windows(recomandat)", program);
    RBArj = new QRadioButton("ARJ", program);
    RBOther = new QRadioButton("Alt arhivator", program);
    CBMultivolum = new QCheckBox("Arhiva multivolum (pe mai multe dischete)", program);
    // The three programs exclude each other through this group. The internal and external buttons
    // need none, because radio buttons with the same parent are exclusive by default in Qt.
    auto* programGroup = new QButtonGroup(this);
    programGroup->addButton(RBPkzip);
    programGroup->addButton(RBArj);
    programGroup->addButton(RBOther);
    auto* programLayout = new QVBoxLayout(program);
    programLayout->addWidget(RBPkzip);
    programLayout->addWidget(RBArj);
    programLayout->addWidget(RBOther);
    programLayout->addWidget(CBMultivolum);
    programLayout->addStretch(1);
    Notebook->addTab(program, "Program");

    auto* lines = new QWidget;
    EArchive = new QLineEdit(lines);
    EArchive->setMaxLength(80);
    ERestore = new QLineEdit(lines);
    auto* help = new QLabel("@ARC - fisierul arhiva; @DIR - directorul bazei de date; @SPEC - fisierele de arhivat", lines);
    help->setWordWrap(true);
    SetBtn = new QPushButton("Set", lines);
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->addWidget(new QLabel("Comanda de arhivare:", lines));
    linesLayout->addWidget(EArchive);
    linesLayout->addWidget(new QLabel("Comanda de dezarhivare:", lines));
    linesLayout->addWidget(ERestore);
    linesLayout->addWidget(help);
    auto* setRow = new QHBoxLayout;
    setRow->addStretch(1);
    setRow->addWidget(SetBtn);
    linesLayout->addLayout(setRow);
    linesLayout->addStretch(1);
    Notebook->addTab(lines, "Linii de comanda");

    CloseBtn = new QPushButton("Inchide", this);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(CloseBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(RBInternal);
    main->addWidget(internalNote);
    main->addWidget(RBExternal);
    main->addWidget(Notebook);
    main->addLayout(closeRow);

    // Filled in before the signals are connected. The handlers listen to `clicked`, which
    // setChecked does not emit, so showSettings can be called from inside them without starting
    // them again.
    showSettings();
    connect(RBInternal, &QRadioButton::clicked, this, [this] {
        Settings.Type = TArchiverType::Internal;
        showSettings();
    });
    connect(RBExternal, &QRadioButton::clicked, this, [this] {
        // Only a change from internal picks PKZip as the starting program. Clicking the button
        // again while ARJ or Other is selected keeps that type and its command lines.
        if (Settings.Type == TArchiverType::Internal) {
            Settings.Type = TArchiverType::PKZip;
            SetFixedTemplates(Settings);
        }
        showSettings();
    });
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(RBPkzip), static_cast<QAbstractButton*>(RBArj),
                               static_cast<QAbstractButton*>(RBOther), static_cast<QAbstractButton*>(CBMultivolum)})
        connect(b, &QAbstractButton::clicked, this, [this] { ProgramClick(); });
    connect(SetBtn, &QPushButton::clicked, this, [this] { SetBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Brings every control in line with Settings. Text typed into the two command lines but not yet
// taken over with the Set button is replaced here.
void TXZipDlg::showSettings()
{
    const bool external = Settings.Type != TArchiverType::Internal;
    RBInternal->setChecked(!external);
    RBExternal->setChecked(external);
    Notebook->setEnabled(external);
    // Qt ignores unchecking the button that is checked in an exclusive group; checking another one
    // clears it. With the internal type all three calls pass false, so an earlier mark stays
    // visible on the disabled page.
    RBPkzip->setChecked(Settings.Type == TArchiverType::PKZip);
    RBArj->setChecked(Settings.Type == TArchiverType::Arj);
    RBOther->setChecked(Settings.Type == TArchiverType::Other);
    CBMultivolum->setChecked(Settings.Multivolume);
    EArchive->setText(Settings.ArchiveTemplate);
    ERestore->setText(Settings.RestoreTemplate);
}

void TXZipDlg::ProgramClick()
{
    // Must come before SetFixedTemplates, which picks the single or multivolume ARJ commands by
    // this flag. For Other that call changes no template, so the present command lines stay.
    Settings.Multivolume = CBMultivolum->isChecked();
    if (RBPkzip->isChecked())
        Settings.Type = TArchiverType::PKZip;
    else if (RBArj->isChecked())
        Settings.Type = TArchiverType::Arj;
    else if (RBOther->isChecked())
        Settings.Type = TArchiverType::Other;
    SetFixedTemplates(Settings);
    showSettings();
}

void TXZipDlg::SetBtnClick()
{
    // Hand-edited commands belong to the Other type. Under PKZip or ARJ the fixed templates would
    // replace them at the next read of the settings.
    Settings.Type = TArchiverType::Other;
    Settings.ArchiveTemplate = EArchive->text();
    Settings.RestoreTemplate = ERestore->text();
    showSettings();
}

void ShowArchiverSettings(QWidget* owner)
{
    TXZipDlg dlg(owner, ArchiverSettings);
    dlg.exec();
    // Taken over whatever exec answered. If the write below fails, the new settings still hold for
    // the running program.
    ArchiverSettings = dlg.Settings;
    if (!SaveArchiverSettings())
        MessageDlg("Nu pot scrie fisierul " + ExeIniFileName(), mtError, mbOK);
}

// ---------------------------------------------------------------------------
// What to archive

TSaveOptDlg::TSaveOptDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Selecteaza scopul arhivarii / restaurarii");
    auto* main = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    // The position in Choices is the group number that Group returns, so the buttons must be added
    // in table order and none left out.
    for (const TMaskGroup& g : ArchiveMaskGroups()) {
        auto* rb = new QRadioButton(QString::fromUtf8(g.Caption), this);
        rb->setObjectName(QString::fromUtf8(g.Name));
        group->addButton(rb);
        main->addWidget(rb);
        Choices.push_back(rb);
    }
    // The choices that make large archives.
    for (int i : {0, 1, 3}) {
        QFont f = Choices[size_t(i)]->font();
        f.setItalic(true);
        Choices[size_t(i)]->setFont(f);
    }
    Choices.front()->setChecked(true);
    auto* note = new QLabel("Optiunile în italice conduc la arhive voluminoase; daca arhivati pe dischete, optati pentru "
                            "arhivatoare externe multivolum.",
                            this);
    note->setWordWrap(true);
    main->addWidget(note);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Renunta", this);
    cancel->setObjectName("CancelBtn");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
}

// Relies on exactly the order built in the constructor: the third button checked gives 2. The
// whole database is the fallback if none is checked.
int TSaveOptDlg::Group() const
{
    for (size_t i = 0; i < Choices.size(); ++i)
        if (Choices[i]->isChecked())
            return int(i);
    return kWholeDatabaseGroup;
}

// `group` is written only on OK; a cancel leaves the caller's value.
bool AskArchiveOptions(QWidget* owner, int& group)
{
    TSaveOptDlg dlg(owner);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    group = dlg.Group();
    return true;
}

// ---------------------------------------------------------------------------
// The operations

void SetArchiveFileChooser(TArchiveFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

bool ArchiveDatabase(QWidget* owner, TDatabase& db, QString& archiveFile, const QString& dir, bool askForFile, int group)
{
    return runArchive(owner, db, archiveFile, dir, askForFile, group, false);
}

bool RestoreDatabase(QWidget* owner, TDatabase& db, QString& archiveFile, const QString& dir, bool askForFile, int group)
{
    return runArchive(owner, db, archiveFile, dir, askForFile, group, true);
}

bool ArchiveFromMenu(QWidget* owner, TDatabase& db, const QString& workingDir, bool restore)
{
    int group = kWholeDatabaseGroup;
    // Cancelling here ends quietly. Cancelling the file dialog later makes the operation answer
    // false, and that path does post the failure status text.
    if (!AskArchiveOptions(owner, group))
        return false;
    TIniFile defaults(DefaultsFileName(workingDir));
    QString file = defaults.ReadString(DefaultsIni::Archive, DefaultsIni::ArchiveFile, DefaultsIni::ArchiveFileDefault);
    const bool done = restore ? RestoreDatabase(owner, db, file, workingDir, true, group)
                              : ArchiveDatabase(owner, db, file, workingDir, true, group);
    if (done) {
        // A whole restore may have brought another BNVDEF.INI: the file chosen goes into the one now there.
        TIniFile(DefaultsFileName(workingDir)).WriteString(DefaultsIni::Archive, DefaultsIni::ArchiveFile, file);
        PostStatusText(QString::fromUtf8(kArchiveDoneStatus));
    } else {
        PostStatusText(QString::fromUtf8(kArchiveFailedStatus));
    }
    return done;
}
