#pragma once
// The search criteria dialog of the document editors ("Cauta...") and the runners that
// find the next matching document while the "Caut..." window shows.
#include "documents/document_search.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct TSettings;

inline const char* SearchBadNumber = "Valoare numerica incorecta!";
inline const char* SearchingText = "Caut...";

class TSrchDlg : public QDialog {
    Q_OBJECT
public:
    // `serialAllowed`: the caller offers the serial number (receipts) and the settings
    // have serial numbers on.
    TSrchDlg(QWidget* owner, bool serialAllowed);

    // Fills the fields from the criteria and selects the kind's radio button.
    void SetCriteria(const TSearchCriteria& criteria);
    // Selecting a kind shows its field only and focuses it.
    void SelectKind(int kind);
    int Kind() const { return m_kind; }
    // "&Start": the number, price and serial fields must hold numbers ("Valoare numerica
    // incorecta!", the field's text selected and focused, the dialog stays open).
    void accept() override;
    // The criteria confirmed by accept (kind and the value of the visible field).
    const TSearchCriteria& Result() const { return m_result; }

    QRadioButton* NumberRB = nullptr;   // "&Numar document:"
    QRadioButton* ArticleRB = nullptr;  // "&Articol:"
    QRadioButton* ExplRB = nullptr;     // "&Explicatie:"
    QRadioButton* PriceRB = nullptr;    // "&Pret achizitie:"
    QRadioButton* SerialRB = nullptr;   // "Numar serie"
    QLineEdit* NumberEdit = nullptr;
    QLineEdit* ArticleEdit = nullptr;
    QLineEdit* ExplEdit = nullptr;
    QLineEdit* PriceEdit = nullptr;
    QLineEdit* SerialEdit = nullptr;
    QPushButton* StartBtn = nullptr;   // "&Start"
    QPushButton* CancelBtn = nullptr;  // "&Renunta"

private:
    QLineEdit* editOf(int kind) const;
    bool m_serialAllowed;
    int m_kind = skNumber;
    TSearchCriteria m_result;
};

// Asks for the criteria; true with the kind and the value of the chosen field changed,
// false (nothing changed) on "&Renunta". The serial option shows only when
// `serialAllowed` and the settings' serial numbers are on.
bool AskSearchCriteria(QWidget* owner, TSearchCriteria& criteria, bool serialAllowed);
bool AskSearchCriteria(QWidget* owner, TSearchCriteria& criteria, bool serialAllowed, const TSettings& settings);

// Runners: each shows "Caut..." while it finds the next matching document after
// `lastFound` registered within the period; found, `lastFound` becomes its `Contor`
// and true is returned; otherwise `lastFound` stays and false is returned (nothing shown).
bool SearchOutByNumber(QWidget* owner, double& lastFound, double number, const QDate& firstDate, const QDate& lastDate);
bool SearchOutByArticle(QWidget* owner, double& lastFound, const QString& article, const QDate& firstDate, const QDate& lastDate);
bool SearchOutByExplanation(QWidget* owner, double& lastFound, const QString& explanation, const QDate& firstDate, const QDate& lastDate);
bool SearchOutByPrice(QWidget* owner, double& lastFound, double price, const QDate& firstDate, const QDate& lastDate);
bool SearchInByNumber(QWidget* owner, double& lastFound, double number, const QDate& firstDate, const QDate& lastDate);
bool SearchInByArticle(QWidget* owner, double& lastFound, const QString& article, const QDate& firstDate, const QDate& lastDate);
bool SearchInByExplanation(QWidget* owner, double& lastFound, const QString& explanation, const QDate& firstDate, const QDate& lastDate);
bool SearchInByPrice(QWidget* owner, double& lastFound, double price, const QDate& firstDate, const QDate& lastDate);
// `serial` goes in as the serial number and, when found, comes back as the line number
// (`ContorSec`) of the matching receipt line.
bool SearchInBySerial(QWidget* owner, double& lastFound, double& serial, const QDate& firstDate, const QDate& lastDate);

// Runs the runner of the criteria's kind for one side ("Urmatoarea" of an editor):
// updates criteria.LastFound; for a serial match `line` gets the receipt line number.
bool RunDocumentSearch(QWidget* owner, TDocSide side, TSearchCriteria& criteria, const QDate& firstDate, const QDate& lastDate,
                       double* line = nullptr);
