#pragma once
// A password edit: shows '#' for every character typed and holds at most 15.
#include <QLineEdit>

class TPasswordEdit : public QLineEdit {
public:
    explicit TPasswordEdit(QWidget* parent = nullptr);
};
