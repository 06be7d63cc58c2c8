// "Keyboard Shortcuts": every command with its key; a key pressed in the editor rebinds the selected
// command unless another command has it. The caller saves Bindings() with core::SaveShortcuts.
// UI thread only.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <vector>

#include "core/Shortcuts.h"

namespace fw::ui {

struct ShortcutRow {
  QString command;   // the name shortcuts.dat keeps: "NewOrder"
  QString menuText;  // as the menu shows it, '&' marks allowed: "&New Order"
  QKeySequence defaultKey;
  QKeySequence currentKey;  // empty: no shortcut
};

// Sets each row's current key: the saved one where `saved` names the command (a text that does
// not parse, or whose key a row before it already took, counts as no shortcut), else its default
// unless a saved key of another command took it.
void ApplyShortcuts(const core::Shortcuts& saved, std::vector<ShortcutRow>& rows);

// The key editor: one key with its modifiers at a time, taken as soon as it is pressed (no
// waiting for a second chord). Escape is left to the dialog, Tab and Shift+Tab to the focus.
class KeyCaptureEdit : public QKeySequenceEdit {
  Q_OBJECT
 public:
  explicit KeyCaptureEdit(QWidget* parent);

 signals:
  void keyChosen(const QKeySequence& key);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

class ShortcutsDialog : public QDialog {
  Q_OBJECT
 public:
  // Object names: "shortcutsTable" (columns "Command" and "Shortcut"), "keyEdit", "clear",
  // "reset", "ok", "cancel". The first row starts selected.
  ShortcutsDialog(std::vector<ShortcutRow> rows, QWidget* parent);

  // Every row with the key it has now.
  const std::vector<ShortcutRow>& Rows() const { return rows_; }
  // The rows whose key is not the one they came with, in their order.
  std::vector<ShortcutRow> ChangedRows() const;
  // What shortcuts.dat keeps: each command whose key is not its default, with the key as portable
  // text ("" where the default was taken away).
  core::Shortcuts Bindings() const;

 private:
  void OnRowChanged(int row);
  void OnKeyChosen(const QKeySequence& key);
  void SetKey(int row, const QKeySequence& key);
  void Reset();

  std::vector<ShortcutRow> rows_;
  std::vector<QKeySequence> given_;  // each row's key as it came
  QTableWidget* table_;
  KeyCaptureEdit* keyEdit_;
  QPushButton* clear_;
};

}  // namespace fw::ui
