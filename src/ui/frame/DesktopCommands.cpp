/*
 * Fills the main window's menu bar and passes what the user picks on to the frame, the docks or
 * the active chart. The Build methods register their fixed entries through Add, which stores them
 * by name in commands_. The shortcut dialog, the saved key bindings and UpdateStates find an
 * action through that name, so it is the link between the parts. Chart commands go through the
 * chart that is active at the moment of the click, so the actions themselves hold no chart.
 * UpdateStates copies the state of charts, docks and session back into check marks and enabled
 * flags.
 */
#include "ui/frame/DesktopCommands.h"

#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>

#include "core/Journal.h"
#include "core/Shortcuts.h"
#include "inds/ChartProfile.h"
#include "ui/base/MessageBox.h"
#include "ui/base/Theme.h"
#include "ui/chart/ChartArea.h"
#include "ui/chart/ChartDrawings.h"
#include "ui/chart/ChartWindow.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/NewChartDialog.h"

namespace fw::ui {

namespace {
// The index ties four things together: this name, the offset from kCmdFirstPeriod, the default
// Alt+digit key and the entry of inds::kChartPeriods that UpdateStates compares with. Reordering
// one without the others would mark or open the wrong period.
constexpr const char* kPeriodNames[8] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1"};
// In the order of the Terminal's tab indexes, as BuildView passes the position here straight to
// SelectTab. The text also becomes part of the command's name, such as "Tab.Trade".
constexpr const char* kTabNames[] = {"Trade", "History", "News", "Alerts", "Mailbox", "Journal"};
}  // namespace

// The frame is the QObject parent and so deletes this object. Its menu bar, charts, docks, Market
// Watch, Terminal and command bar must exist before this runs, because the Build methods connect
// to them at once. The menus come before LoadBindings and UpdateStates, which both look their
// actions up in commands_.
DesktopCommands::DesktopCommands(CMainFrame& frame) : QObject(&frame), frame_(frame) {
  BuildFile();
  BuildView();
  BuildInsertAndCharts();
  BuildTrade();
  BuildTools();
  BuildWindow();
  BuildHelp();
  // findChildren searches recursively, so submenus such as Theme and Periodicity refresh the
  // states too. A menu created after this loop would not be connected.
  for (QMenu* menu : frame_.menuBar()->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, &DesktopCommands::UpdateStates);
  // Opening a menu is not enough as a trigger: a disabled action ignores its shortcut, so the
  // flags must also follow the charts while the menus stay closed.
  connect(frame_.Charts(), &ChartManager::chartsChanged, this, &DesktopCommands::UpdateStates);
  connect(frame_.Charts()->Area(), &ChartArea::activeChanged, this, &DesktopCommands::UpdateStates);
  // Add has set the default keys by now; a binding read from the file replaces them.
  LoadBindings();
  UpdateStates();
}

// One row per registered command, in the order of the Add calls. The default key comes from the
// table and the current one from the action itself, so the rows show changes made by Apply.
std::vector<ShortcutRow> DesktopCommands::Rows() const {
  std::vector<ShortcutRow> rows;
  rows.reserve(commands_.size());
  for (const Command& c : commands_)
    rows.push_back(
        {c.name, c.menu + QStringLiteral(" \u203a ") + c.action->text(), c.defaultKey, c.action->shortcut()});
  return rows;
}

// Matches rows to actions by command name and skips a row whose name is not registered. An empty
// key sequence takes the action's shortcut away; the stored default key stays as it was.
void DesktopCommands::Apply(const std::vector<ShortcutRow>& rows) {
  for (const ShortcutRow& row : rows)
    if (QAction* a = Action(row.command)) a->setShortcut(row.currentKey);
}

void DesktopCommands::LoadBindings() {
  const std::filesystem::path file = core::ShortcutsPath();
  std::error_code error;
  // The error_code overload does not throw. A missing file, or one whose state cannot be read,
  // leaves the default keys in place without a log entry.
  if (!std::filesystem::exists(file, error)) return;
  const core::ShortcutsRead read = core::LoadShortcuts(file);
  if (!read.Ok()) {
    core::Log(1, "Keyboard shortcuts not read (%s); the defaults are used", read.problem.c_str());
    return;
  }
  // The table starts with the keys set by Add and goes to ApplyShortcuts together with the
  // shortcuts from the file; what it then holds is set on the actions.
  std::vector<ShortcutRow> rows = Rows();
  ApplyShortcuts(read.shortcuts, rows);
  Apply(rows);
}

void DesktopCommands::ShowShortcuts() {
  // open() returns at once, so the dialog must live on the heap and outlast this method. Closing
  // it only schedules the deletion, so the accepted handler can still read its rows.
  auto* dialog = new ShortcutsDialog(Rows(), &frame_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    // The new keys take effect before the save, so they hold for this session even when the file
    // cannot be written and the message appears.
    Apply(dialog->Rows());
    if (!core::SaveShortcuts(core::ShortcutsPath(), dialog->Bindings()))
      ShowMessage(&frame_, QStringLiteral("The keyboard shortcuts could not be saved."),
                  QStringLiteral("Keyboard Shortcuts"), QMessageBox::Warning);
  });
  dialog->open();
}

