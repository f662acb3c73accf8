#pragma once
// Memo text of Paradox tables, read from the table's ".MB" file.
//
// A memo field holds the leading part of the text followed by ten bytes that locate the
// whole text in the memo file: the block's file offset with an entry index in its lowest
// byte (4 bytes), the text length (4 bytes) and a modification number (2 bytes), all
// little-endian. The memo file is made of 4 KB blocks: a block of type 2 holds one text
// after a 9-byte head; a block of type 3 holds up to 64 small texts, located by 5-byte
// entries (offset / 16, length rounded up / 16, modification number, length % 16) that
// start 12 bytes into the block. The memo file of an encrypted table is encrypted as a
// whole, in pieces of 256 bytes, with the key of the table's header.
#include <QByteArray>
#include <QFile>
#include <QString>

class TParadoxMemoFile {
public:
    TParadoxMemoFile() = default;
    TParadoxMemoFile(const TParadoxMemoFile&) = delete;
    TParadoxMemoFile& operator=(const TParadoxMemoFile&) = delete;

    // Opens the memo file; false (with ErrorText) when it cannot be read. `encryption`: the
    // key of an encrypted table's header (0 for a plain table).
    bool Open(const QString& fileName, quint32 encryption = 0);
    bool IsOpen() const { return m_file.isOpen() || m_decrypted; }
    void Close();

    // The bytes of the memo whose field (with its ten trailing locator bytes) is `field`
    // of `len` bytes. A blank memo gives a null array. Throws std::runtime_error with a
    // plain explanation when the memo file is missing or does not hold the text.
    QByteArray Read(const char* field, int len);

    QString ErrorText;

private:
    qint64 fileSize() const { return m_decrypted ? m_plain.size() : m_file.size(); }
    // Up to `len` bytes from `pos` (fewer at the end of the file).
    QByteArray readAt(qint64 pos, qint64 len);

    QFile m_file;
    bool m_decrypted = false;
    QByteArray m_plain;  // the whole file, decrypted
};
