#pragma once
// Wires the main menu's handler names to the catalog, stock and document windows.
class TMainForm;

void RegisterDocumentHandlers(TMainForm& form);
