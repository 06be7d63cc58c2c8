/*
 * Lets the user place, select, drag and edit drawings on a chart, kept in the store of the chart's
 * symbol. Events of the surface reach Press, MoveTo and Release through eventFilter; a true result
 * keeps the event from the surface. Edits go through history_ into store_ and end in Changed,
 * while previews live only in placing_, pointer_ and drag_ until they are finished. A timer
 * notices a new symbol or a store changed elsewhere. While a symbol's drawings are read on another
 * thread, store_ is empty and the methods that need it return early.
 */
#include "ui/chart/ChartDrawings.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <thread>

#include "core/Journal.h"
#include "drawings/DrawingPainter.h"
#include "drawings/Projection.h"
#include "ui/base/DrawingAlerts.h"
#include "ui/base/QueuedCall.h"
#include "ui/chart/DrawingPropertiesDialog.h"
#include "ui/chart/IndicatorAlertDialog.h"

namespace fw::ui {

using drawings::Drawing;
using drawings::DrawingKind;
using drawings::HitPart;

namespace {

constexpr int kPollMs = 250;
// Counted from the latest edit, because Changed restarts the timer: edits at 0 and 300 ms give one
// save at 700 ms.
constexpr int kSaveDelayMs = 400;

// The kinds for which ShowContextMenu offers a new alert. An alert that already exists can be
// removed whatever the kind.
bool AlertableKind(DrawingKind kind) {
  return kind == DrawingKind::HorizontalLine || kind == DrawingKind::TrendLine || kind == DrawingKind::Ray;
}

const QString kMagnetKey = QStringLiteral("Drawings/Magnet");
// Read in both directions, by SavedMagnet and SaveMagnet, so a mode needs its entry here to
// survive a restart.
constexpr std::pair<drawings::MagnetMode, const char*> kMagnetNames[] = {
    {drawings::MagnetMode::Off, "off"}, {drawings::MagnetMode::Weak, "weak"}, {drawings::MagnetMode::Strong, "strong"}};

}  // namespace

// A missing or unknown word in the settings gives Weak.
drawings::MagnetMode SavedMagnet() {
  const QString kept = QSettings().value(kMagnetKey).toString();
  for (const auto& [mode, name] : kMagnetNames)
    if (kept == QLatin1String(name)) return mode;
  return drawings::MagnetMode::Weak;
}

void SaveMagnet(drawings::MagnetMode mode) {
  for (const auto& [m, name] : kMagnetNames)
    if (m == mode) QSettings().setValue(kMagnetKey, QString::fromLatin1(name));
}

// Without a library only the menu is built: no event filter, timer or store exists, and the other
// methods find store_ and history_ empty.
ChartDrawings::ChartDrawings(inds::ChartModel& model, std::shared_ptr<drawings::DrawingLibrary> library,
                             QWidget* surface, std::function<void()> repaint, DrawingAlerts* alerts, QObject* parent)
    : QObject(parent),
      model_(model),
      library_(std::move(library)),
      surface_(surface),
      repaint_(std::move(repaint)),
      alerts_(alerts) {
  setObjectName(QStringLiteral("chartDrawings"));
  BuildMenu();
  if (!library_) return;
  surface->installEventFilter(this);
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] {
    // A read is still under way. If the chart changes symbol again meanwhile, the first tick after
    // the result arrives sees the difference and opens the new one.
    if (!opening_.empty()) return;
    // A symbol that cannot name a file is asked for once, not at every turn of the timer.
    if (shownSymbol_ != model_.Symbol()) return OpenStore();
    if (store_->Version() != paintedVersion_) repaint_();
  });
  poll_.start();
  save_.setSingleShot(true);
  save_.setInterval(kSaveDelayMs);
  // The lambda and the thread hold their own share of the library, so a save can finish after this
  // object is gone.
  connect(&save_, &QTimer::timeout, this, [library = library_] {
    // Off the window's thread: the store copies its state and writes by the atomic rewrite.
    std::thread([library] { library->SaveChanged(); }).detach();
  });
  OpenStore();
}

ChartDrawings::~ChartDrawings() {
  // An edit whose save was still waiting is written now, away from the window.
  if (save_.isActive() && library_) std::thread([library = library_] { library->SaveChanged(); }).detach();
}

