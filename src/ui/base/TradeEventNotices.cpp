#include "ui/base/TradeEventNotices.h"

#include "ui/base/QueuedCall.h"

namespace fw::ui {

session::TradeEventHook TradeEventNotices(Notifier& notifier) {
  // QueuedCall drops the events once the notifier is gone, so the pointer is only read while it lives.
  return QueuedCall<std::vector<trading::TradeEvent>>(
      &notifier, [target = &notifier](const std::vector<trading::TradeEvent>& events) {
        for (const auto& e : events)
          target->Notify(core::NoticeTradeEvent, QString::fromStdString(trading::TradeEventText(e)));
      });
}

}  // namespace fw::ui
