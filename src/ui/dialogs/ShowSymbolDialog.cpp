/*
 * Lists the symbols that have no Market Watch entry and collects the user's picks before the
 * database is touched. Show moves a name from the list to pending_; accept() then shows the
 * pending names, while OnShowAll() shows everything at once. Both post a symbols notification so
 * that its receivers catch up, and Cancel drops the picks unwritten.
 */
#include "ui/dialogs/ShowSymbolDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>

#include "core/Notify.h"
#include "ui/base/UiText.h"

namespace fw::ui {

ShowSymbolDialog::ShowSymbolDialog(market::SecuritiesDatabase& db, const core::NotificationBox& notices,
                                   QWidget* parent)
    : FullScreenDialog(QStringLiteral("Show Symbol"), kDialogFullScreen, parent), db_(db), notices_(notices) {
  setObjectName(QStringLiteral("showSymbolDialog"));
  setWindowTitle(QStringLiteral("Show Symbol"));
  Body()->addWidget(new QLabel(QStringLiteral("Available Symbols:"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("symbols"));
  Body()->addWidget(list_);
  auto* row = new QHBoxLayout;
  auto* show = new QPushButton(QStringLiteral("Show"), this);
  show->setObjectName(QStringLiteral("show"));
  show->setDefault(true);
  auto* showAll = new QPushButton(QStringLiteral("Show All"), this);
  showAll->setObjectName(QStringLiteral("showAll"));
  row->addWidget(show);
  row->addWidget(showAll);
  Body()->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Body()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ShowSymbolDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ShowSymbolDialog::reject);
  connect(show, &QPushButton::clicked, this, &ShowSymbolDialog::OnShow);
  connect(showAll, &QPushButton::clicked, this, &ShowSymbolDialog::OnShowAll);

  core::SymbolRecord s;
  market::MarketWatchEntry e;
  // Only FindEntry's result counts here: a symbol that has an entry is already in Market Watch and
  // is left out.
  for (int16_t i = 0; i < db_.SymbolCount() && db_.SymbolAt(i, s); ++i)
    if (!db_.FindEntry(s.Name(), e)) list_->addItem(FromAnsi(s.Name()));
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void ShowSymbolDialog::OnShow() {
  const int row = list_->currentRow();
  if (row < 0) return;
  pending_.append(list_->item(row)->text());
  delete list_->takeItem(row);
  // Taking the last name amounts to Show All, so the picks are dropped and the dialog closes at
  // once without waiting for OK.
  if (list_->count() == 0) {
    pending_.clear();
    OnShowAll();
    return;
  }
  // The next item has moved up into `row`. Taking row 2 of 3 leaves two items, and min(2, 1)
  // selects row 1.
  list_->setCurrentRow(std::min(row, list_->count() - 1));
}

void ShowSymbolDialog::OnShowAll() {
  db_.ShowAll();
  notices_.Post(core::NotifySymbols);
  // The base is called directly because this class's accept() would show the pending names one by
  // one and post a second notification.
  QDialog::accept();
}

void ShowSymbolDialog::accept() {
  for (const QString& name : pending_) db_.ShowSymbol(ToAnsi(name));
  if (!pending_.isEmpty()) notices_.Post(core::NotifySymbols);
  QDialog::accept();
}

}  // namespace fw::ui
