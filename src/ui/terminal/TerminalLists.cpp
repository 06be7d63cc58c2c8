/*
 * Fills and runs three lists: news headlines, alerts and mails. Each turns records into model
 * rows, opens a dialog for the selected one and passes a command on to TabList after its own
 * handling. News is pulled from its store by sequence number, while the mailbox reads its headers
 * anew at each reload. The alerts list shows the table's alerts first and those on drawings after
 * them, and a check, run from outside through a command, marks the rows that fired. There
 * rowAlert_ and fired_ hold indices into the alert table, so both have to be brought up to date
 * when an alert is removed.
 */
#include "ui/terminal/TerminalLists.h"

#include <QKeyEvent>
#include <cstdio>

#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "core/TimeStamp.h"
#include "ui/dialogs/AlertDialog.h"
#include "ui/dialogs/MailNewsDialogs.h"
#include "ui/base/MessageBox.h"
#include "ui/base/UiLink.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {

namespace layout = core::settings_layout;

constexpr size_t kMaxSoundPath = 255;

GridListModel::Column Left(const char* header) { return {QString::fromLatin1(header), Qt::AlignLeft}; }
GridListModel::Column Right(const char* header) { return {QString::fromLatin1(header), Qt::AlignRight}; }

// Two columns, the first taking numerator/denominator of the width.
std::vector<int> TwoColumns(int w, int numerator, int denominator) {
  // The division rounds down and the second column takes what is left, so the two always add up to
  // w: 100 at 4/9 gives 44 and 56.
  const int first = w * numerator / denominator;
  return {first, w - first};
}

// The local time of day of a calendar stamp, through the one stamp helper.
core::CalendarTime LocalFields(std::time_t now) {
  // The zone's offset is added to the stamp before it is split into fields, so two hours east of
  // UTC adds 7200 seconds and the fields read as local time. If localtime_r fails, the fields stay
  // as constructed.
  std::tm tm{};
  core::CalendarTime c;
  if (localtime_r(&now, &tm)) core::StampFields(int64_t(now) + tm.tm_gmtoff, c);
  return c;
}

// True only when the rows fill the page exactly: 10 rows on a page of 10, but not 9 or 11.
bool OnePage(const GridListCtrl& list) { return list.RowCount() == list.RowsPerPage(); }

// Posts the arrange command when a list that filled its page exactly has outgrown it. The caller
// has to take onePageBefore ahead of its changes; a list that was already longer posts nothing.
void ArrangeIfScrolling(GridListCtrl& list, bool onePageBefore, int arrangeId) {
  if (onePageBefore && list.RowCount() > list.RowsPerPage()) list.PostCommand(arrangeId);
}

}  // namespace

// Drops the text up to the first space if it reads as a date, so "12.01.2005 10:30" becomes
// "10:30". The slash form also reads the character after the year and wants a space there. Text
// without a space, or with another beginning, comes back whole.
QString NewsTimeText(const std::string& timeText) {
  const size_t space = timeText.find(' ');
  if (space == std::string::npos) return FromAnsi(timeText);
  int a = 0, b = 0, c = 0;
  char sep = 0;
  const std::string head = timeText.substr(0, space + 1);
  const bool dated = std::sscanf(head.c_str(), "%d.%d.%d ", &a, &b, &c) == 3 ||
                     (std::sscanf(head.c_str(), "%d/%d/%d%c", &a, &b, &c, &sep) == 4 && sep == ' ');
  return FromAnsi(dated ? timeText.substr(space + 1) : timeText);
}

