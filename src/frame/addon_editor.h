#pragma once
// The editor of the add-on list "Module Qarlin3": the modules listed with their paths,
// "&Adauga" (a module chosen from disk, its name read from its metadata without loading
// it), "&Sterge" and "OK" (the whole list written in one go). Changes take effect at the
// next start of the program.
#include "frame/addons.h"

#include <QDialog>
#include <functional>
#include <vector>

class QPushButton;
class TTabListbox;

// The list being edited, apart from the window.
class TAddOnEditing {
public:
    TAddOnEditing();  // starts from the stored list
    const std::vector<TAddOnEntry>& Entries() const { return m_entries; }
    bool Changed() const { return m_changed; }
    // Adds the module at `path`; the refusal's text when it is not a module of the program
    // or is already in the list (by name or by path), else empty.
    QString Add(const QString& path);
    void Remove(int index);
    // Writes the list; false when it could not be written (the stored list then stays).
    bool Save();

private:
    std::vector<TAddOnEntry> m_entries;
    bool m_changed = false;
};

class TAddOnEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddOnEditDlg(QWidget* owner = nullptr);
    TAddOnEditing& Editing() { return m_editing; }
    void AddClick();
    void DeleteClick();
    void OKClick();

    TTabListbox* List = nullptr;
    QPushButton* AddBtn = nullptr;     // "&Adauga"
    QPushButton* DeleteBtn = nullptr;  // "&Sterge"
    QPushButton* OKBtn = nullptr;
    // Chooses the module's file ("Selecteaza modulul Benvor add-on"); empty when cancelled.
    std::function<QString(QWidget* owner)> ChooseFile;

private:
    void showList();
    TAddOnEditing m_editing;
};

// The menu's "Module Au&xiliare".
void ShowAddOnEditor(QWidget* owner);
