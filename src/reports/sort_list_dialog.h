#pragma once
// "Ordinea de sortare": the order in which the articles of one group are sorted in the
// total stock reports ("Denumire", "Descriere"), changed with "&Sus" and "&Jos" or by
// dragging an item onto another.
#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The order itself, without the window.
class TSortOrder {
public:
    TSortOrder();
    QStringList Items;  // "Denumire", "Descriere" in the order chosen
    // One place up or down; nothing at the first (last) place. Answers the item's new place.
    int MoveUp(int index);
    int MoveDown(int index);
    // Dropping item `from` onto item `onto` moves it to that place; onto -1 (below the
    // last item) or an index outside does nothing. Answers the moved item's place.
    int MoveTo(int from, int onto);
    // " C.Denumire, C.Descriere": each item as " C." + item, separated by ",".
    QString Text() const;
};

// The list: dragging within it moves items; near its top or bottom edge a 100 ms timer
// scrolls it one item per tick while the pointer is there.
class TSortListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TSortListBox(QWidget* parent);
    std::function<void(int from, int onto)> OnMove;
    QTimer* ScrollTimer = nullptr;
    int ScrollStep = 0;  // -1 up, +1 down, 0 still

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TSortListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSortListDlg(QWidget* owner);
    void UpClick();
    void DownClick();
    // Moves the item at `from` onto the place of the item at `onto` (a drop).
    void DropOn(int from, int onto);
    const TSortOrder& Order() const { return m_order; }

    QLabel* Label = nullptr;
    TSortListBox* LB = nullptr;
    QPushButton* UpBtn = nullptr;
    QPushButton* DownBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void fill(int current);
    TSortOrder m_order;
};

// Runs the dialog; on OK answers True with the items in the order chosen.
bool AskSortOrder(QWidget* owner, QStringList& order);
