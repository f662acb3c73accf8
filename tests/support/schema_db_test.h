#pragma once
// A fresh working directory holding the whole stored schema, on each engine.
//
//   class MyTest : public SchemaDbTest {};
//   TEST_P(MyTest, Something) { ... Db() has every table ... }
//   INSTANTIATE_DB_TEST(MyTest);
#include "schema/database_validator.h"
#include "support/db_test.h"

class SchemaDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CreateStoredSchema(Db());
    }
};