// Creates the action, makes `key` both its shortcut and its default, and records it in commands_;
// the caller connects the returned action. The name must be unique, since Action returns the first
// match. An empty key means no default shortcut.
QAction* DesktopCommands::Add(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QStringLiteral("cmd.") + name);
  a->setShortcut(key);
  // The menu bar's shortcuts work wherever the focus is in the main window, docks included.
  a->setShortcutContext(Qt::WindowShortcut);
  // The menu's title is read here, once, so it must be set before the first Add. For a submenu it
  // is only the submenu's own title: an entry under Charts, Periodicity is recorded with
  // "Periodicity".
  commands_.push_back(Command{name, a, key, PlainText(menu->menuAction())});
  return a;
}

// Linear search with an exact, case-sensitive comparison; null for an unknown name.
QAction* DesktopCommands::Action(const QString& name) const {
  for (const Command& c : commands_)
    if (c.name == name) return c.action;
  return nullptr;
}

QString DesktopCommands::PlainText(const QAction* action) {
  QString text = action->text();
  // Removes an ampersand unless another one follows it. "T&rade" becomes "Trade", and the escaped
  // pair in "A && B" loses its second character and becomes "A & B".
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text;
}

// Does nothing when no chart is active, so callers need no check of their own.
void DesktopCommands::OnChart(int command) {
  if (ChartWindow* chart = frame_.Charts()->Active()) chart->OnCommand(command);
}

