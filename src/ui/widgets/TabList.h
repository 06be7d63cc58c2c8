// The common shape of the Terminal tabs' lists: columns fitted to the width by an arrange rule,
// display flags kept in the terminal settings, and the "Arrange", "Header" and "Grid" commands.
// UI thread only.
#pragma once

#include <functional>
#include <vector>

#include "ui/widgets/GridListCtrl.h"

namespace fw::ui {

class TabList : public GridListCtrl {
  Q_OBJECT
 public:
  struct Layout {
    size_t flagsOffset;  // settings_layout::kFlags*
    int arrangeId;
    int headerId;
    int gridId;
    std::vector<GridListModel::Column> columns;
    // The column widths for a client width.
    std::function<std::vector<int>(int width)> widths;
    // The command a double click on a row runs ("View", "Modify"); 0 for none.
    int doubleClickId = 0;
    // The columns' natural widths in the desktop layout; none: `widths` there too.
    std::vector<int> desktopWidths = {};
  };

  TabList(core::SharedServerSettings& settings, Layout layout, QWidget* parent);

  int ArrangeCommand() const { return layout_.arrangeId; }
  void Arrange() override;
  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  Layout layout_;
};

}  // namespace fw::ui
