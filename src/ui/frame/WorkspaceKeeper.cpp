/*
 * Turns the main window's layout into a core::Workspace and back, and keeps the folder of the
 * workspace in use in step with it. Capture reads the frame and Apply replays what was read;
 * Restore, Save, SaveAs and Open put the file work around those two, and the dialogs gather a name
 * and show the reason for a failure. name_ decides which folder Save, Restore and RemoveUnused
 * touch. SaveAs therefore changes it just before its Save, and Open only after the old charts have
 * closed.
 */
#include "ui/frame/WorkspaceKeeper.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <string_view>
#include <set>
#include <system_error>

#include "core/Journal.h"
#include "ui/base/MessageBox.h"
#include "ui/frame/CMainFrame.h"

namespace fw::ui {

namespace {

const QString kCurrentKey = QStringLiteral("Workspace/Current");

// The two overloads convert between Qt's state arrays and the workspace's byte vectors. Both copy,
// so a result stays valid after its source is gone.
std::vector<uint8_t> Bytes(const QByteArray& a) { return {a.begin(), a.end()}; }
QByteArray Bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

WorkspaceKeeper::WorkspaceKeeper(CMainFrame& frame) : QObject(&frame), frame_(frame) {
  const std::string kept = QSettings().value(kCurrentKey).toString().toStdString();
  // The kept name is going to name a folder, so it has to pass the same check as a name typed in
  // SaveAs.
  name_ = core::ValidWorkspaceName(kept) ? kept : "default";
}

std::vector<std::pair<std::string, GridListCtrl*>> WorkspaceKeeper::Lists() const {
  std::vector<std::pair<std::string, GridListCtrl*>> lists{{"MarketWatch", frame_.MarketWatch()->List()}};
  // Indexed by Terminal tab, so the order must follow the tabs. The names are also the keys in
  // saved files: changing one makes Apply ignore the columns kept under the old name. A tab
  // without a list is skipped without shifting the names after it.
  const char* names[] = {"Trade", "History", "News", "Alerts", "Mailbox", "Journal"};
  for (int tab = 0; tab < frame_.Terminal()->TabCount() && tab < int(std::size(names)); ++tab)
    if (GridListCtrl* list = frame_.Terminal()->ListAt(tab)) lists.emplace_back(names[tab], list);
  return lists;
}

void WorkspaceKeeper::Remember() const { QSettings().setValue(kCurrentKey, QString::fromStdString(name_)); }

core::Workspace WorkspaceKeeper::Capture() const {
  core::Workspace w;
  w.geometry = Bytes(frame_.saveGeometry());
  w.windowState = Bytes(frame_.saveState());
  w.fullScreen = frame_.isFullScreen();
  ChartArea* area = frame_.Area();
  w.chartArea = area->Tabbed() ? core::ChartArea::Tabs : core::ChartArea::SubWindows;
  // Sub-windows in the area's order, which is the order of the tabs.
  const QList<QMdiSubWindow*> subs = area->Mdi()->subWindowList();
  for (QMdiSubWindow* sub : subs) {
    auto* chart = qobject_cast<ChartWindow*>(sub->widget());
    const std::string profile = frame_.Charts()->ProfileOf(chart);
    // A chart is saved by reference to its profile file, so one without a profile is left out.
    if (!chart || profile.empty()) continue;
    core::WorkspaceChart c;
    c.symbol = chart->Model().Symbol();
    c.period = chart->Model().Record().period;
    c.profile = profile;
    // A maximised or minimised sub-window reports its temporary size as geometry; the normal
    // rectangle is the one it returns to, and `state` records the rest.
    const QRect r = sub->isMaximized() || sub->isMinimized() ? sub->normalGeometry() : sub->geometry();
    c.rect = {r.x(), r.y(), std::max(r.width(), 0), std::max(r.height(), 0)};
    c.state = sub->isMaximized()   ? core::ChartWindowState::Maximised
              : sub->isMinimized() ? core::ChartWindowState::Minimised
                                   : core::ChartWindowState::Normal;
    // The index counts the charts kept so far, not the sub-windows: if the first sub-window is
    // skipped and the second is current, activeChart is 0.
    if (sub == area->Mdi()->currentSubWindow()) w.activeChart = int32_t(w.charts.size());
    w.charts.push_back(std::move(c));
  }
  w.terminalTab = frame_.Terminal()->CurrentTab();
  for (const auto& [name, list] : Lists()) {
    core::WorkspaceList kept{name, {}};
    // Columns are kept by position, without names, which is why Apply compares the counts before
    // it uses them.
    for (const ColumnState& c : list->Columns()) kept.columns.push_back({c.width, c.visible});
    w.lists.push_back(std::move(kept));
  }
  return w;
}

void WorkspaceKeeper::Apply(const core::Workspace& w) {
  // An empty or unusable array makes Qt's restore calls return false and leave the window as it
  // is.
  frame_.restoreGeometry(Bytes(w.geometry));
  frame_.restoreState(Bytes(w.windowState));
  ChartArea* area = frame_.Area();
  area->SetTabbed(w.chartArea == core::ChartArea::Tabs);
  std::vector<ChartWindow*> opened;
  for (const core::WorkspaceChart& c : w.charts) {
    ChartWindow* chart = frame_.Charts()->OpenNew(c.symbol, c.period, c.profile);
    // Added before the check for a sub-window, so that positions in `opened` match those in
    // w.charts and activeChart points at the right chart.
    opened.push_back(chart);
    QMdiSubWindow* sub = area->WindowOf(chart);
    if (!sub) continue;
    // The rectangle is set before the state, so that a maximised or minimised chart has this size
    // to go back to. An empty rectangle leaves the place the chart area gave it.
    if (c.rect.width > 0 && c.rect.height > 0) sub->setGeometry(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    if (c.state == core::ChartWindowState::Maximised) sub->showMaximized();
    if (c.state == core::ChartWindowState::Minimised) sub->showMinimized();
  }
  // Done after the loop, as opening further charts can move the activation. The index comes from a
  // file, so it is checked against the charts opened here.
  if (w.activeChart >= 0 && size_t(w.activeChart) < opened.size()) area->Activate(opened[size_t(w.activeChart)]);
  if (w.terminalTab >= 0 && w.terminalTab < frame_.Terminal()->TabCount()) frame_.Terminal()->SelectTab(w.terminalTab);
  // Columns by list name; a list that has changed its columns since keeps its own.
  for (const auto& [name, list] : Lists()) {
    for (const core::WorkspaceList& kept : w.lists) {
      // Three kept columns for a list that now has four would put widths on the wrong columns, so
      // such an entry is passed over.
      if (kept.name != name || int(kept.columns.size()) != list->Columns().size()) continue;
      QList<ColumnState> columns;
      for (const core::WorkspaceColumn& c : kept.columns) columns.push_back({c.width, c.visible});
      list->SetColumns(columns);
    }
  }
  frame_.SetFullScreen(w.fullScreen);
}

// Reads name_'s file but does not write or change the name, so after a failed read the next Save
// writes to the same workspace.
bool WorkspaceKeeper::Restore() {
  const std::filesystem::path file = core::WorkspaceFile(name_);
  std::error_code error;
  // The error_code form does not throw; a path that cannot be examined counts as a missing file.
  if (!std::filesystem::exists(file, error)) return false;
  const core::WorkspaceRead read = core::LoadWorkspace(file);
  if (!read.Ok()) {
    core::Log(1, "Workspace '%s' not read (%s); the default layout is used", name_.c_str(), read.problem.c_str());
    return false;
  }
  Apply(read.workspace);
  return true;
}

void WorkspaceKeeper::RemoveUnused(const core::Workspace& w) const {
  std::set<std::string> used;
  for (const core::WorkspaceChart& c : w.charts) used.insert(c.profile);
  std::error_code error;
  // A folder that cannot be opened gives an empty iteration through `error`, and nothing is
  // removed.
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), error)) {
    const std::string name = entry.path().filename().string();
    // A chart's profile and the one-click file beside it (chart-3.chr, chart-3-oneclick.dat).
    constexpr std::string_view kOneClick = "-oneclick.dat";
    // Maps a one-click file to the profile it belongs to, so both are kept or removed together:
    // "chart-3-oneclick.dat" loses its 13-character ending and becomes "chart-3.chr". Other names
    // stay as they are.
    const std::string profile =
        name.ends_with(kOneClick) ? name.substr(0, name.size() - kOneClick.size()) + ".chr" : name;
    // Both the prefix and the ending must match, so the folder's other files are left alone.
    if (profile.starts_with("chart-") && profile.ends_with(".chr") && !used.contains(profile))
      std::filesystem::remove(entry.path(), error);
  }
}

