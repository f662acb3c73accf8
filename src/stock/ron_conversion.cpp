/*
 * Turns a database's lei amounts into new lei, driven by one static list of tables, fields and
 * rules that supplies both the tables to lock and the UPDATE statements. ConvertToRon asks the
 * user and shows the result, while TRonConversion::Run does the work inside one transaction: lock,
 * copy, marker, updates, stock rebuild, commit. Helpers refuse by throwing TRonStop, which Run
 * turns into a refused outcome. The INI flag is written outside the transaction, so the marker
 * table decides whether a database counts as converted.
 */
#include "stock/ron_conversion.h"

#include "frame/daily_backup.h"
#include "frame/defaults.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "stock/stock_recalc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Compared with UPPER(currency), so it must stay in capitals to match.
const QString kLei = QStringLiteral("LEI");

// A refusal met on the way: the message and whether another workstation caused it.
struct TRonStop {
    QString Message;
    bool Busy = false;
};

TRonField always(const char* field) { return {QString::fromUtf8(field), TRonRule::Always, {}}; }
TRonField whenLei(const char* field, const char* currency)
{
    return {QString::fromUtf8(field), TRonRule::WhenLei, QString::fromUtf8(currency)};
}

// The new value of one field as SQL; "LEI" is bound once per use.
QString fieldExpr(const TRonField& f, QVariantList& params)
{
    // For 1234567 old lei the rounded form gives 12345.67, then 12346, then 123.46: dividing by
    // 100 twice with the rounding between them leaves two decimals.
    const QString name = QuoteIdent(f.Field);
    const QString rounded = QStringLiteral("GP_ROUND_EVEN(%1 / 100.0, 0) / 100.0").arg(name);
    switch (f.Rule) {
    case TRonRule::Always:
        return rounded;
    // A NULL currency fails the comparison and falls to ELSE, so such a row keeps its amount.
    case TRonRule::WhenLei:
        params << kLei;
        return QStringLiteral("CASE WHEN UPPER(%1) = ? THEN %2 ELSE %3 END").arg(QuoteIdent(f.Currency), rounded, name);
    case TRonRule::RateForeign:
        // A rate is lei per foreign unit, so it shrinks too: 36000 becomes 3.6. It stays
        // unrounded, as two decimals would lose too much of a small rate.
        params << kLei;
        return QStringLiteral("CASE WHEN UPPER(%1) = ? THEN %2 ELSE %2 / 10000.0 END").arg(QuoteIdent(f.Currency), name);
    }
    return name;
}

}  // namespace

const std::vector<TRonTable>& RonConversionTables()
{
    // Stoc is not listed because the recalculation rebuilds it from the converted lines;
    // lockOutOthers adds it by hand. A table added here is locked and converted with no other
    // change.
    static const std::vector<TRonTable> tables = {
        {"Target", {whenLei("Target", "Moneda")}},
        {"Splpay", {always("Suma")}},
        {"OfC_item", {whenLei("Price", "Currency"), whenLei("Val", "Currency")}},
        {"Of_item", {whenLei("Price", "Currency")}},
        {"Item_prof", {always("Pret_achizitie"), always("Pret_vinzare"), always("TVA")}},
        {"Item_out", {always("Pret_achizitie"), always("Pret_vinzare"), always("TVA"), always("Acciza")}},
        {"Item_in", {whenLei("Pret_achizitie_valuta", "Valuta"), always("Pret_achizitie_lei"), always("TVA")}},
        {"Curs", {{"Curs", TRonRule::RateForeign, "Valuta"}}},
        {"Clnpay", {always("Suma")}},
        {"Ch_agent", {always("Suma")}},
        {"Catalog", {whenLei("Pret_vinzare", "Moneda")}},
        {"Avit_out", {always("Pret_achizitie"), always("Pret_vinzare"), always("TVA"), always("Acciza")}},
        {"Avit_in", {whenLei("Pret_achizitie_valuta", "Valuta"), always("Pret_achizitie_lei"), always("TVA")}},
        // Lei amounts kept beside the ones above: they would otherwise stay in old lei.
        {"Client", {always("Limita_credit")}},
        {"Splvpay", {whenLei("Suma", "Valuta")}},
        {"TargetA", {whenLei("Target", "Moneda")}},
    };
    return tables;
}

