/*
 * Shows a table of text rows as a list that paints its own cells and manages its own column
 * widths, header, grid and menus. The model serves either stored rows or rows fetched from a
 * callback, depending on whether a row source is set. The delegate reads that model while painting
 * and asks the list's virtual hooks how to treat a cell. Layout requests are mostly posted to
 * Arrange, for which FitColumns and SpreadWidths do the arithmetic. Two flags guard the widths:
 * fitting_ marks changes made by code, and userSized_ stops automatic fitting in the desktop
 * layout. Display flags are read on construction and written back on destruction, so the settings
 * object must outlive the list.
 */
#include "ui/widgets/GridListCtrl.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include <thread>

#include "core/Files.h"
#include "core/ServerSettings.h"
#include "report/StatementCsv.h"
#include "ui/base/Icons.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiFonts.h"

namespace fw::ui {

// ---- model

int GridListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent has no children, which Qt expects of table models.
  if (parent.isValid()) return 0;
  return source_ ? virtualCount_ : int(rows_.size());
}
int GridListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant GridListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return Text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Align(index.column()) | Qt::AlignVCenter);
  return {};
}

QVariant GridListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
    return columns_[size_t(section)].header;
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section < columnCount())
    return QVariant::fromValue(Align(section) | Qt::AlignVCenter);
  return {};
}

// Existing rows grow with the new column, so SetText can index cells by any valid column without
// checking the row's own length.
void GridListModel::AddColumn(const QString& header, Qt::Alignment align) {
  beginInsertColumns({}, columnCount(), columnCount());
  columns_.push_back({header, align});
  for (auto& r : rows_) r.cells.resize(columns_.size());
  endInsertColumns();
}

// Starts with no rows until SetVirtualCount is called. Setting an empty source returns the model
// to stored rows, also with none, since source_ alone decides the mode.
void GridListModel::SetRowSource(RowSource source) {
  beginResetModel();
  rows_.clear();
  source_ = std::move(source);
  virtualCount_ = 0;
  endResetModel();
}

// Only the difference is inserted or removed: going from 5 to 8 inserts rows 5 to 7, going back
// removes the same three. The count changes between the begin and end calls, as Qt requires for
// views to keep their selection consistent.
void GridListModel::SetVirtualCount(int count) {
  if (!source_) return;
  count = std::max(count, 0);
  // Rows are added or removed at the end only, so a selection above them stays where it was.
  if (count > virtualCount_) {
    beginInsertRows({}, virtualCount_, count - 1);
    virtualCount_ = count;
    endInsertRows();
  } else if (count < virtualCount_) {
    beginRemoveRows({}, count, virtualCount_ - 1);
    virtualCount_ = count;
    endRemoveRows();
  }
  // The surviving rows may have different content even when the count is unchanged, so the whole
  // range is announced as changed.
  if (virtualCount_ > 0) emit dataChanged(index(0, 0), index(virtualCount_ - 1, columnCount() - 1));
}

// Calls the source anew each time and keeps nothing. Text, Icon and ItemData each fetch a full
// row, so painting one cell can call the source several times; a costly source slows down drawing.
GridListModel::Row GridListModel::VirtualRow(int row) const {
  if (row < 0 || row >= virtualCount_) return {};
  return source_(row);
}

void GridListModel::InsertRow(int row, const QString& text, int icon) {
  if (source_) return;
  // An index outside the list is pulled to the nearest end: with 3 rows, -1 inserts at the front
  // and 99 appends.
  row = std::clamp(row, 0, rowCount());
  beginInsertRows({}, row, row);
  Row r;
  // At least one cell exists even before any column has been added, because the text goes into
  // cell 0.
  r.cells.resize(std::max<size_t>(columns_.size(), 1));
  r.cells[0] = text;
  r.icon = icon;
  rows_.insert(rows_.begin() + row, std::move(r));
  endInsertRows();
}

