/*
 * Copies journal lines from a feed on a timer, keeps a bounded number of them and lists those that
 * pass a text filter. New lines go to the back of lines_, and shown_ holds the indices of the
 * passing ones in the same order. The model is given only a row count and asks RowAt for a row's
 * content through shown_. Dropping lines from the front shifts the indices, so shown_ is then
 * rebuilt, and the model's count is set again after each change of shown_. The pane puts a filter
 * box above the list and connects its text to the filter.
 */
#include "ui/terminal/JournalList.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/Journal.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {
constexpr int kImageError = 1;  // the red arrow: the list base draws the text red with it

QString Time(const core::JournalLine& l) { return QString::fromStdString(l.time); }
// The journal formats server texts as they came: bytes of the device's code page.
QString Text(const core::JournalLine& l) { return FromAnsi(l.text); }
}  // namespace

JournalList::JournalList(const core::JournalFeed& feed, core::SharedServerSettings& settings, QWidget* parent)
    : TabList(settings,
              {kUnstoredFlags,
               kCmdJournalArrange,
               kCmdJournalHeader,
               kCmdJournalGrid,
               {{QStringLiteral("Time"), Qt::AlignLeft}, {QStringLiteral("Message"), Qt::AlignLeft}},
               [](int w) {
                 // The time column takes a third of the width but at most 140, and the message
                 // gets the rest: 300 gives 100 and 200, 900 gives 140 and 760.
                 const int first = std::min(w / 3, 140);
                 return std::vector<int>{first, w - first};
               }},
              parent),
      feed_(feed) {
  setObjectName(QStringLiteral("journalList"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  UseDesktopLayout();
  model_.SetRowSource([this](int row) { return RowAt(row); });
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &JournalList::TakeNewLines);
  poll_.start();
  // Lists what the feed already holds at once; the timer's first tick comes only after kPollMs.
  TakeNewLines();
}

GridListModel::Row JournalList::RowAt(int row) const {
  GridListModel::Row r;
  // A row outside shown_ gives an empty row instead of an index past the end.
  if (row < 0 || row >= int(shown_.size())) return r;
  const core::JournalLine& l = lines_[size_t(shown_[size_t(row)])];
  r.cells = {Time(l), Text(l)};
  r.icon = l.level == core::Error ? kImageError : -1;
  return r;
}

bool JournalList::Passes(const core::JournalLine& l) const {
  return filter_.isEmpty() || Text(l).contains(filter_, Qt::CaseInsensitive) ||
         Time(l).contains(filter_, Qt::CaseInsensitive);
}

void JournalList::Refilter() {
  shown_.clear();
  for (size_t i = 0; i < lines_.size(); ++i)
    if (Passes(lines_[i])) shown_.push_back(int(i));
  model_.SetVirtualCount(int(shown_.size()));
}

void JournalList::SetFilter(const QString& text) {
  if (text == filter_) return;
  filter_ = text;
  // The selection is kept by row number, and after the refilter the same rows would be other
  // lines.
  clearSelection();
  Refilter();
}

void JournalList::TakeNewLines() {
  std::vector<core::JournalLine> fresh;
  // next_ moves on with each call, so the next poll asks only for lines not yet taken.
  next_ = feed_.Since(next_, fresh);
  if (fresh.empty()) return;
  const QScrollBar* bar = verticalScrollBar();
  // Read before the rows are added: they raise the maximum, and a reader at the end would no
  // longer seem to be there.
  const bool atEnd = bar->value() == bar->maximum();
  const bool trims = lines_.size() + fresh.size() > size_t(kMaxRows);
  for (auto& l : fresh) lines_.push_back(std::move(l));
  while (lines_.size() > size_t(kMaxRows)) lines_.pop_front();
  if (trims) {
    // The indices moved with the front.
    Refilter();
  } else {
    // The lines of fresh were moved out, but its size still counts them: with 100 lines kept after
    // 3 new ones, i runs from 97 to 99.
    for (size_t i = lines_.size() - fresh.size(); i < lines_.size(); ++i)
      if (Passes(lines_[i])) shown_.push_back(int(i));
    model_.SetVirtualCount(int(shown_.size()));
  }
  // A reader who scrolled up keeps the place; one at the end follows the new lines.
  if (atEnd) scrollToBottom();
}

QString JournalList::SelectedText() const {
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  // The selection model gives the rows in no promised order, so they are sorted to copy from top
  // to bottom.
  std::sort(rows.begin(), rows.end());
  QStringList out;
  for (int row : rows) {
    if (row < 0 || row >= int(shown_.size())) continue;
    const core::JournalLine& l = lines_[size_t(shown_[size_t(row)])];
    out << Time(l) + QLatin1Char(' ') + Text(l);
  }
  return out.join(QLatin1Char('\n'));
}

void JournalList::OnCommand(int id) {
  if (id == kCmdJournalCopy) {
    const QString text = SelectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
  }
  TabList::OnCommand(id);
}

void JournalList::FillMenu(QMenu& menu) {
  AddItem(menu, QStringLiteral("Copy"), kCmdJournalCopy, selectionModel()->hasSelection());
  menu.addSeparator();
  TabList::FillMenu(menu);
}

void JournalList::keyPressEvent(QKeyEvent* event) {
  // The copy keys end here, since Qt's item view would answer them by copying the current cell
  // alone.
  if (event->matches(QKeySequence::Copy)) {
    OnCommand(kCmdJournalCopy);
    event->accept();
    return;
  }
  TabList::keyPressEvent(event);
}

JournalPane::JournalPane(const core::JournalFeed& feed, core::SharedServerSettings& settings, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("journalPane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("journalFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->setClearButtonEnabled(true);
  list_ = new JournalList(feed, settings, this);
  layout->addWidget(filter_);
  layout->addWidget(list_, 1);
  connect(filter_, &QLineEdit::textChanged, list_, &JournalList::SetFilter);
}

}  // namespace fw::ui
