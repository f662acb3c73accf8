/*
 * Sets up the BNV_PRIV folder under the program data directory, points the session database of the
 * same name at it, and holds the list of layout files that the setup moves and the reset deletes.
 * Directory strings must end in a slash, since file names are appended to them directly.
 */
#include "frame/private_dir.h"
#include "frame/settings_state.h"
#include "controls/program_utils.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const std::vector<LayoutFileDef>& LayoutFiles()
{
    static const std::vector<LayoutFileDef> files = {
        {"acitari.cfg", true},     {"acitariVal.cfg", true}, {"actneacit.cfg", true},
        {"actneacitVal.cfg", true}, {"catlook.cfg", true},   {"discgrila.cfg", true},
        {"clnlook.cfg", true},     {"docout.cfg", true},     {"furnlook.cfg", true},
        {"iniStock.cfg", true},    {"pacitari.cfg", true},   {"pactneacit.cfg", true},
        {"stocCom.cfg", true},     {"stocks.cfg", true},     {"stocksArticole.cfg", true},
        {"stocksPret.cfg", true},  {"benvor.cfg", true},     {"offer.cfg", true},
        {"offerc.cfg", false},
    };
    return files;
}

bool DeleteFileIfExists(const QString& fileName)
{
    // An absent file counts as success; false means that the removal itself failed.
    if (!QFileInfo::exists(fileName))
        return true;
    return QFile::remove(fileName);
}

bool MoveFileIfExists(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite, so an existing target gives false and both files stay.
    if (!QFileInfo::exists(from))
        return true;
    return QFile::rename(from, to);
}

void SetupPrivateDir()
{
    PrivateDir = ProgramDataDir() + "BNV_PRIV/";
    // The move is tied to creating the folder: once the folder exists, a layout file beside the
    // program stays there.
    if (!QFileInfo(PrivateDir).isDir()) {
        ForceDirectories(PrivateDir);
        for (const LayoutFileDef& f : LayoutFiles())
            if (f.movedAtStart)
                MoveFileIfExists(ProgramDir() + f.name, PrivateDir + f.name);
    }
    TDatabase& priv = Session().Database("BNV_PRIV");
    // With the directory already right the database is left alone; otherwise it is closed before
    // the path changes and reopened only if it was connected.
    if (priv.Directory() != PrivateDir) {
        const bool wasOpen = priv.Connected();
        priv.Close();
        priv.SetDirectory(PrivateDir);
        if (wasOpen)
            priv.Open();
    }
}

void DeleteLayoutFiles(const QString& privateDir)
{
    for (const LayoutFileDef& f : LayoutFiles())
        DeleteFileIfExists(privateDir + f.name);
}
