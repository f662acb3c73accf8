/*
 * Turns rows of variants into COPY text on an idle PostgreSQL connection, or runs one kept INSERT
 * per row everywhere else. The first Add or Finish calls start, which chooses the path for the
 * writer's whole life. On the COPY path Add appends encoded lines to a buffer, send hands it to
 * the client library, and Finish ends the copy and collects the server's verdict. The flags m_open
 * and m_finished tell the destructor and later calls whether a copy still has to be ended.
 */
#include "platform/db/bulk_insert.h"

#include "platform/db/database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QTime>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>

namespace {
constexpr qsizetype kSendAt = 256 * 1024;

template <typename T>
void appendNumber(QByteArray& out, T v)
{
    char buf[40];
    // Writes the shortest digits that read back as the same value, whatever the locale. 40 bytes
    // hold any double or 64-bit integer in this form, and no terminator is written, so the length
    // comes from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// A text in COPY's text format: the column and row separators and the escape character
// are written as escapes.
void appendText(QByteArray& out, const QByteArray& utf8)
{
    // Going byte by byte is sound: every byte of a multi-byte UTF-8 character is 0x80 or above, so
    // none can match these ASCII cases.
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// One value as COPY reads it into a column of its type, as the statement path would have
// stored it (a date and time as the local time Qt's driver gives the server).
void appendValue(QByteArray& out, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        // A bare \N is COPY's NULL. A text that really holds \N leaves appendText with its
        // backslash doubled, so the two stay distinct.
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d)) out += "NaN";
        else if (std::isinf(d)) out += d > 0 ? "Infinity" : "-Infinity";
        else appendNumber(out, d);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: appendNumber(out, v.toLongLong()); break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: appendNumber(out, v.toULongLong()); break;
    case QMetaType::Bool: out += v.toBool() ? 't' : 'f'; break;
    case QMetaType::QDate: out += v.toDate().toString(Qt::ISODate).toLatin1(); break;
    case QMetaType::QDateTime:
        out += v.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
        break;
    case QMetaType::QTime: out += v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1(); break;
    case QMetaType::QByteArray:
        // COPY takes off one level of backslashes: bytes 01 AB are sent as \\x01ab and reach the
        // bytea column as \x01ab.
        out += "\\\\x";
        out += v.toByteArray().toHex();
        break;
    default: appendText(out, v.toString().toUtf8());
    }
}
}  // namespace

TBulkInsert::TBulkInsert(TDatabase& db, QString table, QStringList columns)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns))
{
    QStringList names, marks;
    for (const QString& c : m_columns) {
        names << QuoteIdent(c);
        marks << QStringLiteral("?");
    }
    // The three-argument arg substitutes in one pass, so a %2 inside a name is not expanded again.
    // Two columns give VALUES (?, ?).
    m_insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table, names.join(", "), marks.join(", "));
}

TBulkInsert::~TBulkInsert()
{
    if (m_open) abandon();
}

void TBulkInsert::start()
{
    m_started = true;
    // COPY goes straight to the client library, past the functions that normally note a change, so
    // it is noted here.
    m_db.NoteWrite();
    if (m_db.Engine() != TEngine::PostgreSQL) return;
    PGconn* pg = m_db.PgConnection();
    // A connection still reading another statement's rows takes the statements one by one.
    if (!pg || !m_db.PgConnectionFree()) return;
    QStringList names;
    for (const QString& c : m_columns) names << QuoteIdent(c);
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(m_table, names.join(", ")).toUtf8();
    PGresult* r = PQexec(pg, sql.constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COPY_IN) {
        // The texts are copied out before PQclear frees the result they point into. A null result
        // leaves only the connection's message.
        const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
        const QString code = QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
        PQclear(r);
        while (PGresult* rest = PQgetResult(pg)) PQclear(rest);
        fail(message, code);
    }
    PQclear(r);
    m_pg = pg;
    m_copying = m_open = true;
    // A row is added only while the buffer is below 262144 bytes, so a crossing row of up to 4096
    // bytes fits this first buffer without growing it.
    m_buffer.reserve(kSendAt + 4096);
}

void TBulkInsert::Add(const QVariantList& row)
{
    if (m_finished) throw EDatabaseError(QStringLiteral("Scrierea in %1 s-a incheiat").arg(m_table));
    if (!m_started) start();
    if (row.size() != m_columns.size())
        throw EDBEngineError(DbMsg::EngineError, QStringLiteral("Parameter count mismatch"), QString());
    if (!m_copying) {
        m_db.ExecCountedRaw(m_insert, row);
        ++m_count;
        return;
    }
    for (int i = 0; i < row.size(); ++i) {
        if (i) m_buffer += '\t';
        // What the statement path refuses (characters the engines cannot keep, dates out of
        // range) is refused here alike.
        appendValue(m_buffer, BindableValue(row[i], false));
    }
    m_buffer += '\n';
    // Counts rows taken into the buffer; the server may still refuse them in Finish.
    ++m_count;
    if (m_buffer.size() >= kSendAt) send();
}

void TBulkInsert::send()
{
    if (m_buffer.isEmpty()) return;
    auto* pg = static_cast<PGconn*>(m_pg);
    // A return of 1 means the data was queued, not that its rows were accepted.
    if (PQputCopyData(pg, m_buffer.constData(), int(m_buffer.size())) != 1) {
        // Read before abandon, whose own library calls can replace the connection's message.
        const QString message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        abandon();
        fail(message, QString());
    }
    m_buffer.clear();
}

void TBulkInsert::Finish()
{
    if (m_finished) return;
    // With no rows added, PostgreSQL still runs an empty COPY, so a wrong table or column name is
    // reported.
    if (!m_started) start();
    if (!m_copying) {
        m_finished = true;
        return;
    }
    send();
    auto* pg = static_cast<PGconn*>(m_pg);
    m_finished = true;
    QString message, code;
    if (PQputCopyEnd(pg, nullptr) != 1) message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    // Results are read until null, even after an error, because the connection takes no new
    // command before that. The first error is kept: a duplicate key gives 23505, which raiseError
    // turns into EKeyViolation.
    while (PGresult* r = PQgetResult(pg)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && message.isEmpty()) {
            message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
            if (message.isEmpty()) message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        }
        PQclear(r);
    }
    // Cleared before fail throws, so the destructor does not end the copy a second time.
    m_open = false;
    if (!message.isEmpty()) fail(message, code);
}

// Ends the copy with an error: the server keeps none of its rows. Inside a transaction
// that transaction can no longer commit.
void TBulkInsert::abandon() noexcept
{
    auto* pg = static_cast<PGconn*>(m_pg);
    m_open = false;
    m_finished = true;
    if (!pg) return;
    // A non-null message makes the server fail the COPY instead of completing it.
    PQputCopyEnd(pg, "abandoned");
    while (PGresult* r = PQgetResult(pg)) PQclear(r);
    m_db.DoomTransaction();
}

void TBulkInsert::fail(const QString& message, const QString& code)
{
    // raiseError throws on every path, which callers rely on: start would otherwise carry on with
    // a result already freed.
    m_db.raiseError(QSqlError(QStringLiteral("Unable to copy rows"), message, QSqlError::StatementError, code),
                    QStringLiteral("COPY %1").arg(m_table));
}