void GridListModel::RemoveRow(int row) {
  if (source_) return;
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

// Works in both modes. A row source stays installed, so a later SetVirtualCount fills the list
// again.
void GridListModel::Clear() {
  beginResetModel();
  rows_.clear();
  virtualCount_ = 0;
  endResetModel();
}

void GridListModel::SetText(int row, int column, const QString& text) {
  if (source_) return;
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  auto& cell = rows_[size_t(row)].cells[size_t(column)];
  // Unchanged text sends no signal, which spares repaints when the same values are set over and
  // over.
  if (cell == text) return;
  cell = text;
  // One cell: a price change repaints its own cell, not the row (the icon colours the row).
  emit dataChanged(index(row, column), index(row, column));
}

void GridListModel::SetIcon(int row, int icon) {
  if (source_) return;
  if (row < 0 || row >= rowCount() || rows_[size_t(row)].icon == icon) return;
  rows_[size_t(row)].icon = icon;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// No change signal is sent, because neither data() nor the delegate shows this value.
void GridListModel::SetItemData(int row, int32_t data) {
  if (source_) return;
  if (row >= 0 && row < rowCount()) rows_[size_t(row)].data = data;
}

int32_t GridListModel::ItemData(int row) const {
  if (source_) return VirtualRow(row).data;
  // A row out of range gives 0, the same as a row whose data was never set.
  return row >= 0 && row < rowCount() ? rows_[size_t(row)].data : 0;
}

QString GridListModel::Text(int row, int column) const {
  if (source_) {
    const Row r = VirtualRow(row);
    return column >= 0 && size_t(column) < r.cells.size() ? r.cells[size_t(column)] : QString();
  }
  // The column is checked against the row's own cells, not the column count, since a row inserted
  // before the first column already has one cell.
  if (row < 0 || row >= rowCount() || column < 0 || size_t(column) >= rows_[size_t(row)].cells.size()) return {};
  return rows_[size_t(row)].cells[size_t(column)];
}

int GridListModel::Icon(int row) const {
  if (source_) return VirtualRow(row).icon;
  return row >= 0 && row < rowCount() ? rows_[size_t(row)].icon : -1;
}

// ---- drawing

namespace {

// Paints whole cells without the base class, so selection, marking, grid, icon and text all have
// to be handled here.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(GridListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const int column = index.column();
    const QPalette& pal = option.palette;
    const bool highlighted = option.state & QStyle::State_Selected;
    const bool grid = list_->Flags() & kFlagGrid;
    const QRect r = option.rect;
    g->save();
    // Selection wins over marking, and marking over the normal background. Grid lines are likewise
    // left out on a selected row.
    g->fillRect(r, highlighted ? pal.highlight() : list_->Marked(row) ? QBrush(kMarkedRowColour) : pal.base());
    const QPen gridPen(pal.color(QPalette::Mid), 1);
    if (grid && !highlighted) {
      g->setPen(gridPen);
      g->drawLine(r.left(), r.top(), r.right(), r.top());
      g->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    QColor text = highlighted ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const int icon = list_->Model().Icon(row);
    const QFontMetrics metrics(list_->font());
    QRect textRect;
    int margin;
    if (column == 0) {
      if (icon >= 0) g->drawPixmap(r.left(), r.top() + 1, ListImage(icon));
      // The text starts 2 pixels after the icon's space and ends 2 before the edge. The space is
      // kept even for a row without an icon, so texts line up.
      textRect = r.adjusted(kIconSize + 2, 0, -2, 0);
      // The margin must equal the horizontal padding taken off textRect, 2 + 2 here and 6 + 6 in
      // the other columns, because CellText uses it to decide what fits.
      margin = 4;
    } else {
      // Pure blue cannot be read on the dark theme's window; its shades stay blue and red.
      const bool dark = pal.color(QPalette::Base).lightness() < 100;
      if (!highlighted && icon == 0) text = dark ? QColor(100, 160, 255) : QColor(0, 0, 255);
      if (!highlighted && icon == 1) text = dark ? QColor(255, 95, 95) : QColor(255, 0, 0);
      // Tested after the icon colours so that grey replaces blue or red.
      if (!highlighted && list_->Greyed(row, column)) text = QColor(140, 140, 140);
      if (grid && !list_->SuppressGridLeft(row, column)) {
        g->setPen(gridPen);
        // The divider lies one pixel left of the cell, on the previous column's last pixel, so it
        // takes no room from this cell.
        g->drawLine(r.left() - 1, r.top(), r.left() - 1, r.bottom());
      }
      textRect = r.adjusted(6, 0, -6, 0);
      margin = 12;
    }
    const bool skip = column > 0 && list_->SkipText(row, column);
    // The first column offers its width without the icon's space. A 60 pixel cell in another
    // column is passed as 60 with margin 12, leaving 48 for the text.
    const QString shown =
        skip ? QString() : list_->CellText(row, column, r.width() - (column == 0 ? kIconSize : 0), margin, metrics);
    if (!shown.isEmpty()) {
      g->setFont(list_->font());
      g->setPen(text);
      g->drawText(textRect, int(list_->Model().Align(column) | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    }
    g->restore();
  }

 private:
  GridListCtrl* list_;
};

}  // namespace

GridListCtrl::GridListCtrl(core::SharedServerSettings& settings, size_t flagsOffset, QWidget* parent)
    : QTableView(parent),
      settings_(settings),
      flagsOffset_(flagsOffset),
      flags_(flagsOffset == kUnstoredFlags ? core::kDefaultListFlags : settings.Get().Word(flagsOffset)) {
  setModel(&model_);
  setItemDelegate(new GridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own grid stays off because the delegate draws the lines, according to kFlagGrid.
  setShowGrid(false);
  setWordWrap(false);
  setSortingEnabled(false);
  setFont(Tahoma(8.5));
  horizontalHeader()->setFont(Tahoma(8.5));
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setVisible(!(flags_ & kFlagHeaderHidden));
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Takes the taller of text plus 4 and icon plus 2; the delegate draws the icon one pixel below
  // the row's top.
  verticalHeader()->setDefaultSectionSize(std::max(QFontMetrics(font()).height() + 4, kIconSize + 2));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  exportCsv_ = new QAction(QStringLiteral("Export to CSV"), this);
  exportCsv_->setObjectName(QStringLiteral("exportCsvAction"));
  connect(exportCsv_, &QAction::triggered, this, &GridListCtrl::ChooseExportFile);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    // Widths set by code also arrive here. Without this test the first automatic fit would count
    // as the user's choice and block later fits in the desktop layout.
    if (fitting_) return;
    userSized_ = true;
    emit columnsChanged();
  });
}

// Looks for the smallest row number instead of taking the first entry, as the selection's order
// need not follow the rows.
int GridListCtrl::SelectedIndex() const {
  const auto rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
  int first = -1;
  for (const auto& i : rows)
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

// A row out of range, such as -1, clears the selection.
void GridListCtrl::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) {
    clearSelection();
    return;
  }
  selectRow(row);
  scrollTo(model_.index(row, 0));
}

GridListCtrl::~GridListCtrl() {
  if (flagsOffset_ == kUnstoredFlags) return;
  // In the desktop layout the header bit is replaced by the one saved on entry, while other flags
  // keep their changes. Flags read as 0x110 become 0x10 there and are written back as 0x110.
  settings_.SetWord(flagsOffset_, desktop_ ? (flags_ & ~kFlagHeaderHidden) | compactHeaderBit_ : flags_);
}

// Worked out from the list's own rectangle less the vertical scroll bar: 300 pixels with a 17
// pixel bar give 283. The bar counts if it would show within this list, even while the list itself
// is hidden.
int GridListCtrl::ClientWidth() const {
  const QScrollBar* bar = verticalScrollBar();
  const bool barShown = bar->isVisibleTo(this) || (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
  return std::max(0, contentsRect().width() - (barShown ? bar->sizeHint().width() : 0));
}

int GridListCtrl::RowsPerPage() const {
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  // Whole division drops a partly visible row: 210 pixels at 20 per row give 10.
  return viewport()->height() / rowHeight;
}

void GridListCtrl::ToggleHeader() {
  flags_ ^= kFlagHeaderHidden;
  horizontalHeader()->setVisible(!(flags_ & kFlagHeaderHidden));
  PostArrange();
}

void GridListCtrl::ToggleGrid() {
  flags_ ^= kFlagGrid;
  // A repaint is enough, since the delegate reads the flag each time it paints and no width
  // changes.
  viewport()->update();
}

bool GridListCtrl::SuppressGridLeft(int, int) const { return false; }
bool GridListCtrl::SkipText(int, int) const { return false; }

bool GridListCtrl::Greyed(int, int) const { return false; }

bool GridListCtrl::Marked(int) const { return false; }

QString GridListCtrl::CellText(int row, int column, int width, int margin, const QFontMetrics& metrics) const {
  return Ellipsize(model_.Text(row, column), width, margin, metrics);
}

// Text that fits is returned whole. With 6 pixel characters, margin 12 and width 60, ten
// characters need 72, so the loop cuts down to five: 12 + 30 + 18 for the dots is exactly 60. If
// nothing fits, the dots alone are returned, even when they are wider than the cell.
QString GridListCtrl::Ellipsize(const QString& text, int width, int margin, const QFontMetrics& metrics) {
  if (margin + metrics.horizontalAdvance(text) <= width) return text;
  const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
  QString cut = text;
  while (!cut.isEmpty()) {
    cut.chop(1);
    if (margin + metrics.horizontalAdvance(cut) + dots <= width) break;
  }
  return cut + QStringLiteral("...");
}

void GridListCtrl::FitColumns(const std::vector<int>& widths) {
  // In the desktop layout the user's widths stand until userSized_ is cleared by the menu's
  // arrange item.
  if (desktop_ && userSized_) return;
  int current = 0;
  for (int c = 0; c < int(widths.size()); ++c) current += columnWidth(c);
  // Only the sum is compared. This ends repeated arranging early, but a new split with the same
  // total is not applied either.
  if (current == ClientWidth()) return;
  setUpdatesEnabled(false);
  // Tells the header's resize handler that these changes are not the user's; it must be reset
  // before returning.
  fitting_ = true;
  for (int c = 0; c < int(widths.size()); ++c)
    if (!isColumnHidden(c)) setColumnWidth(c, widths[size_t(c)]);
  fitting_ = false;
  setUpdatesEnabled(true);
  viewport()->update();
}

std::vector<int> GridListCtrl::SpreadWidths(const std::vector<int>& weights, int width) const {
  std::vector<int> out(weights.size(), 0);
  int total = 0, last = -1;
  for (int c = 0; c < int(weights.size()); ++c) {
    if (isColumnHidden(c)) continue;
    total += weights[size_t(c)];
    last = c;
  }
  // Also covers the case where all columns are hidden: last is then still -1 and must not be used
  // as an index.
  if (total <= 0) return out;
  if (width <= total) {
    // Narrower than the natural widths: those, and the list scrolls sideways.
    for (int c = 0; c < int(weights.size()); ++c)
      if (!isColumnHidden(c)) out[size_t(c)] = weights[size_t(c)];
    return out;
  }
  int given = 0;
  for (int c = 0; c < last; ++c) {
    if (isColumnHidden(c)) continue;
    // The product is taken in 64 bits so that a large width times a large weight cannot overflow
    // before the division.
    out[size_t(c)] = int(int64_t(width) * weights[size_t(c)] / total);
    given += out[size_t(c)];
  }
  // Equal weights 1, 1, 1 over 100 pixels give 33 and 33, and the last shown column takes 34, so
  // the sum matches the client width exactly.
  out[size_t(last)] = std::max(0, width - given);
  return out;
}

namespace {
constexpr int kMinColumnWidth = 8;
constexpr int kMaxColumnWidth = 4000;
}  // namespace

QList<ColumnState> GridListCtrl::Columns() const {
  QList<ColumnState> out;
  const QHeaderView* header = horizontalHeader();
  for (int c = 0; c < model_.columnCount(); ++c) {
    // A hidden column's width is the one it comes back with.
    const int width = isColumnHidden(c) ? header->sectionSize(c) : columnWidth(c);
    out.push_back({width, !isColumnHidden(c)});
  }
  return out;
}

void GridListCtrl::SetColumns(const QList<ColumnState>& columns) {
  const int n = std::min(int(columns.size()), model_.columnCount());
  if (n <= 0) return;
  int shown = 0;
  // Counts the columns that would be visible afterwards, including those beyond the given states,
  // before anything is changed.
  for (int c = 0; c < model_.columnCount(); ++c) shown += (c < n ? columns[c].visible : !isColumnHidden(c)) ? 1 : 0;
  fitting_ = true;
  for (int c = 0; c < n; ++c) {
    // If the states would hide everything, none of them is hidden: two columns both marked
    // invisible are both shown.
    setColumnHidden(c, shown > 0 && !columns[c].visible);
    // A width of 0 or less leaves the column's width alone; others are held between 8 and 4000.
    if (columns[c].width > 0) setColumnWidth(c, std::clamp(columns[c].width, kMinColumnWidth, kMaxColumnWidth));
  }
  fitting_ = false;
  // Set by hand because fitting_ silenced the resize handler. For the same reason columnsChanged
  // goes out once at the end instead of once per column.
  userSized_ = true;
  viewport()->update();
  emit columnsChanged();
}

void GridListCtrl::SetColumnsResizable(bool on) {
  horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// One way and effective once. A second run would save the already cleared header bit over the real
// one and connect the header menu twice.
void GridListCtrl::UseDesktopLayout() {
  if (desktop_) return;
  desktop_ = true;
  // Must be saved before the next line clears it; the destructor writes this copy back.
  compactHeaderBit_ = flags_ & kFlagHeaderHidden;
  flags_ &= ~kFlagHeaderHidden;
  horizontalHeader()->setVisible(true);
  SetColumnsResizable(true);
  exportInMenu_ = true;
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, &GridListCtrl::ShowColumnsMenu);
}

void GridListCtrl::ShowColumnsMenu(const QPoint& pos) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("columnsMenu"));
  int shown = 0;
  for (int c = 0; c < model_.columnCount(); ++c) shown += isColumnHidden(c) ? 0 : 1;
  for (int c = 0; c < model_.columnCount(); ++c) {
    QAction* a = menu.addAction(model_.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    a->setCheckable(true);
    a->setChecked(!isColumnHidden(c));
    a->setData(c);
    // The last shown column stays: a list without columns could not get its menu back.
    a->setEnabled(isColumnHidden(c) || shown > 1);
    // Connected after setChecked, so building the menu does not trigger the handler.
    connect(a, &QAction::toggled, this, [this, c](bool on) {
      // Hiding or showing a section also makes the header report a resize. The guard keeps that
      // from counting as a width set by the user, so Arrange can still share out the room.
      fitting_ = true;
      setColumnHidden(c, !on);
      // A column that would come back too narrow to see or grab gets 60 pixels.
      if (on && columnWidth(c) < kMinColumnWidth) setColumnWidth(c, 60);
      fitting_ = false;
      Arrange();
      viewport()->update();
      emit columnsChanged();
    });
  }
  menu.exec(horizontalHeader()->viewport()->mapToGlobal(pos));
}

// Columns are walked in the header's visual order and mapped to model columns. Cells come straight
// from the model, so they are not shortened, and SkipText does not blank them. With a row source,
// each cell fetches its row again.
QByteArray GridListCtrl::CsvBytes() const {
  std::vector<int> shown;
  for (int v = 0; v < horizontalHeader()->count(); ++v) {
    const int c = horizontalHeader()->logicalIndex(v);
    if (!isColumnHidden(c)) shown.push_back(c);
  }
  std::string out;
  auto line = [&](const std::function<QString(int)>& cell) {
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) out += ',';
      out += report::CsvField(cell(shown[i]).toStdString());
    }
    out += "\r\n";
  };
  line([this](int c) { return model_.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); });
  for (int r = 0; r < model_.rowCount(); ++r) {
    if (isRowHidden(r)) continue;
    line([this, r](int c) { return model_.Text(r, c); });
  }
  return QByteArray::fromStdString(out);
}

