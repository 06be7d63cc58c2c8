/*
 * Assembles the terminal from its process-wide stores, the session core and the main window, and
 * takes it apart again. The constructor loads settings and symbols, builds the core, and only then
 * the window, which works through the shared context. Start shows the window before the session
 * begins. Shutdown removes the window before the core, because the context's link functions hold
 * plain pointers into the core.
 */
#include "app/Terminal.h"

#include <QApplication>
#include <QScreen>
#include <ctime>

#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "drawings/DrawingsFile.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/QtSoundPlayer.h"
#include "ui/base/TradeEventNotices.h"
#include "ui/frame/WorkspaceKeeper.h"
#include "ui/trade/MakeTradeDialogs.h"
#include "ui/base/Theme.h"
#include "ui/base/UiFonts.h"

namespace fw::app {

namespace {

// The process-wide stores; only this file reaches them.
ui::TerminalContext ProgramContext() {
  // The trailing stops' callback keeps its own reference to this box, so it can still post after
  // the local one has been moved into the context.
  auto notices = std::make_shared<core::NotificationBox>();
  // A trail's place or refusal changes the positions' labels as a trade change does.
  auto trailing = std::make_shared<session::TrailingStops>(core::SharedServerSettings::Instance(),
                                                           [notices] { notices->Post(core::NotifyTrades); });
  // The values go by position and must follow the order of TerminalContext's members. Entries left
  // as {} are for parts that the constructor sets later, such as the notifier and the drawings.
  return ui::TerminalContext{core::SharedServerSettings::Instance(),
                             core::AccountsList::Instance(),
                             market::SecuritiesDatabase::Instance(),
                             history::HistoryCenter::Instance(),
                             trading::TradeTable::Instance(),
                             alerts::MailStore::Instance(),
                             alerts::NewsStore::Instance(),
                             core::SoundTable::Instance(),
                             inds::IndicatorFactory::Instance(),
                             {},
                             {},
                             {},
                             {},
                             ui::FrameLayout::Compact,
                             {},
                             {},
                             std::move(trailing),
                             &core::Journal::Instance().Feed(),
                             std::move(notices)};
}

// Gives the core the same stores the windows use, so what the session thread writes is what the
// lists read.
session::SessionStores StoresOf(const ui::TerminalContext& c) {
  return session::SessionStores{c.settings, c.securities, c.history, c.trades, c.accounts, c.mail, c.news, *c.notices};
}

}  // namespace

// Both limits must be met: 1024 by 700 gives Desktop, 1920 by 699 gives Compact.
ui::FrameLayout Terminal::LayoutForScreen(int width, int height) {
  return width >= 1024 && height >= 700 ? ui::FrameLayout::Desktop : ui::FrameLayout::Compact;
}

Terminal::Terminal(Options options) : options_(std::move(options)), context_(ProgramContext()) {
  if (options_.layout) {
    context_.layout = *options_.layout;
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The available area leaves out panels and docks: a screen of 1366 by 768 with a 70-pixel
    // panel has 698 left and gets Compact. Without any screen the Compact set by ProgramContext
    // stays.
    const QSize size = screen->availableGeometry().size();
    context_.layout = LayoutForScreen(size.width(), size.height());
  }
  context_.settings.Load();
  // After Load, so that the caller's adjustments win over the saved values.
  if (options_.adjustSettings) context_.settings.Update(options_.adjustSettings);
  context_.sounds.Build();
  if (options_.sounds) context_.sounds.SetPlayer(std::make_shared<ui::QtSoundPlayer>());

  // Before the core: the session thread hands its executed orders to it.
  context_.notifier = std::make_shared<ui::Notifier>(std::make_unique<ui::DBusNotificationSink>(),
                                                     core::ProfilesFolder() / "notifications.dat");

  context_.drawings = std::make_shared<drawings::DrawingLibrary>(drawings::DrawingsFolder());
  context_.drawingAlerts =
      std::make_shared<ui::DrawingAlerts>(context_.drawings, context_.securities, context_.history, context_.notifier,
                                          drawings::LineAlertsPath(), drawings::IndicatorAlertsPath());
  context_.drawingAlerts->SetSounds(&context_.sounds);
  context_.drawingAlerts->Load();

  session::TerminalCore::Options coreOptions;
  coreOptions.sound = [sounds = &context_.sounds](int event) { sounds->PlaySoundEvent(event); };
  coreOptions.tradeEvents = ui::TradeEventNotices(*context_.notifier);
  core_ = std::make_unique<session::TerminalCore>(StoresOf(context_), std::move(coreOptions));
  context_.securities.LoadSymbols();
  context_.securities.LoadMarketWatch();

  // The factory is shared by the whole process, so one that an earlier Terminal filled is not
  // filled again.
  if (context_.indicators.Count() == 0) context_.indicators.Fill();
  context_.accounts.Load(core::ProfilesFolder() / "accounts.ini");

  // The windows go before the core in Shutdown, so these never outlive it.
  context_.link.connectionState = [session = &core_->Session()] { return session->State(); };
  context_.link.status = [session = &core_->Session()] { return session->Status(); };
  context_.link.reconnectNow = [core = core_.get()] { core->ReconnectNow(); };
  if (options_.history) core_->StartHistory();

  // Every entry point (command bar, Market Watch, Trade tab) opens these.
  context_.tradeDialogs = ui::MakeTradeDialogs(context_);
  ui::RegisterTahoma();
  // Set before the window is built, so that its widgets start with this font.
  QApplication::setFont(ui::Tahoma(8.5));
  if (const ui::Theme theme = ui::SavedTheme(); theme != ui::Theme::System) ui::ApplyTheme(theme);
  frame_ = std::make_unique<ui::CMainFrame>(context_);
  if (frame_->Workspaces()) frame_->Workspaces()->Restore();
  tools_ = new ui::ToolsCommands(*frame_, context_.accounts);
  probe_ = ui::PaintProbe::FromEnvironment(*frame_);
}

Terminal::~Terminal() { Shutdown(); }

// repaint draws the window at once instead of waiting for the event loop, so it is visible before
// the first-run check and the session start.
void Terminal::Start() {
  frame_->show();
  frame_->repaint();
  if (options_.firstRunCheck) tools_->StartupCheck();
  core_->StartSession();
}

void Terminal::Shutdown() {
  // The destructor calls this as well, so after an explicit Shutdown the second call must do
  // nothing.
  if (shutDown_) return;
  shutDown_ = true;
  probe_.reset();
  // The layout first; the charts write their own profiles as the windows go.
  if (options_.saveFiles && frame_->Workspaces()) frame_->Workspaces()->Save();
  // Must come after the layout is saved, which needs the window, and before the core's shutdown.
  frame_.reset();
  context_.drawingAlerts.reset();
  // Edits still waiting for their save; the windows are gone, so nothing changes them now.
  if (context_.drawings && context_.drawings->SaveChanged() > 0) core::Log(1, "Some drawings could not be saved");
  context_.notifier.reset();
  tools_ = nullptr;
  std::function<void()> saveSettings;
  // The time is taken when the core calls this, not here. With saveFiles off the function stays
  // empty.
  if (options_.saveFiles) saveSettings = [settings = &context_.settings] { settings->Save(std::time(nullptr)); };
  core_->Shutdown(saveSettings, options_.saveFiles);
  // Only after the core's shutdown, since the core plays its sounds through this table.
  context_.sounds.SetPlayer(nullptr);
  // Last, so that the steps above can still write to the journal.
  core::CloseJournalFile();
}

}  // namespace fw::app