void DesktopCommands::BuildFile() {
  QMenu* file = frame_.menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  connect(Add(file, QStringLiteral("NewChart"), QStringLiteral("&New Chart..."), QKeySequence(Qt::CTRL | Qt::Key_N)),
          &QAction::triggered, this, [this] {
            std::string symbol;
            // The dialog receives the active chart's symbol, or an empty string when there is no
            // chart.
            if (ChartWindow* chart = frame_.Charts()->Active()) symbol = chart->Model().Symbol();
            auto* dialog = new NewChartDialog(frame_.Context().securities, symbol, &frame_);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QDialog::accepted, this,
                    [this, dialog] { frame_.Charts()->OpenNew(dialog->Symbol(), dialog->Period()); });
            dialog->open();
          });
  file->addSeparator();
  connect(Add(file, QStringLiteral("OpenWorkspace"), QStringLiteral("&Open Workspace...")), &QAction::triggered,
          &frame_, &CMainFrame::OpenWorkspaceDialog);
  connect(Add(file, QStringLiteral("SaveWorkspaceAs"), QStringLiteral("Save &Workspace As..."),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
          &QAction::triggered, &frame_, &CMainFrame::SaveWorkspaceAsDialog);
  file->addSeparator();
  connect(Add(file, QStringLiteral("SavePicture"), QStringLiteral("Save as &Picture...")), &QAction::triggered, this,
          [this] {
            // The chart has its own action for this, found by object name; renaming that object
            // would leave this command without effect.
            if (ChartWindow* chart = frame_.Charts()->Active())
              if (auto* save = chart->findChild<QAction*>(QStringLiteral("savePictureAction"))) save->trigger();
          });
  connect(Add(file, QStringLiteral("SaveReport"), QStringLiteral("Save as &Report...")), &QAction::triggered, this,
          [this] {
            frame_.TerminalDock()->show();
            frame_.Terminal()->SelectTab(kTabHistory);
            frame_.Terminal()->History()->SaveReportAction()->trigger();
          });
  QMenu* exports = file->addMenu(QStringLiteral("&Export to CSV"));
  exports->setObjectName(QStringLiteral("exportMenu"));
  // The number is a Terminal tab index; -1 marks the Market Watch list, which is outside the
  // Terminal.
  const std::pair<const char*, int> lists[] = {{"Market Watch", -1},
                                               {"Trade", kTabTrade},
                                               {"History", kTabHistory},
                                               {"Alerts", kTabAlerts},
                                               {"Journal", kTabJournal}};
  for (const auto& [text, tab] : lists) {
    GridListCtrl* list = tab < 0 ? frame_.MarketWatch()->List() : frame_.Terminal()->ListAt(tab);
    // A list that does not exist or has no export action gets no menu entry.
    if (!list || !list->ExportCsvAction()) continue;
    // Command names carry no spaces: "Market Watch" is registered as "Export.MarketWatch" while
    // the menu text keeps the space.
    QString name = QString::fromLatin1(text);
    name.remove(QLatin1Char(' '));
    connect(Add(exports, QStringLiteral("Export.") + name, QString::fromLatin1(text) + QStringLiteral("...")),
            &QAction::triggered, list->ExportCsvAction(), &QAction::trigger);
  }
  file->addSeparator();
  connect(Add(file, QStringLiteral("Exit"), QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
          &QAction::triggered, &frame_, [this] { frame_.RunCommand(kCmdExit); });
}

void DesktopCommands::BuildView() {
  QMenu* view = frame_.menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("viewMenu"));
  // Ties a checkable action to a dock in both directions. It cannot loop, because
  // QAction::triggered is not emitted by setChecked.
  auto dock = [&](const QString& name, const QString& text, QDockWidget* widget, const QKeySequence& key) {
    QAction* a = Add(view, name, text, key);
    a->setCheckable(true);
    connect(a, &QAction::triggered, widget, [widget](bool on) {
      // Showing is not enough for a dock that shares its place with others as tabs; raise() brings
      // it to the front.
      widget->setVisible(on);
      if (on) widget->raise();
    });
    // The signal's own argument is not used: it is also false when the dock merely lies behind
    // another tab. isHidden() is true only when the dock itself is hidden, so a covered dock keeps
    // its check mark.
    connect(widget, &QDockWidget::visibilityChanged, a, [a, widget] { a->setChecked(!widget->isHidden()); });
  };
  dock(QStringLiteral("MarketWatch"), QStringLiteral("&Market Watch"), frame_.MarketDock(),
       QKeySequence(Qt::CTRL | Qt::Key_M));
  dock(QStringLiteral("Terminal"), QStringLiteral("&Terminal"), frame_.TerminalDock(),
       QKeySequence(Qt::CTRL | Qt::Key_T));
  QAction* toolbar = Add(view, QStringLiteral("Toolbar"), QStringLiteral("Tool&bar"));
  toolbar->setCheckable(true);
  connect(toolbar, &QAction::triggered, frame_.CommandBar(), &QWidget::setVisible);
  view->addSeparator();
  // Stops at the shorter of the two, the Terminal's tabs or the six names. Tab 0 becomes
  // "Tab.Trade" with Ctrl+1, tab 5 "Tab.Journal" with Ctrl+6.
  for (int tab = 0; tab < frame_.Terminal()->TabCount() && tab < int(std::size(kTabNames)); ++tab) {
    QAction* a =
        Add(view, QStringLiteral("Tab.") + QString::fromLatin1(kTabNames[tab]),
            QString::fromLatin1(kTabNames[tab]) + QStringLiteral(" Tab"), QKeySequence(Qt::CTRL | (Qt::Key_1 + tab)));
    connect(a, &QAction::triggered, this, [this, tab] {
      // The focus comes last, after the dock is shown and the tab selected, because a list that is
      // not visible cannot take it yet. A tab without a list is only shown.
      frame_.TerminalDock()->show();
      frame_.TerminalDock()->raise();
      frame_.Terminal()->SelectTab(tab);
      if (GridListCtrl* list = frame_.Terminal()->ListAt(tab)) list->setFocus(Qt::ShortcutFocusReason);
    });
  }
  view->addSeparator();
  QMenu* themes = view->addMenu(QStringLiteral("T&heme"));
  themes->setObjectName(QStringLiteral("themeMenu"));
  // A QActionGroup is exclusive by default, so checking one theme unchecks the previous one.
  // UpdateStates does not touch these marks: they are set from CurrentTheme() once, here, and then
  // follow the clicks.
  auto* group = new QActionGroup(themes);
  const std::pair<const char*, Theme> choices[] = {
      {"System", Theme::System}, {"Light", Theme::Light}, {"Dark", Theme::Dark}};
  for (const auto& choice : choices) {
    const Theme theme = choice.second;  // a plain copy: a structured binding cannot be captured in C++20
    const QString name = QString::fromLatin1(choice.first);
    QAction* a = Add(themes, QStringLiteral("Theme.") + name, name);
    a->setCheckable(true);
    a->setChecked(CurrentTheme() == theme);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [theme] {
      ApplyTheme(theme);
      SaveTheme(theme);
    });
  }
  view->addSeparator();
  QAction* full = Add(view, QStringLiteral("FullScreen"), QStringLiteral("&Full Screen"), QKeySequence(Qt::Key_F11));
  full->setCheckable(true);
  connect(full, &QAction::triggered, &frame_, [this](bool on) { frame_.SetFullScreen(on); });
  connect(Add(view, QStringLiteral("NextPane"), QStringLiteral("Next &Pane"), QKeySequence(Qt::Key_F6)),
          &QAction::triggered, this, &DesktopCommands::NextPane);
}

