#include "platform/db/dbf_file.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <cmath>
#include <memory>
#include <shapefil.h>

namespace {
QString codecName(int codePage)
{
    if (codePage == 65001)
        return QStringLiteral("UTF-8");
    if (codePage >= 1250 && codePage <= 1258)
        return QStringLiteral("windows-%1").arg(codePage);
    return QStringLiteral("IBM%1").arg(codePage);
}

QString createdName(const QString& fileName)
{
    const QFileInfo fi(fileName);
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf('.');
    return fi.dir().filePath((dot > 0 ? name.left(dot) : name) + ".dbf");
}
}  // namespace

int DbfLanguageDriver(int codePage)
{
    switch (codePage) {
    case 437: return 0x01;
    case 850: return 0x02;
    case 1252: return 0x03;
    case 852: return 0x64;
    case 866: return 0x65;
    case 1250: return 0xC8;
    case 1251: return 0xC9;
    case 1254: return 0xCA;
    case 1253: return 0xCB;
    case 1257: return 0xCC;
    default: return 0;
    }
}

namespace {
// Encoders are made in place and never moved: the converter behind one keeps the address of
// its state, so a moved encoder stops noting the characters it could not encode.
std::unique_ptr<QStringEncoder> encoderFor(int codePage)
{
    auto enc = std::make_unique<QStringEncoder>(codecName(codePage).toLatin1().constData(), QStringConverter::Flag::Default);
    if (!enc->isValid())
        throw EDbfError(QStringLiteral("Codul de pagina %1 nu este cunoscut").arg(codePage));
    return enc;
}

// The cedilla forms of the comma-below letters ș ț Ș Ț, which code pages such as 1250 and
// 852 hold in their place (the same letters to a Romanian reader); 0 for any other character.
char16_t cedillaTwin(QChar c)
{
    switch (c.unicode()) {
    case 0x0219: return 0x015F;  // ș -> ş
    case 0x0218: return 0x015E;  // Ș -> Ş
    case 0x021B: return 0x0163;  // ț -> ţ
    case 0x021A: return 0x0162;  // Ț -> Ţ
    default: return 0;
    }
}

// The error mark of an encoder stays once set (resetting its state does not clear it):
// after a character the code page lacks a fresh encoder goes on, or every later character
// would come out as '?' too. `replaced` is set when a character became '?'.
QByteArray encodeCut(std::unique_ptr<QStringEncoder>& enc, int codePage, const QString& text, int maxBytes,
                     bool* replaced)
{
    // Most texts encode whole and fit: one call. A text with a character the code page
    // lacks, or too long, goes character by character.
    if (enc->hasError())
        enc = encoderFor(codePage);
    QByteArray whole = enc->encode(text);
    if (!enc->hasError() && whole.size() <= maxBytes)
        return whole;
    enc = encoderFor(codePage);
    QByteArray out;
    auto encodeOne = [&](QStringView ch) {
        QByteArray b = enc->encode(ch);
        if (enc->hasError() || b.isEmpty()) {
            enc = encoderFor(codePage);
            return QByteArray();
        }
        return b;
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray ch = encodeOne(QStringView(text).mid(i, n));
        bool lost = false;
        if (ch.isEmpty()) {
            const char16_t twin = n == 1 ? cedillaTwin(text[i]) : 0;
            if (twin) ch = encodeOne(QStringView(&twin, 1));
            if (ch.isEmpty()) {
                ch = "?";
                lost = true;
            }
        }
        if (out.size() + ch.size() > maxBytes)
            break;
        out += ch;
        if (lost && replaced)
            *replaced = true;
        i += n;
    }
    return out;
}
}  // namespace

QByteArray DbfEncode(const QString& text, int codePage, int maxBytes, bool* replaced)
{
    std::unique_ptr<QStringEncoder> enc = encoderFor(codePage);
    return encodeCut(enc, codePage, text, maxBytes, replaced);
}