void GridListCtrl::ChooseExportFile() {
  auto* dialog = new QFileDialog(this, QStringLiteral("Export to CSV"), QString(), QStringLiteral("CSV files (*.csv)"));
  dialog->setObjectName(QStringLiteral("exportCsvDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QStringLiteral("csv"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->selectFile(objectName() + QStringLiteral(".csv"));
  connect(dialog, &QFileDialog::fileSelected, this, &GridListCtrl::ExportCsv);
  // Returns at once; the choice arrives later through fileSelected. The dialog deletes itself when
  // closed.
  dialog->open();
}

void GridListCtrl::ExportCsv(const QString& file) {
  // The text is built here because model and header belong to the UI thread. The worker gets its
  // own copies of the path and bytes and does not touch the list.
  const QByteArray csv = CsvBytes();
  auto done = QueuedCall<bool>(this, [this, file](bool ok) {
    if (!ok)
      ShowMessage(this, QStringLiteral("The list could not be written to %1.").arg(file),
                  QStringLiteral("Export to CSV"), QMessageBox::Warning);
    emit exportFinished(file, ok);
  });
  // The disk may be slow: the file is written away from the window, whole or not at all.
  std::vector<uint8_t> bytes(csv.begin(), csv.end());
  std::thread([path = std::filesystem::path(file.toStdString()), bytes = std::move(bytes), done] {
    done(core::WriteFileAtomically(path, bytes));
  }).detach();
}

bool GridListCtrl::viewportEvent(QEvent* event) {
  // Posted so that the widths change after this resize has been handled, not in the middle of it.
  if (event->type() == QEvent::Resize && desktop_ && !userSized_) PostArrange();
  return QTableView::viewportEvent(event);
}

// Using the list as context means Qt drops the call if the list is destroyed first. Requests are
// not merged, so several may run in a row.
void GridListCtrl::PostArrange() {
  QMetaObject::invokeMethod(
      this, [this] { Arrange(); }, Qt::QueuedConnection);
}

// Goes straight to OnCommand. Unlike choosing the menu item, posting the arrange command does not
// clear userSized_.
void GridListCtrl::PostCommand(int id) {
  QMetaObject::invokeMethod(
      this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

void GridListCtrl::OnCommand(int) {}

QAction* GridListCtrl::AddItem(QMenu& menu, const QString& text, int id, bool enabled) {
  QAction* a = menu.addAction(text);
  a->setData(id);
  a->setEnabled(enabled);
  connect(a, &QAction::triggered, this, [this, id] {
    // Cleared before the command runs, because FitColumns would otherwise return early in the
    // desktop layout.
    if (id == arrangeId_) userSized_ = false;
    OnCommand(id);
  });
  return a;
}

QAction* GridListCtrl::AddCheckItem(QMenu& menu, const QString& text, int id, bool checked) {
  QAction* a = AddItem(menu, text, id);
  a->setCheckable(true);
  a->setChecked(checked);
  return a;
}

void GridListCtrl::AddLayoutItems(QMenu& menu, int arrangeId, int headerId, int gridId) {
  AddItem(menu, QStringLiteral("Arrange"), arrangeId);
  AddCheckItem(menu, QStringLiteral("Header"), headerId, !(flags_ & kFlagHeaderHidden));
  AddCheckItem(menu, QStringLiteral("Grid"), gridId, flags_ & kFlagGrid);
}

void GridListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  FillMenu(menu);
  if (exportInMenu_) {
    if (!menu.isEmpty()) menu.addSeparator();
    // The action belongs to the list, not to this local menu, so it survives the menu and can be
    // added again next time.
    menu.addAction(exportCsv_);
  }
  // With no items from FillMenu and no export action, no menu appears.
  if (!menu.isEmpty()) menu.exec(event->globalPos());
}

}  // namespace fw::ui
