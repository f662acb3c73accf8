#pragma once
// Program-wide state every window reads: the open database, the private folder and
// the logged-in user.
#include <QString>

extern QString WorkingDir;        // database folder with a trailing '/', empty while none is open
extern QString PrivateDir;        // private folder of answer tables and grid layouts, trailing '/'
extern QString CurrentUserCode;   // the user's initials (up to 3 characters)
extern QString CurrentUserName;
extern int CurrentUserLevel;      // 0 administrator, 1 secretary, 2 sales agent
// The registry key of this product: values live under "Software\\Marovent\\" + it.
extern QString RegistryProductKey;
