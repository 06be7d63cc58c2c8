// The desktop layout's menu bar: every command of the command bars and lists as an action with
// a shortcut, each named so that a binding can be kept and changed. The chart commands act on
// the active chart. UI thread only.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QString>
#include <vector>

#include "ui/dialogs/ShortcutsDialog.h"

namespace fw::ui {

class CMainFrame;
class ChartWindow;

class DesktopCommands : public QObject {
  Q_OBJECT
 public:
  struct Command {
    QString name;  // stable, kept with the user's bindings ("NewOrder", "Period.H1")
    QAction* action;
    QKeySequence defaultKey;
    QString menu;  // where it is: "View", "Periodicity"
  };

  // Fills the frame's menu bar.
  explicit DesktopCommands(CMainFrame& frame);

  const std::vector<Command>& Commands() const { return commands_; }
  QAction* Action(const QString& name) const;
  // The menu text without its mnemonic marks ("New Chart...").
  static QString PlainText(const QAction* action);

  // Every command with its default and current key, in menu order.
  std::vector<ShortcutRow> Rows() const;
  // Gives each action the key its row has.
  void Apply(const std::vector<ShortcutRow>& rows);
  // The user's keys from profiles/shortcuts.dat over the defaults; a damaged file leaves the
  // defaults, with a journal line.
  void LoadBindings();
  // Help → Keyboard Shortcuts: the list of every command and key, where a key can be changed;
  // OK applies and keeps the changes.
  void ShowShortcuts();

  // Moves the focus to the next of Market Watch, the chart area and the Terminal view.
  void NextPane();
  // Enabled and checked states after the active chart, the connection and the account (a
  // disabled action's shortcut does nothing, so they follow every change, not only a menu's opening).
  void UpdateStates();

 private:
  QAction* Add(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key = {});
  void BuildFile();
  void BuildView();
  void BuildInsertAndCharts();
  void BuildTrade();
  void BuildTools();
  void BuildWindow();
  void BuildHelp();
  // Runs `command` on the active chart; nothing when none is open.
  void OnChart(int command);
  void FillWindowMenu();

  CMainFrame& frame_;
  std::vector<Command> commands_;
  QMenu* windowMenu_ = nullptr;
  int firstWindowItem_ = 0;
};

}  // namespace fw::ui
