// "History Trade": one closed trade, cancelled order, balance or credit operation of the History
// tab shown field by field, read-only. The dialog keeps its own copy of the record. UI thread only.
#pragma once

#include <QLabel>

#include "core/Records.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

class HistoryTradeDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  HistoryTradeDialog(const core::TradeRecord& record, QWidget* parent);

  const core::TradeRecord& Record() const { return record_; }

 private:
  core::TradeRecord record_;
};

}  // namespace fw::ui
