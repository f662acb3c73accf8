#pragma once
// The settings of the open database, kept in BNVDEF.INI of the working folder.
void LoadDefaults();
