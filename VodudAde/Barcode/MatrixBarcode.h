#pragma once
// A square two-dimensional symbol of size × size modules.
#include <QList>

namespace VodudAde {

class MatrixBarcode {
public:
    int size = 0;
    QList<bool> cells;  // rows from the top, each left to right; true for dark
    int quiet = 0;      // light margin in modules on every side

    MatrixBarcode() = default;
    MatrixBarcode(int size, QList<bool> cells, int quiet) : size(size), cells(std::move(cells)), quiet(quiet) {}

    // The module at (column, row), both from 0 to size − 1.
    bool operator()(int column, int row) const { return cells[qsizetype(row) * size + column]; }

    bool operator==(const MatrixBarcode&) const = default;
};

} // namespace VodudAde
