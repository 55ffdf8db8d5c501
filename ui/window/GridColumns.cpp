#include "GridColumns.h"

#include <wx/sizer.h>

#include <algorithm>

namespace {

// What of `flags` a column sizer places its cell by: across the
// column. The grid places the column sizer by all of them.
int Across(int flags) { return flags & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT); }

}  // namespace

void AddColumnHead(wxFlexGridSizer* grid, wxWindow* cell, int flags) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(cell, 0, Across(flags), 0);
  grid->Add(column, 0, flags, 0);
}

void AddColumnHead(wxFlexGridSizer* grid, wxSizer* cell, int flags) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(cell, 0, Across(flags), 0);
  grid->Add(column, 0, flags, 0);
}

wxArrayInt ColumnWidths(wxFlexGridSizer* grid) {
  grid->CalcMin();
  return grid->GetColWidths();
}

wxArrayInt WiderColumns(const wxArrayInt& a, const wxArrayInt& b) {
  wxArrayInt wider = a.size() >= b.size() ? a : b;
  for (size_t c = 0; c < std::min(a.size(), b.size()); ++c) wider[c] = std::max(a[c], b[c]);
  return wider;
}

void WidenColumns(wxFlexGridSizer* grid, const wxArrayInt& widths) {
  const size_t columns = std::min<size_t>(widths.size(), grid->GetEffectiveColsCount());
  for (size_t c = 0; c < columns; ++c) {
    wxSizer* column = grid->GetItem(c)->GetSizer();
    // No height: the row stays as high as its cell.
    if (column) column->Add(widths[c], 0);
  }
}
