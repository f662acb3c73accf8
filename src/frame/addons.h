#pragma once
// Add-on libraries listed in the registry, loaded once when the main window is made.
#include <QString>
class TMainForm;

class TAddOnList {
public:
    void LoadFromRegistry() {}
    void MergeMainForms(TMainForm& form) { (void)form; }
    void NotifyChangeDB(const QString& workingDir) { (void)workingDir; }
};

TAddOnList& AddOns();
