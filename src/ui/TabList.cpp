/*
 * Builds and runs a list from its Layout: the columns, the width rule, the command ids and the
 * place of the stored display flags. The flags are read on construction and written back on
 * destruction.
 */
#include "ui/TabList.h"

#include <numeric>

namespace fw::ui {

TabList::TabList(Layout layout, QWidget* parent)
    : GridListCtrl(StoredFlags(layout.flagsOffset), parent), layout_(std::move(layout)) {
  for (const auto& c : layout_.columns) model_.AddColumn(c.header, c.align);
  Arrange();
}

TabList::~TabList() { StoreFlags(layout_.flagsOffset, flags_); }

void TabList::Arrange() {
  const int w = ClientWidth();
  const std::vector<int> widths = layout_.widths(w);
  int current = 0;
  for (int c = 0; c < int(widths.size()); ++c) current += columnWidth(c);
  // Only the sum is compared, so columns dragged to other widths stay as they are while they still
  // fill the client exactly.
  if (current == w) return;
  setUpdatesEnabled(false);
  for (int c = 0; c < int(widths.size()); ++c) setColumnWidth(c, widths[size_t(c)]);
  setUpdatesEnabled(true);
  viewport()->update();
}

void TabList::OnCommand(int id) {
  if (id == layout_.arrangeId) Arrange();
  if (id == layout_.headerId) ToggleHeader();
  if (id == layout_.gridId) ToggleGrid();
}

void TabList::FillMenu(QMenu& menu) { AddLayoutItems(menu, layout_.arrangeId, layout_.headerId, layout_.gridId); }

}  // namespace fw::ui
