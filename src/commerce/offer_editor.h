#pragma once
// The offer windows: `TOfferForm` ("Oferta") and `TOfferCForm` ("Oferta cu cantitate"),
// one window (`TOfferWindow`) over the offer model (offer_editor_model.h) for either kind.
// A new offer begins at every opening. The header holds the date, the client (Ctrl+Enter or
// a double click: the client picker), the contact person, the author, an internal remark
// and the texts before and after the list; the lines grid lists the stored lines, the entry
// row under it edits the line being typed (Ctrl+Enter or a double click: the article picker,
// several articles at once). "&Listeaza" prints the offer. The grid's columns are kept in
// "offer.cfg" / "offerc.cfg" in the private directory.
#include "commerce/offer_editor_model.h"
#include "editors/document_window.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TOfferWindow : public TDocumentWindowOf<TOfferEditorModel> {
    Q_OBJECT
public:
    // Commands (keys)
    void ClientLookupKey();
    void ArticleLookupKey();
    // Ctrl+Enter or a double click on the grid: its current line comes up in edit, then the picker.
    void GridLookupKey();

    // Widgets, for the wiring tests
    QPlainTextEdit* HeaderMemo() const { return m_headerMemo; }
    QPlainTextEdit* FooterMemo() const { return m_footerMemo; }
    QComboBox* FilledByCombo() const { return m_filledBy; }
    QLabel* ClientNameLabel() const { return m_clientName; }
    QCheckBox* StocksBox() const { return m_stocks; }

protected:
    TOfferWindow(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, const TOfferKind& kind,
                 QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    void buildMenu(QMenuBar* bar) override;
    void showHeader() override;
    void showLine() override;
    TOutcome setHeaderField(const QString& field) override;
    void headerFieldDone(const QString& field, const TOutcome& outcome) override;
    bool numericLineField(const QString&) const override { return false; }
    QString firstLineField() const override { return "Group"; }
    bool takeTypedText() override;
    bool typing() const override;
    QWidget* firstHeaderField() const override { return m_data; }
    void reloadDocument() override;

private:
    // The memo with the focus, when its text changed, goes to the model.
    bool finishMemo(QPlainTextEdit* memo);
    void buildWidgets();
    void buildLines();
    void fillUsers();

    const TOfferKind& m_kind;
    QLineEdit* m_data = nullptr;
    QLineEdit* m_client = nullptr;
    QLabel* m_clientName = nullptr;
    QLineEdit* m_attn = nullptr;
    QComboBox* m_filledBy = nullptr;
    QLineEdit* m_expl = nullptr;
    QCheckBox* m_stocks = nullptr;
    QPlainTextEdit* m_headerMemo = nullptr;
    QPlainTextEdit* m_footerMemo = nullptr;
};

class TOfferForm : public TOfferWindow {
public:
    TOfferForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr)
        : TOfferWindow(db, settings, std::move(user), today, TOfferKind::Plain(), parent)
    {
    }
};

class TOfferCForm : public TOfferWindow {
public:
    TOfferCForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr)
        : TOfferWindow(db, settings, std::move(user), today, TOfferKind::WithQuantities(), parent)
    {
    }
};

// The open windows, if any.
extern QPointer<QWidget> OfferForm;
extern QPointer<QWidget> OfferCForm;
// Open them (or bring them forward) in the main window: menu handlers `SpeedOfClick` and
// `Ofertacucantitate1Click`.
void ShowOfferForm(TMainForm& form);
void ShowOfferCForm(TMainForm& form);