void DesktopCommands::BuildInsertAndCharts() {
  QMenu* insert = frame_.menuBar()->addMenu(QStringLiteral("&Insert"));
  insert->setObjectName(QStringLiteral("insertMenu"));
  connect(
      Add(insert, QStringLiteral("Indicators"), QStringLiteral("&Indicators..."), QKeySequence(Qt::CTRL | Qt::Key_I)),
      &QAction::triggered, this, [this] { OnChart(kCmdIndicators); });
  insert->addSeparator();
  // Runs `act` on the active chart's drawings, or does nothing without a chart or without
  // drawings. The connected lambdas hold a copy of this helper, because the local variable is gone
  // when the method returns.
  auto drawings = [this](const std::function<void(ChartDrawings&)>& act) {
    if (ChartWindow* chart = frame_.Charts()->Active())
      if (chart->Drawings()) act(*chart->Drawings());
  };
  for (const DrawingTool& t : kDrawingTools)
    connect(Add(insert, QStringLiteral("Draw.") + QString::fromLatin1(t.name), QString::fromLatin1(t.text)),
            &QAction::triggered, this,
            [drawings, kind = t.kind] { drawings([kind](ChartDrawings& d) { d.StartTool(kind); }); });
  insert->addSeparator();
  connect(
      Add(insert, QStringLiteral("DrawingUndo"), QStringLiteral("&Undo Drawing"), QKeySequence(Qt::CTRL | Qt::Key_Z)),
      &QAction::triggered, this, [drawings] { drawings([](ChartDrawings& d) { d.Undo(); }); });
  connect(
      Add(insert, QStringLiteral("DrawingRedo"), QStringLiteral("&Redo Drawing"), QKeySequence(Qt::CTRL | Qt::Key_Y)),
      &QAction::triggered, this, [drawings] { drawings([](ChartDrawings& d) { d.Redo(); }); });
  connect(Add(insert, QStringLiteral("DrawingShowHidden"), QStringLiteral("&Show Hidden Drawings")),
          &QAction::triggered, this, [drawings] { drawings([](ChartDrawings& d) { d.ShowHidden(); }); });

  QMenu* charts = frame_.menuBar()->addMenu(QStringLiteral("&Charts"));
  charts->setObjectName(QStringLiteral("chartsMenu"));
  connect(
      Add(charts, QStringLiteral("Chart"), QStringLiteral("&Chart of the Selected Symbol"), QKeySequence(Qt::Key_F10)),
      &QAction::triggered, this, [this] { frame_.MarketWatch()->ViewChart(); });
  charts->addSeparator();
  // The position is the offset from kCmdBarChart and also the chartType value that UpdateStates
  // compares with, so both arrays must keep this order: 0 bars, 1 candlesticks, 2 line.
  const char* types[3] = {"&Bar Chart", "Cand&lesticks", "&Line Chart"};
  const char* typeNames[3] = {"BarChart", "Candlesticks", "LineChart"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = Add(charts, QString::fromLatin1(typeNames[i]), QString::fromLatin1(types[i]));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { OnChart(kCmdBarChart + i); });
  }
  charts->addSeparator();
  QMenu* periods = charts->addMenu(QStringLiteral("&Periodicity"));
  periods->setObjectName(QStringLiteral("desktopPeriodMenu"));
  // For example i = 4 gives "Period.H1" with Alt+5, and sends kCmdFirstPeriod + 4 to the active
  // chart.
  for (int i = 0; i < 8; ++i) {
    QAction* a = Add(periods, QStringLiteral("Period.") + QString::fromLatin1(kPeriodNames[i]),
                     QString::fromLatin1(kPeriodNames[i]), QKeySequence(Qt::ALT | (Qt::Key_1 + i)));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { OnChart(kCmdFirstPeriod + i); });
  }
  connect(Add(charts, QStringLiteral("ZoomIn"), QStringLiteral("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus)),
          &QAction::triggered, this, [this] { OnChart(kCmdZoomIn); });
  connect(Add(charts, QStringLiteral("ZoomOut"), QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus)),
          &QAction::triggered, this, [this] { OnChart(kCmdZoomOut); });
  QAction* crosshair =
      Add(charts, QStringLiteral("Crosshair"), QStringLiteral("C&rosshair"), QKeySequence(Qt::CTRL | Qt::Key_F));
  crosshair->setCheckable(true);
  // Goes through the chart's own action instead of OnCommand, since UpdateStates reads the check
  // mark back from that same action.
  connect(crosshair, &QAction::triggered, this, [this] {
    if (ChartWindow* chart = frame_.Charts()->Active())
      if (auto* a = chart->findChild<QAction*>(QStringLiteral("crosshairAction"))) a->trigger();
  });
  charts->addSeparator();
  QAction* grid = Add(charts, QStringLiteral("Grid"), QStringLiteral("&Grid"), QKeySequence(Qt::CTRL | Qt::Key_G));
  // A click flips the mark of a checkable action by itself. The chart's record decides in the end:
  // UpdateStates sets the mark from it before a menu is shown again.
  grid->setCheckable(true);
  connect(grid, &QAction::triggered, this, [this] { OnChart(kCmdGridToggle); });
  QAction* volumes =
      Add(charts, QStringLiteral("Volumes"), QStringLiteral("&Volumes"), QKeySequence(Qt::CTRL | Qt::Key_L));
  volumes->setCheckable(true);
  connect(volumes, &QAction::triggered, this, [this] { OnChart(kCmdVolumes); });
  QAction* scroll = Add(charts, QStringLiteral("AutoScroll"), QStringLiteral("&Auto Scroll"));
  scroll->setCheckable(true);
  connect(scroll, &QAction::triggered, this, [this] { OnChart(kCmdAutoScroll); });
  QAction* shift = Add(charts, QStringLiteral("ChartShift"), QStringLiteral("Chart &Shift"));
  shift->setCheckable(true);
  connect(shift, &QAction::triggered, this, [this] { OnChart(kCmdChartShift); });
  charts->addSeparator();
  connect(Add(charts, QStringLiteral("RefreshChart"), QStringLiteral("&Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R)),
          &QAction::triggered, this, [this] { OnChart(kCmdRefreshChart); });
}

void DesktopCommands::BuildTrade() {
  QMenu* trade = frame_.menuBar()->addMenu(QStringLiteral("T&rade"));
  trade->setObjectName(QStringLiteral("tradeMenu"));
  connect(Add(trade, QStringLiteral("NewOrder"), QStringLiteral("&New Order..."), QKeySequence(Qt::Key_F9)),
          &QAction::triggered, this, [this] { frame_.MarketWatch()->NewOrder(); });
  trade->addSeparator();
  // The Trade tab is brought into view before its list handles the command. The helper holds only
  // `this`, so the lambdas below can copy it and outlive this method.
  auto onTrade = [this](int id) {
    frame_.TerminalDock()->show();
    frame_.Terminal()->SelectTab(kTabTrade);
    frame_.Terminal()->Trade()->OnCommand(id);
  };
  connect(Add(trade, QStringLiteral("ModifyOrder"), QStringLiteral("&Modify Order...")), &QAction::triggered, this,
          [onTrade] { onTrade(kCmdModifyOrder); });
  connect(Add(trade, QStringLiteral("CloseOrder"), QStringLiteral("&Close Order...")), &QAction::triggered, this,
          [onTrade] { onTrade(kCmdCloseOrder); });
}

void DesktopCommands::BuildTools() {
  QMenu* tools = frame_.menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("desktopToolsMenu"));
  // For entries that only pass a command number to the frame. The outer lambda captures locals by
  // reference and is used only within this method; the connected one keeps the id by value.
  auto add = [&](const QString& name, const QString& text, int id, const QKeySequence& key = {}) {
    QAction* a = Add(tools, name, text, key);
    connect(a, &QAction::triggered, &frame_, [this, id] { frame_.RunCommand(id); });
    return a;
  };
  add(QStringLiteral("Options"), QStringLiteral("&Options..."), kCmdOptions, QKeySequence(Qt::CTRL | Qt::Key_O));
  add(QStringLiteral("Notifications"), QStringLiteral("&Notifications..."), kCmdNotifications);
  add(QStringLiteral("ChangePassword"), QStringLiteral("Change &Password..."), kCmdChangePassword);
  add(QStringLiteral("OpenDemo"), QStringLiteral("Open &Demo Account..."), kCmdOpenDemo);
  tools->addSeparator();
  connect(Add(tools, QStringLiteral("CustomizeShortcuts"), QStringLiteral("&Keyboard Shortcuts...")),
          &QAction::triggered, this, &DesktopCommands::ShowShortcuts);
}

void DesktopCommands::BuildWindow() {
  windowMenu_ = frame_.menuBar()->addMenu(QStringLiteral("&Window"));
  windowMenu_->setObjectName(QStringLiteral("windowMenu"));
  ChartArea* area = frame_.Charts()->Area();
  QAction* tabs = Add(windowMenu_, QStringLiteral("Tabs"), QStringLiteral("T&abs"));
  tabs->setCheckable(true);
  // The two connections keep the mark and the area's mode together, also when the mode changes
  // from elsewhere. setChecked does not emit triggered, so the change does not come back to the
  // area.
  connect(tabs, &QAction::triggered, area, &ChartArea::SetTabbed);
  connect(area, &ChartArea::tabbedChanged, tabs, &QAction::setChecked);
  connect(Add(windowMenu_, QStringLiteral("Tile"), QStringLiteral("&Tile")), &QAction::triggered, area,
          &ChartArea::Tile);
  connect(Add(windowMenu_, QStringLiteral("Cascade"), QStringLiteral("&Cascade")), &QAction::triggered, area,
          &ChartArea::Cascade);
  windowMenu_->addSeparator();
  connect(Add(windowMenu_, QStringLiteral("NextChart"), QStringLiteral("&Next Chart"),
              QKeySequence(Qt::CTRL | Qt::Key_Tab)),
          &QAction::triggered, area->Mdi(), &QMdiArea::activateNextSubWindow);
  // Qt reports Tab pressed with Shift as Key_Backtab, so Key_Tab would not match here.
  connect(Add(windowMenu_, QStringLiteral("PreviousChart"), QStringLiteral("&Previous Chart"),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)),
          &QAction::triggered, area->Mdi(), &QMdiArea::activatePreviousSubWindow);
  windowMenu_->addSeparator();
  // Counts the fixed entries, separators included: seven at this point. FillWindowMenu deletes
  // everything from this index on, so a fixed entry must be added above this line; one added later
  // would be deleted while commands_ still points to it.
  firstWindowItem_ = int(windowMenu_->actions().size());
  connect(windowMenu_, &QMenu::aboutToShow, this, &DesktopCommands::FillWindowMenu);
}