bool DbfFits(double value, int width, int decimals)
{
    if (!std::isfinite(value))
        return false;
    return QString::number(value, 'f', decimals).size() <= width;
}

TDbfWriter::TDbfWriter(const QString& fileName, int codePage)
    : m_fileName(fileName), m_codePage(codePage), m_encoder(encoderFor(codePage))
{
    const int ldid = DbfLanguageDriver(codePage);
    const QByteArray cp = ldid ? QByteArray("LDID/") + QByteArray::number(ldid) : codecName(codePage).toLatin1();
    m_handle = DBFCreateEx(fileName.toLocal8Bit().constData(), cp.constData());
    if (!m_handle)
        throw EDbfError(QStringLiteral("Fisierul %1 nu poate fi creat").arg(fileName));
}

TDbfWriter::~TDbfWriter()
{
    if (m_handle)
        DBFClose(DBFHandle(m_handle));
}

void TDbfWriter::AddField(const QString& name, char type, int width, int decimals)
{
    const int w = type == 'D' ? 8 : width;
    if (DBFAddNativeFieldType(DBFHandle(m_handle), name.toLatin1().constData(), type, w, decimals) < 0)
        throw EDbfError(QStringLiteral("Campul %1 nu poate fi adaugat in %2").arg(name, m_fileName));
    m_fields.push_back({name, type, w, decimals, 0});
}

void TDbfWriter::Append(const QVariantList& values)
{
    DBFHandle h = DBFHandle(m_handle);
    const int row = m_records;
    for (int f = 0; f < int(m_fields.size()); ++f) {
        const Field& fd = m_fields[size_t(f)];
        const QVariant v = values.value(f);
        int ok = 1;
        if (v.isNull()) {
            ok = DBFWriteNULLAttribute(h, row, f);
        } else if (fd.type == 'N') {
            const double d = v.toDouble();
            if (!DbfFits(d, fd.width, fd.decimals))
                throw EDbfError(QStringLiteral("Valoarea %1 nu incape in campul %2 al fisierului %3")
                                    .arg(QString::number(d, 'f', fd.decimals))
                                    .arg(f + 1)
                                    .arg(m_fileName));
            const QByteArray text = QString::number(d, 'f', fd.decimals).rightJustified(fd.width).toLatin1();
            ok = DBFWriteAttributeDirectly(h, row, f, const_cast<char*>(text.constData()));
        } else if (fd.type == 'D') {
            const QByteArray text = v.toDate().toString("yyyyMMdd").toLatin1().leftJustified(8, ' ', true);
            ok = DBFWriteAttributeDirectly(h, row, f, const_cast<char*>(text.constData()));
        } else {
            bool replaced = false;
            const QByteArray text = encodeCut(m_encoder, m_codePage, v.toString(), fd.width, &replaced);
            if (replaced)
                ++m_fields[size_t(f)].replaced;
            ok = DBFWriteStringAttribute(h, row, f, text.constData());
        }
        if (!ok)
            throw EDbfError(QStringLiteral("Eroare la scrierea fisierului %1").arg(m_fileName));
    }
    ++m_records;
}

std::vector<std::pair<QString, int>> TDbfWriter::Replaced() const
{
    std::vector<std::pair<QString, int>> out;
    for (const Field& f : m_fields)
        if (f.replaced > 0)
            out.emplace_back(f.name, f.replaced);
    return out;
}

void TDbfWriter::Close()
{
    if (!m_handle)
        return;
    DBFClose(DBFHandle(m_handle));
    m_handle = nullptr;
    // The library names the file "<base>.dbf" whatever extension it was given.
    const QString made = createdName(m_fileName);
    if (made != m_fileName) {
        QFile::remove(m_fileName);
        if (!QFile::rename(made, m_fileName))
            throw EDbfError(QStringLiteral("Fisierul %1 nu poate fi creat").arg(m_fileName));
    }
}
