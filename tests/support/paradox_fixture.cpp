/*
 * Writes Paradox tables for tests, byte by byte where pxlib does not do the work.
 * WriteParadoxTable turns each row into a fixed-length record with the put helpers, lets pxlib
 * store it, and patches the header once the file is closed. WriteOlderProductFolder builds a
 * folder of such tables from the stored schema less some columns. WriteMemoTableByHand lays out
 * the memo file itself and puts matching locators into the records, so the two files must agree on
 * offsets.
 */
#include "support/paradox_fixture.h"

#include "schema/stored_schema.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <cmath>
#include <cstring>
#include <stdexcept>
extern "C" {
#include <paradox.h>
// pxlib's encryption of memo file pieces, as Paradox encrypts the memo file of a table
// with a password.
void px_encrypt_mb_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize);
}

namespace {
char pxType(char t)
{
    switch (t) {
    case 'A': return pxfAlpha;
    case 'N': return pxfNumber;
    case 'D': return pxfDate;
    case 'L': return pxfLogical;
    case 'I': return pxfLong;
    case 'S': return pxfShort;
    case '+': return pxfAutoInc;
    case 'M': return pxfMemoBLOb;
    case '#': return pxfBCD;
    }
    throw std::runtime_error("unknown column type");
}

// Bytes the column takes in a record. They must add up to pxlib's record size, since the writer
// finds each field by summing them. A memo takes its leading text plus 10 bytes; a BCD takes 1
// byte and 16 bytes of digits, and its Size is the number of decimals, not a length.
int pxLength(const TPxColumn& c)
{
    switch (c.Type) {
    case 'A': return c.Size;
    case 'N': return 8;
    case 'D': case 'I': case '+': return 4;
    case 'S': return 2;
    case 'L': return 1;
    case 'M': return c.Size + 10;
    case '#': return 17;
    }
    return 0;
}

void putBigEndian(char* p, quint64 v, int len)
{
    for (int i = len - 1; i >= 0; --i) {
        p[i] = char(v & 0xff);
        v >>= 8;
    }
}

// Flipping the top bit makes the bytes sort in numeric order and keeps zero apart from null, which
// is all zero bytes. In 4 bytes, 1 becomes 80 00 00 01, -1 becomes 7F FF FF FF and 0 becomes 80 00
// 00 00.
void putLong(char* p, qint64 v, int len)
{
    putBigEndian(p, quint64(v), len);
    p[0] = char(p[0] ^ 0x80);
}

// Same idea for doubles: a positive value gets its top bit set, a negative one has all its bits
// inverted, so larger negatives sort first. 1.0 (3F F0 ...) becomes BF F0 ..., and -1.0 (BF F0
// ...) becomes 40 0F FF .... The signbit test sends -0.0 to the negative branch.
void putDouble(char* p, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    putBigEndian(p, bits, 8);
    if (d >= 0 && !std::signbit(d)) {
        p[0] = char(p[0] | 0x80);
    } else {
        for (int i = 0; i < 8; ++i) p[i] = char(~p[i]);
    }
}

// A BCD number: sign and count of decimals in the first byte, then 32 digits of half a
// byte each (15 minus the digit for a negative value), the last `decimals` after the point.
void putBcd(char* p, double v, int decimals)
{
    const bool negative = v < 0;
    const QByteArray text = QByteArray::number(std::abs(v), 'f', decimals).replace(".", "");
    const QByteArray digits = QByteArray(32 - text.size(), '0') + text;
    // With 2 decimals, 1.5 gives the digits 150 and the bytes C2 00 ... 01 50; -1.5 gives 42 FF
    // ... FE AF.
    p[0] = char((negative ? 0x40 : 0xC0) + decimals);
    for (int i = 0; i < 32; ++i) {
        int nibble = digits[i] - '0';
        if (negative) nibble ^= 0x0f;
        // Two half bytes are skipped for the first byte, so digit 0 is the high half of byte 1 and
        // digit 31 the low half of byte 16.
        const int at = i + 2;
        unsigned char& b = reinterpret_cast<unsigned char&>(p[at / 2]);
        b = (at % 2) ? (b & 0xf0) | nibble : (b & 0x0f) | (nibble << 4);
    }
}

// Numbers in the memo file and in memo locators have the low byte first, unlike the record fields
// above.
void putLe(char* p, quint64 v, int len)
{
    for (int i = 0; i < len; ++i) {
        p[i] = char(v & 0xff);
        v >>= 8;
    }
}

QByteArray encode(const QString& text, int codePage)
{
    // Code page 0 still needs an encoding, so the text is written as 1250 while patchHeader clears
    // the number in the header.
    const int cp = codePage ? codePage : 1250;
    const QString name = cp >= 1250 && cp <= 1258 ? QString("windows-%1").arg(cp) : QString("IBM%1").arg(cp);
    QStringEncoder enc(name.toLatin1().constData());
    if (!enc.isValid()) throw std::runtime_error("no encoder");
    return enc.encode(text);
}

void patchHeader(const QString& path, const TPxOptions& o)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot patch");
    f.seek(0);
    QByteArray h = f.read(2048);
    // The header gives its own length in bytes 2 and 3, low byte first. Only that part is kept and
    // written back, so the data blocks after it are not touched.
    const int realHeader = int(quint8(h[2])) | int(quint8(h[3])) << 8;
    h = h.left(realHeader);
    if (o.Level != 7) {
        h[0x39] = char(o.Level == 3 ? 0x03 : o.Level == 4 ? 0x09 : 0x0B);
        // Below level 7 the table name takes 79 bytes instead of 261: the field names
        // move up.
        const int n = int(quint8(h[0x21])) | int(quint8(h[0x22])) << 8;
        // Start of the table name, after the per-field entries: with 3 fields, 120 + 6 + 4 + 12 =
        // 142. What followed the long name at 403 then moves to 221.
        const int name = 0x78 + 2 * n + 4 + 4 * n;
        QByteArray rest = h.mid(name + 261);
        h = h.left(name + 79) + rest;
        // The header is now 182 bytes shorter; zeros restore its length so that the data blocks
        // stay where the header says they start.
        h += QByteArray(realHeader - h.size(), 0);
    }
    if (o.CodePage == 0) {
        h[0x6A] = 0;
        h[0x6B] = 0;
    }
    f.seek(0);
    f.write(h);
}
}  // namespace

