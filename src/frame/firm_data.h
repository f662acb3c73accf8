#pragma once
// The own firm's data: records of table `Firmdata` (name, address, fiscal code, bank...)
// printed on documents, and the choice of the record in use (`FirmNo` in BNVDEF.INI).
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDatabase;
class TTable;
enum class TEntryKeyAction;

inline constexpr const char* NoFirmNumberMessage = "Specificati un numar de ordine!";

// The fields the dialog shows, in order, with their labels and widths.
struct TFirmField {
    const char* field;
    const char* label;
    int size;  // 0: the small integer `Cod`
};
const std::vector<TFirmField>& FirmDataFields();

// Editing of `Firmdata` without a window: the current record's fields as texts, moving
// between records, inserting and deleting, and choosing the record in use.
class TFirmDataEditing {
public:
    explicit TFirmDataEditing(TDatabase& db);
    ~TFirmDataEditing();

    // Opens the table on the record whose `Cod` is `firmNo` (the first record when none
    // has it); an empty table opens on a new, empty record.
    void Open(int firmNo);
    void Close();   // a pending edit is dropped
    TTable& Table() const { return *m_table; }

    QString Text(const QString& field) const;
    // Puts the text into the current record, entering edit (or insert on an empty table).
    void SetText(const QString& field, const QString& text);

    // Posts a pending edit; false when refused (a blank `Cod`: warning, OnMissingCod).
    bool Post();
    void Cancel();
    // Moves after posting a pending edit; false when the post was refused.
    bool Prior();
    bool Next();
    bool Insert();
    // Deletes the current record; while inserting, cancels the insert instead.
    bool Delete();

    // "&Valideaza": posts a pending edit, writes the current `Cod` as FirmNo into BNVDEF.INI
    // of `dir` and only then sets FirmNo and closes the table. False, with FirmNo and the
    // file unchanged, when the post is refused or the file cannot be written.
    bool Validate(const QString& dir);

    std::function<void()> OnMissingCod;   // the window puts the focus on "Nr. curent:"

private:
    bool postPending();

    std::unique_ptr<TTable> m_table;
};

class TFirmDataDlg : public QDialog {
    Q_OBJECT
public:
    TFirmDataDlg(QWidget* owner, TDatabase& db, const QString& dir);
    ~TFirmDataDlg() override;

    TFirmDataEditing& Editing() { return m_editing; }
    QLineEdit* Edit(const QString& field) const;
    void ShowRecord();

    // The buttons' work.
    void PriorClick();
    void NextClick();
    void InsertClick();
    void DeleteClick();
    void ValideazaClick();

    QTabWidget* Pages = nullptr;
    QToolButton *PriorBtn = nullptr, *NextBtn = nullptr, *InsertBtn = nullptr, *DeleteBtn = nullptr;
    QPushButton* ValideazaBtn = nullptr;

protected:
    void done(int result) override;

private:
    bool RecordKey(TEntryKeyAction action);
    void Run(const std::function<bool()>& step);

    TFirmDataEditing m_editing;
    QString m_dir;
    std::vector<QLineEdit*> m_edits;
    bool m_showing = false;
};

// Runs the firm data dialog on TSTOCK and WorkingDir ("Unitatea").
void ShowFirmData(QWidget* owner);
