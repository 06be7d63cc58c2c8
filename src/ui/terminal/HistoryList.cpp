/*
 * Lists closed trades, followed by rows of totals, and saves them as a report. Load starts the
 * loader, whose callback leads to OnLoaded; that takes over the records, computes the totals and
 * sets the row count, after which RowAt builds the cells of whichever row the model asks for.
 * records_, totals_ and the row count therefore have to change together. The desktop layout has
 * more columns, a balance row and the report action. The chosen period is read from the settings
 * at construction and written back on destruction.
 */
#include "ui/terminal/HistoryList.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <thread>

#include "core/ServerSettings.h"
#include "core/TimeStamp.h"
#include "core/TradeTypes.h"
#include "report/StatementFiles.h"
#include "ui/base/MessageBox.h"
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
constexpr int kTotalRows = 3;  // the compact layout's; the desktop adds the resulting balance

// The desktop layout's columns, in order.
enum Column {
  // This order is shared by the headers, kDesktopWidths and the cells of RowAt, so a new column
  // needs an entry in each. kProfit has to stay last, because the total rows span all columns
  // before it.
  kTicket,
  kOpenTime,
  kType,
  kLots,
  kSymbol,
  kPrice,
  kStopLoss,
  kTakeProfit,
  kCloseTime,
  kClosePrice,
  kSwap,
  kCommission,
  kProfit,
  kColumnCount
};
const std::vector<int> kDesktopWidths = {70, 110, 60, 50, 70, 70, 70, 70, 110, 70, 60, 80, 70};

TabList::Layout ListLayout(FrameLayout frame) {
  TabList::Layout l{layout::kFlagsHistory, kCmdHistoryArrange, kCmdHistoryHeader, kCmdHistoryGrid, {},
                    TradeColumnWidths};
  if (frame == FrameLayout::Compact) {
    l.columns = {{QStringLiteral("Type"), Qt::AlignLeft},
                 {QStringLiteral("Lots"), Qt::AlignRight},
                 {QStringLiteral("Symbol"), Qt::AlignLeft},
                 {QStringLiteral("Profit"), Qt::AlignRight}};
    return l;
  }
  const char* const headers[kColumnCount] = {"Ticket", "Time",       "Type",  "Lots",       "Symbol",
                                             "Price",  "S/L",        "T/P",   "Close Time", "Close Price",
                                             "Swap",   "Commission", "Profit"};
  for (int c = 0; c < kColumnCount; ++c) {
    // Ticket, times and texts are aligned left, amounts and prices right.
    const bool left = c == kTicket || c == kOpenTime || c == kType || c == kSymbol || c == kCloseTime;
    l.columns.push_back({QString::fromLatin1(headers[c]), left ? Qt::AlignLeft : Qt::AlignRight});
  }
  l.desktopWidths = kDesktopWidths;
  return l;
}

// A stamp of 0 means no time and gives an empty cell instead of a date.
QString StampCell(int32_t stamp) { return stamp == 0 ? QString() : QString::fromStdString(core::StampText(stamp)); }

// The index is the period number everywhere: in the loader, in the settings and as the offset from
// kCmdAllHistory.
const char* const kPeriodTexts[kHistoryPeriods] = {"All History", "3 Months", "Last Month", "Last Week", "Today"};

QString Fixed2(double value) { return QString::asprintf("%.2lf", value); }

// The period the previous list kept; the settings file is outside input, so it is bounded.
int StoredPeriod(core::SharedServerSettings& settings) {
  const int32_t period = settings.Get().Word(layout::kHistoryTab);
  // A stored 4 gives "Today", while -1 falls back to 0, "All History".
  return period >= 0 && period < kHistoryPeriods ? int(period) : 0;
}

}  // namespace

// Only sets the period and loads nothing yet. The loader reports through a QueuedCall bound to
// this widget, so that OnLoaded runs from its event queue and not inside the loader.
HistoryList::HistoryList(core::SharedServerSettings& settings, QWidget* parent, FrameLayout layout)
    : TabList(settings, ListLayout(layout), parent),
      totalRows_(layout == FrameLayout::Desktop ? kTotalRows + 1 : kTotalRows),
      loader_(settings, QueuedCall(this, [this] { OnLoaded(); })) {
  setObjectName(QStringLiteral("historyList"));
  loader_.SetPeriod(StoredPeriod(settings));
  model_.SetRowSource([this](int row) { return RowAt(row); });
  saveReport_ = new QAction(QStringLiteral("Save as Report..."), this);
  saveReport_->setObjectName(QStringLiteral("saveReportAction"));
  connect(saveReport_, &QAction::triggered, this, &HistoryList::ChooseReportFile);
  if (layout == FrameLayout::Desktop) {
    loader_.KeepSymbolCase(true);
    UseDesktopLayout();
    Arrange();
  }
}