void WriteParadoxTable(const QString& path, const std::vector<TPxColumn>& columns, const std::vector<QVariantList>& rows, const TPxOptions& o)
{
    // A static initialiser runs once, so pxlib is booted a single time however many tables are
    // written.
    static const bool booted = [] {
        PX_boot();
        return true;
    }();
    (void)booted;
    QFile::remove(path);
    pxdoc_t* doc = PX_new();
    std::vector<pxfield_t> fields(columns.size());
    std::vector<QByteArray> names;
    for (const TPxColumn& c : columns) names.push_back(c.Name.toLatin1());
    bool memo = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The names are duplicated on the heap because they are released along with the field
        // list, after the local byte arrays are gone.
        fields[i].px_fname = strdup(names[i].constData());
        fields[i].px_ftype = pxType(columns[i].Type);
        fields[i].px_flen = pxLength(columns[i]);
        fields[i].px_fdc = columns[i].Type == '#' ? columns[i].Size : 0;
        memo = memo || columns[i].Type == 'M';
    }
    // pxlib takes the field list over and frees it with the document.
    auto* owned = static_cast<pxfield_t*>(malloc(sizeof(pxfield_t) * fields.size()));
    std::memcpy(owned, fields.data(), sizeof(pxfield_t) * fields.size());
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(doc, owned, int(columns.size()), file.constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("PX_create_file failed");
    PX_set_value(doc, "codepage", float(o.CodePage ? o.CodePage : 1250));
    const QByteArray tableName = QFileInfo(path).completeBaseName().toLatin1();
    PX_set_parameter(doc, "tablename", tableName.constData());
    if (memo) {
        const QByteArray mb = QFile::encodeName(QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName() + ".MB");
        // A memo file left from an earlier table of this name must not be carried over.
        QFile::remove(QString::fromLocal8Bit(mb));
        PX_set_blob_file(doc, mb.constData());
    }
    const int size = PX_get_recordsize(doc);
    QByteArray rec(size, 0);
    for (const QVariantList& row : rows) {
        // Zero bytes mean null, so the record is cleared before each row; otherwise a null field
        // would show the previous row's value.
        rec.fill(0);
        int off = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const TPxColumn& c = columns[i];
            const int len = pxLength(c);
            char* p = rec.data() + off;
            off += len;
            // A row may be shorter than the column list; the columns past its end are written as
            // null.
            const QVariant v = i < size_t(row.size()) ? row[int(i)] : QVariant();
            if (v.isNull()) continue;
            switch (c.Type) {
            case 'A': {
                // The cut is made after encoding, as the column size counts bytes. A shorter text
                // leaves zeros behind it.
                const QByteArray b = encode(v.toString(), o.CodePage).left(len);
                std::memcpy(p, b.constData(), size_t(b.size()));
                break;
            }
            case 'N': putDouble(p, v.toDouble()); break;
            // Paradox counts days with 1 January of year 1 as day 1, whose Julian day is 1721426.
            // So 1 February 2002, Julian day 2452307, is stored as 730882.
            case 'D': putLong(p, v.toDate().toJulianDay() - 1721425, 4); break;
            case 'I': case '+': putLong(p, v.toLongLong(), 4); break;
            case 'S': putLong(p, v.toLongLong(), 2); break;
            // False is 0x80 and not 0, which would read as null.
            case 'L': p[0] = char(v.toBool() ? 0x81 : 0x80); break;
            case '#': putBcd(p, v.toDouble(), c.Size); break;
            case 'M': {
                QByteArray b = encode(v.toString(), o.CodePage);
                // pxlib stores the text in the memo file and fills the field's bytes in the record
                // with the reference to it.
                PX_put_data_blob(doc, p, len, b.data(), b.size());
                break;
            }
            }
        }
        if (PX_put_record(doc, rec.data()) < 0)
            throw std::runtime_error("PX_put_record failed");
    }
    PX_close(doc);
    PX_delete(doc);
    // The patch waits until pxlib has closed the file, because it rearranges the header pxlib
    // wrote.
    patchHeader(path, o);
}