bool WorkspaceKeeper::Save() {
  const core::Workspace w = Capture();
  if (!core::SaveWorkspace(core::WorkspaceFile(name_), w)) {
    core::Log(1, "Workspace '%s' not saved", name_.c_str());
    return false;
  }
  // Runs only once the new file is written. After a failed write the earlier file may still name
  // these profiles, so they have to stay.
  RemoveUnused(w);
  Remember();
  return true;
}

bool WorkspaceKeeper::SaveAs(const std::string& name, QString* why) {
  if (!core::ValidWorkspaceName(name)) {
    if (why) *why = QStringLiteral("A workspace name has 1 to 32 letters, digits, spaces, '_' or '-'.");
    return false;
  }
  const std::filesystem::path folder = core::WorkspaceFolder(name);
  std::error_code error;
  // The error is not looked at here; whether the folder can be used is decided by the result of
  // Save below.
  std::filesystem::create_directories(folder, error);
  // Each chart writes its profile into the new folder now and from now on.
  for (ChartWindow* chart : frame_.Charts()->Charts()) {
    const std::string profile = frame_.Charts()->ProfileOf(chart);
    if (profile.empty()) continue;
    // SetProfile directs the chart's later writes to the new folder; SaveProfile puts a file there
    // now, since the workspace file holds just the profile's name.
    chart->SetProfile(folder / profile);
    chart->Model().SaveProfile(folder / profile);
  }
  const std::string old = name_;
  // Has to come before Save, which takes both its file and the folder it clears of unused profiles
  // from name_. When a workspace is replaced, that clearing removes the chart profiles left over
  // from it.
  name_ = name;
  frame_.Charts()->SetArea(frame_.Area(), folder);
  if (!Save()) {
    if (why)
      *why = QStringLiteral("The workspace could not be written to %1.").arg(QString::fromStdString(folder.string()));
    return false;
  }
  core::Log(0, "Workspace '%s' saved as '%s'", old.c_str(), name_.c_str());
  return true;
}

