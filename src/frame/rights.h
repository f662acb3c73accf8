#pragma once
class TMainForm;
// Sets the menu from the logged-in level's rights; `active` tells whether a database is open.
void ApplyRights(TMainForm& form, bool active);
