#pragma once

#include <wx/dynarray.h>

class wxFlexGridSizer;
class wxSizer;
class wxWindow;

// Grids of different windows that line up column by column, as one grid
// would: each cell of a grid's first row stands in a column sizer of its
// own, which can be widened to the width of the same column of the other
// grid. The grids' gaps between columns must be the same.

// Adds `cell` to the first row of `grid` in a column sizer, placed as
// `flags` (alignment only) would place it in the grid itself.
void AddColumnHead(wxFlexGridSizer* grid, wxWindow* cell, int flags);
void AddColumnHead(wxFlexGridSizer* grid, wxSizer* cell, int flags);

// The width each column of `grid` needs.
wxArrayInt ColumnWidths(wxFlexGridSizer* grid);

// The wider of each column of `a` and `b`.
wxArrayInt WiderColumns(const wxArrayInt& a, const wxArrayInt& b);

// Makes each column of `grid` at least `widths` wide; its first row holds
// column sizers (AddColumnHead).
void WidenColumns(wxFlexGridSizer* grid, const wxArrayInt& widths);
