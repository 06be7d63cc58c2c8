// The base of every list: an owner-drawn report list with optional grid lines and header,
// prices coloured by the row's icon and cells shortened with "..." to fit. UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QAction>
#include <QList>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

#include "core/ServerSettings.h"

namespace fw::ui {

inline constexpr int32_t kFlagHeaderHidden = 0x100;
inline constexpr int32_t kFlagGrid = 0x10;
// The background of a marked row.
inline const QColor kMarkedRowColour(255, 224, 140);

class GridListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    QString header;
    Qt::Alignment align;
  };
  struct Row {
    std::vector<QString> cells;
    int icon = -1;
    int32_t data = 0;  // the row's item data (a ticket, a news id)
  };

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void AddColumn(const QString& header, Qt::Alignment align);
  // Owner-data mode: the rows are not stored; `source` gives a row when it is drawn or read.
  // SetVirtualCount sets how many there are and has every shown row asked again. The stored-row
  // operations below do nothing in this mode.
  using RowSource = std::function<Row(int row)>;
  void SetRowSource(RowSource source);
  void SetVirtualCount(int count);
  void InsertRow(int row, const QString& text, int icon);
  void RemoveRow(int row);
  void Clear();
  void SetText(int row, int column, const QString& text);
  void SetIcon(int row, int icon);
  void SetItemData(int row, int32_t data);
  QString Text(int row, int column) const;
  int Icon(int row) const;
  int32_t ItemData(int row) const;
  Qt::Alignment Align(int column) const { return columns_[size_t(column)].align; }

 private:
  Row VirtualRow(int row) const;

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  RowSource source_;
  int virtualCount_ = 0;
};

// One column as the user left it, for a workspace to keep: its width in pixels and whether it
// is shown.
struct ColumnState {
  int width = 0;
  bool visible = true;
  bool operator==(const ColumnState&) const = default;
};

class GridListCtrl : public QTableView {
  Q_OBJECT
 public:
  // The display flags are kept in `settings` at `flagsOffset` (settings_layout::kFlags*): read
  // here, written back when the list goes. kUnstoredFlags: a list of ours that the settings file
  // has no word for starts with the default flags and keeps them for its own life only.
  static constexpr size_t kUnstoredFlags = size_t(-1);
  GridListCtrl(core::SharedServerSettings& settings, size_t flagsOffset, QWidget* parent = nullptr);
  ~GridListCtrl() override;

  int32_t Flags() const { return flags_; }
  GridListModel& Model() { return model_; }
  int RowCount() const { return model_.rowCount(); }
  // The first selected row, or -1.
  int SelectedIndex() const;
  void SelectRow(int row);

  core::SharedServerSettings& Settings() const { return settings_; }

  // The width the rows get: the viewport's, also while the list is hidden (a hidden list's
  // viewport is laid out only when it shows).
  int ClientWidth() const;
  // Rows that fit the visible area without scrolling.
  int RowsPerPage() const;

  void ToggleHeader();
  void ToggleGrid();

  // Every column's width and visibility, in column order.
  QList<ColumnState> Columns() const;
  // Applies the states in column order: states beyond the columns are ignored, columns beyond the
  // states keep theirs, widths are bounded and one column always stays shown. The widths then stay
  // until the user chooses "Arrange".
  void SetColumns(const QList<ColumnState>& columns);
  // Whether the user may drag the column dividers (Market Watch refuses).
  void SetColumnsResizable(bool on);

  // The desktop arrangement of this list: the header shown (the stored flag keeps the compact
  // layout's choice), a header menu that shows and hides columns, "Export to CSV" at the end of
  // the context menu, a horizontal scroll bar when the columns are wider than the list, and
  // column widths that the list's own arranging leaves alone once the user set them.
  void UseDesktopLayout();
  bool Desktop() const { return desktop_; }
  // Whether the user (or SetColumns) set the widths since the last "Arrange" from the menu.
  bool UserSizedColumns() const { return userSized_; }

  // "Export to CSV": asks for a file name and writes the list there (ExportCsv). The same action
  // may go into the main window's menus.
  QAction* ExportCsvAction() const { return exportCsv_; }
  // Puts the export action at the end of the context menu (UseDesktopLayout does it; Market Watch
  // is given it this way, as its columns stay fixed).
  void SetExportInMenu(bool on) { exportInMenu_ = on; }
  // What the list shows as CSV (RFC 4180, UTF-8, CRLF): a header row of the shown columns, then
  // every row that is not hidden, the cells' whole texts.
  QByteArray CsvBytes() const;
  // Writes CsvBytes to `file` through the atomic rewrite, away from the UI thread; a failure is
  // shown with the file's name. exportFinished follows either way.
  void ExportCsv(const QString& file);

  // Per-cell hooks of the derived lists.
  virtual bool SuppressGridLeft(int row, int column) const;
  virtual bool SkipText(int row, int column) const;
  // A cell whose text is drawn grey, without the direction colour (a price no longer live).
  virtual bool Greyed(int row, int column) const;
  // A row drawn on the attention colour (an event the user has not looked at yet).
  virtual bool Marked(int row) const;
  virtual QString CellText(int row, int column, int width, int margin, const QFontMetrics& metrics) const;

  // The text cut from the end until margin + text + "..." fits `width`.
  static QString Ellipsize(const QString& text, int width, int margin, const QFontMetrics& metrics);

  // Each list lays out its columns (the posted Arrange command).
  virtual void Arrange() {}
  // Sets the column widths with redrawing off, unless the current ones already add up to the
  // client width.
  void FitColumns(const std::vector<int>& widths);
  void PostArrange();
  // A command of the list's menu, run later from the event loop as a posted command would be.
  void PostCommand(int id);
  virtual void OnCommand(int id);

  // Each list fills its own context menu and sets the item states before it shows.
  virtual void FillMenu(QMenu& menu) = 0;

 signals:
  void exportFinished(const QString& file, bool ok);
  // A column was resized, shown or hidden by the user (or by SetColumns).
  void columnsChanged();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // In the desktop layout the columns follow the list's width (a scroll bar appearing, a dock
  // resized) until the user sizes them.
  bool viewportEvent(QEvent* event) override;
  // Menu items that run OnCommand(id); the checkable ones show `checked`.
  QAction* AddItem(QMenu& menu, const QString& text, int id, bool enabled = true);
  QAction* AddCheckItem(QMenu& menu, const QString& text, int id, bool checked);
  // "Arrange", "Header" and "Grid" with their check marks, as every list ends its menu.
  void AddLayoutItems(QMenu& menu, int arrangeId, int headerId, int gridId);
  // The list's "Arrange" command: chosen from the menu it also gives the columns back to the
  // list's own arranging.
  void SetArrangeCommand(int id) { arrangeId_ = id; }
  // Desktop widths from the shown columns' natural widths `weights` (hidden ones get 0): in a
  // wider list shared out in proportion, the last shown column taking what rounding leaves; in
  // a narrower one the natural widths themselves.
  std::vector<int> SpreadWidths(const std::vector<int>& weights, int width) const;

  core::SharedServerSettings& settings_;
  const size_t flagsOffset_;
  int32_t flags_;
  GridListModel model_;

 private:
  void ShowColumnsMenu(const QPoint& pos);
  void ChooseExportFile();

  bool desktop_ = false;
  int32_t compactHeaderBit_ = 0;  // the stored header flag, written back as it was read
  bool userSized_ = false;
  bool fitting_ = false;  // the list itself is setting widths
  bool exportInMenu_ = false;
  int arrangeId_ = 0;
  QAction* exportCsv_ = nullptr;
};

}  // namespace fw::ui