// The folder name is joined directly to the table names, so it must end with a separator. Rows are
// given as name and value pairs.
void WriteOlderProductFolder(const QString& d)
{
    using TRow = std::vector<std::pair<QString, QVariant>>;
    auto write = [&](const char* table, const std::vector<TPxColumn>& cols, const std::vector<TRow>& rows = {}) {
        std::vector<QVariantList> data;
        for (const TRow& r : rows) {
            QVariantList v;
            for (const TPxColumn& c : cols) {
                QVariant x;
                // Columns without a pair stay null. Names are compared with case here, and a pair
                // that matches no column is not written.
                for (const auto& [name, value] : r)
                    if (name == c.Name) x = value;
                v << x;
            }
            data.push_back(v);
        }
        WriteParadoxTable(d + table + ".DB", cols, data);
    };
    auto cols = [](const char* t, const QStringList& drop = {}) { return SchemaColumns(t, {}, drop); };
    for (const char* t : {"Aeser", "Av_in", "Av_out", "Cfser", "Chser", "Clnpay", "Doc_out", "Fctser", "Gest"})
        write(t, cols(t));
    write("Doc_in", cols("Doc_in"),
          {{{"Contor", 1.0}, {"Data", QDate(2002, 2, 1)}, {"Numar", 7.0}, {"Tip", "FCT"}, {"Furnizor", "F1"}}});
    // These line tables are spelled out by hand, so later changes to the stored schema do not
    // reach them.
    const std::vector<TPxColumn> oldLines = {{"Contor", 'N'}, {"Contor_secundar", 'N'}, {"Cod_gestiune", 'A', 4}, {"Cod_articol", 'A', 30},
                                             {"Cantitate", 'N'}, {"Pret_achizitie", 'N'}, {"TVA", 'N'}, {"Cont_marfa", 'A', 20},
                                             {"Cont_TVA_Intrari", 'A', 20}};
    write("Avit_in", oldLines);
    write("Item_in", oldLines,
          {{{"Contor", 1.0}, {"Contor_secundar", 1.0}, {"Cod_gestiune", "G1"}, {"Cod_articol", "A1"}, {"Cantitate", 2.0}, {"Pret_achizitie", 7.5}}});
    write("Avit_out", cols("Avit_out", {"Cod_grupa", "Pret_vz_echiv_USD"}));
    write("Item_out", cols("Item_out", {"Cod_grupa", "Pret_vz_echiv_USD", "Lot", "Agent", "Cod_bare"}),
          {{{"Contor", 1.0}, {"Contor_secundar", 1.0}, {"Cod_gestiune", "G1"}, {"Cod_articol", "A1"}, {"Cantitate", 1.0}, {"Pret_vinzare", 9.0}}});
    write("Catalog", cols("Catalog", {"Grupa", "Descriere", "Generic 1", "Generic 2", "Generic 3", "Generic 4", "Moneda", "Stock_minim", "Cod_bare"}),
          {{{"Cod", "A1"}, {"Denumire", QString::fromUtf8("Măr")}}});
    write("Client", cols("Client", {"Discount", "Grila", "Lock", "Limita_credit"}));
    write("Counter", cols("Counter", {"NewCounterOff", "NewCounterCom", "NewCounterOffC", "NewCounterProf"}), {{{"NewCounterIn", 5.0}}});
    // Two identical payments: code that loads this table meets rows that no column tells apart.
    write("Splpay", cols("Splpay", {"Nrcrt", "Cont_contabil"}),
          {{{"Cod_furn", "F1"}, {"Contor_document", 1.0}, {"Data_platii", QDate(2002, 2, 2)}, {"Suma", 10.0}},
           {{"Cod_furn", "F1"}, {"Contor_document", 1.0}, {"Data_platii", QDate(2002, 2, 2)}, {"Suma", 10.0}}});
    write("Stoc", {{"Cod_gestiune", 'A', 4}, {"Cod_articol", 'A', 30}, {"Pret_achizitie", 'N'}, {"Cantitate", 'N'}},
          {{{"Cod_gestiune", "G1"}, {"Cod_articol", "A1"}, {"Pret_achizitie", 7.5}, {"Cantitate", 2.0}}});
    // One supplier code with two different names, so a load keyed on the code meets a duplicate.
    write("Furn", cols("Furn"), {{{"Cod_furnizor", "F1"}, {"Nume_furnizor", "Vechi"}}, {{"Cod_furnizor", "F1"}, {"Nume_furnizor", "Nou"}}});
}

