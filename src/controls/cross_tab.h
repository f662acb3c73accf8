#pragma once
// TCrossTab: a table that, when opened, pivots a source table into an answer table of its
// own and then opens that table as itself.
//
// One output row per distinct combination of the row label fields; for each value field,
// one column per distinct value of the column field (plus the required labels), holding the
// aggregate of the value field over the source rows of that row and column.
//
//   TCrossTab ct;
//   ct.SetSourceDBName("BNV_PRIV");          // where the source lives (TSTOCK or BNV_PRIV)
//   ct.SourceTable = "ANSW_ST";               // old spellings ("ANSW_ST.DB") are accepted
//   (or ct.SourceQuery = "SELECT ...", ct.SourceParams, ct.SourceFields: a query's rows)
//   ct.RowLabelFields = "Cod_grupa;Cod_articol";
//   ct.ColLabelField = "Cod_gestiune";
//   ct.ValueFields = "Q";                     // several: "Baza;Total;TVA"
//   ct.Operation = ctSum;                     // ctCount, ctCountDistinct, ctAvg, ctMax, ctMin
//   ct.RequiredColLabels = {"0", "11", "19"}; // columns that exist even without data
//   ct.FieldSeparator = '_';                  // "Q" + "." + label by default
//   ct.Open();                                // builds, then browses the result
//   for (int c = 0; c < ct.ColCount(); ++c)   // columns in ascending order of their values
//       ... ct.GetColLabel(c), ct.ColumnField(0, c).AsFloat() ...
//   int c = ct.ColIndexOf("02");              // the column of a value (-1: none)
//   ... SQL joins: ct.TableRef() ...
//   ct.Close();                               // drops the answer table
//
// Result layout, in field order: the row label fields (name, type and size of the source
// field), then for value field j and column c the field at RowLabelCount() + j * ColCount()
// + c, named ValueFieldName(j, c): value field + FieldSeparator + GetColLabel(c). Numbers are
// labelled in the general number form (FloatToStr), dates in the short date form. A cell
// without source rows is empty (NULL).
//
// Types of the value columns: ctCount and ctCountDistinct count, ctSum and ctAvg are
// computed in floating point (no integer overflow, no truncated average): all float; ctMax
// and ctMin keep the value field's type and size.
//
// Blank values: blank text (NULL or '') is one value. A blank column value has a column of
// its own, first, labelled "" (so a field named e.g. "Q." or "Baza_"), never merged with a
// real 0 or "". Otherwise texts are told apart as spelled, as the engines group them: one
// rule for row labels and column values, so codes that differ only in case are two rows and
// two columns (the text columns in Romanian order, spellings equal under it in binary
// order). Field names are told apart without regard to case (by the engines and by the field
// lookup), so a column whose label is an earlier column's but for case has "~2" ("~3", ...)
// after its label in its field names: name fields through ValueFieldName.
// The row label fields are the primary key of the result when they are all text or numbers
// (blank text is '' and a blank number 0 there, so blank key parts meet in joins);
// with a date among them they get a plain index instead.
//
// Each opening builds a table of its own in the private place (two cross-tabs, or two
// windows, never share one); TableName ("CROSSTAB") is only its base name. The answer
// table is dropped when the cross-tab closes.
//
// Refusals are ECrossTab, raised before anything is created:
//   "Absent field in crosstab definition: <name>"          a named field is not in the source
//   "Inappropriate field in crosstab definition: <name>"   memo, Boolean, binary, time, BCD,
//                                                          auto-increment or large integer
//   "Invalid operation on field <name>"                    text or date value field with an
//                                                          operation other than ctMax/ctMin
//   "Resulting crosstab has more than 255 columns!"        row labels + value fields x columns
//                                                          (required and data labels merged)
//   "Invalid column label in crosstab definition: <text>"  a required label that is no number
//                                                          or date of the column field's type
// Engine errors propagate as database errors.
#include "platform/db/temp_table.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <map>
#include <memory>
#include <vector>

class ECrossTab : public std::exception {
public:
    explicit ECrossTab(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

enum TCrossTabOperations { ctSum, ctCount, ctCountDistinct, ctAvg, ctMax, ctMin };

namespace CrossTabMsg {
inline const char* AbsentField = "Absent field in crosstab definition: <%1>";
inline const char* InappropriateField = "Inappropriate field in crosstab definition: <%1>";
inline const char* InvalidOperation = "Invalid operation on field <%1>";
inline const char* TooManyColumns = "Resulting crosstab has more than %1 columns!";
inline const char* InvalidLabel = "Invalid column label in crosstab definition: <%1>";
}  // namespace CrossTabMsg

class TCrossTab : public TTempTable {
public:
    // The most fields a result may have.
    static constexpr int MaxColumns = 255;

    TCrossTab();
    ~TCrossTab() override;

    QString RowLabelFields;          // ';' separated
    QString ValueFields;             // ';' separated
    QString ColLabelField;
    QStringList RequiredColLabels;   // in the column field's type, written as text
    QString SourceTable;
    // Instead of SourceTable: the rows of a SELECT on the source's database (its values bound
    // from SourceParams), whose fields SourceFields describes as a table's would be. A report
    // pivots its lines this way without writing them to a table first.
    QString SourceQuery;
    QVariantList SourceParams;
    TFieldDefs SourceFields;
    TCrossTabOperations Operation = ctSum;
    QChar FieldSeparator = QChar('.');

    QString SourceDBName() const { return m_sourceDBName; }
    // Also names the component's own database while that is empty.
    void SetSourceDBName(const QString& name);

    // Columns of the last build, in ascending order of their values.
    int ColCount() const { return int(m_cols.size()); }
    int RowLabelCount() const { return m_rowLabelCount; }
    int ValueFieldCount() const { return m_valueFieldCount; }
    // The text of column `index`: the column value as text (what follows the separator in its
    // field names but for the "~n" of a label equal to another's but for case).
    QString GetColLabel(int index) const;
    // The column holding a value of the column field (text as spelled; a null or blank value:
    // the blank column); -1 when there is none.
    int ColIndexOf(const QVariant& value) const;
    // Name and field of value field j (0-based, in ValueFields order) at column c.
    QString ValueFieldName(int j, int c) const;
    TField& ColumnField(int j, int c) const;
    // The SQL spelling of the open result table, to join it with other tables.
    QString TableRef() const;

protected:
    void prepareTable() override;

private:
    struct Column {
        bool blank = false;
        double num = 0;  // numbers: the value; dates: the day number
        QString label;
        QString fieldLabel;  // what follows the separator in the field names
    };
    void buildCrossTab();

    QString m_sourceDBName;
    std::vector<Column> m_cols;
    std::map<QString, int> m_textIndex;
    std::map<double, int> m_numIndex;
    int m_blankIndex = -1;
    int m_colType = 0;  // TFieldType of the column field
    int m_rowLabelCount = 0;
    int m_valueFieldCount = 0;
    std::vector<QString> m_valueNames;  // as stored in the source
};