// Drops everything tied to the old symbol, then reads the new one on a thread of its own. Asking
// again for the symbol already being read does nothing. A save still waiting is left alone,
// because it goes through the library and not through store_.
void ChartDrawings::OpenStore() {
  const std::string symbol = model_.Symbol();
  if (symbol.empty() || symbol == opening_) return;
  opening_ = symbol;
  CancelTool();
  selected_ = 0;
  drag_ = {};
  // The history was built on a reference to the store, so it is released first.
  history_.reset();
  store_.reset();
  // The result is delivered on the UI thread, and dropped if this object has been destroyed by
  // then.
  auto done = QueuedCall<std::string, drawings::DrawingLibrary::Opened>(
      this, [this](const std::string& read, const drawings::DrawingLibrary::Opened& opened) {
        if (read != opening_) return;  // the chart moved on to another symbol meanwhile
        opening_.clear();
        shownSymbol_ = read;
        if (!opened.problem.empty())
          core::Log(1, "Drawings of %s not read (%s); the chart starts without them", read.c_str(),
                    opened.problem.c_str());
        store_ = opened.store;
        if (store_) history_ = std::make_unique<drawings::EditHistory>(*store_);
        // A version the store will not have in practice, so the timer keeps asking for a repaint
        // until Paint has recorded the real one.
        paintedVersion_ = ~uint64_t(0);
        repaint_();
        UpdateMenu();
        emit storeReady();
      });
  // The first chart of a symbol reads its file: never on the window's thread.
  std::thread([library = library_, symbol, done] { done(symbol, library->Open(symbol)); }).detach();
}

// Runs `use` with the chart's current projection. When the chart has no valid one, `use` is not
// called and the result is false, so callers set their outcome beforehand, such as an empty hit or
// `done` as false.
bool ChartDrawings::WithProjection(const std::function<void(const drawings::Projection&)>& use) {
  bool valid = false;
  model_.WithChartRecord([&](const inds::ChartRecord& r) {
    const drawings::BarProjection p(drawings::ViewOf(r));
    if (!p.Valid()) return;
    valid = true;
    use(p);
  });
  return valid;
}

drawings::HitOptions ChartDrawings::HitOptionsNow() {
  drawings::HitOptions options;
  options.digits = model_.Record().digits;
  return options;
}

void ChartDrawings::Paint(inds::Canvas& canvas) {
  if (!store_) return;
  // The version is read before the drawings. An edit that slips in between leaves the older number
  // here, and the timer then repaints once more; the other order could miss that edit.
  paintedVersion_ = store_->Version();
  std::vector<Drawing> shown = store_->Drawings();
  // The dragged drawing is replaced in this copy only. The store keeps the old shape until
  // Release, so an unfinished drag is neither saved nor put into the history.
  if (drag_.now)
    for (Drawing& d : shown)
      if (d.id == drag_.now->id) d = *drag_.now;
  drawings::PaintOptions options;
  options.selected = selected_;
  model_.WithChartRecord([&](const inds::ChartRecord& r) {
    const drawings::BarProjection p(drawings::ViewOf(r));
    if (!p.Valid()) return;
    if (placing_ && pointer_) shown.push_back(placing_->Preview(*pointer_));
    options.digits = r.digits;
    options.fontSize = r.fontSize;
    drawings::PaintDrawings(canvas, p, shown, options);
  });
}

void ChartDrawings::StartTool(DrawingKind kind) {
  if (!store_) return;
  placing_.emplace(kind);
  pointer_.reset();
  // Negative coordinates mean that no press is waiting for its release.
  placingPress_ = {-1, -1};
  selected_ = 0;
  if (surface_) {
    trackingBefore_ = surface_->hasMouseTracking();
    surface_->setMouseTracking(true);  // the preview follows the pointer between clicks
    surface_->setCursor(Qt::CrossCursor);
    surface_->setFocus();
  }
  repaint_();
}

// Does nothing when no tool is active, so OpenStore and the Escape key can call it without asking
// first.
void ChartDrawings::CancelTool() {
  if (!placing_) return;
  placing_.reset();
  pointer_.reset();
  if (surface_) {
    surface_->setMouseTracking(trackingBefore_);
    surface_->unsetCursor();
  }
  repaint_();
}

