#pragma once
// Discount grids: a named table of discount percentages per article group (`grila`,
// `item_grila`). A client points to one grid by its number (`Client.Grila`); the issue
// editor and the offers take a line's discount from it with discountFor.
#include "frame/doc_outcome.h"

#include <QString>
#include <QVariant>

class TDatabase;

namespace GridMsg {
inline const char* CodeAndName = "Introduceti atît codul si denumirea grilei!";
}

// The discount percentage of the grid for an article group; 0 when the grid has no line
// for that group (or the grid does not exist).
double discountFor(TDatabase& db, int grid, const QString& group);

class TDiscountGrids {
public:
    explicit TDiscountGrids(TDatabase& db) : m_db(db) {}

    // Before a grid is posted: a number (blank or 0 is no number).
    TOutcome CheckGrid(const QVariant& number) const;
    // Before a grid line is posted: a group code.
    TOutcome CheckLine(const QString& group) const;
    // Deletes a grid with its lines, in one transaction.
    void DeleteGrid(int grid) const;
    // Deletes the lines of a grid (inside the caller's transaction: the grid's deletion).
    void DeleteLines(int grid) const;
    // Moves the lines of a grid whose number changed to the new number (inside the
    // caller's transaction), so that they stay with their grid.
    void RenumberLines(int oldGrid, int newGrid) const;

private:
    TDatabase& m_db;
};
