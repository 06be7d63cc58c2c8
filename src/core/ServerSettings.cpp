/*
 * Moves the settings record between its scrambled file form and a live byte image that the
 * accessors read and write by offset. Loading checks the size, unscrambles, then checks the build,
 * and a failure at either check yields a default record. Saving stamps the live record, takes a
 * copy, may blank the password in that copy, then scrambles and writes it. The shared object
 * guards its live record with one mutex and orders whole saves with a second.
 */
#include "core/ServerSettings.h"

#include <optional>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "core/Scramble.h"

namespace fw::core {
using namespace settings_layout;

namespace {
// "127.0.0.1" followed by NULs, scrambled: the host is never stored in the clear.
constexpr std::array<uint8_t, 16> kDefaultHostScrambled = [] {
  // The seven bytes not listed are zero, and they are scrambled along with the text.
  std::array<uint8_t, 16> b{'1', '2', '7', '.', '0', '.', '0', '.', '1'};
  uint8_t chain = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    // The same step as ScrambleBlock, which is not constexpr and so cannot run here. The first
    // byte is 0x31 ^ 0x5A = 0x6B; the second adds 0x6B + 0xC3 = 0x12E, cut to 0x2E, and gives 0x32
    // ^ 0x2E = 0x1C.
    b[i] = uint8_t(b[i] ^ uint8_t(chain + ScrambleTable[i % 16]));
    chain = b[i];
  }
  return b;
}();
constexpr int32_t kDefaultPort = 1950;
// A placeholder on a private network; the proxy stays disabled until someone configures it.
constexpr const char* kDefaultProxyHost = "192.168.0.1";
}  // namespace

ServerAddress DefaultServer() {
  // Unscrambling works in place, so it needs a copy of the constant.
  auto bytes = kDefaultHostScrambled;
  UnscrambleBlock(bytes.data(), long(bytes.size()));
  return {GetText(bytes.data(), bytes.size()), kDefaultPort};
}

ServerSettings::ServerSettings() {
  // Fields not set in this constructor stay zero from the initializer of image_: no account, an
  // empty password, proxy type 0.
  PutI32(&image_[kBuild], kClientBuild);
  auto server = DefaultServer();
  PutText(&image_[kHost], 64, server.host);
  PutI32(&image_[kPort], server.port);
  PutI32(&image_[kKeepPersonalData], 1);
  PutI32(&image_[kUnused104], 1);
  PutI32(&image_[kUnused108], 0);
  PutI32(&image_[kUnused112], 1);
  PutI32(&image_[kShowOnChart], 1);
  PutI32(&image_[kUnused120], 1);
  PutText(&image_[kProxyHost], 64, kDefaultProxyHost);
  PutI32(&image_[kProxyPort], 1080);
  for (size_t off : {kFlagsMarketWatch, kFlagsTrade, kFlagsAlerts, kFlagsMailbox, kFlagsHistory, kFlagsNews})
    PutI32(&image_[off], kDefaultListFlags);
}

int32_t ServerSettings::Build() const { return GetI32(&image_[kBuild]); }
int32_t ServerSettings::Account() const { return GetI32(&image_[kAccount]); }
void ServerSettings::SetAccount(int32_t account) { PutI32(&image_[kAccount], account); }
std::string ServerSettings::Password() const { return GetText(&image_[kPassword], 16); }
void ServerSettings::SetPassword(const std::string& password) { PutText(&image_[kPassword], 16, password); }
// Bytes 1 to 15 of the field stay as they are, unlike the full wipe in StampForSave.
void ServerSettings::ClearPasswordFirstChar() { image_[kPassword] = 0; }
std::string ServerSettings::Host() const { return GetText(&image_[kHost], 64); }
void ServerSettings::SetHost(const std::string& host) { PutText(&image_[kHost], 64, host.substr(0, 62)); }
int32_t ServerSettings::Port() const { return GetI32(&image_[kPort]); }
void ServerSettings::SetPort(int32_t port) { PutI32(&image_[kPort], port); }
int32_t ServerSettings::KeepPersonalData() const { return GetI32(&image_[kKeepPersonalData]); }
void ServerSettings::SetKeepPersonalData(int32_t keep) { PutI32(&image_[kKeepPersonalData], keep); }
int32_t ServerSettings::ShowOnChart() const { return GetI32(&image_[kShowOnChart]); }
void ServerSettings::SetShowOnChart(int32_t show) { PutI32(&image_[kShowOnChart], show); }
// The offset is not checked: four bytes starting at it must lie inside the image, so 448 is the
// highest.
int32_t ServerSettings::Word(size_t offset) const { return GetI32(&image_[offset]); }
void ServerSettings::SetWord(size_t offset, int32_t value) { PutI32(&image_[offset], value); }

ProxySettings ServerSettings::Proxy() const {
  return {GetI32(&image_[kProxyEnabled]), GetI32(&image_[kProxyType]),       GetText(&image_[kProxyHost], 64),
          GetI32(&image_[kProxyPort]),    GetText(&image_[kProxyLogin], 16), GetText(&image_[kProxyPassword], 16)};
}