std::optional<DrawingKind> ChartDrawings::Tool() const {
  if (!placing_) return std::nullopt;
  // The preview is made from an empty anchor just to read its kind; nothing is placed or drawn.
  return placing_->Preview({}).kind;
}

// The common end of a successful edit: it repaints, restarts the save delay and refreshes the
// menu.
void ChartDrawings::Changed() {
  repaint_();
  save_.start();
  // Undo and Redo keep their shortcuts only while enabled: their states follow every edit.
  UpdateMenu();
}

bool ChartDrawings::Undo() {
  if (!history_ || !history_->Undo()) return false;
  // Undoing an addition takes the drawing out of the store, so a selection that pointed to it must
  // go too. An id of 0 stands for no selection.
  if (selected_ && store_ && !store_->Find(selected_)) selected_ = 0;
  Changed();
  return true;
}

bool ChartDrawings::Redo() {
  if (!history_ || !history_->Redo()) return false;
  if (selected_ && store_ && !store_->Find(selected_)) selected_ = 0;
  Changed();
  return true;
}

// Returns false and changes nothing when no drawing is selected, when the selected one is locked
// or when it is no longer in the store. history_ exists only together with store_, so checking the
// one covers both.
bool ChartDrawings::DeleteSelected() {
  if (!history_ || !selected_) return false;
  const std::optional<Drawing> d = store_->Find(selected_);
  if (!d || d->style.locked || !history_->Delete(selected_)) return false;
  selected_ = 0;
  Changed();
  return true;
}

void ChartDrawings::ShowHidden() {
  if (!history_) return;
  bool any = false;
  for (Drawing d : store_->Drawings()) {
    if (!d.style.hidden) continue;
    d.style.hidden = false;
    // Change stands left of the || so that it runs for each hidden drawing. With `any` first, the
    // drawings after the first success would stay hidden.
    any = history_->Change(drawings::EditKind::Properties, d) || any;
  }
  if (any) Changed();
}

void ChartDrawings::EditProperties(uint32_t id) {
  if (!history_) return;
  const std::optional<Drawing> d = store_->Find(id);
  if (!d) return;
  auto* dialog = new DrawingPropertiesDialog(*d, surface_ ? surface_->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    const Drawing changed = dialog->Result();
    const std::optional<Drawing> now = store_ ? store_->Find(changed.id) : std::nullopt;
    // Accepting the dialog without a difference from the stored drawing makes no history step and
    // no save. A drawing deleted while the dialog was open is not brought back.
    if (now && *now != changed && history_->Change(drawings::EditKind::Properties, changed)) Changed();
  });
  dialog->open();
}

// `pane` is the model's pane index when the call comes from a pane's context menu, and -1 from the
// Drawings menu, where no pane was pointed at.
void ChartDrawings::NewIndicatorAlert(int pane) {
  if (!alerts_) return;
  auto* dialog = new IndicatorAlertDialog(model_, pane, surface_ ? surface_->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    if (const auto def = dialog->Result(); def && alerts_) alerts_->AddIndicatorAlert(*def);
  });
  dialog->open();
}

// While a tool is active, each press is a click for its next anchor and is kept from the chart.
// Otherwise the press selects the topmost drawing under the pointer and prepares a drag. A press
// on empty space clears the selection but returns false, so the chart still receives it.
bool ChartDrawings::Press(QPoint at, Qt::KeyboardModifiers modifiers) {
  if (!store_) return false;
  const bool invert = modifiers & Qt::ControlModifier;
  if (placing_) {
    bool done = false;
    WithProjection([&](const drawings::Projection& p) {
      const drawings::Anchor anchor = drawings::AnchorAt(p, at.x(), at.y(), magnet_, invert);
      pointer_ = anchor;
      done = placing_->Click(anchor);
    });
    if (done) {
      // Taken before CancelTool, which destroys placing_.
      const Drawing placed = placing_->Result();
      CancelTool();
      if (const uint32_t id = history_->Add(placed)) selected_ = id;
      Changed();
    } else {
      // Remembered for Release: if the button is let go far enough from here, that point becomes
      // the next anchor, so a line can be drawn with two clicks or with one drag.
      placingPress_ = at;
      repaint_();
    }
    return true;
  }
  drawings::Hit hit;
  const std::vector<Drawing> all = store_->Drawings();
  WithProjection(
      [&](const drawings::Projection& p) { hit = drawings::HitTopmost(all, p, at.x(), at.y(), HitOptionsNow()); });
  if (hit.part == HitPart::None) {
    if (selected_) {
      selected_ = 0;
      repaint_();
    }
    return false;
  }
  selected_ = hit.id;
  drag_ = {};
  // A locked drawing is selected like the others, but no drag is prepared for it.
  if (const std::optional<Drawing> d = store_->Find(hit.id); d && !d->style.locked) {
    drag_.part = hit.part;
    drag_.anchor = hit.anchor;
    drag_.original = *d;
    drag_.x0 = at.x();
    drag_.y0 = at.y();
  }
  repaint_();
  return true;
}

