#pragma once
// Add-on libraries listed in the registry, loaded once when the main window is made.
#include <QString>
class TMainForm;
class QMenuBar;
class QWidget;
class TDataSet;

class TAddOnList {
public:
    void LoadFromRegistry() {}
    void MergeMainForms(TMainForm& form) { (void)form; }
    void NotifyChangeDB(const QString& workingDir) { (void)workingDir; }
    // A document window being made: each add-on with the entry gets the window and its
    // two tables and may give a menu to merge into the window's menu.
    void NotifyDocOutForm(QWidget& form, QMenuBar* menu, TDataSet* header, TDataSet* lines)
    {
        (void)form, (void)menu, (void)header, (void)lines;
    }
};

TAddOnList& AddOns();