bool WorkspaceKeeper::Open(const std::string& name, QString* why) {
  const std::filesystem::path file = core::WorkspaceFile(name);
  if (file.empty()) {
    if (why) *why = QStringLiteral("There is no workspace of that name.");
    return false;
  }
  // Read before anything is saved or closed, so an unreadable workspace leaves the present charts
  // open. It also means that reopening the workspace in use applies its file as it stood before
  // the Save below.
  const core::WorkspaceRead read = core::LoadWorkspace(file);
  if (!read.Ok()) {
    if (why) *why = QStringLiteral("The workspace cannot be read: %1.").arg(QString::fromStdString(read.problem));
    core::Log(1, "Workspace '%s' not read (%s)", name.c_str(), read.problem.c_str());
    return false;
  }
  Save();
  // The charts write their profiles into the old folder as they close.
  for (ChartWindow* chart : frame_.Charts()->Charts()) {
    if (QMdiSubWindow* sub = frame_.Area()->WindowOf(chart)) {
      // Detaching takes the sub-window out of the MDI area, and the delete destroys it at once
      // with the widget it holds, so the old charts are gone before the folder changes.
      sub->setParent(nullptr);
      delete sub;
    }
  }
  name_ = name;
  // The folder must be set before Apply opens charts, whose profiles are given by file name alone.
  frame_.Charts()->SetArea(frame_.Area(), core::WorkspaceFolder(name_));
  Apply(read.workspace);
  Remember();
  return true;
}

void WorkspaceKeeper::SaveAsDialog() {
  auto* dialog = new QDialog(&frame_);
  dialog->setObjectName(QStringLiteral("saveWorkspaceDialog"));
  dialog->setWindowTitle(QStringLiteral("Save Workspace As"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(QStringLiteral("Workspace name:"), dialog));
  auto* edit = new QLineEdit(dialog);
  edit->setObjectName(QStringLiteral("workspaceName"));
  // The same limit of 32 characters that SaveAs states in its message.
  edit->setMaxLength(32);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, edit] {
    const std::string name = edit->text().trimmed().toStdString();
    const std::vector<std::string> saved = core::SavedWorkspaceNames();
    // Saving under the name already in use needs no question; only another existing workspace
    // would be replaced. Answering no keeps the dialog open for a different name.
    if (name != name_ && std::find(saved.begin(), saved.end(), name) != saved.end() &&
        !AskYesNo(dialog, QStringLiteral("Workspace \"%1\" exists. Replace it?").arg(edit->text().trimmed()),
                  QStringLiteral("Save Workspace As")))
      return;
    QString why;
    if (!SaveAs(name, &why)) {
      ShowMessage(dialog, why, QStringLiteral("Save Workspace As"), QMessageBox::Warning);
      return;
    }
    dialog->accept();
  });
  // open() returns at once, so the work happens in the handlers, and WA_DeleteOnClose frees the
  // dialog afterwards.
  dialog->open();
}

void WorkspaceKeeper::OpenDialog() {
  auto* dialog = new QDialog(&frame_);
  dialog->setObjectName(QStringLiteral("openWorkspaceDialog"));
  dialog->setWindowTitle(QStringLiteral("Open Workspace"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QListWidget(dialog);
  list->setObjectName(QStringLiteral("workspaceList"));
  for (const std::string& name : core::SavedWorkspaceNames()) {
    list->addItem(QString::fromStdString(name));
    if (name == name_) list->setCurrentRow(list->count() - 1);
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, dialog);
  layout->addWidget(buttons);
  // The row-change signal is connected after the list is filled, so the button's first state is
  // set by hand.
  buttons->button(QDialogButtonBox::Open)->setEnabled(list->currentItem() != nullptr);
  connect(list, &QListWidget::currentRowChanged, dialog,
          [buttons](int row) { buttons->button(QDialogButtonBox::Open)->setEnabled(row >= 0); });
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // Shared by the button and by activating a row. A failure leaves the dialog open to choose
  // again.
  auto open = [this, dialog, list] {
    if (!list->currentItem()) return;
    QString why;
    if (!Open(list->currentItem()->text().toStdString(), &why)) {
      ShowMessage(dialog, why, QStringLiteral("Open Workspace"), QMessageBox::Warning);
      return;
    }
    dialog->accept();
  };
  connect(buttons, &QDialogButtonBox::accepted, dialog, open);
  connect(list, &QListWidget::itemActivated, dialog, open);
  dialog->open();
}

}  // namespace fw::ui