// With a tool active the preview follows the pointer whether or not a button is held. Otherwise
// only a held drag changes anything, and only in drag_.now.
bool ChartDrawings::MoveTo(QPoint at, Qt::KeyboardModifiers modifiers, bool held) {
  if (!store_) return false;
  const bool invert = modifiers & Qt::ControlModifier;
  if (placing_) {
    WithProjection(
        [&](const drawings::Projection& p) { pointer_ = drawings::AnchorAt(p, at.x(), at.y(), magnet_, invert); });
    repaint_();
    return true;
  }
  if (!held || drag_.part == HitPart::None) return held && selected_ != 0 && drag_.original.id != 0;
  WithProjection([&](const drawings::Projection& p) {
    // Both cases start from the drawing as it was at the press, not from the last preview, so
    // rounding does not add up over many small moves. Moving the body ignores the magnet; dragging
    // an anchor obeys it, with Ctrl inverting it.
    if (drag_.part == HitPart::Body) drag_.now = drawings::Moved(drag_.original, p, drag_.x0, drag_.y0, at.x(), at.y());
    else
      drag_.now =
          drawings::Reshaped(drag_.original, drag_.anchor, drawings::AnchorAt(p, at.x(), at.y(), magnet_, invert));
  });
  repaint_();
  return true;
}

bool ChartDrawings::Release(QPoint at, Qt::KeyboardModifiers modifiers) {
  if (!store_) return false;
  if (placing_) {
    // A press dragged far enough gives the next anchor where it is let go.
    const QPoint moved = at - placingPress_;
    // With a drag distance of 10, a press at (100, 100) let go at (140, 120) has moved 40 + 20 =
    // 60 and gives another anchor. Let go at (103, 102) it has moved 5 and stays a plain click.
    if (placingPress_.x() >= 0 && moved.manhattanLength() >= QApplication::startDragDistance()) {
      placingPress_ = {-1, -1};
      return Press(at, modifiers);
    }
    placingPress_ = {-1, -1};
    return true;
  }
  if (drag_.part == HitPart::None) return false;
  // Copied out before drag_ is cleared, and drag_ is cleared before the repaint, so that the
  // stored drawing is painted and not the preview. A press without movement leaves this empty and
  // makes no edit.
  const std::optional<Drawing> changed = drag_.now;
  const drawings::EditKind kind = drag_.part == HitPart::Body ? drawings::EditKind::Move : drawings::EditKind::Reshape;
  drag_ = {};
  if (changed && history_->Change(kind, *changed)) Changed();
  else repaint_();
  return true;
}