// Columns come out in the order of `only` when it is given, and `drop` is then not looked at;
// otherwise they keep the schema's order. Names match without regard to case, and a name unknown
// to the table is passed over.
std::vector<TPxColumn> SchemaColumns(const QString& table, const QStringList& only, const QStringList& drop)
{
    const TVTable* t = StoredSchema().Find(table);
    if (!t) throw std::runtime_error("no such table");
    auto column = [](const TVFieldDef& f) -> TPxColumn {
        switch (f.FieldType) {
        case vftString: return {f.Name, 'A', f.Size};
        case vftSmallint: return {f.Name, 'S', 0};
        case vftInteger: return {f.Name, 'I', 0};
        case vftBoolean: return {f.Name, 'L', 0};
        case vftDate: return {f.Name, 'D', 0};
        case vftAutoInc: return {f.Name, '+', 0};
        case vftMemo: case vftBlob: return {f.Name, 'M', f.Size};
        // Field types without a case of their own are written as Paradox numbers.
        default: return {f.Name, 'N', 0};
        }
    };
    std::vector<TPxColumn> out;
    if (!only.isEmpty()) {
        for (const QString& n : only)
            for (const TVFieldDef& f : t->Fields)
                if (f.Name.compare(n, Qt::CaseInsensitive) == 0) out.push_back(column(f));
        return out;
    }
    for (const TVFieldDef& f : t->Fields)
        if (!drop.contains(f.Name, Qt::CaseInsensitive)) out.push_back(column(f));
    return out;
}

