// Delegate and transport data in TRANSPORT.TXT.
#include "printing/transport_data.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Writes transport data to a temporary folder and reads it back, checking both the answer of
// ReadTransport and the record it fills. The answer is true only when the file exists and its
// Include switch is on; otherwise the caller's record keeps what it held. Two tests also work on
// the file's text directly, to fix its section and key names.
TEST(TransportData, MissingFileGivesNothing)
{
    TestDir dir;
    TTransportData d;
    d.Name = "kept";
    EXPECT_FALSE(ReadTransport(dir.path(), d));
    EXPECT_EQ(d.Name, "kept");
}

TEST(TransportData, RoundTripWithDiacritics)
{
    TestDir dir;
    const TTransportData written{true, QString::fromUtf8("Ștefan Ionescu-Răzvan"), "AX", "123456",
                                 QString::fromUtf8("B-99-ȚĂR"), "12.05.2024"};
    ASSERT_TRUE(WriteTransport(dir.path(), written));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("TRANSPORT.TXT")));
    TTransportData read;
    EXPECT_TRUE(ReadTransport(dir.path(), read));
    EXPECT_EQ(read, written);
}

TEST(TransportData, IncludeOffKeepsTheValuesInTheFileButReturnsNone)
{
    // WriteTransport stores the fields even with Include off, so the texts are not lost while
    // printing them is switched off.
    TestDir dir;
    ASSERT_TRUE(WriteTransport(dir.path(), {false, "Pop", "AB", "1", "CJ-01-ABC", "1.1.2024"}));
    TTransportData read;
    read.Means = "before";
    EXPECT_FALSE(ReadTransport(dir.path(), read));
    EXPECT_EQ(read.Means, "before");
    EXPECT_TRUE(read.Name.isEmpty());
    QFile f(QDir(dir.path()).filePath("TRANSPORT.TXT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("[Expeditie]"));
    EXPECT_TRUE(text.contains("Include=0"));
    EXPECT_TRUE(text.contains("MijlocTransport=CJ-01-ABC"));
}

TEST(TransportData, FileNameWithOtherLetterCase)
{
    TestDir dir;
    // On a file system that tells letter case apart, the reader has to find this file although it
    // writes the name in capitals.
    QFile f(QDir(dir.path()).filePath("transport.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Expeditie]\nInclude=1\nNume=Ana\nDataTransport=3.3.2024\n");
    f.close();
    TTransportData read;
    EXPECT_TRUE(ReadTransport(dir.path(), read));
    EXPECT_EQ(read.Name, "Ana");
    EXPECT_EQ(read.Date, "3.3.2024");
    // A key absent from the file gives an empty text and does not make the read fail.
    EXPECT_TRUE(read.CardSeries.isEmpty());
}
