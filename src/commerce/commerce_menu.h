#pragma once
// Wires the main menu's handler names to the payment windows.
class TMainForm;

void RegisterCommerceHandlers(TMainForm& form);
