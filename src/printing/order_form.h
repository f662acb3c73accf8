#pragma once
// The printout of one purchase order (`TComRForm`, "Comanda"): the header (number, date,
// supplier with address and fiscal code, remark) and one line per order line with the
// product code, name, unit and quantity. A supplier or article missing from its catalog
// prints under its bare code.
#include "platform/report/report.h"
#include "platform/report/report_data.h"

class QWidget;
class TDatabase;

class TComRForm {
public:
    TComRForm(TDatabase& db, double contor);
    TQuickRep Rep;
    // Fields: Cod, Denumire, UM, Cantitate.
    TMemoryDataSource Lines;
};

// The print settings dialog, then the order `contor` previewed or printed.
void PrintOrder(QWidget* owner, TDatabase& db, double contor);
