#include "frame/database_startup.h"

bool OpenDatabaseAtStart(QWidget* owner, QString& validatedDir)
{
    Q_UNUSED(owner);
    validatedDir.clear();
    return false;
}
