/*
 * Reads a Paradox table from first record to last and converts field bytes to QVariant values.
 * Open takes the header and field list from pxlib and works out where each field lies in a record;
 * it must succeed before Next yields anything. Next then moves along one of two paths: for a plain
 * table it follows the chain of data blocks itself, for an encrypted one it asks pxlib for each
 * record. Both leave m_current at the start of the record, which Value passes to Decode. Failures
 * are thrown as EParadoxTable, and Open releases what it had acquired before it throws.
 */
#include "frame/paradox_reader.h"

#include "platform/core/files.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <cstring>
extern "C" {
#include <paradox.h>
}

namespace {
pxdoc_t* doc(void* p)
{
    return static_cast<pxdoc_t*>(p);
}

// pxlib reports through this handler; the last message is kept for the caller.
void errorHandler(pxdoc_t*, int type, const char* msg, void* data)
{
    if (type == PX_Warning || !data)
        return;
    *static_cast<QString*>(data) = QString::fromLocal8Bit(msg);
}

// One string per thread, shared by the tables opened on it. Its address is given to pxlib as the
// handler's data, so Open clears it first to avoid reporting an older message.
QString& lastPxError()
{
    static thread_local QString text;
    return text;
}

bool allZero(const char* p, int len)
{
    for (int i = 0; i < len; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Integers are stored big-endian with the sign bit flipped; all zero bytes mean blank.
bool flippedInt(const char* p, int len, qint64& out)
{
    // Blank has to be tested before decoding, since two zero bytes would otherwise come out as
    // -32768.
    if (allZero(p, len))
        return false;
    unsigned char b[8];
    std::memcpy(b, p, size_t(len));
    b[0] ^= 0x80;
    // Starting from -1 or 0 extends the sign to 64 bits. Bytes 80 05 become 00 05 and give 5; 7F
    // FF become FF FF and give -1. `len` may be at most 8, the size of the buffer.
    qint64 v = (b[0] & 0x80) ? -1 : 0;
    for (int i = 0; i < len; ++i)
        v = (v << 8) | b[i];
    out = v;
    return true;
}

// Doubles: positive values have the top bit set (cleared on reading), negative values
// have every bit inverted; all zero bytes mean blank.
bool flippedDouble(const char* p, double& out)
{
    if (allZero(p, 8))
        return false;
    unsigned char b[8];
    std::memcpy(b, p, 8);
    // 1.0 is stored as BF F0 00..., and clearing the top bit restores 3F F0. -1.0 is stored as 40
    // 0F FF..., and inverting each byte restores BF F0.
    if (b[0] & 0x80)
        b[0] &= 0x7f;
    else
        for (unsigned char& c : b)
            c = static_cast<unsigned char>(~c);
    // Building the integer from the most significant byte down makes the result independent of the
    // host's byte order.
    quint64 bits = 0;
    for (unsigned char c : b)
        bits = (bits << 8) | c;
    std::memcpy(&out, &bits, 8);
    return true;
}

// Block heads are little-endian, unlike the field values inside the records.
quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}

// Types that are decoded alike share one kind. An unlisted type becomes fkOther, which Decode
// answers with an invalid QVariant, yet its length still counts towards the offsets of later
// fields.
TParadoxTable::FieldKind kindOf(int type)
{
    switch (type) {
    case pxfAlpha: return TParadoxTable::fkText;
    case pxfDate: return TParadoxTable::fkDate;
    case pxfShort: return TParadoxTable::fkShort;
    case pxfLong:
    case pxfAutoInc: return TParadoxTable::fkLong;
    case pxfCurrency:
    case pxfNumber: return TParadoxTable::fkNumber;
    case pxfLogical: return TParadoxTable::fkLogical;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return TParadoxTable::fkMemo;
    case pxfTime: return TParadoxTable::fkTime;
    case pxfTimestamp: return TParadoxTable::fkTimestamp;
    case pxfBytes: return TParadoxTable::fkBytes;
    case pxfBCD: return TParadoxTable::fkBcd;
    default: return TParadoxTable::fkOther;
    }
}

// Gives the type of the null QVariant used for a blank field, so a blank date still reports itself
// as a date.
QMetaType::Type metaTypeOf(TParadoxTable::FieldKind k)
{
    switch (k) {
    case TParadoxTable::fkText:
    case TParadoxTable::fkMemo: return QMetaType::QString;
    case TParadoxTable::fkDate: return QMetaType::QDate;
    case TParadoxTable::fkShort:
    case TParadoxTable::fkLong: return QMetaType::Int;
    case TParadoxTable::fkNumber:
    case TParadoxTable::fkBcd: return QMetaType::Double;
    case TParadoxTable::fkLogical: return QMetaType::Bool;
    case TParadoxTable::fkTime: return QMetaType::QTime;
    case TParadoxTable::fkTimestamp: return QMetaType::QDateTime;
    default: return QMetaType::QByteArray;
    }
}

// BCD numbers take 17 bytes: the first holds the sign (bit 7 set for positive values, bit 6
// always set) and the count of decimals (bits 0-5); 32 decimal digits follow, one per
// half byte, the last `decimals` of them after the point. Negative values store every
// digit as 15 minus the digit.
double bcdValue(const char* p, int len, bool* ok)
{
    *ok = false;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const int decimals = u[0] & 0x3f;
    if (len < 17 || decimals > 32)
        return 0;
    const bool negative = (u[0] & 0x80) == 0;
    QByteArray digits;
    digits.reserve(34);
    // `i` counts half bytes from the start of the field, so 2 to 33 cover bytes 1 to 16; an even
    // `i` is the high half.
    for (int i = 2; i < 34; ++i) {
        int nibble = (i % 2) ? (u[i / 2] & 0x0f) : (u[i / 2] >> 4);
        if (negative)
            nibble ^= 0x0f;
        if (nibble > 9)
            return 0;
        // With 2 decimals the point goes in before half byte 32, leaving 32 and 33 behind it. With
        // 0 decimals `i` never reaches 34 and no point is written.
        if (i == 34 - decimals)
            digits += '.';
        digits += char('0' + nibble);
    }
    const double v = digits.toDouble(ok);
    return negative ? -v : v;
}

// Paradox counts days from 1 January of year 1 (day 1).
constexpr qint64 kJulianDayOfDayZero = 1721425;
}  // namespace

// 1250 gives "windows-1250" and 852 gives "IBM852". The name is only composed here; Open finds out
// whether a decoder exists for it.
QString CodecNameForCodePage(int codePage)
{
    if (codePage >= 1250 && codePage <= 1258)
        return QString("windows-%1").arg(codePage);
    return QString("IBM%1").arg(codePage);
}

TParadoxTable::TParadoxTable() = default;

TParadoxTable::~TParadoxTable()
{
    Close();
}

// Can be called at any stage, even when nothing is open. m_current is reset because it may point
// into the block or record buffer.
void TParadoxTable::Close()
{
    if (m_doc) {
        PX_close(doc(m_doc));
        PX_delete(doc(m_doc));
        m_doc = nullptr;
    }
    m_file.reset();
    m_memo.Close();
    m_fields.clear();
    m_current = nullptr;
}

void TParadoxTable::Open(const QString& fileName)
{
    Close();
    m_fileName = fileName;
    // The static initialiser runs PX_boot once per process, on the first Open.
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    (void)booted;
    lastPxError().clear();
    pxdoc_t* d = PX_new3(errorHandler, nullptr, nullptr, nullptr, &lastPxError());
    if (!d)
        throw EParadoxTable("pxlib nu poate deschide tabela");
    // Stored at once, so that Close can release the pxlib document on every failure path below.
    m_doc = d;
    const QByteArray path = QFile::encodeName(fileName);
    if (PX_open_file(d, path.constData()) < 0) {
        const QString why = lastPxError().isEmpty() ? QString("fisier Paradox invalid") : lastPxError();
        Close();
        throw EParadoxTable(why.toStdString());
    }
    const pxhead_t* h = d->px_head;
    if (h->px_filetype != pxfFileTypIndexDB && h->px_filetype != pxfFileTypNonIndexDB) {
        Close();
        throw EParadoxTable("fisierul nu este o tabela Paradox");
    }
    m_recordCount = h->px_numrecords;
    m_recordSize = h->px_recordsize;
    const int version = h->px_fileversion;
    m_level = version >= 70 ? 7 : version >= 50 ? 5 : version >= 40 ? 4 : 3;
    m_codePage = h->px_doscodepage > 0 ? h->px_doscodepage : 0;
    m_encrypted = h->px_encryption != 0;
    m_headerSize = h->px_headersize;
    // The header gives the block size in units of 1024 bytes: 4 means 4096.
    m_blockSize = h->px_maxtablesize * 0x400;
    m_fileBlocks = int(h->px_fileblocks);
    m_firstBlock = int(h->px_firstblock);

    // A table that names no code page is decoded as 1250, while m_codePage stays 0. The decoder
    // must exist before the field loop, which decodes the field names with it.
    const QString codec = CodecNameForCodePage(m_codePage ? m_codePage : 1250);
    m_decoder = std::make_unique<QStringDecoder>(codec.toLatin1().constData());
    if (!m_decoder->isValid()) {
        Close();
        throw EParadoxTable(QString("codul de pagina %1 nu este cunoscut").arg(m_codePage).toStdString());
    }

    int offset = 0;
    bool hasMemo = false;
    const int n = PX_get_num_fields(d);
    pxfield_t* pf = PX_get_fields(d);
    for (int i = 0; i < n; ++i) {
        Field f;
        f.Name = decodeText(pf[i].px_fname, int(std::strlen(pf[i].px_fname)));
        f.Type = static_cast<unsigned char>(pf[i].px_ftype);
        f.Kind = kindOf(f.Type);
        f.Length = pf[i].px_flen;
        // Fields follow one another without gaps, so each offset is the sum of the lengths before
        // it: lengths 4, 20 and 8 give offsets 0, 4 and 24.
        f.Offset = offset;
        offset += f.Length;
        hasMemo = hasMemo || f.Kind == fkMemo;
        m_fields.push_back(f);
    }
    // If the lengths do not add up to the record size, the offsets cannot be relied on and Decode
    // would read the wrong bytes.
    if (offset != m_recordSize) {
        Close();
        throw EParadoxTable("campurile tabelei nu corespund marimii inregistrarii");
    }
    if (hasMemo) {
        const QFileInfo fi(fileName);
        const QString mb = FindFileNoCase(fi.path() + "/" + fi.completeBaseName() + ".MB");
        // A missing .MB file does not stop the opening: short memos lie in the record itself, and
        // only a longer one fails when it is read.
        if (QFileInfo::exists(mb) && !m_memo.Open(mb, m_encrypted ? quint32(h->px_encryption) : 0u)) {
            const QString why = m_memo.ErrorText;
            Close();
            throw EParadoxTable(("fisierul memo nu poate fi citit: " + why).toStdString());
        }
    }
    if (QFileInfo(fileName).size() < qint64(m_headerSize) + qint64(m_fileBlocks) * m_blockSize) {
        Close();
        throw EParadoxTable("tabela este trunchiata");
    }
    m_record.resize(m_recordSize);
    // Only a plain table gets m_file. loadBlock uses it without a check, so it may be called only
    // on the unencrypted path.
    if (!m_encrypted) {
        m_file = std::make_unique<QFile>(fileName);
        if (!m_file->open(QIODevice::ReadOnly)) {
            const QString why = m_file->errorString();
            Close();
            throw EParadoxTable(why.toStdString());
        }
    }
    // An empty table starts with block 0, which ends the chain at once. Position -1 in a block of
    // 0 records makes the first Next load a block.
    m_nextBlock = m_recordCount > 0 ? m_firstBlock : 0;
    m_blocksRead = 0;
    m_inBlock = 0;
    m_posInBlock = -1;
    m_recNo = -1;
    m_current = nullptr;
}

// Ignores case and returns the first match. The -1 for an unknown name can go straight to Value,
// which answers it with an invalid QVariant.
int TParadoxTable::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TParadoxTable::loadBlock()
{
    // Data blocks form a chain: next block (2 bytes), previous block (2 bytes), size of
    // the records beyond the first (2 bytes, negative in an empty block).
    while (m_nextBlock > 0) {
        // Counting the blocks read stops a chain that loops back on itself, and the second test
        // rejects a block number beyond the file.
        if (++m_blocksRead > m_fileBlocks + 1 || m_nextBlock > m_fileBlocks)
            throw EParadoxTable("lantul blocurilor de date este deteriorat");
        // Blocks are numbered from 1. With a 2048-byte header and 4096-byte blocks, block 3 starts
        // at 2048 + 2 * 4096 = 10240.
        const qint64 pos = qint64(m_headerSize) + qint64(m_nextBlock - 1) * m_blockSize;
        if (!m_file->seek(pos))
            throw EParadoxTable("tabela este trunchiata");
        m_block = m_file->read(m_blockSize);
        if (m_block.size() < 6)
            throw EParadoxTable("tabela este trunchiata");
        // The link is taken before the empty-block test, so `continue` moves on to the next block.
        m_nextBlock = le16(m_block.constData());
        const qint16 add = qint16(le16(m_block.constData() + 4));
        if (add < 0)
            continue;
        // With 100-byte records, a value of 400 means 5 records and 0 means a single one.
        m_inBlock = add / m_recordSize + 1;
        // Ensures that every record pointer Next derives from this block stays inside the bytes
        // actually read.
        if (6 + qint64(m_inBlock) * m_recordSize > m_block.size())
            throw EParadoxTable("tabela este trunchiata");
        m_posInBlock = -1;
        return true;
    }
    return false;
}

bool TParadoxTable::Next()
{
    // Cleared first, so that after the end or an exception Value returns an invalid QVariant and
    // not data of the previous record.
    m_current = nullptr;
    if (!m_doc)
        return false;
    if (m_encrypted) {
        // m_recNo starts at -1 and counts from 0; the error text adds 1 for the reader.
        if (++m_recNo >= m_recordCount)
            return false;
        int deleted = 0;
        pxdatablockinfo_t info;
        if (!PX_get_record2(doc(m_doc), m_recNo, m_record.data(), &deleted, &info))
            throw EParadoxTable(QString("inregistrarea %1 nu poate fi citita").arg(m_recNo + 1).toStdString());
        m_current = m_record.constData();
        return true;
    }
    if (m_posInBlock + 1 >= m_inBlock) {
        m_inBlock = 0;
        if (!loadBlock())
            return false;
    }
    ++m_posInBlock;
    // Skips the 6-byte block head. The pointer holds only until another block is loaded, so values
    // must be taken before the next call to Next.
    m_current = m_block.constData() + 6 + qint64(m_posInBlock) * m_recordSize;
    return true;
}

QVariant TParadoxTable::Value(int field)
{
    if (!m_current || field < 0 || field >= int(m_fields.size()))
        return QVariant();
    return Decode(m_fields[size_t(field)], m_current);
}

QString TParadoxTable::decodeText(const char* p, int len)
{
    // A text that fills the whole field has no closing zero, so the length bounds the search as
    // well.
    int n = 0;
    while (n < len && p[n] != 0)
        ++n;
    return m_decoder ? QString(m_decoder->decode(QByteArrayView(p, n))) : QString::fromLatin1(p, n);
}

QVariant TParadoxTable::Decode(const Field& f, const char* record)
{
    const char* p = record + f.Offset;
    const QMetaType blank(metaTypeOf(f.Kind));
    qint64 i = 0;
    double d = 0;
    switch (f.Kind) {
    case fkText:
        if (p[0] == 0)
            return QVariant(blank);
        return decodeText(p, f.Length);
    case fkDate:
        // Day numbers of 0 or below count as blank too. Day 1 becomes Julian day 1721426, which is
        // 1 January of year 1.
        if (!flippedInt(p, 4, i) || i <= 0)
            return QVariant(blank);
        return QDate::fromJulianDay(i + kJulianDayOfDayZero);
    case fkShort:
        if (!flippedInt(p, 2, i))
            return QVariant(blank);
        return int(i);
    case fkLong:
        if (!flippedInt(p, 4, i))
            return QVariant(blank);
        return int(i);
    case fkTime:
        if (!flippedInt(p, 4, i))
            return QVariant(blank);
        return QTime::fromMSecsSinceStartOfDay(int(i));
    case fkNumber:
        if (!flippedDouble(p, d))
            return QVariant(blank);
        return d;
    case fkTimestamp: {
        if (!flippedDouble(p, d))
            return QVariant(blank);
        // milliseconds since day 0
        const qint64 ms = qint64(d);
        // 90000000 ms divides into day 1 and a rest of 3600000 ms, which is 01:00 on that day.
        const QDate day = QDate::fromJulianDay(ms / 86400000 + kJulianDayOfDayZero);
        return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)));
    }
    case fkLogical: {
        const auto b = static_cast<unsigned char>(p[0]);
        if (b == 0)
            return QVariant(blank);
        // Zero was blank; otherwise the lower seven bits decide, so 0x80 is false and 0x81 is
        // true.
        return (b & 0x7f) != 0;
    }
    case fkMemo: {
        QByteArray bytes;
        try {
            bytes = m_memo.Read(p, f.Length);
        } catch (const std::runtime_error& e) {
            // Rethrown with the field's name added, so that callers meet a single exception type.
            throw EParadoxTable(QString("campul %1: %2").arg(f.Name, QString::fromUtf8(e.what())).toStdString());
        }
        if (bytes.isNull())
            return QVariant(blank);
        return QString(m_decoder->decode(bytes));
    }
    case fkBcd: {
        // A stored number has bit 6 of its first byte set, so a zero there can only mean blank.
        if (p[0] == 0)
            return QVariant(blank);
        bool ok = false;
        const double v = bcdValue(p, f.Length, &ok);
        if (!ok)
            throw EParadoxTable(QString("campul %1 nu contine un numar BCD valid").arg(f.Name).toStdString());
        return v;
    }
    case fkBytes:
        if (allZero(p, f.Length))
            return QVariant(blank);
        return QByteArray(p, f.Length);
    case fkOther:
        break;
    }
    return QVariant();
}
