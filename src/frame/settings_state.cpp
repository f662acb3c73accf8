/*
 * Gives the program-wide settings their definitions and starting values: empty texts and level 0.
 */
#include "frame/settings_state.h"

QString WorkingDir;
QString PrivateDir;
QString CurrentUserCode;
QString CurrentUserName;
int CurrentUserLevel = 0;
QString RegistryProductKey;
