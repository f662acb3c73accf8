/*
 * Checks the built-in table list against known names, sizes and indexes, then writes that list to
 * a stream and reads it back. The reading must give an equal list, while a changed field type, a
 * changed name or a shortened stream must be noticed.
 */
#include "schema/stored_schema.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDataStream>

TEST(StoredSchema, HoldsEveryTableWithItsFieldsAndIndexes)
{
    const TVTables& s = StoredSchema();
    ASSERT_EQ(s.Count(), 46);
    EXPECT_EQ(s.Items(0).TableName, "Versiune.db");
    EXPECT_EQ(s.Items(42).TableName, "grila.DB");
    const TVTable* acces = s.Find("ACCES.db");
    ASSERT_NE(acces, nullptr);
    EXPECT_EQ(acces->Fields.size(), 47u);
    EXPECT_EQ(acces->Fields.back().Name, "Grila_discount");

    // Tables are looked up here both with and without an extension, and both forms must be found.
    const TVTable* stoc = s.Find("Stoc");
    ASSERT_NE(stoc, nullptr);
    ASSERT_EQ(stoc->Indexes.size(), 1u);
    // The primary index has an empty name, and its key fields stand in one text, separated by
    // semicolons.
    EXPECT_EQ(stoc->Indexes[0].Name, "");
    EXPECT_EQ(stoc->Indexes[0].Fields, "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent");
    EXPECT_EQ(stoc->Indexes[0].Options, vixPrimary | vixUnique);

    const TVTable* catalog = s.Find("Catalog.DB");
    ASSERT_EQ(catalog->Indexes.size(), 3u);
    EXPECT_EQ(catalog->Indexes[2].Name, "ByName");
    EXPECT_EQ(catalog->Indexes[2].Options, vixCaseInsensitive);
    ASSERT_NE(catalog->Field("Generic 1"), nullptr);
    EXPECT_EQ(catalog->Field("Generic 1")->Size, 15);

    const TVTable* firm = s.Find("Firmdata");
    ASSERT_NE(firm->Field("Cod fiscal"), nullptr);
    EXPECT_EQ(firm->Field("Cod")->FieldType, vftSmallint);
    EXPECT_EQ(s.Find("Clnpay")->Field("Nrcrt")->FieldType, vftAutoInc);
    EXPECT_EQ(s.Find("Offer")->Field("Header")->FieldType, vftMemo);
    EXPECT_EQ(s.Find("Offer")->Field("Header")->Size, 2);
    EXPECT_GE(s.Find("User")->Field("Psw")->Size, 100);  // a password hash fits
    EXPECT_EQ(s.Find("LockPass")->Field("Secundar")->Size, s.Find("User")->Field("Psw")->Size);
    EXPECT_TRUE(s.Find("Counter.DB")->Indexes.empty());
    EXPECT_NE(s.Find("TargetA"), nullptr);
}

TEST(TableDefinitions, StreamRoundTripAndEquality)
{
    const TVTables& s = StoredSchema();
    QByteArray bytes;
    {
        // The inner block ends the writer before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        s.WriteTo(out);
    }
    TVTables back;
    {
        QDataStream in(bytes);
        ASSERT_TRUE(back.ReadFrom(in));
    }
    EXPECT_TRUE(back.Equals(s));

    TVTables changed = s;
    // The copy must own its fields: if it shared them with s, both would change and still compare
    // equal.
    changed.Items(35).Fields[6].FieldType = vftString;  // Stoc.Cantitate
    EXPECT_FALSE(changed.Equals(s));
    // Starts again from s, so that the name is the sole difference.
    changed = s;
    changed.Items(1).TableName = "AESER.DB";  // names compare with letter case
    EXPECT_FALSE(changed.Equals(s));

    // A damaged stream is refused and leaves an empty list.
    for (int cut : {0, 1, 10, int(bytes.size()) / 2, int(bytes.size()) - 1}) {
        QDataStream in(bytes.left(cut));
        TVTables damaged;
        EXPECT_FALSE(damaged.ReadFrom(in)) << cut;
        // The longest cut lacks a single byte, so tables already read in full must be dropped too.
        EXPECT_EQ(damaged.Count(), 0) << cut;
    }
}
