#include "frame/paradox_memo.h"

#include <stdexcept>

namespace {
quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
}  // namespace

bool TParadoxMemoFile::Open(const QString& fileName)
{
    m_file.close();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        ErrorText = m_file.errorString();
        return false;
    }
    return true;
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
    if (size <= quint32(leader))
        return QByteArray(field, int(size));
    if (!m_file.isOpen())
        throw std::runtime_error("fisierul memo (.MB) lipseste");
    const qint64 block = qint64(locator & 0xffffff00u);
    const int index = int(locator & 0xff);
    if (block == 0 || block + 12 > m_file.size())
        throw std::runtime_error("textul memo nu se afla in fisierul .MB");
    if (!m_file.seek(block))
        throw std::runtime_error("fisierul .MB nu poate fi citit");
    QByteArray head = m_file.read(12);
    if (head.size() < 3)
        throw std::runtime_error("fisierul .MB este trunchiat");
    const unsigned char type = static_cast<unsigned char>(head[0]);
    qint64 start = 0;
    if (type == 2) {
        if (index != 0xff || head.size() < 9 || le32(head.constData() + 3) != size)
            throw std::runtime_error("blocul memo din fisierul .MB nu corespunde inregistrarii");
        start = block + 9;
    } else if (type == 3) {
        if (index > 63 || !m_file.seek(block + 12 + qint64(index) * 5))
            throw std::runtime_error("blocul memo din fisierul .MB nu corespunde inregistrarii");
        const QByteArray entry = m_file.read(5);
        if (entry.size() < 5)
            throw std::runtime_error("fisierul .MB este trunchiat");
        const auto* e = reinterpret_cast<const unsigned char*>(entry.constData());
        if (quint32((int(e[1]) - 1) * 16 + e[4]) != size)
            throw std::runtime_error("blocul memo din fisierul .MB nu corespunde inregistrarii");
        start = block + qint64(e[0]) * 16;
    } else {
        throw std::runtime_error("textul memo indica un bloc gol al fisierului .MB");
    }
    if (start + qint64(size) > m_file.size() || !m_file.seek(start))
        throw std::runtime_error("fisierul .MB este trunchiat");
    QByteArray data = m_file.read(qint64(size));
    if (data.size() != int(size))
        throw std::runtime_error("fisierul .MB este trunchiat");
    return data;
}