void DesktopCommands::FillWindowMenu() {
  // The open charts, after the fixed items.
  const QList<QAction*> items = windowMenu_->actions();
  // `items` is a copy of the menu's list, so removing an action does not shift the indexes.
  // removeAction only takes the action out of the menu, hence the separate deletion.
  for (int i = firstWindowItem_; i < items.size(); ++i) {
    windowMenu_->removeAction(items[i]);
    items[i]->deleteLater();
  }
  ChartArea* area = frame_.Charts()->Area();
  int n = 0;
  for (ChartWindow* chart : frame_.Charts()->Charts()) {
    // These entries bypass Add: they are rebuilt at each opening and must not enter commands_ or
    // the shortcut table. The first chart gets "&1" before its title, which makes the digit its
    // access key.
    QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(chart->windowTitle()));
    a->setCheckable(true);
    a->setChecked(chart == area->Active());
    // A chart may be closed while its entry still exists; the QPointer is then null and the click
    // does nothing.
    connect(a, &QAction::triggered, area, [area, chart = QPointer<ChartWindow>(chart)] {
      if (chart) area->Activate(chart);
    });
  }
}

void DesktopCommands::BuildHelp() {
  QMenu* help = frame_.menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("helpMenu"));
  connect(Add(help, QStringLiteral("Shortcuts"), QStringLiteral("&Keyboard Shortcuts"), QKeySequence(Qt::Key_F1)),
          &QAction::triggered, this, &DesktopCommands::ShowShortcuts);
  help->addSeparator();
  connect(Add(help, QStringLiteral("About"), QStringLiteral("&About...")), &QAction::triggered, &frame_,
          [this] { frame_.RunCommand(kCmdAbout); });
}