// The menu runs an event loop of its own, in which the store can change or be replaced. The
// actions therefore carry the id and look the drawing up again instead of using the copy taken
// here.
void ChartDrawings::ShowContextMenu(QPoint at, uint32_t id) {
  const std::optional<Drawing> d = store_ ? store_->Find(id) : std::nullopt;
  if (!d) return;
  selected_ = id;
  repaint_();
  QMenu menu(surface_);
  menu.setObjectName(QStringLiteral("drawingContextMenu"));
  const std::vector<drawings::LineAlertDef> lineAlerts =
      alerts_ ? alerts_->Alerts() : std::vector<drawings::LineAlertDef>{};
  // The alert list is not limited to this chart's symbol, so the id and the symbol must both
  // match.
  const bool watched = std::any_of(lineAlerts.begin(), lineAlerts.end(), [&](const drawings::LineAlertDef& a) {
    return a.id == id && a.symbol == store_->Symbol();
  });
  if (watched) {
    connect(menu.addAction(QStringLiteral("Remove Alert")), &QAction::triggered, this, [this, id] {
      if (alerts_ && store_) alerts_->RemoveLineAlert(store_->Symbol(), id);
    });
  } else if (AlertableKind(d->kind) && alerts_) {
    for (const auto& [text, direction] : {std::pair{"Alert on Crossing", drawings::CrossDirection::Either},
                                          std::pair{"Alert on Upward Crossing", drawings::CrossDirection::Up},
                                          std::pair{"Alert on Downward Crossing", drawings::CrossDirection::Down}}) {
      const drawings::CrossDirection wanted = direction;
      connect(menu.addAction(QString::fromLatin1(text)), &QAction::triggered, this, [this, id, wanted] {
        if (alerts_ && store_) alerts_->AddLineAlert(store_->Symbol(), id, wanted);
      });
    }
  }
  QAction* lock = menu.addAction(QStringLiteral("Lock"));
  lock->setCheckable(true);
  lock->setChecked(d->style.locked);
  connect(lock, &QAction::triggered, this, [this, id](bool on) {
    std::optional<Drawing> now = store_ ? store_->Find(id) : std::nullopt;
    if (!now) return;
    now->style.locked = on;
    if (history_->Change(drawings::EditKind::Properties, *now)) Changed();
  });
  connect(menu.addAction(QStringLiteral("Hide")), &QAction::triggered, this, [this, id] {
    std::optional<Drawing> now = store_ ? store_->Find(id) : std::nullopt;
    if (!now) return;
    now->style.hidden = true;
    if (history_->Change(drawings::EditKind::Properties, *now)) {
      // A hidden drawing must not stay selected, or the Delete key would remove something the user
      // cannot see.
      selected_ = 0;
      Changed();
    }
  });
  QAction* remove = menu.addAction(QStringLiteral("Delete"));
  remove->setEnabled(!d->style.locked);
  // Deletes whatever is selected, which is this drawing because selected_ was set to its id above.
  connect(remove, &QAction::triggered, this, [this] { DeleteSelected(); });
  menu.addSeparator();
  connect(menu.addAction(QStringLiteral("Properties...")), &QAction::triggered, this,
          [this, id] { EditProperties(id); });
  menu.exec(surface_ ? surface_->mapToGlobal(at) : at);
}

// True swallows the event, false passes it on to the surface. Presses and releases of other
// buttons go through untouched, so the chart keeps its own use of them.
bool ChartDrawings::eventFilter(QObject* watched, QEvent* event) {
  if (watched != surface_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      return Press(e->position().toPoint(), e->modifiers());
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      return MoveTo(e->position().toPoint(), e->modifiers(), e->buttons() & Qt::LeftButton);
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      return Release(e->position().toPoint(), e->modifiers());
    }
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Qt sends a double-click in place of the second press. While a tool is active it is
      // swallowed, so two quick clicks on one spot give one anchor and not two.
      if (e->button() != Qt::LeftButton || placing_ || !store_) return placing_.has_value();
      drawings::Hit hit;
      const std::vector<Drawing> all = store_->Drawings();
      const QPoint at = e->position().toPoint();
      WithProjection(
          [&](const drawings::Projection& p) { hit = drawings::HitTopmost(all, p, at.x(), at.y(), HitOptionsNow()); });
      if (hit.part == HitPart::None) return false;
      // Ends any drag begun by the first click, so that nothing moves while the dialog is open.
      drag_ = {};
      selected_ = hit.id;
      EditProperties(hit.id);
      return true;
    }
    case QEvent::ContextMenu: {
      if (!store_ || placing_) return false;
      auto* e = static_cast<QContextMenuEvent*>(event);
      drawings::Hit hit;
      const std::vector<Drawing> all = store_->Drawings();
      WithProjection([&](const drawings::Projection& p) {
        hit = drawings::HitTopmost(all, p, e->pos().x(), e->pos().y(), HitOptionsNow());
      });
      // Drawings take precedence. Only where none is hit is an indicator pane tried, and if that
      // fails too the chart gets the event.
      if (hit.part == HitPart::None) return IndicatorContextMenu(e->pos());
      ShowContextMenu(e->pos(), hit.id);
      return true;
    }
    case QEvent::KeyPress: {
      auto* e = static_cast<QKeyEvent*>(event);
      // Taken only when there is a tool or a selection to drop; otherwise Escape stays available
      // to the chart.
      if (e->key() == Qt::Key_Escape && (placing_ || selected_)) {
        CancelTool();
        selected_ = 0;
        repaint_();
        return true;
      }
      if (e->key() == Qt::Key_Delete && selected_) {
        DeleteSelected();  // a locked object stays, and the key is still ours
        return true;
      }
      return false;
    }
    default: return false;
  }
}

