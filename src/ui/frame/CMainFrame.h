// The main window and the receiver of every internal notification, which it hands on to its
// panes. Compact layout: Market Watch in the upper half, the Terminal view below, the command bar
// at the bottom, charts in windows of their own. Desktop layout: Market Watch docked left, the
// Terminal view docked at the bottom, the charts in the central area, a menu bar. The account
// number is in the title. UI thread only; other threads reach it through the context's notification box.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <string>

#include "ui/frame/CMarketWatchView.h"
#include "ui/terminal/CTerminalView.h"
#include "ui/chart/ChartArea.h"
#include "ui/chart/ChartManager.h"
#include "ui/widgets/MessageStrip.h"
#include "ui/widgets/StatusCommandBar.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

inline constexpr int kCmdAbout = 57664;
inline constexpr int kCmdOptions = 32771;
inline constexpr int kCmdNotifications = 32790;
inline constexpr int kCmdChangePassword = 32773;
inline constexpr int kCmdOpenDemo = 32772;
inline constexpr int kCmdExit = 57665;
inline constexpr int kCmdFirstRunCheck = 102;

class DesktopCommands;
class WorkspaceKeeper;
class NotificationRoute;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(const TerminalContext& context, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CMarketWatchView* MarketWatch() const { return marketWatch_; }
  CTerminalView* Terminal() const { return terminal_; }
  ChartManager* Charts() const { return charts_; }
  const TerminalContext& Context() const { return context_; }
  StatusCommandBar* CommandBar() const { return bar_; }
  QMenu* ToolsMenu() const { return tools_; }
  // Compact layout only (null in the desktop layout).
  QSplitter* Splitter() const { return splitter_; }
  // Desktop layout only (null in the compact layout).
  QDockWidget* MarketDock() const { return marketDock_; }
  QDockWidget* TerminalDock() const { return terminalDock_; }
  ChartArea* Area() const { return area_; }
  DesktopCommands* Desktop() const { return desktop_; }
  WorkspaceKeeper* Workspaces() const { return workspaces_; }
  // The reason of a refused login, with its "Login..." button; hidden otherwise.
  MessageStrip* LoginStrip() const { return loginStrip_; }
  // The last fired alerts, until closed.
  MessageStrip* AlertBanner() const { return alertBanner_; }

  void UpdateTitle();
  // Shows or hides the login strip after the session's status.
  void UpdateLoginStrip();
  // Sends the disconnection notice once the session has been down for 10 s.
  void WatchDisconnection();
  // One indicator update, as the 250 ms timer runs it.
  void OnIndicatorTimer();
  // Posts an application command to the frame (handled by whoever listens to `command`).
  void PostCommand(int id);
  // Sets the Tools menu's states (as before it shows).
  void UpdateMenuStates();
  // An application command as the Tools menu runs it ("Exit" closes the window).
  void RunCommand(int id);
  void SetFullScreen(bool on);
  // Help → Keyboard Shortcuts.
  void ShowShortcuts();
  void OpenWorkspaceDialog();
  void SaveWorkspaceAsDialog();

 signals:
  // Application commands: Options, Notifications, Open Demo Account, Change Password, About, first-run check.
  void command(int id);

 protected:
  bool event(QEvent* event) override;

 private:
  void BuildCompact(QWidget* central, QVBoxLayout* column);
  void BuildDesktop(QWidget* central, QVBoxLayout* column);
  void SizeForScreen();

  TerminalContext context_;
  ChartManager* charts_;
  QSplitter* splitter_ = nullptr;
  QDockWidget* marketDock_ = nullptr;
  QDockWidget* terminalDock_ = nullptr;
  ChartArea* area_ = nullptr;
  DesktopCommands* desktop_ = nullptr;
  WorkspaceKeeper* workspaces_ = nullptr;
  MessageStrip* loginStrip_;
  MessageStrip* alertBanner_;
  CMarketWatchView* marketWatch_;
  CTerminalView* terminal_;
  QMenu* tools_;
  StatusCommandBar* bar_;
  QAction* changePassword_;
  QTimer indicatorTimer_;
  std::unique_ptr<NotificationRoute> route_;
  // The disconnection notice: sent once per disconnection that lasts 10 s, after a connection.
  bool everConnected_ = false;
  int64_t downSinceMs_ = -1;
  bool downNotified_ = false;
};

}  // namespace fw::ui
