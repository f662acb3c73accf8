#pragma once
// Every table of a firm's database as the program creates and checks it.
// `User.Psw` holds a salted password hash, so it is wider than a plain password.
#include "schema/table_definitions.h"

const TVTables& StoredSchema();