bool ChartDrawings::IndicatorContextMenu(QPoint at) {
  // An indicator's own pane below the prices; the price pane's menu belongs to the chart.
  if (!alerts_) return false;
  for (int i = 1; i < model_.PaneCount(); ++i) {
    const inds::Indicator* pane = model_.PaneAt(i);
    if (!pane || pane->Kind() != inds::PaneKind::Separate) continue;
    const inds::PaneRect& r = pane->Rect();
    // Right and bottom edges are exclusive: a pane from 300 to 400 contains y = 399 but not y =
    // 400, which is left to the pane below.
    if (at.x() < r.left || at.x() >= r.right || at.y() < r.top || at.y() >= r.bottom) continue;
    QMenu menu(surface_);
    menu.setObjectName(QStringLiteral("indicatorContextMenu"));
    connect(menu.addAction(QStringLiteral("Alert on Level...")), &QAction::triggered, this,
            [this, i] { NewIndicatorAlert(i); });
    menu.exec(surface_ ? surface_->mapToGlobal(at) : at);
    return true;
  }
  return false;
}

// The object names given here are also lookup keys: UpdateMenu and UseShortcuts find the actions
// by them, so a name must be changed in all places together.
void ChartDrawings::BuildMenu() {
  // A child of the surface, so that it goes with the window and its actions are found in it.
  menu_ = new QMenu(QStringLiteral("Drawings"), surface_);
  menu_->setObjectName(QStringLiteral("drawingsMenu"));
  for (const DrawingTool& t : kDrawingTools) {
    QAction* a = menu_->addAction(QString::fromLatin1(t.text));
    a->setObjectName(QStringLiteral("draw") + QString::fromLatin1(t.name));
    a->setData(int(t.kind));
    connect(a, &QAction::triggered, this, [this, kind = t.kind] { StartTool(kind); });
  }
  menu_->addSeparator();
  // The magnet's three modes in the menu itself: Ctrl held while placing turns it round.
  auto* group = new QActionGroup(menu_);
  for (const auto& [text, mode] :
       {std::pair{"Magnet Off", drawings::MagnetMode::Off}, std::pair{"Weak Magnet", drawings::MagnetMode::Weak},
        std::pair{"Strong Magnet", drawings::MagnetMode::Strong}}) {
    QAction* a = menu_->addAction(QString::fromLatin1(text));
    a->setObjectName(QStringLiteral("magnet") + QString::number(int(mode)));
    a->setCheckable(true);
    a->setData(int(mode));
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, m = mode] {
      SetMagnet(m);
      SaveMagnet(m);
    });
  }
  menu_->addSeparator();
  QAction* undo = menu_->addAction(QStringLiteral("Undo"));
  undo->setObjectName(QStringLiteral("drawingUndoAction"));
  connect(undo, &QAction::triggered, this, [this] { Undo(); });
  QAction* redo = menu_->addAction(QStringLiteral("Redo"));
  redo->setObjectName(QStringLiteral("drawingRedoAction"));
  connect(redo, &QAction::triggered, this, [this] { Redo(); });
  QAction* remove = menu_->addAction(QStringLiteral("Delete"));
  remove->setObjectName(QStringLiteral("drawingDeleteAction"));
  connect(remove, &QAction::triggered, this, [this] { DeleteSelected(); });
  QAction* alert = menu_->addAction(QStringLiteral("Alert on Indicator Level..."));
  alert->setObjectName(QStringLiteral("indicatorAlertAction"));
  alert->setEnabled(alerts_ != nullptr);
  connect(alert, &QAction::triggered, this, [this] { NewIndicatorAlert(-1); });
  QAction* show = menu_->addAction(QStringLiteral("Show Hidden Drawings"));
  show->setObjectName(QStringLiteral("drawingShowHiddenAction"));
  connect(show, &QAction::triggered, this, [this] { ShowHidden(); });
  connect(menu_, &QMenu::aboutToShow, this, &ChartDrawings::UpdateMenu);
  connect(menu_, &QMenu::aboutToShow, this, &ChartDrawings::FillAlertItems);
}

