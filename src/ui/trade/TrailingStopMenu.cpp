/*
 * Builds the submenu from the distance currently held for the ticket and turns a choice into a
 * request for a new one. The distance is read once, so the check marks and the custom dialog's
 * starting value show the state at that moment. Distance 0 stands for "Off".
 */
#include "ui/trade/TrailingStopMenu.h"

#include <QInputDialog>
#include <memory>

namespace fw::ui {

QMenu* AddTrailingStopMenu(QMenu& menu, const TerminalContext& context, QWidget* parent, int32_t ticket) {
  QMenu* sub = menu.addMenu(QStringLiteral("Trailing Stop"));
  sub->setObjectName(QStringLiteral("trailingStopMenu"));
  const std::shared_ptr<session::TrailingStops> trailing = context.trailing;
  if (!trailing) {
    sub->setEnabled(false);
    return sub;
  }
  const int32_t now = trailing->Points(ticket);
  // The actions and the dialog hold only a weak pointer, so they do not keep the trailing stops
  // alive; a choice made after those are gone does nothing.
  std::weak_ptr<session::TrailingStops> weak = trailing;
  auto add = [&](const QString& text, int32_t points) {
    QAction* a = sub->addAction(text);
    a->setCheckable(true);
    a->setChecked(points == now);
    QObject::connect(a, &QAction::triggered, sub, [weak, ticket, points] {
      // The request runs on the trailing stops' own job: nothing waits here.
      if (auto t = weak.lock()) t->Request(ticket, points);
    });
  };
  add(QStringLiteral("Off"), 0);
  sub->addSeparator();
  // Decides whether "Custom..." gets the check mark: 20 marks its own entry, while 25 is not in
  // the list and marks "Custom...".
  bool listed = now == 0;
  for (int32_t points : kTrailingChoices) {
    add(QStringLiteral("%1 points").arg(points), points);
    listed = listed || points == now;
  }
  sub->addSeparator();
  QAction* custom = sub->addAction(QStringLiteral("Custom..."));
  custom->setCheckable(true);
  custom->setChecked(!listed);
  QPointer<QWidget> owner = parent;
  QObject::connect(custom, &QAction::triggered, sub, [weak, ticket, owner, now] {
    if (!owner) return;
    auto* dialog = new QInputDialog(owner);
    dialog->setObjectName(QStringLiteral("trailingStopDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Trailing Stop"));
    dialog->setLabelText(QStringLiteral("Distance in points:"));
    dialog->setInputMode(QInputDialog::IntInput);
    // Starting at 1 keeps the dialog from sending 0, which would mean "Off".
    dialog->setIntRange(1, int(link::kMaxTrailingPoints));
    dialog->setIntValue(now > 0 ? int(now) : 25);
    QObject::connect(dialog, &QInputDialog::intValueSelected, dialog, [weak, ticket](int points) {
      if (auto t = weak.lock()) t->Request(ticket, points);
    });
    dialog->open();
  });
  return sub;
}

}  // namespace fw::ui