// Safe to repeat, as it only reads the current state and sets flags and marks; setChecked does not
// emit triggered, so no command runs from here.
void DesktopCommands::UpdateStates() {
  ChartWindow* chart = frame_.Charts()->Active();
  const bool any = chart != nullptr;
  // These names must match those given to Add. A name without a command is skipped in this loop,
  // while the calls further down use Action's result directly and need the command to exist.
  for (const char* name : {"Indicators", "ZoomIn", "ZoomOut", "Crosshair", "Grid", "Volumes", "AutoScroll",
                           "ChartShift", "RefreshChart", "SavePicture", "BarChart", "Candlesticks", "LineChart",
                           "NextChart", "PreviousChart", "Tile", "Cascade", "DrawingShowHidden"})
    if (QAction* a = Action(QString::fromLatin1(name))) a->setEnabled(any);
  // With a chart, whatever its drawings hold: an edit in any chart would otherwise have to update
  // every main window's actions, and a chart whose drawings are still being read ignores them.
  for (const DrawingTool& t : kDrawingTools)
    Action(QStringLiteral("Draw.") + QString::fromLatin1(t.name))->setEnabled(any);
  Action(QStringLiteral("DrawingUndo"))->setEnabled(any);
  Action(QStringLiteral("DrawingRedo"))->setEnabled(any);
  for (int i = 0; i < 8; ++i) {
    QAction* a = Action(QStringLiteral("Period.") + QString::fromLatin1(kPeriodNames[i]));
    a->setEnabled(any);
    // Testing `any` first keeps a null chart from being read; without a chart no period is marked.
    a->setChecked(any && chart->Model().Record().period == inds::kChartPeriods[i]);
  }
  // Without a chart the marks below keep their last values, on actions that have just been
  // disabled.
  if (any) {
    const inds::ChartRecord r = chart->Model().Record();
    Action(QStringLiteral("Grid"))->setChecked(r.grid);
    Action(QStringLiteral("Volumes"))->setChecked(r.volumes);
    Action(QStringLiteral("AutoScroll"))->setChecked(r.autoScroll);
    Action(QStringLiteral("ChartShift"))->setChecked(r.chartShift);
    for (int i = 0; i < 3; ++i)
      Action(QString::fromLatin1(i == 0   ? "BarChart"
                                 : i == 1 ? "Candlesticks"
                                          : "LineChart"))
          ->setChecked(r.chartType == i);
    if (auto* a = chart->findChild<QAction*>(QStringLiteral("crosshairAction")))
      Action(QStringLiteral("Crosshair"))->setChecked(a->isChecked());
  }
  Action(QStringLiteral("Tabs"))->setChecked(frame_.Charts()->Area()->Tabbed());
  Action(QStringLiteral("FullScreen"))->setChecked(frame_.isFullScreen());
  // isHidden() gives the bar's own state; isVisible() would also be false while the main window
  // itself is not shown.
  Action(QStringLiteral("Toolbar"))->setChecked(!frame_.CommandBar()->isHidden());
  // An account number of zero or below counts as no account.
  Action(QStringLiteral("ChangePassword"))->setEnabled(frame_.Context().settings.Get().Account() > 0);
  Action(QStringLiteral("NewOrder"))->setEnabled(frame_.Context().link.Connected());
}

