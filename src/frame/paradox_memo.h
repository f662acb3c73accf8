#pragma once
// Memo text of Paradox tables, read from the table's ".MB" file.
//
// A memo field holds the leading part of the text followed by ten bytes that locate the
// whole text in the memo file: the block's file offset with an entry index in its lowest
// byte (4 bytes), the text length (4 bytes) and a modification number (2 bytes), all
// little-endian. The memo file is made of 4 KB blocks: a block of type 2 holds one text
// after a 9-byte head; a block of type 3 holds up to 64 small texts, located by 5-byte
// entries (offset / 16, length rounded up / 16, modification number, length % 16) that
// start 12 bytes into the block.
#include <QByteArray>
#include <QFile>
#include <QString>

class TParadoxMemoFile {
public:
    TParadoxMemoFile() = default;
    TParadoxMemoFile(const TParadoxMemoFile&) = delete;
    TParadoxMemoFile& operator=(const TParadoxMemoFile&) = delete;

    // Opens the memo file; false (with ErrorText) when it cannot be read.
    bool Open(const QString& fileName);
    bool IsOpen() const { return m_file.isOpen(); }
    void Close() { m_file.close(); }

    // The bytes of the memo whose field (with its ten trailing locator bytes) is `field`
    // of `len` bytes. A blank memo gives a null array. Throws std::runtime_error with a
    // plain explanation when the memo file is missing or does not hold the text.
    QByteArray Read(const char* field, int len);

    QString ErrorText;

private:
    QFile m_file;
};