// Writes all six fields, so a caller changing one of them starts from the result of Proxy().
void ServerSettings::SetProxy(const ProxySettings& proxy) {
  PutI32(&image_[kProxyEnabled], proxy.enabled);
  PutI32(&image_[kProxyType], proxy.type);
  PutText(&image_[kProxyHost], 64, proxy.host);
  PutI32(&image_[kProxyPort], proxy.port);
  PutText(&image_[kProxyLogin], 16, proxy.login);
  PutText(&image_[kProxyPassword], 16, proxy.password);
}

namespace {
// The unscrambled record, or nothing with the reason.
std::optional<ServerSettings::Image> ReadImage(const std::vector<uint8_t>& bytes, std::string& problem) {
  // The exact size must hold before the copy below, which would otherwise overrun the fixed array
  // or leave part of it unset.
  if (bytes.size() != kSize) {
    problem = "truncated: " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(kSize) +
              " of the settings record";
    return std::nullopt;
  }
  ServerSettings::Image image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  UnscrambleBlock(image.data(), long(image.size()));
  // The build is scrambled like the rest, so it can be compared only after UnscrambleBlock.
  if (const int32_t build = GetI32(&image[kBuild]); build != kClientBuild) {
    problem = "build " + std::to_string(build) + ", not " + std::to_string(kClientBuild) +
              " (damaged, or not a settings file)";
    return std::nullopt;
  }
  return image;
}
}  // namespace

ServerSettings LoadServerSettings(const std::filesystem::path& file) {
  auto bytes = ReadFileBytes(file, kSize);
  std::string problem;
  // An unreadable file and a refused record both end as nullopt here. The reason is dropped;
  // ServerSettingsProblem reads the file again to get it.
  const auto image = bytes ? ReadImage(*bytes, problem) : std::nullopt;
  return image ? ServerSettings::FromImage(*image) : ServerSettings();
}

std::string ServerSettingsProblem(const std::filesystem::path& file) {
  auto bytes = ReadFileBytes(file, kSize);
  if (!bytes) return "cannot be read";
  std::string problem;
  // The result is ignored because ReadImage fills the text only when it refuses the record, so an
  // empty text means it was accepted.
  ReadImage(*bytes, problem);
  return problem;
}

namespace {

// Stamps the live record (build, time) and returns the bytes the file gets, not yet scrambled.
ServerSettings::Image StampForSave(ServerSettings& live, std::time_t now) {
  // ReadImage refuses any other build, so a record saved without this could not be loaded again.
  live.SetWord(kBuild, kClientBuild);
  auto image = live.image();
  // Only the low 12 bits of the time are kept, 0 to 4095: a time of 5000 is stored as 904.
  PutU16(&image[kStamp], uint16_t(now & 0xFFF));
  live = ServerSettings::FromImage(image);
  // The live record has taken its copy by now, so the running program keeps its password and only
  // the stored image loses it.
  if (live.KeepPersonalData() == 0) std::fill_n(&image[kPassword], 16, uint8_t(0));
  return image;
}

bool WriteStored(ServerSettings::Image image, const std::filesystem::path& file) {
  // The image came by value, so scrambling it in place leaves the caller's copy readable.
  ScrambleBlock(image.data(), long(image.size()));
  return WriteFileAtomically(file, image, 0600);
}

}  // namespace

bool SaveServerSettings(ServerSettings& live, const std::filesystem::path& file, std::time_t now) {
  // The live record keeps its new stamp even when the write fails.
  return WriteStored(StampForSave(live, now), file);
}

ServerSettings SharedServerSettings::Get() const {
  // The returned copy is made before the guard is released, so it cannot mix the fields of two
  // updates.
  std::lock_guard<std::mutex> hold(mutex_);
  return settings_;
}

void SharedServerSettings::Set(const ServerSettings& settings) {
  std::lock_guard<std::mutex> hold(mutex_);
  settings_ = settings;
}

void SharedServerSettings::Update(const std::function<void(ServerSettings&)>& change) {
  std::lock_guard<std::mutex> hold(mutex_);
  // The mutex is not recursive: a callback that calls a locking method of this same object would
  // deadlock.
  change(settings_);
}

void SharedServerSettings::SetWord(size_t offset, int32_t value) {
  std::lock_guard<std::mutex> hold(mutex_);
  settings_.SetWord(offset, value);
}

void SharedServerSettings::ClearPasswordFirstChar() {
  std::lock_guard<std::mutex> hold(mutex_);
  settings_.ClearPasswordFirstChar();
}

// The file is read before Set takes the lock, so readers do not wait for the disk.
void SharedServerSettings::Load() { Set(LoadServerSettings(ProfilesFolder() / "server.ini")); }

bool SharedServerSettings::Save(std::time_t now) {
  // Saves follow each other in the order of their copies, so an older image never replaces a
  // newer one; the lock every thread reads under is held only for the copy.
  std::lock_guard<std::mutex> saving(saveMutex_);
  ServerSettings::Image image;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // This also writes the stamped image back into settings_. Copy and write-back share one lock,
    // or an update made between them would be lost.
    image = StampForSave(settings_, now);
  }
  return WriteStored(image, ProfilesFolder() / "server.ini");
}

SharedServerSettings& SharedServerSettings::Instance() {
  // Initialized once, even when several threads arrive together, and holds the defaults until Load
  // is called.
  static SharedServerSettings settings;
  return settings;
}

}  // namespace fw::core