// Each field holds the first `lead` bytes of its text, then a 4-byte locator, a 4-byte length and
// a 2-byte number. A text that fits in the lead has locator 0; a longer one is stored whole in the
// memo file, lead included. Texts of up to 100 bytes share one block, so the caller must keep
// those within 64 entries and 3760 bytes, counted in 16-byte units.
void WriteMemoTableByHand(const QString& dbPath, const QString& mbPath, const std::vector<QByteArray>& texts, int lead,
                          const QByteArray& password)
{
    // Memo file: header block, one suballocated block, then one block per long text.
    QByteArray mb(4096, 0);
    mb[0] = 0;  // header block
    putLe(mb.data() + 1, 1, 2);
    QByteArray sub(4096, 0);
    sub[0] = 3;
    putLe(sub.data() + 1, 1, 2);
    int subIndex = 0;
    int subData = 0x150;  // past the 64 five-byte entries that start at 12
    std::vector<QByteArray> singles;
    std::vector<QByteArray> fieldBytes;
    for (const QByteArray& t : texts) {
        QByteArray field(lead + 10, 0);
        std::memcpy(field.data(), t.constData(), size_t(std::min<qsizetype>(t.size(), lead)));
        if (t.size() > lead) {
            quint32 locator = 0;
            if (t.size() <= 100) {
                char* e = sub.data() + 12 + subIndex * 5;
                // A 50-byte text takes 4 units of 16. As the first entry it starts at unit 21
                // (0x150 / 16), its last unit holds 50 - 48 = 2 bytes, and the next text starts at
                // 0x190.
                const int blocks16 = int((t.size() + 15) / 16);
                e[0] = char(subData / 16);
                e[1] = char(blocks16);
                putLe(e + 2, 1, 2);
                e[4] = char(t.size() - (blocks16 - 1) * 16);
                std::memcpy(sub.data() + subData, t.constData(), size_t(t.size()));
                subData += blocks16 * 16;
                // The shared block lies at offset 4096, right after the header block; the low byte
                // of the locator picks the entry in it.
                locator = 4096u | quint32(subIndex);
                ++subIndex;
            } else {
                // Nine bytes of block header come before the text: 5000 bytes need (9 + 5000 +
                // 4095) / 4096 = 2 blocks.
                const int nblocks = int((9 + t.size() + 4095) / 4096);
                QByteArray b(nblocks * 4096, 0);
                b[0] = 2;
                putLe(b.data() + 1, quint64(nblocks), 2);
                putLe(b.data() + 3, quint64(t.size()), 4);
                putLe(b.data() + 7, 1, 2);
                std::memcpy(b.data() + 9, t.constData(), size_t(t.size()));
                const quint32 offset = quint32(4096 * 2);
                quint32 at = offset;
                // Long texts follow the header and the shared block in the order they are met, so
                // the offset is 8192 plus the sizes of those already queued. After one text of two
                // blocks the next starts at 16384.
                for (const QByteArray& s : singles) at += quint32(s.size());
                singles.push_back(b);
                // Blocks start at multiples of 4096, which leaves the low byte free; 0xff there
                // marks a text with blocks of its own, not an entry number.
                locator = at | 0xffu;
            }
            putLe(field.data() + lead, locator, 4);
        }
        putLe(field.data() + lead + 4, quint64(t.size()), 4);
        putLe(field.data() + lead + 8, t.isEmpty() ? 0 : 1, 2);
        fieldBytes.push_back(field);
    }
    QFile m(mbPath);
    if (!m.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write memo file");
    m.write(mb);
    m.write(sub);
    for (const QByteArray& s : singles) m.write(s);
    m.close();
    // The table through pxlib's writer, the memo fields' bytes put in by hand.
    QFile::remove(dbPath);
    pxdoc_t* doc = PX_new();
    auto* f = static_cast<pxfield_t*>(malloc(sizeof(pxfield_t) * 2));
    f[0] = {strdup("Nr"), pxfLong, 4, 0};
    f[1] = {strdup("Text"), pxfMemoBLOb, lead + 10, 0};
    const QByteArray file = QFile::encodeName(dbPath);
    if (PX_create_file(doc, f, 2, file.constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("PX_create_file failed");
    PX_set_value(doc, "codepage", 1250);
    PX_set_parameter(doc, "tablename", "Memo");
    if (!password.isEmpty())
        PX_set_parameter(doc, "password", password.constData());
    // The key is read after the password is set and before the document is deleted; the memo file
    // needs it further down.
    const unsigned long key = doc->px_head->px_encryption;
    QByteArray rec(4 + lead + 10, 0);
    for (size_t i = 0; i < fieldBytes.size(); ++i) {
        rec.fill(0);
        putLong(rec.data(), qint64(i + 1), 4);
        std::memcpy(rec.data() + 4, fieldBytes[i].constData(), size_t(fieldBytes[i].size()));
        PX_put_record(doc, rec.data());
    }
    PX_close(doc);
    PX_delete(doc);
    // pxlib was never told about this memo file, so it is encrypted here, in place and as a whole,
    // with the table's key. A key of 0 means no password, and the file stays as written.
    if (key != 0) {
        QFile m(mbPath);
        if (!m.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot encrypt memo file");
        QByteArray all = m.readAll();
        auto* bytes = reinterpret_cast<unsigned char*>(all.data());
        px_encrypt_mb_block(bytes, bytes, key, static_cast<unsigned long>(all.size()));
        m.seek(0);
        m.write(all);
    }
}
