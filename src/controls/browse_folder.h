#pragma once
// The folder choice dialog: a tree of folders, the chosen path in a status line, and an
// optional extra button (push button or check box) the caller puts to its own use.
#include <QString>
#include <functional>

class QWidget;
class QDialog;
class QAbstractButton;

enum TCustomButtonType { cbtPushButton, cbtCheckBox };

class TBrowseFolder {
public:
    explicit TBrowseFolder(QWidget* owner = nullptr);
    ~TBrowseFolder();

    QString Directory;
    QString DisplayName;
    QString Title;
    QString RootFolder;                 // empty: the whole file system
    bool ShowPathInStatusArea = true;
    bool CustomButtonVisible = false;
    bool CustomButtonEnabled = true;
    QString CustomButtonCaption;
    int CustomButtonWidth = 75;
    TCustomButtonType CustomButtonType = cbtPushButton;
    bool CustomButtonChecked = false;

    std::function<void(TBrowseFolder&)> OnInitialized;
    std::function<void(TBrowseFolder&)> OnSelectionChanged;
    std::function<void(TBrowseFolder&)> OnCustomButtonClick;

    // Shows the dialog; true (with Directory set) on OK.
    bool Execute();

    // While the dialog is shown: the status text, selecting a folder, the extra button.
    QString StatusText() const { return m_status; }
    void SelectDirectory(const QString& dir);
    void ClickCustomButton();
    // Closes the dialog as if cancelled (the extra button's work may end it).
    void CloseDialog();
    // Re-reads the folder tree (after the extra button made a folder, say).
    void RefreshTree();

    // Tests answer the dialog with a script: it runs in place of the user and answers OK.
    using Script = std::function<bool(TBrowseFolder&)>;
    static void SetScript(Script script);
    // The script used while none is set (test programs cancel every browse by default).
    static void SetDefaultScript(Script script);

private:
    void selectionChanged(const QString& path);
    QWidget* m_owner;
    QDialog* m_dialog = nullptr;
    QAbstractButton* m_custom = nullptr;
    QString m_status;
    bool m_closedByCode = false;
    std::function<void(const QString&)> m_select;
    std::function<void()> m_refresh;
};

// Shortens a path to `maxLength` characters by putting "..." in place of middle folders.
QString ShortenPath(const QString& path, int maxLength = 35);
