/*
 * Draws closed trades row by row from a copy of the loader's records instead of storing texts in
 * the model. Load hands a period to the loader; its report runs OnLoaded as a queued call, which
 * copies the records, computes the totals and gives the model a new row count, and the model then
 * asks RowAt for the rows it needs. The period is read from the settings at construction and
 * written back at destruction.
 */
#include "ui/terminal/HistoryList.h"

#include <QMouseEvent>

#include "core/ServerSettings.h"
#include "core/TradeTypes.h"
#include "ui/dialogs/HistoryTradeDialog.h"
#include "ui/base/QueuedCall.h"
#include "ui/trade/TradeList.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {

namespace layout = core::settings_layout;

constexpr int kImageTotal = 2;
constexpr int kImagePosition = 7;
constexpr int kImagePending = 8;
constexpr int kImageOperation = 9;
constexpr int kTotalRows = 3;

const char* const kPeriodTexts[kHistoryPeriods] = {"All History", "3 Months", "Last Month", "Last Week", "Today"};

QString Fixed2(double value) { return QString::asprintf("%.2lf", value); }

// The period the previous list kept; the settings file is outside input, so it is bounded.
int StoredPeriod(core::SharedServerSettings& settings) {
  const int32_t period = settings.Get().Word(layout::kHistoryTab);
  // A stored 7 is out of range and becomes 0, "All History".
  return period >= 0 && period < kHistoryPeriods ? int(period) : 0;
}

}  // namespace

HistoryList::HistoryList(core::SharedServerSettings& settings, QWidget* parent)
    : TabList(settings,
              {layout::kFlagsHistory,
               kCmdHistoryArrange,
               kCmdHistoryHeader,
               kCmdHistoryGrid,
               {{QStringLiteral("Type"), Qt::AlignLeft},
                {QStringLiteral("Lots"), Qt::AlignRight},
                {QStringLiteral("Symbol"), Qt::AlignLeft},
                {QStringLiteral("Profit"), Qt::AlignRight}},
               TradeColumnWidths},
              parent),
      loader_(settings, QueuedCall(this, [this] { OnLoaded(); })) {
  setObjectName(QStringLiteral("historyList"));
  loader_.SetPeriod(StoredPeriod(settings));
  model_.SetRowSource([this](int row) { return RowAt(row); });
}

HistoryList::~HistoryList() {
  // Stopped first, so the loader no longer works for a list that is being taken apart.
  loader_.Stop();
  // No row is asked for once the records are gone.
  model_.SetRowSource({});
  settings_.SetWord(layout::kHistoryTab, loader_.Period());
}

void HistoryList::Load(int periodIndex) {
  if (periodIndex != session::ClosedTradesLoader::kKeepPeriod && (periodIndex < 0 || periodIndex >= kHistoryPeriods))
    return;
  loader_.Load(periodIndex);
}

void HistoryList::OnLoaded() {
  records_ = loader_.Records();
  totals_ = session::ComputeClosedTotals(records_);
  // Set after the records and totals, which RowAt reads. The total rows are there even for an
  // empty load, which gives 3 rows.
  model_.SetVirtualCount(int(records_.size()) + kTotalRows);
  PostCommand(kCmdHistoryArrange);
}

GridListModel::Row HistoryList::RowAt(int row) const {
  GridListModel::Row r;
  r.cells.resize(4);
  const int n = int(records_.size());
  if (row < n) {
    const core::TradeRecord& t = records_[size_t(row)];
    const auto type = core::TradeType(t.Type());
    r.cells[0] = QString::fromLatin1(core::TradeTypeName(type, false));
    // Volumes count hundredths of a lot: 150 shows as "1.50". Records that are not orders leave
    // lots and symbol blank.
    if (core::IsOrder(type)) {
      r.cells[1] = Fixed2(t.Volume() / 100.0);
      r.cells[2] = FromAnsi(t.Symbol());
    }
    r.cells[3] = Fixed2(t.Profit());
    r.icon = core::IsMarket(type) ? kImagePosition : core::IsPending(type) ? kImagePending : kImageOperation;
    r.data = t.Ticket();
    return r;
  }
  static const char* const kLabels[kTotalRows] = {"Profit/Loss:", "Deposit/Withdrawal:", "Credit Facility:"};
  const double values[kTotalRows] = {totals_.profitLoss, totals_.deposits, totals_.credit};
  // With 10 records, row 10 is the profit line (k = 0), row 12 the credit line (k = 2), and row 13
  // comes back blank.
  const int k = row - n;
  if (k < 0 || k >= kTotalRows) return r;
  r.cells[0] = QString::fromLatin1(kLabels[k]);
  r.cells[3] = Fixed2(values[k]);
  r.icon = kImageTotal;
  return r;
}

bool HistoryList::SelectedRecord(core::TradeRecord& out) const {
  const int row = SelectedIndex();
  // Total rows lie past the records, so selecting one counts as no record.
  if (row < 0 || row >= int(records_.size())) return false;
  out = records_[size_t(row)];
  return true;
}

void HistoryList::View() {
  core::TradeRecord record;
  if (!SelectedRecord(record)) return;
  auto* dialog = new HistoryTradeDialog(record, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A QPointer, so it turns null by itself when the dialog is deleted on closing.
  view_ = dialog;
  dialog->open();
}

void HistoryList::OnCommand(int id) {
  if (id == kCmdHistoryView) View();
  // The period commands are consecutive: 32833 gives period 0 and 32837 gives 4.
  if (id >= kCmdAllHistory && id < kCmdAllHistory + kHistoryPeriods) Load(id - kCmdAllHistory);
  TabList::OnCommand(id);
}

void HistoryList::FillMenu(QMenu& menu) {
  core::TradeRecord record;
  // The record is fetched only for the yes or no that enables the item.
  AddItem(menu, QStringLiteral("View"), kCmdHistoryView, SelectedRecord(record));
  menu.addSeparator();
  for (int p = 0; p < kHistoryPeriods; ++p)
    AddCheckItem(menu, QString::fromLatin1(kPeriodTexts[p]), kCmdAllHistory + p, Period() == p);
  menu.addSeparator();
  TabList::FillMenu(menu);
}

void HistoryList::mouseDoubleClickEvent(QMouseEvent* event) {
  // Past TabList on purpose: here a double click anywhere, not only on a row, opens the history view.
  GridListCtrl::mouseDoubleClickEvent(event);  // NOLINT(bugprone-parent-virtual-call): see above
  OnCommand(kCmdHistoryView);
}

}  // namespace fw::ui
