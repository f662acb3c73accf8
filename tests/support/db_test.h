#pragma once
// Database tests run once per engine: SQLite always, PostgreSQL when GP_TEST_PG names a
// server ("host=... port=... user=... [password=...]"). Each test gets a fresh working
// directory and private directory with TSTOCK and BNV_PRIV connected (PostgreSQL: a new
// database, dropped afterwards). Without GP_TEST_PG the PostgreSQL runs are skipped with a
// visible reason, except in CI (CI=true), where they fail.
//
//   class MyTest : public DbTest {};
//   TEST_P(MyTest, Something) { MakeTable("Stoc", "Cod A10, Cant N", "Cod"); ... }
//   INSTANTIATE_DB_TEST(MyTest);
#include "platform/db/dataset.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

enum class TestEngine { SQLite, PostgreSQL };
std::string TestEngineName(const ::testing::TestParamInfo<TestEngine>& info);

struct PgServer {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    bool valid = false;
};
// The server named by GP_TEST_PG (valid = false when unset).
PgServer TestPgServer();
// Creates an empty database with a unique name on the test server; returns its name.
QString CreateTestPgDatabase(const PgServer& server);
void DropTestPgDatabase(const PgServer& server, const QString& name);
// Writes the connection file naming that database into a working directory.
void WritePgConnectionFile(const QString& workingDir, const PgServer& server, const QString& database);

class DbTest : public ::testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    TestEngine Engine() const { return GetParam(); }
    bool IsPg() const { return GetParam() == TestEngine::PostgreSQL; }
    TDatabase& Db() const;    // TSTOCK
    TDatabase& Priv() const;  // BNV_PRIV
    // A second connection on the same database, as another program would hold it.
    TDatabase& OtherConnection(const QString& name = "OTHER");
    // Creates a table: fields as "Cod A10, Den A30, Val N", primary key fields "Cod;Den",
    // secondary indexes as TIndexDefs.
    void MakeTable(const QString& name, const QString& fields, const QString& primaryKey,
                   const TIndexDefs& secondary = {}, TDatabase* db = nullptr);
    // Runs SQL on TSTOCK and returns the first column of the first row.
    QVariant Scalar(const QString& sql, const QVariantList& params = {});

    std::unique_ptr<TestDir> m_dir;
    QString WorkingDir;
    QString PrivateDir;
    PgServer m_pg;
    QString m_pgDatabase;
    std::vector<std::unique_ptr<TDatabase>> m_others;
};

#define INSTANTIATE_DB_TEST(Suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(TestEngine::SQLite, TestEngine::PostgreSQL), \
                             TestEngineName)
