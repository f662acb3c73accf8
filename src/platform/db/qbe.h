#pragma once
// A query-by-example dataset: a QBE statement (or SQL text) that is either opened as a
// result set or only executed. The QBE text is translated into SQL (qbe_translate.h) and
// run on the dataset's connection, so the same statements work on every engine.
#include "platform/db/dataset.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

enum TQueryLang { qlQBE, qlSQL };
enum TAnswerTableType { ttParadox, ttDBase, ttASCII };

class TCustomQBE : public TQuery {
public:
    TCustomQBE();
    ~TCustomQBE() override;

    // The statement, one grid row per line, between "Query" and "EndQuery".
    const QStringList& QBE() const { return m_qbe; }
    void SetQBE(const QStringList& lines) { m_qbe = lines; }

    TQueryLang QueryLang = qlQBE;
    // Answer table, also as ":alias:table"; written each time the statement runs.
    QString AnswerTable;
    TAnswerTableType AnswerType = ttParadox;
    bool BlankasZero = true;   // no calculations are translated, so it changes nothing
    bool AuxTables = false;    // no auxiliary tables are written
    bool RequestLive = false;  // the answer is never live

    // Search-and-replace pairs applied to each line before the statement runs (at most 16).
    void AddReplacement(const QString& search, const QString& replace);
    void ClearReplacements() { m_replace.clear(); }

    // Runs the statement without opening a result. The dataset must be closed.
    void ExecQBE();
    // Rows changed by the last ExecQBE of a change statement.
    int RowsChanged() const { return m_rowsChanged; }

    // ":alias:table" -> the alias's directory + table; any other name unchanged. Raises
    // "Alias <alias> doesnt exist" for an unknown alias and "Alias path from <alias> invalid"
    // for an alias without a directory.
    static QString ResolveAliasPath(const QString& name);

    // The statement text after the replacements.
    QStringList StatementText() const;

protected:
    std::vector<ColumnInfo> openSource() override;

private:
    // Translates the text and prepares the inherited query's SQL and parameters.
    bool prepareStatement(QString& sql, QVariantList& params);
    void writeAnswer(const QString& selectSql, const QVariantList& params);

    QStringList m_qbe;
    std::vector<std::pair<QString, QString>> m_replace;
    int m_rowsChanged = 0;
};

class TQBE : public TCustomQBE {};
