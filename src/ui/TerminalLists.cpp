#include "ui/TerminalLists.h"

#include "core/ServerSettings.h"

namespace fw::ui {

namespace {

namespace layout = core::settings_layout;

GridListModel::Column Left(const char* header) { return {QString::fromLatin1(header), Qt::AlignLeft}; }
GridListModel::Column Right(const char* header) { return {QString::fromLatin1(header), Qt::AlignRight}; }

// Two columns, the first taking numerator/denominator of the width.
std::vector<int> TwoColumns(int w, int numerator, int denominator) {
  const int first = w * numerator / denominator;
  return {first, w - first};
}

}  // namespace

NewsList::NewsList(QWidget* parent)
    : TabList({layout::kFlagsNews, 32825, 32873, 32829, {Left("Time"), Left("Subject")},
               [](int w) { return TwoColumns(w, 1, 3); }},
              parent) {
  setObjectName(QStringLiteral("newsList"));
}

AlertsList::AlertsList(QWidget* parent)
    : TabList({layout::kFlagsAlerts, 32852, 32876, 32853, {Left("Symbol"), Right("Condition"), Right("Counter")},
               [](int w) { return std::vector<int>{w / 3, w - w / 3 - w / 4, w / 4}; }},
              parent) {
  setObjectName(QStringLiteral("alertsList"));
}

void AlertsList::OnCommand(int id) {
  if (id == kCmdCheckAlerts) CheckAlerts();
  TabList::OnCommand(id);
}

// The alert table and its conditions arrive with the alerts window; until then the check only
// counts its runs.
void AlertsList::CheckAlerts() { ++checksRun_; }

MailboxList::MailboxList(QWidget* parent)
    : TabList({layout::kFlagsMailbox, 32821, 32874, 32828, {Left("Time"), Left("Subject")},
               [](int w) { return TwoColumns(w, 4, 9); }},
              parent) {
  setObjectName(QStringLiteral("mailboxList"));
}

}  // namespace fw::ui
