#pragma once
// What the document windows share (`TDocumentWindow`): a header panel over the lines grid
// of the current document, the entry row under the grid for the line being typed, the
// navigator (first, prior, next, last, new, delete, post, cancel, refresh), the period
// view and the caption, the status line, the refresh tick and the close rule. The window
// binds its widgets to a `TDocumentEditorModel` (documents/document_editor_model.h) and
// shows what the model answers; the issue, return and proforma window (issue_editor.h)
// and the receipt window (receipt_editor.h) add their own fields, pickers and commands.
#include "documents/document_editor_model.h"
#include "documents/entry_values.h"
#include "frame/main_form.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QMenuBar;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class TColumnsPersistent;
class TDBGridNormal;
class TDataSource;
class TLayoutFile;
class TTable;

class TDocumentWindow : public QWidget, public IRefreshTimerTarget {
    Q_OBJECT
public:
    ~TDocumentWindow() override;

    // The period dialog ("&Perioada"); replaced in tests.
    std::function<bool(QDate& first, QDate& last)> AskPeriod;

    // Commands (menu items, buttons, keys)
    void Insert1Click();
    void PostClick();
    void CancelClick();
    void DeleteClick();
    void FirstClick();
    void PriorClick();
    void NextClick();
    void LastClick();
    void RefreshClick();
    void ShowIntervalClick();
    void ShowAllDocsClick();
    void Total1Click();
    void PrintBtnClick();
    void RefreshTimerTick() override;

    // The line entry row
    void LineInsert();
    void LinePost();
    void LineCancel();
    void LineDelete();
    // The stored line at `row` of the model comes up in edit (-1: the grid's current line).
    void LineEdit(int row);
    // The grid's current line comes up in edit, the focus in its entry field (double click,
    // Enter or F2 on the grid).
    void OpenGridLine();

    // Widgets, for the wiring tests
    QLineEdit* HeaderEdit(const QString& field) const;
    QLineEdit* LineEditor(const QString& field) const;
    TDBGridNormal* Grid() const { return m_grid; }
    TTable* LinesTable() const { return m_items.get(); }
    // The header table kept on the shown document (none until `openHeaderTable`).
    TTable* HeaderTable() const { return m_headerTable.get(); }

protected:
    TDocumentWindow(TDatabase& db, const TSettings& settings, std::unique_ptr<TDocumentEditorModel> model,
                    QWidget* parent);

    // ---- what each window adds
    // The window's menu.
    virtual void buildMenu(QMenuBar* bar) = 0;
    // Fills the header widgets from the model.
    virtual void showHeader() = 0;
    // Fills the entry row from the line in edit (the last warehouse when none).
    virtual void showLine() = 0;
    // After the lines grid took the current document's range.
    virtual void linesShown() {}
    // The model's intent for an edited header field.
    virtual TOutcome setHeaderField(const QString& field) = 0;
    // After a header field was handed to the model and the document shown again.
    virtual void headerFieldDone(const QString& field, const TOutcome& outcome) {}
    // Entry fields typed as numbers.
    virtual bool numericLineField(const QString& field) const;
    // After a line field was handed to the model and the line shown again.
    virtual void lineFieldDone(const QString& field, const TOutcome& outcome) {}
    // The entry field a new line starts in.
    virtual QString firstLineField() const = 0;
    // The header field a new document starts in (the registration date).
    virtual QWidget* firstHeaderField() const { return m_regDate; }
    // The chosen period holds no document.
    virtual void noDocumentInPeriod() {}
    // The refresh tick, once the pending changes are saved: the document read again.
    virtual void reloadDocument() = 0;