void DesktopCommands::NextPane() {
  // Market Watch, the active chart, the Terminal's current list, round again; hidden ones are skipped.
  QWidget* panes[3] = {frame_.MarketWatch()->List(), frame_.Charts()->Active(),
                       frame_.Terminal()->ListAt(frame_.Terminal()->CurrentTab())};
  QWidget* focus = QApplication::focusWidget();
  int at = -1;
  // The focus often sits on a child, such as the chart's surface, so a pane also counts when it
  // contains the focused widget. If none does, `at` stays -1.
  for (int i = 0; i < 3; ++i)
    if (panes[i] && focus && (focus == panes[i] || panes[i]->isAncestorOf(focus))) at = i;
  // With at = -1 the first step gives (-1 + 1 + 3) % 3 = 0, the Market Watch; from the Terminal,
  // (2 + 1 + 3) % 3 = 0 wraps round to it as well. From a known pane the third step comes back to
  // that pane. If none is visible the focus stays where it was.
  for (int step = 1; step <= 3; ++step) {
    QWidget* next = panes[(at + step + 3) % 3];
    if (!next || !next->isVisible()) continue;
    // The chart's window is activated first, then the focus goes to its drawing surface, or to the
    // window itself when no child has that name.
    if (auto* chart = qobject_cast<ChartWindow*>(next)) {
      frame_.Charts()->Area()->Activate(chart);
      if (auto* surface = chart->findChild<QWidget*>(QStringLiteral("chartSurface"))) next = surface;
    }
    next->setFocus(Qt::TabFocusReason);
    return;
  }
}

}  // namespace fw::ui