// The database and settings are kept by reference and must outlive this object.
TRonConversion::TRonConversion(TDatabase& db, const TSettings& settings, QString workingDir, QDate today)
    : m_db(db), m_settings(settings), m_dir(IncludeTrailingPathDelimiter(std::move(workingDir))), m_today(today)
{
}

QString TRonConversion::BackupFolderFor(const QString& workingDir)
{
    // cleanPath drops the trailing separator, which would otherwise put the copy inside the
    // working folder: "/data/firm/" gives "/data/firmROL".
    return QDir::cleanPath(QFileInfo(workingDir).absoluteFilePath()) + "ROL";
}

bool TRonConversion::AlreadyConverted(TDatabase& db)
{
    if (!db.TableExists(QString::fromUtf8(kRonMarkerTable)))
        return false;
    // A marker table without rows does not count as a conversion.
    return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdent(QString::fromUtf8(kRonMarkerTable))))
               .toInt() > 0;
}

void TRonConversion::lockOutOthers()
{
    // SQLite: the write transaction already holds the database against every other writer.
    if (m_db.IsSQLite())
        return;
    // PostgreSQL: another program connected to this database is another user of it; the
    // tables are then locked against writers (readers, such as the dump, may go on).
    const int others = m_db.ScalarRaw(QStringLiteral(
        "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend'")).toInt();
    // Even an idle connection counts, since its program could write later.
    if (others > 0)
        throw TRonStop{QString::fromUtf8(kRonBusyMessage), true};
    QStringList names;
    for (const TRonTable& t : RonConversionTables())
        names << m_db.TableRef(t.Table);
    names << m_db.TableRef("Stoc");
    try {
        // NOWAIT makes a held lock fail at once instead of stalling the window. The locks last
        // until the transaction ends, so this must run inside it.
        m_db.ExecRaw(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE NOWAIT").arg(names.join(", ")));
    } catch (const EDBEngineError& e) {
        if (IsLockBusyError(e))
            throw TRonStop{QString::fromUtf8(kRonBusyMessage), true};
        throw;
    }
}

void TRonConversion::makeCopy(TRonConversionResult& result)
{
    try {
        // Stored straight into the caller's result, so the folder is still reported when a later
        // step fails.
        result.BackupDir = CopyWorkingDirectoryBeside(m_dir, BackupFolderFor(m_dir), AfterFileCopied);
    } catch (const EDailyBackup& e) {
        throw TRonStop{e.Message()};
    }
}

void TRonConversion::convertTables()
{
    int done = 0;
    for (const TRonTable& t : RonConversionTables()) {
        QVariantList params;
        QStringList sets;
        // Expressions and bound values are gathered in the same pass because the placeholders are
        // positional: OfC_item has two currency tests and binds "LEI" twice.
        for (const TRonField& f : t.Fields)
            sets << QuoteIdent(f.Field) + " = " + fieldExpr(f, params);
        m_db.Exec(QStringLiteral("UPDATE %1 SET %2").arg(QuoteIdent(t.Table), sets.join(", ")), params);
        // Runs while the transaction is still open, so the tables reported so far are not yet
        // committed.
        if (AfterTable)
            AfterTable(++done, t.Table);
    }
}

void TRonConversion::writeMarker(const QString& backupDir)
{
    const QString marker = QString::fromUtf8(kRonMarkerTable);
    if (!m_db.TableExists(marker))
        m_db.CreateTable(marker, ParseFieldDefs("Data D, Copie A255"), {});
    // The path is cut to the 255 characters the Copie field holds.
    m_db.Exec(QStringLiteral("INSERT INTO %1 (\"Data\", \"Copie\") VALUES (?, ?)").arg(QuoteIdent(marker)),
              {m_today, backupDir.left(255)});
}

bool TRonConversion::writeFlag() const
{
    TIniFile ini(DefaultsFileName(m_dir));
    return ini.WriteString(DefaultsIni::Permision, DefaultsIni::ConversionToRon, "1");
}

TRonConversionResult TRonConversion::Run()
{
    TRonConversionResult result;
    if (!m_db.Connected())
        m_db.Open();
    // The flag is written again here, so a run whose flag write failed after its commit can be
    // completed by starting the conversion once more.
    if (AlreadyConverted(m_db)) {
        result.FlagWritten = writeFlag();
        result.Outcome = TOutcome::Refused(QString::fromUtf8(kRonAlreadyDoneMessage));
        return result;
    }
    const int savedWait = m_db.WriteLockWaitMs;
    try {
        // The short wait is meant for opening the transaction; the caller's value returns right
        // after it.
        m_db.WriteLockWaitMs = LockWaitMs;
        TTransaction tr(m_db);
        m_db.WriteLockWaitMs = savedWait;
        lockOutOthers();
        // The copy comes before any change so that it holds the old amounts and no marker; the
        // marker then needs the folder name it yields.
        makeCopy(result);
        writeMarker(result.BackupDir);
        convertTables();
        TStockRecalc recalc(m_db, m_settings);
        recalc.LockWaitMs = LockWaitMs;
        const TRecalcResult rebuilt = recalc.Run();
        // The recalculation reports failure by its result, so it is thrown here to skip the
        // commit.
        if (!rebuilt.Ok())
            throw TRonStop{rebuilt.Outcome.Message(), rebuilt.Busy};
        tr.Commit();
    } catch (const TRonStop& stop) {
        result.Outcome = TOutcome::Refused(stop.Message);
        result.Busy = stop.Busy;
    } catch (const EDBEngineError& e) {
        result.Busy = IsLockBusyError(e);
        result.Outcome = TOutcome::Refused(result.Busy ? QString::fromUtf8(kRonBusyMessage) : e.FullText());
    } catch (const std::exception& e) {
        result.Outcome = TOutcome::Refused(QString::fromUtf8(e.what()));
    }
    // Needed again for when opening the transaction throws before the value is put back.
    m_db.WriteLockWaitMs = savedWait;
    if (!result.Ok()) {
        // The marker table may have gone with the rollback.
        m_db.InvalidateCatalog();
        return result;
    }
    // Only after the commit: a flag set earlier could outlive a rollback. A failed write leaves
    // the outcome successful.
    result.FlagWritten = writeFlag();
    return result;
}

TRonConversionResult ConvertToRon(QWidget* owner, TDatabase& db, const TSettings& settings, const QString& workingDir)
{
    Q_UNUSED(owner);
    TRonConversionResult result;
    if (MessageDlg(QString::fromUtf8(kRonConfirmMessage), mtConfirmation, mbYesNo) != mrYes) {
        result.Outcome = TOutcome::Refused(QString());
        return result;
    }
    TRonConversion conversion(db, settings, workingDir, QDate::currentDate());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the closed question and the cursor repaint before the long work blocks the event loop.
    QApplication::processEvents();
    try {
        result = conversion.Run();
    } catch (...) {
        // Run can still throw from opening the database or reading the marker, and override
        // cursors stack, so each one set must be taken off.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // Tested before the outcome because an already converted database is refused yet has its flag
    // written.
    if (result.FlagWritten)
        LoadDefaults();  // the menu item hides itself
    if (!result.Ok()) {
        MessageDlg(result.Outcome.Message(), result.Busy ? mtWarning : mtError, mbOK);
        return result;
    }
    // Only a warning: the amounts are already committed, so the success message still follows.
    if (!result.FlagWritten)
        MessageDlg("Nu pot scrie fisierul " + DefaultsFileName(workingDir), mtWarning, mbOK);
    MessageDlg(QString::fromUtf8(kRonDoneMessage), mtInformation, mbOK);
    return result;
}