    // ---- pieces for building the window
    // A field of the header grid: its caption in column `Col` and the widget after it, or
    // the widget alone in `Col` when there is no caption.
    struct THeaderCell {
        QString Caption;
        QWidget* Widget;
        int Row;
        int Col;
        int Span = 1;
    };
    void placeHeader(QGridLayout* grid, std::initializer_list<THeaderCell> cells);
    // The window's layout under its menu bar (`m_menuBar`, filled by `buildMenu`).
    QVBoxLayout* makeRoot();
    // An entry field named after its field, whose focus and keys the window watches.
    QLineEdit* makeEdit(const QString& name);
    // The header fields every document has: id (read only), registration date, number,
    // kind (an editable combo, empty) and date. The window adds its own after them (the
    // order of making is the order of the Tab key), the explanation among them.
    void makeHeaderEdits();
    // Edited header fields go to the model when the user leaves them; the kind when chosen
    // (when the window has the kind combo).
    void bindHeaderEdits(std::initializer_list<QLineEdit*> edits);
    // The navigator's buttons; without `browse` no first, prior, next, last or edit button.
    void addNavigator(QHBoxLayout* nav, bool browse = true);
    // The "&Listeaza" button (`PrintBtnClick`) at the end of the navigator's row.
    void addPrintButton(QHBoxLayout* nav);
    // The lines grid read again, on the stored line at `row` when there is one.
    void showLinesAt(int row);
    // The read-only lines grid: a double click, Enter or F2 edits the line.
    TDBGridNormal* makeLinesGrid();
    // The supplier box: a blank row, then the suppliers by name (code as item data); the
    // supplier chosen stays chosen.
    void fillSupplierCombo(QComboBox* box);
    // The supplier chosen in `box` (from its list, or by typing the first letters of a name)
    // goes to the model as the header field named like the box; Enter there goes on to
    // `next`. Typing stays in the box, so a name is typed whole.
    void bindSupplierCombo(QComboBox* box, QWidget* next);
    // An entry-row field: typing starts a new line, leaving it hands the value to the model.
    QLineEdit* makeLineEdit(const QString& field);
    // "Insereaza", "Salveaza", "Anuleaza", "Sterge" under the entry row.
    QHBoxLayout* makeLineButtons();
    // The lines table of `table`, whose lines are numbered in `numberField`; calculated
    // fields are added before `openLines`.
    TTable& newLinesTable(const QString& table, const QString& numberField = QStringLiteral("Contor_secundar"));
    // Opens the lines table on no document and binds the grid to it.
    void openLines();
    // The header table, opened on no document; it follows the shown document (what an
    // add-on's menu of the window reads).
    TTable& openHeaderTable(const QString& table);
    // The grid's columns are kept in `file` in the private directory.
    void keepLayout(const QString& file);
    // A menu item running a command of the window under the handler boundary.
    template <typename W>
    QAction* addCommand(QMenu* menu, const QString& text, void (W::*slot)(), const QKeySequence& key = {})
    {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { guard([&] { (static_cast<W*>(this)->*slot)(); }); });
        return a;
    }
    // "&Integral" and "&Perioada" in `view`.
    void addPeriodCommands(QMenu* view);
    // A picker hook answering a code from a catalog lookup (`select` false: nothing).
    std::function<std::optional<QString>(const QString& current)> codePicker(bool (*select)(QWidget*, QString&));
    // The article picker hook: the catalog from (group, code), the articles chosen in
    // selection order (nothing when cancelled).
    std::function<std::optional<std::vector<TArticleKey>>(const QString& group, const QString& code)> articlePicker();

    // ---- running and showing
    // Runs a handler: a database error or another failure is shown, nothing goes further.
    void guard(const std::function<void()>& f);
    // Shows a refusal (in the status line when `statusOnly`) and focuses its field; true
    // for success.
    bool shown(const TOutcome& o, bool statusOnly = false);
    // A refusal for want of rights goes to the status line, after the beep.
    bool shownRights(const TOutcome& o);
    void showDocument();
    // The header fields every document has, from `h` (empty when there is no document).
    template <typename Header>
    void showCommonHeader(const Header& h, bool has)
    {
        m_contor->setText(has ? FormatFloat("0", h.Contor) : QString());
        m_regDate->setText(DocEntry::DateText(h.RegDate));
        m_number->setText(DocEntry::NumberText(h.Number, "0"));
        m_tip->setEditText(h.Tip);
        m_date->setText(DocEntry::DateText(h.Date));
        m_explanation->setText(h.Explicatie);
    }
    void go(double contor);
    // A field's name in messages: its column title in the lines grid, else its name.
    QString fieldCaption(const QString& field) const;
    // A typed date or number that cannot be read is refused with the field's message and
    // stays in its edit to be corrected (it is never handed on as no value).
    bool readable(const QString& field, QLineEdit* e);
    // After an edit was handed on: modified again only when its text was refused.
    void keepRefusedText(QLineEdit* e);
    // A header or line field handed to the model; false when refused.
    bool headerEdited(const QString& field);
    bool lineEdited(const QString& field);
    // An entry field left (or a command given while it has the focus): its text, when
    // typed, goes to the model; false when it was refused.
    bool finishEdit(QLineEdit* e);
    // The kind typed into its combo goes to the model, as when chosen from the list.
    bool finishKind();
    // Every command that saves or moves takes first the text of the field being typed, as
    // leaving the field would; false when it was refused (the command does not go on).
    virtual bool takeTypedText();
    // Whether the field with the focus holds typed text not yet handed to the model.
    virtual bool typing() const;
    // Pending changes saved, then the document read again (the refresh command and tick).
    void refresh();
    // The model's row of the grid's current line (-1 when none).
    int currentGridRow() const;
    // Ctrl+Enter pressed (the pickers' key).
    static bool IsCtrlEnter(QEvent* event);
    // The entry controls' keys every document window shares: Enter in the entry row's last
    // field posts the line, Esc there drops it; Enter or F2 on the lines grid opens its
    // line; Ctrl+Delete and Ctrl+U delete and drop the changes of the line (entry row,
    // grid) or of the document (elsewhere). The windows' own filters end here.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The entry row's last field that takes typing (nullptr when none).
    QLineEdit* lastLineEdit() const;
    // The Tab key's order: the header controls as given (the dates first, then the kind
    // and the partner), the lines grid, the entry row.
    void chainTabOrder(std::initializer_list<QWidget*> header);
    void closeEvent(QCloseEvent* event) override;

    TDocumentEditorModel& docModel() { return *m_docModel; }
    const TDocumentEditorModel& docModel() const { return *m_docModel; }

    TDatabase& m_db;
    const TSettings& m_settings;
    std::unique_ptr<TDocumentEditorModel> m_docModel;
    std::unique_ptr<TTable> m_items;
    std::unique_ptr<TTable> m_headerTable;
    QString m_lineNumberField;
    std::unique_ptr<TDataSource> m_itemsSource;
    TDBGridNormal* m_grid = nullptr;
    QMenuBar* m_menuBar = nullptr;
    std::unique_ptr<TColumnsPersistent> m_columnsPersistent;
    std::unique_ptr<TLayoutFile> m_layout;

    QLineEdit* m_contor = nullptr;
    QLineEdit* m_regDate = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_tip = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_explanation = nullptr;
    QLabel* m_lineInfo = nullptr;
    QList<QLineEdit*> m_headerEdits;
    QList<QLineEdit*> m_lineOrder;  // the entry row's fields in their order
    bool m_refusing = false;
    QLineEdit* m_refusedEdit = nullptr;
    QHash<QString, QLineEdit*> m_lineEdits;
    QHash<QObject*, QWidget*> m_enterGoesTo;  // supplier boxes and where Enter takes the focus
    bool m_showing = false;
};

