// server.ini: the 452-byte settings record (server, account, password, proxy, list flags),
// stored scrambled as one block. The record is kept as its own byte image so that reserved
// and unused words survive a load and a save unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>

namespace fw::core {

namespace settings_layout {
inline constexpr size_t kStamp = 0;
inline constexpr size_t kBuild = 4;
inline constexpr size_t kAccount = 12;
inline constexpr size_t kPassword = 16;  // char[16]
inline constexpr size_t kHost = 32;      // char[64], at most 62 characters
inline constexpr size_t kPort = 96;
inline constexpr size_t kKeepPersonalData = 100;
inline constexpr size_t kUnused104 = 104;
inline constexpr size_t kUnused108 = 108;
inline constexpr size_t kUnused112 = 112;
inline constexpr size_t kShowOnChart = 116;
inline constexpr size_t kUnused120 = 120;
inline constexpr size_t kProxyEnabled = 252;
inline constexpr size_t kProxyType = 256;
inline constexpr size_t kProxyHost = 260;  // char[64]
inline constexpr size_t kProxyPort = 324;
inline constexpr size_t kProxyLogin = 328;     // char[16]
inline constexpr size_t kProxyPassword = 344;  // char[16]
inline constexpr size_t kFlagsMarketWatch = 360;
inline constexpr size_t kFlagsTrade = 364;
inline constexpr size_t kFlagsAlerts = 368;
inline constexpr size_t kFlagsMailbox = 372;
inline constexpr size_t kReserved376 = 376;
inline constexpr size_t kFlagsHistory = 380;
inline constexpr size_t kHistoryTab = 384;
inline constexpr size_t kFlagsNews = 388;
inline constexpr size_t kSize = 452;
}  // namespace settings_layout

inline constexpr int32_t kClientBuild = 382;
inline constexpr int32_t kDefaultListFlags = 272;

struct ServerAddress {
  std::string host;
  int32_t port = 0;
};

// The built-in server used when no valid server.ini exists (kept scrambled in the program).
ServerAddress DefaultServer();

struct ProxySettings {
  int32_t enabled = 0;
  int32_t type = 0;  // 0 SOCKS5, anything else HTTP CONNECT
  std::string host;
  int32_t port = 0;
  std::string login;
  std::string password;
};

class ServerSettings {
 public:
  using Image = std::array<uint8_t, settings_layout::kSize>;

  // A record with every default filled in.
  ServerSettings();
  static ServerSettings FromImage(const Image& image) {
    ServerSettings s;
    s.image_ = image;
    return s;
  }
  const Image& image() const { return image_; }

  int32_t Build() const;
  int32_t Account() const;
  void SetAccount(int32_t account);
  std::string Password() const;
  void SetPassword(const std::string& password);  // at most 15 characters are kept
  void ClearPasswordFirstChar();
  std::string Host() const;
  void SetHost(const std::string& host);  // at most 62 characters are kept
  int32_t Port() const;
  void SetPort(int32_t port);
  int32_t KeepPersonalData() const;
  void SetKeepPersonalData(int32_t keep);
  int32_t ShowOnChart() const;
  void SetShowOnChart(int32_t show);
  ProxySettings Proxy() const;
  void SetProxy(const ProxySettings& proxy);
  // A list's display flags by offset (settings_layout::kFlags*), and the History tab setting.
  int32_t Word(size_t offset) const;
  void SetWord(size_t offset, int32_t value);

 private:
  Image image_{};
};

// Missing, short or foreign (build other than 382) files give the defaults.
ServerSettings LoadServerSettings(const std::filesystem::path& file);
// Why LoadServerSettings would set the file aside for the defaults; empty when it takes it.
std::string ServerSettingsProblem(const std::filesystem::path& file);
// Stamps the live record (build, time), drops the password from the stored copy unless personal
// data are kept, and replaces the file (mode 0600). Returns false when nothing was written.
bool SaveServerSettings(ServerSettings& live, const std::filesystem::path& file, std::time_t now);

// The process-wide settings. The UI thread writes them; other threads read consistent copies.
// The settings every thread reads. Windows change them only through the field-level operations
// below, each done under the lock on the live record: copying the record, changing one word and
// writing the copy back would undo what another thread changed meanwhile (a refused password
// cleared by the session thread would come back). Set is for loading and for tests.
class SharedServerSettings {
 public:
  ServerSettings Get() const;
  void Set(const ServerSettings& settings);
  // Runs `change` on the live record under the lock; it must only set fields.
  void Update(const std::function<void(ServerSettings&)>& change);
  void SetWord(size_t offset, int32_t value);
  // Login answers 5 and 6 forget the password (first character cleared).
  void ClearPasswordFirstChar();
  void Load();  // from profiles/server.ini under the install folder
  // As SaveServerSettings; the file is written after the lock is released.
  bool Save(std::time_t now);

  static SharedServerSettings& Instance();

 private:
  mutable std::mutex mutex_;
  ServerSettings settings_;  // guarded by mutex_
  std::mutex saveMutex_;     // held across a whole Save, outside mutex_
};

}  // namespace fw::core
