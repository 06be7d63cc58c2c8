/*
 * Builds a list from a Layout record: the constructor adds its columns and fits them once, and
 * later OnCommand compares each id, a double click's included, with those of the layout.
 */
#include "ui/widgets/TabList.h"

#include <QMouseEvent>

namespace fw::ui {

// Bases are initialised first, so flagsOffset is read before layout_ takes the record by move; the
// body must then use layout_.
TabList::TabList(core::SharedServerSettings& settings, Layout layout, QWidget* parent)
    : GridListCtrl(settings, layout.flagsOffset, parent), layout_(std::move(layout)) {
  for (const auto& c : layout_.columns) model_.AddColumn(c.header, c.align);
  SetArrangeCommand(layout_.arrangeId);
  SetColumnsResizable(true);
  Arrange();
}

void TabList::Arrange() {
  const bool natural = Desktop() && !layout_.desktopWidths.empty();
  FitColumns(natural ? SpreadWidths(layout_.desktopWidths, ClientWidth()) : layout_.widths(ClientWidth()));
}

void TabList::OnCommand(int id) {
  if (id == layout_.arrangeId) Arrange();
  if (id == layout_.headerId) ToggleHeader();
  if (id == layout_.gridId) ToggleGrid();
}

void TabList::FillMenu(QMenu& menu) { AddLayoutItems(menu, layout_.arrangeId, layout_.headerId, layout_.gridId); }

void TabList::mouseDoubleClickEvent(QMouseEvent* event) {
  GridListCtrl::mouseDoubleClickEvent(event);
  if (layout_.doubleClickId != 0 && indexAt(event->position().toPoint()).isValid()) OnCommand(layout_.doubleClickId);
}

}  // namespace fw::ui