// Rebuilds the removal entries at the end of the menu each time it is about to open, for the
// alerts of the chart's current symbol. Deleting an action also takes it out of the menu.
void ChartDrawings::FillAlertItems() {
  for (QAction* a : alertItems_) delete a;
  alertItems_.clear();
  if (!alerts_) return;
  const std::string symbol = model_.Symbol();
  const std::vector<drawings::IndicatorAlertDef> all = alerts_->IndicatorAlerts();
  for (const drawings::IndicatorAlertDef& one : all) {
    if (one.symbol != symbol) continue;
    const drawings::IndicatorAlert alert(one);
    QAction* a = menu_->addAction(QStringLiteral("Remove Alert: %1").arg(QString::fromStdString(alert.What())));
    // Found again by its definition when chosen: another chart may have removed one meanwhile.
    connect(a, &QAction::triggered, this, [this, def = one] {
      if (!alerts_) return;
      const std::vector<drawings::IndicatorAlertDef> now = alerts_->IndicatorAlerts();
      // Removal goes by position, so the index is worked out from the fresh list and not
      // remembered from when the menu was filled. If the alert is already gone, nothing is
      // removed.
      if (auto it = std::find(now.begin(), now.end(), def); it != now.end())
        alerts_->RemoveIndicatorAlert(size_t(it - now.begin()));
    });
    alertItems_.push_back(a);
  }
}

void ChartDrawings::UpdateMenu() {
  const bool ready = store_ != nullptr;
  for (QAction* a : menu_->actions()) {
    const QString name = a->objectName();
    // The names of Undo, Redo, Delete and Show Hidden also begin with "draw"; they carry no data,
    // and that keeps them out of this rule for the tools.
    if (name.startsWith(QLatin1String("draw")) && a->data().isValid()) a->setEnabled(ready);
    if (name.startsWith(QLatin1String("magnet"))) a->setChecked(a->data().toInt() == int(magnet_));
  }
  // These lookups are used without a null check, so BuildMenu must have created all three actions
  // under exactly these names.
  menu_->findChild<QAction*>(QStringLiteral("drawingUndoAction"))->setEnabled(CanUndo());
  menu_->findChild<QAction*>(QStringLiteral("drawingRedoAction"))->setEnabled(CanRedo());
  menu_->findChild<QAction*>(QStringLiteral("drawingDeleteAction"))->setEnabled(selected_ != 0);
}

void ChartDrawings::UseShortcuts(QWidget* window) {
  for (const auto& [name, key] :
       {std::pair{"drawingUndoAction", QKeySequence::Undo}, std::pair{"drawingRedoAction", QKeySequence::Redo}}) {
    QAction* a = menu_->findChild<QAction*>(QString::fromLatin1(name));
    // The keys are fixed as Ctrl+Z and Ctrl+Y; the standard key in the table only tells the two
    // actions apart.
    a->setShortcut(QKeySequence(key == QKeySequence::Undo ? Qt::CTRL | Qt::Key_Z : Qt::CTRL | Qt::Key_Y));
    a->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window lets its shortcut work there without the menu being open.
    window->addAction(a);
  }
}

QToolButton* ChartDrawings::MakeButton(QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("drawingsButton"));
  b->setText(QStringLiteral("Draw"));
  b->setToolTip(QStringLiteral("Drawings"));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setMenu(menu_);
  // Without a library there is nothing to draw into, so the button is shown but disabled.
  b->setEnabled(library_ != nullptr);
  return b;
}

}  // namespace fw::ui
