// "Show Symbol": picks symbols that are not yet in Market Watch; they are shown when the dialog
// closes with OK, or all at once with "Show All". UI thread only.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include "core/Notify.h"
#include "market/SecuritiesDatabase.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

class ShowSymbolDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  // `notices` hears that Market Watch changed.
  ShowSymbolDialog(market::SecuritiesDatabase& db, const core::NotificationBox& notices, QWidget* parent);

  void OnShow();
  void OnShowAll();
  void accept() override;
  const QStringList& Pending() const { return pending_; }

 private:
  market::SecuritiesDatabase& db_;
  const core::NotificationBox& notices_;
  QListWidget* list_;
  QStringList pending_;
};

}  // namespace fw::ui
