#pragma once
// Errors of the database layer.
//   EDatabaseError  - a refusal or failure with a message for the user.
//   EDBEngineError  - the engine refused a statement; EngineText() holds the engine's own
//                     words, shown as Message() + "\n<" + EngineText() + ">".
//   EKeyViolation   - a duplicate key (primary key or unique index), on every engine.
//   EAbort          - the silent abort: handlers throw it (Abort()) to stop an operation
//                     without a message; datasets swallow it and keep their state.
#include <QString>
#include <exception>
#include <string>

class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

protected:
    void setWhat(const QString& text) { m_utf8 = text.toStdString(); }

private:
    QString m_message;
    std::string m_utf8;
};

class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(QString message, QString engineText, QString engineCode = {})
        : EDatabaseError(std::move(message)), m_engineText(std::move(engineText)), m_code(std::move(engineCode))
    {
        setWhat(FullText());
    }
    const QString& EngineText() const { return m_engineText; }
    const QString& EngineCode() const { return m_code; }
    // Message, line break, engine text between "<" and ">".
    QString FullText() const { return Message() + "\n<" + m_engineText + ">"; }

private:
    QString m_engineText;
    QString m_code;
};

class EKeyViolation : public EDBEngineError {
public:
    using EDBEngineError::EDBEngineError;
};

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Throws the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(); }

// True for a key violation (also when caught as a plain std::exception).
inline bool IsKeyViolation(const std::exception& e) { return dynamic_cast<const EKeyViolation*>(&e) != nullptr; }

// Messages shown by the layer.
namespace DbMsg {
inline const char* KeyViolation = "Inregistrare duplicata: exista deja o inregistrare cu aceasta cheie.";
inline const char* EngineError = "Eroare de acces la baza de date!";
inline const char* ValueTooLong = "Valoare prea lunga pentru campul %1";
inline const char* NotANumber = "'%1' nu este un numar valid pentru campul %2";
inline const char* NotADate = "'%1' nu este o data valida pentru campul %2";
inline const char* NotABoolean = "'%1' nu este o valoare logica valida pentru campul %2";
inline const char* ForbiddenChar = "Campul %1 contine un caracter nepermis (caracterul nul sau un surogat fara pereche)";
inline const char* ForbiddenCharValue = "Un text contine un caracter nepermis (caracterul nul sau un surogat fara pereche)";
inline const char* DateOutOfRange = "Data nu este intre anii 1 si 9999";
inline const char* FieldRequired = "Campul %1 trebuie completat";
inline const char* FieldNotFound = "Campul '%1' nu exista";
inline const char* RecordChanged = "Inregistrarea a fost modificata de alt utilizator. Reincarcati datele si reluati modificarea.";
inline const char* NotEditing = "Setul de date nu este in modul de editare sau inserare";
inline const char* Inactive = "Operatia nu se poate efectua pe un set de date inchis";
inline const char* ReadOnlyField = "Campul %1 nu poate fi modificat";
inline const char* TableMissing = "Tabela %1 nu exista";
inline const char* NoRecord = "Nu exista inregistrare curenta";
inline const char* CannotConnect = "Nu se poate deschide baza de date %1";
inline const char* TransactionFailed = "O operatie a esuat in timpul tranzactiei: nicio modificare a tranzactiei nu a fost salvata.";
}
