#pragma once
// The private folder next to the program: answer tables and the grid layout files.
#include <QString>
#include <QStringList>
#include <vector>

// Every grid layout file a window saves; `movedAtStart` marks the ones that older
// versions kept beside the program and that are moved into the private folder.
struct LayoutFileDef {
    const char* name;
    bool movedAtStart;
};
const std::vector<LayoutFileDef>& LayoutFiles();

bool DeleteFileIfExists(const QString& fileName);
bool MoveFileIfExists(const QString& from, const QString& to);

// Sets PrivateDir; on first use creates the folder and moves the old layout files in.
void SetupPrivateDir();
// Deletes every layout file so each window opens with its design-time columns.
void DeleteLayoutFiles(const QString& privateDir);
