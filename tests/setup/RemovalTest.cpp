// The removal hooks on temporary data folders: what goes, what stays, links and bad folders.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "RunTimeData.h"
#include "support/TempDir.h"

namespace fw::setup {
namespace {

namespace fs = std::filesystem;

// The four hooks, looked up in the built library as a package manager would.
class SetupLibrary {
 public:
  // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency fails
  // here and not in the middle of a test. When loading fails, lib_ is null and the hook pointers
  // keep their nullptr initialisers.
  SetupLibrary() : lib_(dlopen(FW_SETUP_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (!lib_) return;
    // dlsym returns a plain address, and the cast takes its type from the member. Nothing compares
    // that signature with the library, so the declarations below have to be kept in step with it
    // by hand.
    installInit = reinterpret_cast<decltype(installInit)>(dlsym(lib_, "Install_Init"));
    installExit = reinterpret_cast<decltype(installExit)>(dlsym(lib_, "Install_Exit"));
    uninstallInit = reinterpret_cast<decltype(uninstallInit)>(dlsym(lib_, "Uninstall_Init"));
    uninstallExit = reinterpret_cast<decltype(uninstallExit)>(dlsym(lib_, "Uninstall_Exit"));
  }
  // The hook pointers lead into the loaded library, so they must not be called once this object is
  // gone.
  ~SetupLibrary() {
    if (lib_) dlclose(lib_);
  }
  // A library that did not load and a single missing symbol both give false. Tests assert this
  // before calling through the pointers, which may be null until then.
  bool Complete() const { return installInit && installExit && uninstallInit && uninstallExit; }

  int (*installInit)(void*, int, int, const char*) = nullptr;
  int (*installExit)(void*, const char*, unsigned short, unsigned short, unsigned short, unsigned short,
                     unsigned short) = nullptr;
  int (*uninstallInit)(void*, const char*) = nullptr;
  int (*uninstallExit)(void*) = nullptr;

 private:
  void* lib_;
};

void Write(const fs::path& p, const char* text = "data") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Every entry below `root`, links listed as links and never entered.
std::set<std::string> Tree(const fs::path& root) {
  // With an error code the iterator does not throw: a root that is missing or cannot be opened
  // yields an empty set, and an error on the way ends the walk with what was gathered so far.
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    out.insert(fs::relative(it->path(), root).string() + (it->is_symlink() ? "@" : ""));
  }
  return out;
}

// A data folder as the terminal leaves it, with a few things the removal must not touch.
void FillDataFolder(const fs::path& root) {
  Write(root / "fernwright", "program");
  Write(root / "sounds" / "connect.wav");
  Write(root / "bases" / "EURUSD60.hst");
  Write(root / "bases" / "GBPUSD1440.HST");
  // Near misses for the *.hst rule: another extension, .hst followed by .tmp, and below them a
  // directory whose own name ends in .hst. All three are expected to survive, while the upper-case
  // .HST file above is expected to go.
  Write(root / "bases" / "readme.txt");
  Write(root / "bases" / "EURUSD60.hst.tmp");
  fs::create_directories(root / "bases" / "old.hst");
  Write(root / "logs" / "20261214.log");
  Write(root / "logs" / "sync.log");
  Write(root / "mailbox" / "1765700000.msg");
  Write(root / "mailbox" / "noextension");
  Write(root / "mailbox" / "5001_1765700000.3");  // one account's own mail
  Write(root / "profiles" / "server.ini");
  Write(root / "profiles" / "accounts.ini");
  Write(root / "profiles" / "alerts.ini");
  Write(root / "profiles" / "securities.sym");
  Write(root / "profiles" / "securities.dat");
  Write(root / "profiles" / "default" / "chart.chr");
}

// Takes its own copy of the set, so the caller's stays whole. Each erase must remove exactly one
// entry: a mistyped name, or one FillDataFolder no longer creates, fails here instead of silently
// weakening the comparison.
std::set<std::string> Without(std::set<std::string> all, std::initializer_list<const char*> gone) {
  for (const char* g : gone) EXPECT_EQ(all.erase(g), 1u) << g;
  return all;
}

// Runs the tool, as another user when `uid` is given (root only); 127 when it cannot be started.
int RunTool(const std::vector<std::string>& args, uid_t uid = uid_t(-1)) {
  // argv holds pointers into args, which outlives the call, and ends with the null that execv
  // requires. It is built before the fork, so the child has no memory to allocate.
  std::vector<char*> argv{const_cast<char*>(FW_SETUP_TOOL)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // The order matters: groups and gid come first, because after setuid the process no longer has
    // the right to change them. The one number serves as both user and group id.
    if (uid != uid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(127);
    execv(FW_SETUP_TOOL, argv.data());
    // Reached only when execv fails. _exit leaves without flushing stdio buffers or running exit
    // handlers copied from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool ended by a signal gives -1, so a crash cannot pass for one of the expected exit codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SetupSeparatorTest, OneTrailingSeparator) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"/opt/fernwright", "/opt/fernwright/"},
               {"/opt/fernwright/", "/opt/fernwright/"},
               {"/", "/"},
               {"", "/"},
               {"a b/ü", "a b/ü/"}};
  for (const auto& c : cases) EXPECT_EQ(WithSeparator(c.in), c.out) << c.in;
}

TEST(SetupHooksTest, RemovalDeletesExactlyTheRunTimeData) {
  SetupLibrary lib;
  ASSERT_TRUE(lib.Complete());
  for (const char* suffix : {"", "/"}) {  // the folder as given, and with a trailing separator
    test::TempDir dir;
    const fs::path root = dir.path() / "Fernwright";
    FillDataFolder(root);
    // This sub-folder is what keeps mailbox from becoming empty. It is written before the
    // snapshot, so kept.msg must be there afterwards too.
    Write(root / "mailbox" / "sub" / "kept.msg");
    const auto before = Tree(root);
    EXPECT_EQ(lib.uninstallInit(nullptr, (root.string() + suffix).c_str()), 0);
    EXPECT_EQ(lib.uninstallExit(nullptr), 0);
    // logs goes with its files; mailbox stays because of its sub-folder, which is not entered.
    EXPECT_EQ(Tree(root), Without(before, {"bases/EURUSD60.hst", "bases/GBPUSD1440.HST", "logs", "logs/20261214.log",
                                           "logs/sync.log", "mailbox/1765700000.msg", "mailbox/noextension",
                                           "mailbox/5001_1765700000.3", "profiles/server.ini", "profiles/accounts.ini",
                                           "profiles/alerts.ini"}))
        << "suffix '" << suffix << "'";
  }
}

// Here mailbox holds only files, so the folder itself goes with them. The checks come straight
// after uninstallInit, without uninstallExit, which pins the deletion to the first hook.
TEST(SetupHooksTest, InstallHooksAndEmptyMailboxRemoval) {
  SetupLibrary lib;
  ASSERT_TRUE(lib.Complete());
  test::TempDir dir;
  FillDataFolder(dir.path());
  const auto before = Tree(dir.path());
  EXPECT_EQ(lib.installInit(nullptr, 1, 0, dir.path().c_str()), 0);
  EXPECT_EQ(lib.installExit(nullptr, dir.path().c_str(), 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Tree(dir.path()), before);
  EXPECT_EQ(lib.uninstallInit(nullptr, dir.path().c_str()), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "mailbox"));
  EXPECT_FALSE(fs::exists(dir.path() / "logs"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "bases"));  // bases itself is never removed
  // With no folder given the hook must still report success; only the return value is checked.
  EXPECT_EQ(lib.uninstallInit(nullptr, nullptr), 0);
  EXPECT_EQ(lib.uninstallInit(nullptr, ""), 0);
}

TEST(SetupHooksTest, LinksAreRemovedAsLinksAndNeverFollowed) {
  SetupLibrary lib;
  ASSERT_TRUE(lib.Complete());
  test::TempDir dir;
  const fs::path outside = dir.path() / "outside";
  // These names fit what the removal deletes inside a data folder, so following any link would
  // show up as a change in outside.
  Write(outside / "precious.hst");
  Write(outside / "precious.log");
  Write(outside / "server.ini");
  const fs::path root = dir.path() / "data";
  FillDataFolder(root);
  fs::create_symlink(outside / "precious.hst", root / "bases" / "link.hst");
  // Contrast with the real directory old.hst, which stays: a link to a directory goes when its
  // name matches.
  fs::create_symlink(outside, root / "bases" / "folderlink.hst");
  // The name of the link decides, not its target: server.ini.lnk stays although it points to a
  // server.ini.
  fs::create_symlink(outside / "server.ini", root / "profiles" / "server.ini.lnk");
  fs::remove(root / "profiles" / "alerts.ini");
  fs::create_symlink(outside / "server.ini", root / "profiles" / "alerts.ini");
  fs::remove_all(root / "logs");
  fs::create_symlink(outside, root / "logs");  // a linked folder is not entered nor removed
  const auto outsideBefore = Tree(outside);
  EXPECT_EQ(lib.uninstallInit(nullptr, root.c_str()), 0);
  EXPECT_EQ(Tree(outside), outsideBefore);
  // symlink_status looks at the link itself. A plain exists follows it, and would report a
  // leftover link as gone if its target had been deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "bases" / "link.hst")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "bases" / "folderlink.hst")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "profiles" / "alerts.ini")));
  EXPECT_TRUE(fs::is_symlink(root / "profiles" / "server.ini.lnk"));
  EXPECT_TRUE(fs::is_symlink(root / "logs"));
}

// A missing folder or a plain file in its place still counts as success, while no command or an
// unknown one gives 2. The folder name with spaces and accents checks that such paths reach the
// removal intact.
TEST(SetupToolTest, BadFoldersExitZeroAndDeleteWhatTheyCan) {
  test::TempDir dir;
  Write(dir.path() / "plain file");
  const fs::path odd = dir.path() / "Données de test ü";
  FillDataFolder(odd);
  EXPECT_EQ(RunTool({"uninstall", (dir.path() / "missing").string()}), 0);
  EXPECT_EQ(RunTool({"uninstall", (dir.path() / "plain file").string()}), 0);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "plain file"));
  EXPECT_EQ(RunTool({"uninstall", odd.string() + "/"}), 0);
  EXPECT_FALSE(fs::exists(odd / "bases" / "EURUSD60.hst"));
  EXPECT_FALSE(fs::exists(odd / "profiles" / "server.ini"));
  EXPECT_TRUE(fs::exists(odd / "profiles" / "securities.sym"));
  EXPECT_EQ(RunTool({"install", odd.string()}), 0);
  EXPECT_EQ(RunTool({"--help"}), 0);
  EXPECT_EQ(RunTool({}), 2);
  EXPECT_EQ(RunTool({"remove", odd.string()}), 2);
}

// As root the tool runs as "nobody" on a tree that user owns, all but the root-owned bases folder.
TEST(SetupToolTest, FolderWithoutWritePermission) {
  constexpr uid_t kNobody = 65534;
  test::TempDir dir;
  FillDataFolder(dir.path());
  // Permission bits do not hold root back, so the root branch relies on ownership and a change of
  // user, and the other branch on chmod.
  const bool root = geteuid() == 0;
  int rc;
  if (root) {
    // The recursive walk below does not visit its own starting folder. That folder needs the new
    // owner as well, since removing logs and mailbox means writing to their parent.
    EXPECT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      if (e.path().parent_path() == dir.path() / "bases" || e.path() == dir.path() / "bases") continue;
      EXPECT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
    }
    rc = RunTool({"uninstall", dir.path().string()}, kNobody);
    if (rc == 127) GTEST_SKIP() << "the user nobody cannot run the tool from this build tree";
  } else {
    // Deleting a file needs write permission on its directory, not on the file, so 0555 on bases
    // is enough to protect the .hst files. The mode is put back before the checks, so the folder
    // can be cleaned up again.
    chmod((dir.path() / "bases").c_str(), 0555);
    rc = RunTool({"uninstall", dir.path().string()});
    chmod((dir.path() / "bases").c_str(), 0755);
  }
  // Files that could not be deleted do not change the exit code.
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "bases" / "EURUSD60.hst"));
  EXPECT_TRUE(fs::exists(dir.path() / "bases" / "GBPUSD1440.HST"));
  // The rest of the removal still happened.
  EXPECT_FALSE(fs::exists(dir.path() / "logs"));
  EXPECT_FALSE(fs::exists(dir.path() / "mailbox"));
  EXPECT_FALSE(fs::exists(dir.path() / "profiles" / "accounts.ini"));
  EXPECT_TRUE(fs::exists(dir.path() / "profiles" / "securities.sym"));
}

}  // namespace
}  // namespace fw::setup
