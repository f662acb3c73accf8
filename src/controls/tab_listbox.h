#pragma once
// A list box whose lines may hold tabs, with a horizontal scroll extent that follows
// its widest line.
#include <QListWidget>

class TTabListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TTabListbox(QWidget* parent = nullptr);

    bool SizeAfterDel = true;

    void AddLine(const QString& line);
    void InsertLine(int index, const QString& line);
    void DeleteLine(int index);
    int HorizontalExtent() const { return m_widest; }
    // The width a line needs: its tabbed text plus the width of "xx".
    int LineWidth(const QString& line) const;
    int TabStopPixels() const;

private:
    void grow(const QString& line);
    void applyExtent();
    int m_widest = 0;
};
