/*
 * Fetches the text of one memo field, from the record itself when it fits there and otherwise from
 * the memo file, checking the block against the record's locator before any text is returned. A
 * plain file is read piece by piece; an encrypted one is decrypted whole into m_plain by Open.
 * readAt and fileSize hide that difference, so Read works the same way for both.
 */
#include "frame/paradox_memo.h"

#include <stdexcept>

// pxlib's own decryption of memo file pieces (it decrypts the data blocks the same way).
extern "C" void px_decrypt_mb_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize);

namespace {
quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
}  // namespace

bool TParadoxMemoFile::Open(const QString& fileName, quint32 encryption)
{
    Close();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        ErrorText = m_file.errorString();
        return false;
    }
    if (encryption != 0) {
        m_plain = m_file.readAll();
        m_file.close();
        // Rounds down to whole 256-byte pieces: of 5000 bytes, 4864 are decrypted in place and the
        // last 136 stay as read.
        const qint64 whole = m_plain.size() & ~qint64(0xff);
        if (whole > 0)
            px_decrypt_mb_block(reinterpret_cast<unsigned char*>(m_plain.data()), reinterpret_cast<unsigned char*>(m_plain.data()),
                                encryption, static_cast<unsigned long>(whole));
        m_decrypted = true;
    }
    return true;
}

void TParadoxMemoFile::Close()
{
    m_file.close();
    m_plain.clear();
    m_decrypted = false;
}

QByteArray TParadoxMemoFile::readAt(qint64 pos, qint64 len)
{
    if (m_decrypted)
        return pos < 0 || pos > m_plain.size() ? QByteArray() : m_plain.mid(pos, len);
    if (!m_file.seek(pos))
        return QByteArray();
    return m_file.read(len);
}

QByteArray TParadoxMemoFile::Read(const char* field, int len)
{
    if (len <= 10)
        throw std::runtime_error("camp memo prea scurt");
    const int leader = len - 10;
    const quint32 locator = le32(field + leader);
    const quint32 size = le32(field + leader + 4);
    if (size == 0)
        return QByteArray();
    // A short text lies complete in the record, so this comes before the IsOpen check and needs no
    // memo file. With len = 20 the leader is 10 bytes, and a size of 8 is answered here.
    if (size <= quint32(leader))
        return QByteArray(field, int(size));
    if (!IsOpen())
        throw std::runtime_error("fisierul memo (.MB) lipseste");
    // A locator of 0x00001003 means the block at offset 0x1000 and entry 3.
    const qint64 block = qint64(locator & 0xffffff00u);
    const int index = int(locator & 0xff);
    if (block == 0 || block + 12 > fileSize())
        throw std::runtime_error("textul memo nu se afla in fisierul .MB");
    QByteArray head = readAt(block, 12);
    if (head.size() < 3)
        throw std::runtime_error("fisierul .MB este trunchiat");
    const unsigned char type = static_cast<unsigned char>(head[0]);
    qint64 start = 0;
    if (type == 2) {
        // A single-text block has no entries, which index 0xff marks; its own length must match
        // the record's.
        if (index != 0xff || head.size() < 9 || le32(head.constData() + 3) != size)
            throw std::runtime_error("blocul memo din fisierul .MB nu corespunde inregistrarii");
        start = block + 9;
    } else if (type == 3) {
        if (index > 63)
            throw std::runtime_error("blocul memo din fisierul .MB nu corespunde inregistrarii");
        const QByteArray entry = readAt(block + 12 + qint64(index) * 5, 5);
        if (entry.size() < 5)
            throw std::runtime_error("fisierul .MB este trunchiat");
        const auto* e = reinterpret_cast<const unsigned char*>(entry.constData());
        // The length is rebuilt from its two parts: e[1] = 3 and e[4] = 5 give 2 * 16 + 5 = 37.
        if (quint32((int(e[1]) - 1) * 16 + e[4]) != size)
            throw std::runtime_error("blocul memo din fisierul .MB nu corespunde inregistrarii");
        start = block + qint64(e[0]) * 16;
    } else {
        throw std::runtime_error("textul memo indica un bloc gol al fisierului .MB");
    }
    // Compared in 64 bits, before the size is narrowed to int below.
    if (start + qint64(size) > fileSize())
        throw std::runtime_error("fisierul .MB este trunchiat");
    QByteArray data = readAt(start, qint64(size));
    if (data.size() != int(size))
        throw std::runtime_error("fisierul .MB este trunchiat");
    return data;
}
