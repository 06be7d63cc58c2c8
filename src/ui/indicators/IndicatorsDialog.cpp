/*
 * Lets the user manage one chart's indicators through two lists: the kinds the factory can make,
 * and the panes the model holds. Inserting makes a pane, runs its parameter dialog and hands it to
 * the model only after OK, while editing works on the model's own pane. The right-hand list is
 * rebuilt after each successful insertion or removal. Its row r stands for pane r + 1, since pane
 * 0 is left out, and both editing and removal depend on that offset.
 */
#include "ui/indicators/IndicatorsDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>

#include "inds/IndicatorFactory.h"
#include "ui/base/MessageBox.h"
#include "ui/indicators/IndicatorParamDialogs.h"

namespace fw::ui {

namespace {

QListWidget* NewList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// The button shows only an icon, so its tip doubles as the accessible name for screen readers.
QToolButton* ToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

}  // namespace

IndicatorsDialog::IndicatorsDialog(inds::ChartModel& model, inds::IndicatorFactory& factory, QWidget* parent)
    : FullScreenDialog(QStringLiteral("Indicators"), 0, parent), model_(model), factory_(factory) {
  setObjectName(QStringLiteral("indicatorsDialog"));
  setModal(false);
  available_ = NewList(this, "available");
  selected_ = NewList(this, "selected");
  std::string name;
  // The factory is asked for index 0, 1, 2 and so on until it answers false. The item's text is
  // later the key given to CreateIndicator, so it must stay the factory's exact name.
  for (int i = 0; factory_.AvailableIndicator(i, name); ++i) available_->addItem(QString::fromLatin1(name.c_str()));

  auto* insert = new QPushButton(QStringLiteral("&Insert"), this);
  insert->setObjectName(QStringLiteral("insert"));
  // Left auto-default, the button could be pressed by an Enter meant for one of the lists.
  insert->setAutoDefault(false);
  QToolButton* remove = ToolButton(this, "removeIndicator", QStyle::SP_TrashIcon, QStringLiteral("Remove Indicator"));
  QToolButton* edit =
      ToolButton(this, "editIndicator", QStyle::SP_FileDialogDetailedView, QStringLiteral("Indicator Proprties"));

  auto* grid = new QGridLayout;
  auto* availableLabel = new QLabel(QStringLiteral("&Available:"), this);
  availableLabel->setBuddy(available_);
  auto* selectedLabel = new QLabel(QStringLiteral("&Selected:"), this);
  selectedLabel->setBuddy(selected_);
  auto* tools = new QHBoxLayout;
  tools->addWidget(selectedLabel);
  tools->addStretch();
  tools->addWidget(remove);
  tools->addWidget(edit);
  grid->addWidget(availableLabel, 0, 0);
  grid->addLayout(tools, 0, 1);
  grid->addWidget(available_, 1, 0);
  grid->addWidget(selected_, 1, 1);
  grid->addWidget(insert, 2, 0);
  Body()->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("close"));
  Body()->addWidget(buttons);

  connect(insert, &QPushButton::clicked, this, &IndicatorsDialog::Insert);
  connect(edit, &QToolButton::clicked, this, &IndicatorsDialog::EditSelected);
  connect(remove, &QToolButton::clicked, this, &IndicatorsDialog::RemoveSelected);
  // Close has the reject role in a button box, so it arrives here as rejected and ends in done.
  connect(buttons, &QDialogButtonBox::rejected, this, &IndicatorsDialog::reject);
  // Without a mouse: Enter inserts from "Available:", Enter edits and Delete removes in "Selected:".
  connect(available_, &QListWidget::itemActivated, this, &IndicatorsDialog::Insert);
  connect(selected_, &QListWidget::itemActivated, this, &IndicatorsDialog::EditSelected);
  selected_->installEventFilter(this);
  FillSelected();
  // Makes the first kind current and selected, so that Insert has something to work on at once.
  if (available_->count() > 0) available_->setCurrentRow(0);
}

void IndicatorsDialog::FillSelected() {
  selected_->clear();
  // Starts at 1 to pass over the price pane: with four panes, rows 0 to 2 show panes 1 to 3.
  for (int i = 1, n = model_.PaneCount(); i < n; ++i)
    if (const inds::Indicator* pane = model_.PaneAt(i)) selected_->addItem(QString::fromLatin1(pane->ShortName()));
}

void IndicatorsDialog::Insert() {
  const QListWidgetItem* item = available_->currentItem();
  // An item can be current without being selected, so both are checked and nothing happens without
  // a visible choice.
  if (!item || !item->isSelected()) return;
  std::unique_ptr<inds::Indicator> pane = factory_.CreateIndicator(item->text().toStdString());
  if (!pane) return;
  // The dialog may be closed (and deleted) while the parameter dialog runs.
  QPointer<IndicatorsDialog> alive = this;
  // The pane is still owned here, so a cancelled parameter dialog simply destroys it and the model
  // never sees it. `alive` has to be tested before any member is touched.
  if (!EditIndicatorProperties(*pane, this) || !alive) return;
  // An equal pane already shown refuses the new one (and destroys it).
  if (model_.AddPane(std::move(pane))) {
    FillSelected();
    // Selecting the last row takes the new pane to be the model's last.
    selected_->setCurrentRow(selected_->count() - 1);
  }
}

void IndicatorsDialog::EditSelected() {
  const int p = selected_->currentRow();
  if (p < 0 || !selected_->currentItem()->isSelected()) return;
  if (inds::Indicator* pane = model_.PaneAt(p + 1)) EditIndicatorProperties(*pane, this);
}

void IndicatorsDialog::RemoveSelected() {
  const int p = selected_->currentRow();
  if (p < 0 || !selected_->currentItem()->isSelected()) return;
  if (!AskYesNo(this, QStringLiteral("Remove indicator from the chart?"), selected_->currentItem()->text())) return;
  if (!model_.RemovePane(p + 1)) return;
  FillSelected();
  // Clearing the list lost the current row. Removing row 1 of 4 selects row 1 again, now the
  // following pane; removing row 3 gives min(3, 2) = 2. An empty list gives -1, which means no
  // current row.
  selected_->setCurrentRow(std::min(p, selected_->count() - 1));
}

void IndicatorsDialog::done(int result) {
  FullScreenDialog::done(result);
  if (closing_) return;
  // Set before the signal, so that a further call of done, even from a slot of closed, does not
  // emit it twice.
  closing_ = true;
  emit closed();
}

bool IndicatorsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == selected_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RemoveSelected();
    // The key is used up here and does not reach the list; other events take the normal path.
    return true;
  }
  return FullScreenDialog::eventFilter(watched, event);
}

}  // namespace fw::ui
