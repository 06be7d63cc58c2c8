/*
 * Lets the user give each command a key, working on the dialog's own copy of the rows.
 * ApplyShortcuts first merges saved keys with the defaults; afterwards Bindings gives back the
 * keys that differ from the defaults, and ChangedRows the rows that differ from what the dialog
 * was opened with. In the dialog, KeyCaptureEdit turns one key press into keyChosen, OnKeyChosen
 * refuses keys that cannot be kept or are already taken, and SetKey writes the accepted one.
 * Nothing outside the dialog changes here, so the caller has to act on the result.
 */
#include "ui/dialogs/ShortcutsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <set>

#include "ui/base/MessageBox.h"

namespace fw::ui {

namespace {

const QString kCaption = QStringLiteral("Keyboard Shortcuts");

// "&New Order" as the user reads it: single '&' marks go, "&&" is one '&'.
QString PlainMenuText(const QString& text) {
  QString out;
  // "Save && &Exit" becomes "Save & Exit": the pair yields one mark and is stepped over whole,
  // while the single mark before E is dropped, as is one at the very end.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      out += QLatin1Char('&');
      ++i;
    }
  }
  return out;
}

// A key read back from its portable text; empty when the text is empty or not a key.
QKeySequence ParseKey(const std::string& text) {
  const QKeySequence key = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
  // A sequence can hold several key combinations, and one unknown key among them voids the whole.
  for (int i = 0; i < key.count(); ++i) {
    if (key[i].key() == Qt::Key_unknown) return {};
  }
  return key;
}

// Also true for an unknown key and for 0, from which no shortcut could be made either.
bool IsModifierKey(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
         key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
         key == Qt::Key_Hyper_R || key == Qt::Key_unknown || key == 0;
}

}  // namespace

// Works in two passes so that a saved key beats a default wherever its row stands. If A has the
// default Ctrl+N and the file gives Ctrl+N to B, the first pass sets B and the second leaves A
// without a key. Defaults are not compared with one another.
void ApplyShortcuts(const core::Shortcuts& saved, std::vector<ShortcutRow>& rows) {
  std::set<QString> taken;  // portable texts of the saved keys given out
  std::vector<bool> fromFile(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::optional<std::string> text = saved.KeysFor(rows[i].command.toStdString());
    if (!text) continue;
    // Marked even when the saved text is empty or unreadable: such a command stays without a key
    // and does not fall back to its default.
    fromFile[i] = true;
    QKeySequence key = ParseKey(*text);
    const QString portable = key.toString(QKeySequence::PortableText);
    // Of two commands saved with the same key, the earlier row keeps it and the later one gets
    // none. Empty keys are never entered in the set, so any number of commands can go without.
    if (!key.isEmpty() && !taken.insert(portable).second) key = QKeySequence();
    rows[i].currentKey = key;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (fromFile[i]) continue;
    const bool tookByFile = taken.count(rows[i].defaultKey.toString(QKeySequence::PortableText)) != 0;
    rows[i].currentKey = tookByFile ? QKeySequence() : rows[i].defaultKey;
  }
}

KeyCaptureEdit::KeyCaptureEdit(QWidget* parent) : QKeySequenceEdit(parent) {}

void KeyCaptureEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Plain Escape is left unaccepted, so it goes on to the dialog instead of becoming a shortcut.
  if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  event->accept();
  // A modifier alone is half a key: wait for the rest.
  if (IsModifierKey(key)) return;
  // Keeps only these four modifiers; others, such as the keypad flag, would make the same key
  // compare as a different shortcut.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  // Shift+Tab arrives as Backtab; the shortcut is written Shift+Tab.
  const Qt::Key chosen = key == Qt::Key_Backtab ? Qt::Key_Tab : Qt::Key(key);
  // Only announces the key. The text in the editor is left to the dialog, which may refuse the
  // choice.
  emit keyChosen(
      QKeySequence(QKeyCombination(modifiers | (key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier), chosen)));
}

