#pragma once
// The data fix run at start: the issue half of a transfer between warehouses gets the
// explanation "Transfer" of its receipt half.
#include "platform/db/qbe.h"

// The statement, line by line.
QStringList QBETransferText();
// Sets a QBE dataset up as the start-up form's `QBETransfer` (database TSTOCK, QBE
// language, blanks as zero, no auxiliary tables, Paradox answer, not live, the text above).
void SetupQBETransfer(TQBE& qbe);