HistoryList::~HistoryList() {
  // Stopped before anything is taken apart, since its callback works on the members of this
  // object.
  loader_.Stop();
  // No row is asked for once the records are gone.
  model_.SetRowSource({});
  // StoredPeriod reads this word when the next list is made.
  settings_.SetWord(layout::kHistoryTab, loader_.Period());
}

// Accepts a period number or kKeepPeriod and ignores anything else. The rows on show stay as they
// are until OnLoaded runs.
void HistoryList::Load(int periodIndex) {
  if (periodIndex != session::ClosedTradesLoader::kKeepPeriod && (periodIndex < 0 || periodIndex >= kHistoryPeriods))
    return;
  loader_.Load(periodIndex);
}

void HistoryList::OnLoaded() {
  records_ = loader_.Records();
  totals_ = session::ComputeClosedTotals(records_);
  // Ten records in the desktop layout make 14 rows: 0 to 9 are records and 10 to 13 totals. With
  // no records the totals alone are shown.
  model_.SetVirtualCount(int(records_.size()) + totalRows_);
  // Total rows span the columns before the value's; record rows keep their cells.
  if (Desktop()) {
    // The old spans lie where the totals of the previous load were; kept, they would merge the
    // cells of records now in those rows.
    clearSpans();
    for (int k = 0; k < totalRows_; ++k) setSpan(int(records_.size()) + k, 0, 1, kProfit);
  }
  PostCommand(kCmdHistoryArrange);
}

// Answers for three sorts of row: a record in the desktop layout, a record in the compact one, and
// a total in either. Cells that are not filled stay empty.
GridListModel::Row HistoryList::RowAt(int row) const {
  GridListModel::Row r;
  const bool desktop = Desktop();
  r.cells.resize(desktop ? kColumnCount : 4);
  const int n = int(records_.size());
  if (desktop && row < n) {
    const core::TradeRecord& t = records_[size_t(row)];
    const auto type = core::TradeType(t.Type());
    r.cells[kTicket] = QString::number(t.Ticket());
    r.cells[kOpenTime] = StampCell(t.OpenTime());
    r.cells[kType] = QString::fromLatin1(core::TradeTypeName(type, false));
    if (core::IsOrder(type)) {
      // Volume is held in hundredths of a lot, so 150 shows as 1.50.
      r.cells[kLots] = Fixed2(t.Volume() / 100.0);
      r.cells[kSymbol] = FromAnsi(t.Symbol());
      r.cells[kPrice] = PriceText(t.OpenPrice(), t.Digits());
      r.cells[kStopLoss] = PriceText(t.StopLoss(), t.Digits());
      r.cells[kTakeProfit] = PriceText(t.TakeProfit(), t.Digits());
      r.cells[kCloseTime] = StampCell(t.CloseTime());
      r.cells[kClosePrice] = PriceText(t.ClosePrice(), t.Digits());
      r.cells[kSwap] = Fixed2(t.Swap());
      r.cells[kCommission] = Fixed2(t.Commission());
    } else {
      // A balance or credit operation says what it was in its comment.
      r.cells[kSymbol] = FromAnsi(t.Comment());
    }
    r.cells[kProfit] = Fixed2(t.Profit());
    // Neither a market trade nor a pending order leaves a balance or credit operation, which gets
    // the third image.
    r.icon = core::IsMarket(type) ? kImagePosition : core::IsPending(type) ? kImagePending : kImageOperation;
    r.data = t.Ticket();
    return r;
  }
  if (row < n) {
    const core::TradeRecord& t = records_[size_t(row)];
    const auto type = core::TradeType(t.Type());
    r.cells[0] = QString::fromLatin1(core::TradeTypeName(type, false));
    if (core::IsOrder(type)) {
      r.cells[1] = Fixed2(t.Volume() / 100.0);
      // Other operations have no lots or symbol, so those two cells stay empty.
      r.cells[2] = FromAnsi(t.Symbol());
    }
    r.cells[3] = Fixed2(t.Profit());
    r.icon = core::IsMarket(type) ? kImagePosition : core::IsPending(type) ? kImagePending : kImageOperation;
    r.data = t.Ticket();
    return r;
  }
  // Labels and values go by the same index. The fourth pair is reached only when totalRows_ is 4,
  // in the desktop layout.
  static const char* const kLabels[kTotalRows + 1] = {
      "Profit/Loss:", "Deposit/Withdrawal:", "Credit Facility:", "Balance:"};
  // The balance is the sum of the other three: -50 profit, 1000 deposits and 200 credit show
  // 1150.00.
  const double values[kTotalRows + 1] = {totals_.profitLoss, totals_.deposits, totals_.credit,
                                         totals_.profitLoss + totals_.deposits + totals_.credit};
  const int k = row - n;
  // With ten records, row 12 gives k = 2, "Credit Facility:". A row beyond the totals comes back
  // blank, which also keeps the index inside both arrays.
  if (k < 0 || k >= totalRows_) return r;
  r.cells[0] = QString::fromLatin1(kLabels[k]);
  r.cells[desktop ? kProfit : 3] = Fixed2(values[k]);
  r.icon = kImageTotal;
  return r;
}