QString NewsDateText(const std::string& timeText) {
  const size_t space = timeText.find(' ');
  if (space == std::string::npos) return FromAnsi(timeText);
  const std::string head = timeText.substr(0, space);
  int a = 0, b = 0, c = 0, used = 0;
  int day = 0, month = 0;
  // %n stores how many characters were read; comparing it with the length refuses a head with
  // anything after the year.
  if (std::sscanf(head.c_str(), "%d.%d.%d%n", &a, &b, &c, &used) == 3 && size_t(used) == head.size()) {
    day = a;
    month = b;
  } else if (std::sscanf(head.c_str(), "%d/%d/%d%n", &a, &b, &c, &used) == 3 && size_t(used) == head.size()) {
    // The dotted form has the day first and the slash form the month, so "12.01.2005 10:30" and
    // "1/12/2005 10:30" both become "2005.01.12 10:30".
    month = a;
    day = b;
  }
  // Text that matched neither form still has month 0 and is returned unchanged here, as is a date
  // with a two-digit year.
  if (c < 1000 || c > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return FromAnsi(timeText);
  return QString::asprintf("%04d.%02d.%02d", c, month, day) + FromAnsi(timeText.substr(space));
}

// ---- News

NewsList::NewsList(alerts::NewsStore& store, core::SharedServerSettings& settings, QWidget* parent, FrameLayout layout)
    : TabList(settings,
              {layout::kFlagsNews,
               32825,
               32873,
               32829,
               {Left("Time"), Left("Subject")},
               [](int w) { return TwoColumns(w, 1, 3); },
               kCmdNewsView},
              parent),
      store_(store) {
  setObjectName(QStringLiteral("newsList"));
  if (layout == FrameLayout::Desktop) UseDesktopLayout();
}

void NewsList::OnNews() {
  // Taken before the rows are inserted, as ArrangeIfScrolling compares the list before and after.
  const bool onePage = OnePage(*this);
  core::NewsRecord r;
  // Fallen behind by more than the store holds: go on from its oldest headline, or the list
  // would never find its next number again.
  const int32_t oldest = store_.OldestSequence();
  if (oldest > next_) next_ = oldest;
  while (store_.FindNews(next_, r)) {
    ++next_;
    // Each headline goes in at row 0, so the one with the highest number ends on top and the trim
    // below drops the oldest.
    model_.InsertRow(0, Desktop() ? NewsDateText(r.TimeText()) : NewsTimeText(r.TimeText()), kImageNews);
    model_.SetText(0, 1, FromAnsi(r.Subject()));
    // The id stays with the row because View builds its record from the row alone.
    model_.SetItemData(0, r.NewsId());
  }
  while (RowCount() > kMaxRows) model_.RemoveRow(RowCount() - 1);
  ArrangeIfScrolling(*this, onePage, ArrangeCommand());
}

void NewsList::View() {
  const int row = SelectedIndex();
  if (row < 0 || row >= RowCount()) return;
  // The record is put together from the row's texts and id, not fetched from the store, so a
  // headline the store has since dropped can still be opened. It carries the time as the column
  // shows it.
  core::NewsRecord r;
  r.SetText(core::NewsRecord::kTimeText, 20, ToAnsi(model_.Text(row, 0)));
  r.SetText(core::NewsRecord::kSubject, 256, ToAnsi(model_.Text(row, 1)));
  r.SetI32(core::NewsRecord::kNewsId, model_.ItemData(row));
  auto* dialog = new NewsDialog(r, Settings(), this);
  // The dialog deletes itself when closed, and the QPointer view_ then becomes null.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  view_ = dialog;
  dialog->open();
}

void NewsList::OnCommand(int id) {
  if (id == kCmdNewsView) View();
  TabList::OnCommand(id);
}

void NewsList::FillMenu(QMenu& menu) {
  AddItem(menu, QStringLiteral("View"), kCmdNewsView, SelectedIndex() >= 0);
  menu.addSeparator();
  TabList::FillMenu(menu);
}

// ---- Alerts

AlertsList::AlertsList(market::SecuritiesDatabase& securities, std::filesystem::path file,
                       core::SharedServerSettings& settings, const core::SoundTable& sounds, UiLink link,
                       QWidget* parent, FrameLayout layout, DrawingAlerts* drawingAlerts)
    : TabList(settings,
              {layout::kFlagsAlerts,
               32852,
               32876,
               32853,
               {Left("Symbol"), Right("Condition"), Right("Counter")},
               [](int w) {
                 // The middle column takes what the rounded outer ones leave: a width of 100 gives
                 // 33, 42 and 25.
                 return std::vector<int>{w / 3, w - w / 3 - w / 4, w / 4};
               },
               kCmdAlertModify},
              parent),
      securities_(securities),
      sounds_(sounds),
      link_(std::move(link)),
      file_(std::move(file)),
      drawingAlerts_(drawingAlerts),
      clock_([] { return std::time(nullptr); }) {
  setObjectName(QStringLiteral("alertsList"));
  if (layout == FrameLayout::Desktop) UseDesktopLayout();
  // The table is loaded before the rows are built from it.
  table_.Load(file_);
  RebuildRows();
  if (drawingAlerts_) connect(drawingAlerts_, &DrawingAlerts::changed, this, &AlertsList::RefreshDrawingRows);
  // A click on the row, or moving onto it, is the user looking at it.
  auto seen = [this](int row) {
    // Only rows of the table can be marked, and the repaint is skipped unless a mark was really
    // removed.
    if (row >= 0 && row < int(rowAlert_.size()) && fired_.erase(rowAlert_[size_t(row)]) > 0) viewport()->update();
  };
  // Both signals are needed: a click on the row already selected changes no selection, and moving
  // with the keys presses nothing.
  connect(this, &QAbstractItemView::pressed, this, [seen](const QModelIndex& index) { seen(index.row()); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, seen] { seen(SelectedIndex()); });
}

bool AlertsList::Marked(int row) const {
  return row >= 0 && row < int(rowAlert_.size()) && fired_.count(rowAlert_[size_t(row)]) > 0;
}

AlertsList::~AlertsList() {
  // The dialog is a child, and its accept handler uses table_. Left to QWidget's destructor it
  // would outlive the members of this class. Deleting a null pointer does nothing.
  delete edit_.data();
  table_.Save(file_);
}

// Builds the rows anew from the table. A row and its rowAlert_ entry are added together, so that
// row n shows alert rowAlert_[n]: of three alerts whose second has an unknown symbol, rowAlert_
// becomes 0, 2.
void AlertsList::RebuildRows() {
  model_.Clear();
  rowAlert_.clear();
  const std::vector<alerts::Alert> all = table_.Alerts();
  for (size_t i = 0; i < all.size(); ++i) {
    const alerts::Alert& a = all[i];
    core::SymbolRecord s;
    if (!securities_.FindSymbol(a.symbol, s)) continue;
    const int row = RowCount();
    model_.InsertRow(row, FromAnsi(a.symbol), a.enabled == 1 ? kImageBell : kImageBellOff);
    model_.SetText(row, 1, FromAnsi(alerts::ConditionText(a, s.Digits())));
    model_.SetText(row, 2, FromAnsi(alerts::CounterText(a)));
    rowAlert_.push_back(int(i));
  }
  // The model was cleared, so the remembered drawing rows must go too; otherwise
  // RefreshDrawingRows would find nothing changed and return without listing them.
  drawingRows_.clear();
  RefreshDrawingRows();
}

bool AlertsList::Greyed(int row, int) const {
  const std::optional<DrawingAlerts::Listed> a = DrawingAlertAt(row);
  return a && !a->active;
}

std::optional<DrawingAlerts::Listed> AlertsList::DrawingAlertAt(int row) const {
  // Drawing rows are counted from the end of the table's: with 3 table rows, row 4 is
  // drawingRows_[1]. The first test also catches -1, before the unsigned subtraction could wrap.
  if (row < int(rowAlert_.size()) || size_t(row) - rowAlert_.size() >= drawingRows_.size()) return std::nullopt;
  return drawingRows_[size_t(row) - rowAlert_.size()];
}

std::optional<DrawingAlerts::Listed> AlertsList::SelectedDrawingAlert() const {
  return DrawingAlertAt(SelectedIndex());
}

void AlertsList::ShowDrawingRow(int row, const DrawingAlerts::Listed& a) {
  // Being switched off or inactive goes before having fired, so such an alert shows the struck
  // bell whatever its count.
  const int icon = !a.enabled || !a.active ? kImageBellOff : a.fired > 0 ? kImageBellRinging : kImageBell;
  model_.SetIcon(row, icon);
  model_.SetText(row, 0, FromAnsi(a.symbol));
  model_.SetText(row, 1, QString::fromStdString(a.what));
  model_.SetText(row, 2, a.active ? QString::number(a.fired) : QStringLiteral("inactive"));
}

void AlertsList::RefreshDrawingRows() {
  std::vector<DrawingAlerts::Listed> now;
  if (drawingAlerts_) now = drawingAlerts_->Listing();
  // This runs at each check, so an unchanged listing ends here without touching a row.
  if (now == drawingRows_) return;
  const int first = int(rowAlert_.size());
  if (now.size() == drawingRows_.size()) {
    // The same alerts in another state: the rows stay, and so does the selection.
    for (size_t i = 0; i < now.size(); ++i)
      if (!(now[i] == drawingRows_[i])) ShowDrawingRow(first + int(i), now[i]);
  } else {
    while (RowCount() > first) model_.RemoveRow(RowCount() - 1);
    // A different number of alerts replaces all the drawing rows; the table's rows above them
    // stay.
    for (size_t i = 0; i < now.size(); ++i) {
      model_.InsertRow(first + int(i), QString(), kImageBell);
      ShowDrawingRow(first + int(i), now[i]);
    }
  }
  drawingRows_ = std::move(now);
  // Greyed reads drawingRows_, so the repaint is asked for once the new state is in place.
  viewport()->update();
}

void AlertsList::keyPressEvent(QKeyEvent* event) {
  const int id = event->key() == Qt::Key_Delete  ? kCmdAlertDelete
                 : event->key() == Qt::Key_Space ? kCmdAlertDisable
                                                 : 0;
  // With a modifier held, or for another key, the event goes to the base list.
  if (id != 0 && event->modifiers() == Qt::NoModifier) {
    OnCommand(id);
    event->accept();
    return;
  }
  TabList::keyPressEvent(event);
}

void AlertsList::CheckAlerts() {
  ++checksRun_;
  if (drawingAlerts_) {
    // Market Watch changes without telling the alerts; once a second is soon enough to show it.
    drawingAlerts_->FollowMarketWatch();
    RefreshDrawingRows();
  }
  if (table_.Count() == 0) return;
  const std::time_t now = clock_();
  alerts::CheckInput in;
  // One clock reading serves both the calendar time and the local time of day, so the two cannot
  // fall on different seconds.
  in.now = now;
  in.local = LocalFields(now);
  in.connected = link_.Connected();
  in.quote = [this](const std::string& symbol) -> std::optional<alerts::Quote> {
    market::MarketWatchEntry e;
    // An entry that never had a price has no quote to compare.
    if (!securities_.FindEntry(symbol, e) || e.time == 0) return std::nullopt;
    return alerts::Quote{e.bid, e.ask};
  };
  QStringList texts;
  for (const alerts::Firing& f : table_.Check(in)) {
    const std::string path = alerts::SoundFilePath(core::SoundsFolder(), f.alert.event).string();
    // An alert with a longer path stays silent but is still marked, shown and reported.
    if (path.size() <= kMaxSoundPath) sounds_.PlayFile(path);
    fired_.insert(f.index);
    // The row is looked up by alert index, since skipped alerts make the two differ. An alert
    // without a row still gets its text below.
    for (size_t row = 0; row < rowAlert_.size(); ++row) {
      if (rowAlert_[row] != f.index) continue;
      model_.SetIcon(int(row), kImageBellRinging);
      model_.SetText(int(row), 2, FromAnsi(alerts::CounterText(f.alert)));
    }
    core::SymbolRecord s;
    // Four digits stand in when the symbol is not known.
    const int digits = securities_.FindSymbol(f.alert.symbol, s) ? s.Digits() : 4;
    texts << QStringLiteral("Alert %1: %2 (%3)")
                 .arg(FromAnsi(f.alert.symbol), FromAnsi(alerts::ConditionText(f.alert, digits)),
                      FromAnsi(alerts::CounterText(f.alert)));
  }
  if (texts.isEmpty()) return;
  viewport()->update();
  emit alertsFired(texts);
}

// Gives the table index behind the selected row, or -1 for no selection, a drawing alert's row or
// an index the table no longer has.
int AlertsList::SelectedAlert() {
  const int row = SelectedIndex();
  if (row < 0 || row >= int(rowAlert_.size())) return -1;
  return rowAlert_[size_t(row)] < table_.Count() ? rowAlert_[size_t(row)] : -1;
}

// Opens the dialog for a new alert or a copy of a listed one; the table changes only when the
// dialog is accepted. While one is open, another request does nothing.
void AlertsList::Edit(int index) {
  if (edit_) return;
  std::optional<alerts::Alert> alert = index < 0 ? alerts::Alert{} : table_.At(index);
  if (!alert) return;
  auto* dialog = new AlertDialog(*alert, securities_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  edit_ = dialog;
  connect(dialog, &QDialog::accepted, this, [this, dialog, index] {
    alerts::Alert a = dialog->Result();
    // The event names the sound file when the alert fires, so an empty one is replaced before it
    // is stored.
    if (a.event.empty()) a.event = "alert";
    if (index < 0) table_.Add(a);
    else table_.Replace(index, a);
    RebuildRows();
  });
  dialog->open();
}

void AlertsList::OnCommand(int id) {
  switch (id) {
    case kCmdCheckAlerts: CheckAlerts(); break;
    case kCmdAlertNew: Edit(-1); break;
    case kCmdAlertModify:
      if (const int i = SelectedAlert(); i >= 0) Edit(i);
      break;
    case kCmdAlertDelete:
      // A drawing alert is removed at its owner, and its row follows through the changed signal or
      // the next check.
      if (const auto drawn = SelectedDrawingAlert(); drawn && drawingAlerts_) {
        drawingAlerts_->Remove(drawn->kind, drawn->index);
      } else if (const int i = SelectedAlert(); table_.Remove(i)) {
        // The marks follow their alerts down the table.
        std::set<int> kept;
        // Later alerts move up by one, and so do their marks: with 1, 3 and 5 fired, deleting 3
        // leaves 1 and 4.
        for (int f : fired_)
          if (f != i) kept.insert(f > i ? f - 1 : f);
        fired_ = std::move(kept);
        RebuildRows();
      }
      break;
    case kCmdAlertDisable:
      if (const auto drawn = SelectedDrawingAlert(); drawn && drawingAlerts_)
        drawingAlerts_->SetEnabled(drawn->kind, drawn->index, !drawn->enabled);
      else if (table_.ToggleEnabled(SelectedAlert())) RebuildRows();
      break;
    default: break;
  }
  TabList::OnCommand(id);
}

void AlertsList::FillMenu(QMenu& menu) {
  const int i = SelectedAlert();
  const std::optional<alerts::Alert> selected = table_.At(i);
  const std::optional<DrawingAlerts::Listed> drawn = drawingAlerts_ ? SelectedDrawingAlert() : std::nullopt;
  const bool any = selected || drawn;
  const bool disabled = (selected && selected->enabled == 0) || (drawn && !drawn->enabled);
  AddItem(menu, QStringLiteral("New"), kCmdAlertNew);
  // Lines and indicators are changed on their chart.
  AddItem(menu, QStringLiteral("Modify"), kCmdAlertModify, selected.has_value());
  AddItem(menu, QStringLiteral("Delete"), kCmdAlertDelete, any);
  // One command serves both captions, because it switches the alert to the opposite state.
  AddItem(menu, disabled ? QStringLiteral("Enable") : QStringLiteral("Disable"), kCmdAlertDisable, any);
  menu.addSeparator();
  TabList::FillMenu(menu);
}

// ---- Mailbox

MailboxList::MailboxList(alerts::MailStore& store, core::SharedServerSettings& settings, const core::SoundTable& sounds,
                         QWidget* parent, FrameLayout layout)
    : TabList(settings,
              {layout::kFlagsMailbox,
               32821,
               32874,
               32828,
               {Left("Time"), Left("Subject")},
               [](int w) { return TwoColumns(w, 4, 9); },
               kCmdMailView},
              parent),
      store_(store),
      sounds_(sounds) {
  setObjectName(QStringLiteral("mailboxList"));
  if (layout == FrameLayout::Desktop) UseDesktopLayout();
  ReloadMailbox();
}

void MailboxList::ReloadMailbox() {
  const bool onePage = OnePage(*this);
  // Remembered so that FollowAccount can tell whether the rows belong to the store's present
  // account.
  shownAccount_ = store_.Account();
  headers_ = store_.LoadHeaders();
  // The rows are made anew only when their number changed. Otherwise the texts and icons are
  // written over the existing rows, which leaves the selection in place.
  if (RowCount() != int(headers_.size())) {
    model_.Clear();
    for (size_t i = 0; i < headers_.size(); ++i) model_.InsertRow(int(i), QString(), -1);
  }
  for (size_t i = 0; i < headers_.size(); ++i) {
    const alerts::MailHeader& h = headers_[i];
    model_.SetText(int(i), 0,
                   QString::fromStdString(Desktop() ? core::StampText(h.time) : core::ShortStampText(h.time)));
    model_.SetIcon(int(i), h.read != 0 ? kImageMailRead : kImageMailUnread);
    model_.SetText(int(i), 1, FromAnsi(h.subject));
  }
  ArrangeIfScrolling(*this, onePage, ArrangeCommand());
}

void MailboxList::FollowAccount() {
  // A new login to the same account keeps the rows as they are.
  if (store_.Account() != shownAccount_) ReloadMailbox();
}

void MailboxList::OnMail() {
  ReloadMailbox();
  sounds_.PlaySoundEvent(core::SoundEmailNotify);
}

void MailboxList::View() {
  const int row = SelectedIndex();
  // A mail dialog that is still open blocks a second one.
  if (row < 0 || row >= int(headers_.size()) || view_) return;
  const alerts::MailHeader& h = headers_[size_t(row)];
  auto* dialog = new MailDialog(store_, h.time, h.mailId, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  view_ = dialog;
  // Reloads however the dialog was closed, so the icon follows a change of the mail's read state.
  connect(dialog, &QDialog::finished, this, [this] { ReloadMailbox(); });
  dialog->open();
}

void MailboxList::Delete() {
  const int row = SelectedIndex();
  if (row < 0 || row >= int(headers_.size())) return;
  // A copy, not a reference: a mail that arrives while the question is open makes ReloadMailbox
  // replace headers_. The mail is then deleted by its time and id, not by a row that may have
  // moved.
  const alerts::MailHeader h = headers_[size_t(row)];
  if (!AskYesNo(this, QStringLiteral("Are you sure you want to delete selected mail?"), QStringLiteral("Mailbox")))
    return;
  store_.DeleteMail(h.time, h.mailId);
  ReloadMailbox();
}

void MailboxList::OnCommand(int id) {
  if (id == kCmdMailView) View();
  if (id == kCmdMailDelete) Delete();
  TabList::OnCommand(id);
}

void MailboxList::FillMenu(QMenu& menu) {
  const bool selected = SelectedIndex() >= 0;
  AddItem(menu, QStringLiteral("View"), kCmdMailView, selected);
  AddItem(menu, QStringLiteral("Delete"), kCmdMailDelete, selected);
  menu.addSeparator();
  TabList::FillMenu(menu);
}

}  // namespace fw::ui