// Every key comes here, Ctrl+Tab too; only Tab and Shift+Tab alone still move the focus, so that
// the editor is no trap for the keyboard. What keyPressEvent leaves goes on to the dialog.
bool KeyCaptureEdit::event(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QKeySequenceEdit::event(event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    return QWidget::event(event);  // NOLINT(bugprone-parent-virtual-call): the base edit would take Tab as a key
  keyPressEvent(key);
  // Tells Qt whether the key was used up; false, as for Escape, sends it on to the parent.
  return key->isAccepted();
}

// A press alone completes the choice, so the base class's handling of releases is kept out.
void KeyCaptureEdit::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

ShortcutsDialog::ShortcutsDialog(std::vector<ShortcutRow> rows, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("shortcutsDialog"));
  setWindowTitle(kCaption);
  // The keys as they were on opening, which ChangedRows compares with, index by index.
  for (const ShortcutRow& r : rows_) given_.push_back(r.currentKey);
  auto* column = new QVBoxLayout(this);

  table_ = new QTableWidget(int(rows_.size()), 2, this);
  table_->setObjectName(QStringLiteral("shortcutsTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  // Table row i stands for rows_[i] throughout, so the table must not be sorted. SetKey also
  // relies on every row having an item in column 1.
  for (int i = 0; i < int(rows_.size()); ++i) {
    table_->setItem(i, 0, new QTableWidgetItem(PlainMenuText(rows_[size_t(i)].menuText)));
    table_->setItem(i, 1, new QTableWidgetItem(rows_[size_t(i)].currentKey.toString(QKeySequence::NativeText)));
  }
  column->addWidget(table_);

  auto* editRow = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Shortcut:"), this);
  keyEdit_ = new KeyCaptureEdit(this);
  keyEdit_->setObjectName(QStringLiteral("keyEdit"));
  keyEdit_->setEnabled(false);
  label->setBuddy(keyEdit_);
  clear_ = new QPushButton(QStringLiteral("Clear"), this);
  clear_->setObjectName(QStringLiteral("clear"));
  clear_->setEnabled(false);
  // Keeps Enter in the dialog from pressing Clear, and Reset likewise below.
  clear_->setAutoDefault(false);
  auto* reset = new QPushButton(QStringLiteral("Reset"), this);
  reset->setObjectName(QStringLiteral("reset"));
  reset->setAutoDefault(false);
  editRow->addWidget(label);
  editRow->addWidget(keyEdit_, 1);
  editRow->addWidget(clear_);
  editRow->addWidget(reset);
  column->addLayout(editRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);

  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { OnRowChanged(row); });
  // A click or Enter on a command goes on to its key.
  connect(table_, &QTableWidget::cellClicked, this, [this] { keyEdit_->setFocus(Qt::MouseFocusReason); });
  connect(table_, &QTableWidget::cellActivated, this, [this] { keyEdit_->setFocus(Qt::OtherFocusReason); });
  connect(keyEdit_, &KeyCaptureEdit::keyChosen, this, &ShortcutsDialog::OnKeyChosen);
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (table_->currentRow() >= 0) SetKey(table_->currentRow(), QKeySequence());
  });
  connect(reset, &QPushButton::clicked, this, &ShortcutsDialog::Reset);
  // Comes after the connections so that OnRowChanged loads the first command into the editor. With
  // no rows, the editor and Clear stay disabled.
  if (!rows_.empty()) table_->setCurrentCell(0, 0);
  resize(480, 420);
}

std::vector<ShortcutRow> ShortcutsDialog::ChangedRows() const {
  std::vector<ShortcutRow> changed;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].currentKey != given_[i]) changed.push_back(rows_[i]);
  }
  return changed;
}

core::Shortcuts ShortcutsDialog::Bindings() const {
  core::Shortcuts s;
  for (const ShortcutRow& r : rows_) {
    // Defaults are left out. A command whose default key was taken away differs from it and is
    // written with an empty text, which ApplyShortcuts reads as having no key.
    if (r.currentKey == r.defaultKey) continue;
    s.Set(r.command.toStdString(), r.currentKey.toString(QKeySequence::PortableText).toStdString());
  }
  return s;
}

void ShortcutsDialog::OnRowChanged(int row) {
  // The table reports row -1 when no cell is current; the editor is then emptied and disabled.
  const bool valid = row >= 0 && row < int(rows_.size());
  keyEdit_->setEnabled(valid);
  clear_->setEnabled(valid);
  keyEdit_->setKeySequence(valid ? rows_[size_t(row)].currentKey : QKeySequence());
}

void ShortcutsDialog::OnKeyChosen(const QKeySequence& key) {
  const int row = table_->currentRow();
  if (row < 0 || row >= int(rows_.size())) return;
  ShortcutRow& target = rows_[size_t(row)];
  if (key == target.currentKey) return;
  const QString shown = key.toString(QKeySequence::NativeText);
  if (!core::ValidKeyText(key.toString(QKeySequence::PortableText).toStdString())) {
    keyEdit_->setKeySequence(target.currentKey);
    ShowMessage(this, QStringLiteral("%1 cannot be kept as a shortcut.").arg(shown), kCaption, QMessageBox::Warning);
    return;
  }
  // The key is not moved over from its present owner: the user must clear it there first, so a
  // choice made here cannot create a duplicate.
  for (const ShortcutRow& other : rows_) {
    if (&other == &target || other.currentKey != key) continue;
    keyEdit_->setKeySequence(target.currentKey);
    ShowMessage(this,
                QStringLiteral("%1 is already the shortcut of \"%2\". Take it away from there first.")
                    .arg(shown, PlainMenuText(other.menuText)),
                kCaption, QMessageBox::Warning);
    return;
  }
  SetKey(row, key);
}

void ShortcutsDialog::SetKey(int row, const QKeySequence& key) {
  rows_[size_t(row)].currentKey = key;
  table_->item(row, 1)->setText(key.toString(QKeySequence::NativeText));
  // Rows, table and editor are kept in step here. The editor shows the current row only, so a
  // change to another row, as during Reset, must not touch it.
  if (row == table_->currentRow()) keyEdit_->setKeySequence(key);
}

void ShortcutsDialog::Reset() {
  // Calls SetKey directly, because halfway through a default may equal a key that a later row
  // still holds, which OnKeyChosen would refuse.
  for (int i = 0; i < int(rows_.size()); ++i) SetKey(i, rows_[size_t(i)].defaultKey);
}

}  // namespace fw::ui