// Fails, leaving `out` untouched, when nothing is selected or the selection is a total row, whose
// index is at or past the record count.
bool HistoryList::SelectedRecord(core::TradeRecord& out) const {
  const int row = SelectedIndex();
  if (row < 0 || row >= int(records_.size())) return false;
  out = records_[size_t(row)];
  return true;
}

void HistoryList::View() {
  core::TradeRecord record;
  if (!SelectedRecord(record)) return;
  auto* dialog = new HistoryTradeDialog(record, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  view_ = dialog;
  // open returns at once, so the dialog lives on the heap and deletes itself when closed.
  dialog->open();
}

void HistoryList::OnCommand(int id) {
  if (id == kCmdHistoryView) View();
  // The offset from kCmdAllHistory is the period: kCmdAllHistory + 2 loads "Last Month".
  if (id >= kCmdAllHistory && id < kCmdAllHistory + kHistoryPeriods) Load(id - kCmdAllHistory);
  // Commands handled above are passed on too, so TabList sees every id.
  TabList::OnCommand(id);
}

void HistoryList::FillMenu(QMenu& menu) {
  core::TradeRecord record;
  // The record itself is not needed here; the call only tells whether "View" can be enabled.
  AddItem(menu, QStringLiteral("View"), kCmdHistoryView, SelectedRecord(record));
  menu.addSeparator();
  for (int p = 0; p < kHistoryPeriods; ++p)
    AddCheckItem(menu, QString::fromLatin1(kPeriodTexts[p]), kCmdAllHistory + p, Period() == p);
  menu.addSeparator();
  if (Desktop()) {
    menu.addAction(saveReport_);
    menu.addSeparator();
  }
  TabList::FillMenu(menu);
}

void HistoryList::ChooseReportFile() {
  auto* dialog = new QFileDialog(this, QStringLiteral("Save as Report"), QString(),
                                 QStringLiteral("HTML report (*.html *.htm);;CSV table (*.csv)"));
  dialog->setObjectName(QStringLiteral("saveReportDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // Added to a name typed without an extension: "june" becomes "june.html".
  dialog->setDefaultSuffix(QStringLiteral("html"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->selectFile(QStringLiteral("statement.html"));
  // Emitted only when a file is confirmed, so cancelling writes nothing.
  connect(dialog, &QFileDialog::fileSelected, this, &HistoryList::SaveReport);
  dialog->open();
}

void HistoryList::SaveReport(const QString& file) {
  // The loaded period's range: the whole history, or from its first record to its last (the
  // server chose the records; their times are all the list knows of the period).
  report::Range range;
  // Period 0 is the whole history and keeps the default range, as does a list without records,
  // where front() would be invalid.
  if (Period() != 0 && !records_.empty()) {
    // The first record sets both ends and the loop widens them, so the records need not be sorted:
    // times 300, 100 and 200 give 100 to 300.
    range.from = range.to = report::RecordTime(records_.front());
    for (const auto& r : records_) {
      range.from = std::min(range.from, report::RecordTime(r));
      range.to = std::max(range.to, report::RecordTime(r));
    }
  }
  const core::ServerSettings s = settings_.Get();
  report::StatementHeading heading{s.Account(),
                                   s.Host().empty() ? std::string() : s.Host() + ":" + std::to_string(s.Port())};
  // An empty reason means success. The message box and the signal belong to the UI thread, so the
  // worker reports through a QueuedCall; reportWritten is emitted after failure as well.
  auto done = QueuedCall<std::string>(this, [this, file](const std::string& reason) {
    if (!reason.empty())
      ShowMessage(this, QStringLiteral("The report could not be written to %1.").arg(file),
                  QStringLiteral("Save as Report"), QMessageBox::Warning);
    emit reportWritten(file, reason.empty());
  });
  // A statement of a long history takes a moment, and the disk may be slow.
  std::thread([path = std::filesystem::path(file.toStdString()), records = records_, range, heading, done] {
    const std::optional<report::Statement> statement = report::BuildStatement(records, range);
    // A missing statement is turned into a reason, so that it counts as a failure and not as an
    // empty, successful result.
    done(statement ? report::WriteStatementFile(path, *statement, heading) : std::string("no statement"));
  }).detach();
}

void HistoryList::mouseDoubleClickEvent(QMouseEvent* event) {
  // Past TabList on purpose: here a double click anywhere, not only on a row, opens the history view.
  GridListCtrl::mouseDoubleClickEvent(event);  // NOLINT(bugprone-parent-virtual-call): see above
  // View still checks the selection, so nothing opens when no record is selected.
  OnCommand(kCmdHistoryView);
}

}  // namespace fw::ui
