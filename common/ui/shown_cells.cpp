/*
 * Keeps each cell's latest digest and empties the full map only when a cell new to it arrives.
 */
#include "shown_cells.h"

void CShownCells::Record(int row, int column, uint64_t digest) {
  if (cells_.size() >= kMaxCells && !cells_.count(Key(row, column))) cells_.clear();
  cells_[Key(row, column)] = digest;
}

bool CShownCells::Shows(int row, int column, uint64_t digest) const {
  const auto it = cells_.find(Key(row, column));
  return it != cells_.end() && it->second == digest;
}
