/*
 * Keeps the list's horizontal scroll range in step with the widest line handled by its own line
 * methods. AddLine and InsertLine can only raise the stored width m_widest, while DeleteLine may
 * lower it by measuring the lines that remain. Items put in through the inherited QListWidget
 * calls do not count until such a new measurement.
 */
#include "controls/tab_listbox.h"
#include "controls/program_utils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>

TTabListbox::TTabListbox(QWidget* parent)
    : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int TTabListbox::TabStopPixels() const
{
    // One tab stop at 32 dialog units, scaled by the control font against the system font.
    const int own = QFontMetrics(font()).averageCharWidth();
    const int system = QFontMetrics(QApplication::font()).averageCharWidth();
    const double ratio = system > 0 ? double(own) / system : 7.0;
    return int(DialogUnitsToPixels(32) * 1.6 * ratio);
}

int TTabListbox::LineWidth(const QString& line) const
{
    const QFontMetrics fm(font());
    // At least 1, because the loop divides by it.
    const int tab = qMax(1, TabStopPixels());
    int width = 0;
    const QStringList parts = line.split('\t');
    for (int i = 0; i < parts.size(); ++i) {
        // Moves to the next stop strictly beyond the current width: with tab 50, a width of 49
        // goes to 50 and a width of 50 to 100.
        if (i > 0)
            width = (width / tab + 1) * tab;
        width += fm.horizontalAdvance(parts[i]);
    }
    return width + fm.horizontalAdvance("xx");
}

void TTabListbox::grow(const QString& line)
{
    const int w = LineWidth(line);
    if (w > m_widest) {
        m_widest = w;
        applyExtent();
    }
}

void TTabListbox::applyExtent()
{
    horizontalScrollBar()->setRange(0, qMax(0, m_widest - viewport()->width()));
}

void TTabListbox::AddLine(const QString& line)
{
    addItem(line);
    grow(line);
}

void TTabListbox::InsertLine(int index, const QString& line)
{
    insertItem(index, line);
    grow(line);
}

void TTabListbox::DeleteLine(int index)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return;
    const int w = LineWidth(it->text());
    delete takeItem(index);
    // Only removing a line as wide as the widest can shrink the extent, so narrower ones skip the
    // full scan.
    if (SizeAfterDel && w >= m_widest) {
        m_widest = 0;
        for (int i = 0; i < count(); ++i)
            m_widest = qMax(m_widest, LineWidth(item(i)->text()));
        applyExtent();
    }
}
