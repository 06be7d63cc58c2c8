// The Trade tab: open positions and pending orders with their lots, symbol and profit, the
// account summary below them, and the commands that open the order dialogs. UI thread only; the
// trades are read as copies from the trade table.
#pragma once

#include <QPointer>

#include "core/LockWrapper.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/trade/OrderDialog.h"
#include "ui/widgets/GridListCtrl.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

inline constexpr int kCmdTradeNewOrder = 32842;
inline constexpr int kCmdModifyOrder = 32843;
inline constexpr int kCmdCloseOrder = 32849;
inline constexpr int kCmdTradeArrange = 32844;
inline constexpr int kCmdProfitAsPoints = 32845;
inline constexpr int kCmdShowOnChart = 32846;
inline constexpr int kCmdTradeHeader = 32872;
inline constexpr int kCmdTradeGrid = 32847;

inline constexpr int32_t kFlagProfitAsPoints = 0x20;

// Type W÷4, Lots W÷5, Symbol W÷4, Profit the rest (also the History tab's columns).
std::vector<int> TradeColumnWidths(int width);

// The desktop layout's columns of the Trade tab, in order.
enum TradeColumn {
  kTradeTicket,
  kTradeTime,
  kTradeType,
  kTradeLots,
  kTradeSymbol,
  kTradePrice,
  kTradeStopLoss,
  kTradeTakeProfit,
  kTradeCurrentPrice,
  kTradeSwap,
  kTradeCommission,
  kTradeProfit,
  kTradeColumnCount
};

class TradeList : public GridListCtrl {
  Q_OBJECT
 public:
  // The display flags come from the context's settings and go back to them when the list is
  // destroyed; its order dialogs open through the context's factory.
  TradeList(const TerminalContext& context, QWidget* parent);
  ~TradeList() override;

  // Rows from the trade table and the account; nothing changes while no account is known.
  void RebuildRows();
  // Code 3: the open dialog shows the new prices, then the rows follow.
  void OnQuotes();
  // Code 12: New Order for a symbol index (none preselected when the index is unknown).
  void OpenNewOrder(int16_t symbolIndex);
  // The Trade dialog's "Close" button: Close Trade for that trade.
  void OpenCloseTrade(int32_t ticket);

  void Arrange() override;
  void OnCommand(int id) override;
  void FillMenu(QMenu& menu) override;

  // The open trade dialog, or null.
  QDialog* OpenDialog() const { return dialog_; }
  // Trade rows of the last rebuild (the summary rows follow them).
  int TradeRows() const { return tradeRows_; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TradeDialogFactory dialogs_;
  UiLink link_;
  const TerminalContext context_;  // the trailing stops' submenu builds on it
  // The selected trade, when a trade row is selected and the trade still exists.
  bool SelectedTrade(core::TradeRecord& out);
  void OpenForSelected(bool closing);
  // Brings the open dialog forward and gives true; false when none is open.
  bool RaiseOpenDialog();
  void Adopt(QDialog* dialog);
  QString ProfitText(const core::TradeRecord& trade);
  // The label of a summary row spans the columns before the value's.
  void SpanLabel(int row);

  // Where the four columns of the compact layout are; the desktop adds the others around them.
  struct Cells {
    int type, lots, symbol, profit;
  };
  const Cells cells_;

  trading::TradeTable& trades_;
  market::SecuritiesDatabase& securities_;
  core::LockWrapper lock_{"TradeList"};
  QPointer<QDialog> dialog_;
  int tradeRows_ = 0;
  std::vector<core::TradeRecord> snapshot_;  // the last snapshot, reused between rebuilds
};

}  // namespace fw::ui