// A document window over the editor model `TModel` and its hooks.
template <typename TModel>
class TDocumentWindowOf : public TDocumentWindow {
public:
    TModel& Model() { return static_cast<TModel&>(docModel()); }
    // The pickers, dialogs and printing the model calls; wired to the real ones by the
    // window, replaced in tests.
    typename TModel::Hooks& Hooks() { return Model().GetHooks(); }

protected:
    TDocumentWindowOf(TDatabase& db, const TSettings& settings, std::unique_ptr<TModel> model, QWidget* parent)
        : TDocumentWindow(db, settings, std::move(model), parent)
    {
    }
};

// A window of documents from a supplier (orders, receipts): the supplier combo, the
// current line located in the grid when the lines are shown, and a refresh that reads the
// suppliers and the document shown again.
template <typename TModel>
class TSupplierDocumentWindow : public TDocumentWindowOf<TModel> {
public:
    // Widgets, for the wiring tests
    QComboBox* SupplierCombo() const { return m_supplier; }

protected:
    using TDocumentWindowOf<TModel>::TDocumentWindowOf;

    void linesShown() override { this->showLinesAt(this->Model().CurrentRow()); }
    void reloadDocument() override
    {
        TModel& m = this->Model();
        this->fillSupplierCombo(m_supplier);
        if (m.HasDocument() && !m.IsNewDocument()) {
            if (!m.Load(m.Header().Contor)) m.Load(m.LastDocument());
        }
        this->showDocument();
    }

    QComboBox* m_supplier = nullptr;
};

// Opens a document window made by `make` into `window` (or brings it forward); a database
// failure while it opens is shown and no window stays.
void ShowDocumentWindow(TMainForm& form, QPointer<QWidget>& window, const std::function<QWidget*()>& make);

// The program's database, settings, logged-in user and today's date for a new document window.
struct TDocumentWindowContext {
    TDatabase& Db;
    const TSettings& Settings;
    TLoggedUser User;
    QDate Today;
};
TDocumentWindowContext CurrentDocumentWindowContext();

// Opens the document window `W` on the program's database as the logged-in user.
template <typename W>
void ShowDocumentWindowOf(TMainForm& form, QPointer<QWidget>& window)
{
    ShowDocumentWindow(form, window, [] {
        const TDocumentWindowContext c = CurrentDocumentWindowContext();
        return new W(c.Db, c.Settings, c.User, c.Today);
    });
}
