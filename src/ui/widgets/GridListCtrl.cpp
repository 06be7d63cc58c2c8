#include "ui/widgets/GridListCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "core/ServerSettings.h"
#include "ui/base/Icons.h"
#include "ui/base/UiFonts.h"

namespace fw::ui {

// ---- model

int GridListModel::rowCount(const QModelIndex& parent) const {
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

void GridListModel::AddColumn(const QString& header, Qt::Alignment align) {
  beginInsertColumns({}, columnCount(), columnCount());
  columns_.push_back({header, align});
  for (auto& r : rows_) r.cells.resize(columns_.size());
  endInsertColumns();
}

void GridListModel::SetRowSource(RowSource source) {
  beginResetModel();
  rows_.clear();
  source_ = std::move(source);
  virtualCount_ = 0;
  endResetModel();
}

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
  if (virtualCount_ > 0) emit dataChanged(index(0, 0), index(virtualCount_ - 1, columnCount() - 1));
}

GridListModel::Row GridListModel::VirtualRow(int row) const {
  if (row < 0 || row >= virtualCount_) return {};
  return source_(row);
}

void GridListModel::InsertRow(int row, const QString& text, int icon) {
  if (source_) return;
  row = std::clamp(row, 0, rowCount());
  beginInsertRows({}, row, row);
  Row r;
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

void GridListModel::SetItemData(int row, int32_t data) {
  if (source_) return;
  if (row >= 0 && row < rowCount()) rows_[size_t(row)].data = data;
}

int32_t GridListModel::ItemData(int row) const {
  if (source_) return VirtualRow(row).data;
  return row >= 0 && row < rowCount() ? rows_[size_t(row)].data : 0;
}

QString GridListModel::Text(int row, int column) const {
  if (source_) {
    const Row r = VirtualRow(row);
    return column >= 0 && size_t(column) < r.cells.size() ? r.cells[size_t(column)] : QString();
  }
  if (row < 0 || row >= rowCount() || column < 0 || size_t(column) >= rows_[size_t(row)].cells.size()) return {};
  return rows_[size_t(row)].cells[size_t(column)];
}

int GridListModel::Icon(int row) const {
  if (source_) return VirtualRow(row).icon;
  return row >= 0 && row < rowCount() ? rows_[size_t(row)].icon : -1;
}

// ---- drawing

namespace {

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
      textRect = r.adjusted(kIconSize + 2, 0, -2, 0);
      margin = 4;
    } else {
      // Pure blue cannot be read on the dark theme's window; its shades stay blue and red.
      const bool dark = pal.color(QPalette::Base).lightness() < 100;
      if (!highlighted && icon == 0) text = dark ? QColor(100, 160, 255) : QColor(0, 0, 255);
      if (!highlighted && icon == 1) text = dark ? QColor(255, 95, 95) : QColor(255, 0, 0);
      if (!highlighted && list_->Greyed(row, column)) text = QColor(140, 140, 140);
      if (grid && !list_->SuppressGridLeft(row, column)) {
        g->setPen(gridPen);
        g->drawLine(r.left() - 1, r.top(), r.left() - 1, r.bottom());
      }
      textRect = r.adjusted(6, 0, -6, 0);
      margin = 12;
    }
    const bool skip = column > 0 && list_->SkipText(row, column);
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
    : QTableView(parent), settings_(settings), flagsOffset_(flagsOffset), flags_(settings.Get().Word(flagsOffset)) {
  setModel(&model_);
  setItemDelegate(new GridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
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
  verticalHeader()->setDefaultSectionSize(std::max(QFontMetrics(font()).height() + 4, kIconSize + 2));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

int GridListCtrl::SelectedIndex() const {
  const auto rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
  int first = -1;
  for (const auto& i : rows)
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

void GridListCtrl::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) {
    clearSelection();
    return;
  }
  selectRow(row);
  scrollTo(model_.index(row, 0));
}

GridListCtrl::~GridListCtrl() { settings_.SetWord(flagsOffset_, flags_); }

int GridListCtrl::ClientWidth() const {
  const QScrollBar* bar = verticalScrollBar();
  const bool barShown = bar->isVisibleTo(this) || (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
  return std::max(0, contentsRect().width() - (barShown ? bar->sizeHint().width() : 0));
}

int GridListCtrl::RowsPerPage() const {
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  return viewport()->height() / rowHeight;
}

void GridListCtrl::ToggleHeader() {
  flags_ ^= kFlagHeaderHidden;
  horizontalHeader()->setVisible(!(flags_ & kFlagHeaderHidden));
  PostArrange();
}

void GridListCtrl::ToggleGrid() {
  flags_ ^= kFlagGrid;
  viewport()->update();
}

bool GridListCtrl::SuppressGridLeft(int, int) const { return false; }
bool GridListCtrl::SkipText(int, int) const { return false; }

bool GridListCtrl::Greyed(int, int) const { return false; }

bool GridListCtrl::Marked(int) const { return false; }

QString GridListCtrl::CellText(int row, int column, int width, int margin, const QFontMetrics& metrics) const {
  return Ellipsize(model_.Text(row, column), width, margin, metrics);
}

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
  int current = 0;
  for (int c = 0; c < int(widths.size()); ++c) current += columnWidth(c);
  if (current == ClientWidth()) return;
  setUpdatesEnabled(false);
  for (int c = 0; c < int(widths.size()); ++c) setColumnWidth(c, widths[size_t(c)]);
  setUpdatesEnabled(true);
  viewport()->update();
}

void GridListCtrl::PostArrange() {
  QMetaObject::invokeMethod(
      this, [this] { Arrange(); }, Qt::QueuedConnection);
}

void GridListCtrl::PostCommand(int id) {
  QMetaObject::invokeMethod(
      this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

void GridListCtrl::OnCommand(int) {}

QAction* GridListCtrl::AddItem(QMenu& menu, const QString& text, int id, bool enabled) {
  QAction* a = menu.addAction(text);
  a->setData(id);
  a->setEnabled(enabled);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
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
  if (!menu.isEmpty()) menu.exec(event->globalPos());
}

}  // namespace fw::ui
