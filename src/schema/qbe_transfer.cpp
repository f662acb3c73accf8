/*
 * Builds the text of a Paradox QBE update and loads it with its settings into a caller's dataset,
 * without running it.
 */
#include "schema/qbe_transfer.h"

QStringList QBETransferText()
{
    // The repeated _join1 and _join2 tie both tables on Numar and Tip; `blank` leaves explanations
    // already filled untouched.
    return {
        QStringLiteral("Query"),
        QString(),
        QStringLiteral("Doc_in.DB | Numar  | Tip        | Explicatie | "),
        QStringLiteral("          | _join1 | _join2, AE | Transfer   | "),
        QString(),
        QStringLiteral("Doc_out.DB | Numar  | Tip    | Explicatie               | "),
        QStringLiteral("           | _join1 | _join2 | blank, changeto Transfer | "),
        QString(),
        QStringLiteral("EndQuery"),
    };
}

void SetupQBETransfer(TQBE& qbe)
{
    qbe.DatabaseName = QStringLiteral("TSTOCK");
    qbe.QueryLang = qlQBE;
    qbe.BlankasZero = true;
    qbe.AuxTables = false;
    qbe.AnswerType = ttParadox;
    qbe.RequestLive = false;
    qbe.SetQBE(QBETransferText());
}
