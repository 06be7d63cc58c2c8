// fernwright-setup: runs the setup library's hooks on a folder, the way a package manager does.
// The library is loaded from the program's own folder, so the tool and the hooks always match.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using InitInstall = int (*)(void*, int, int, const char*);
using ExitInstall = int (*)(void*, const char*, unsigned short, unsigned short, unsigned short, unsigned short,
                            unsigned short);
using InitUninstall = int (*)(void*, const char*);
using ExitUninstall = int (*)(void*);

// Printed to stdout with exit 0 when help is asked for, and to stderr with exit 2 when the
// arguments are wrong.
const char kUsage[] =
    "usage: fernwright-setup uninstall DIR\n"
    "       fernwright-setup install DIR\n"
    "uninstall deletes the data the terminal made at run time in the data folder DIR: price\n"
    "histories (bases/*.hst), journals (logs), mail (mailbox) and profiles/server.ini,\n"
    "accounts.ini and alerts.ini. Chart profiles and symbol files stay. install does nothing\n"
    "but run the install hooks. Both always exit 0 once the library is loaded.\n";

// readlink adds no terminating NUL, so the path is built from the returned length. If the link
// cannot be read, the bare name is returned and dlopen looks for it along its usual library search
// path.
std::string LibraryPath() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "libFernwrightCESetup.so";
  std::string path(exe, size_t(n));
  // Keeps the folder with its slash: /opt/fw/fernwright-setup gives
  // /opt/fw/libFernwrightCESetup.so.
  return path.substr(0, path.rfind('/') + 1) + "libFernwrightCESetup.so";
}

// dlsym carries no type, so F must match the hook's declaration in FernwrightCESetup.h; a mismatch
// compiles and goes wrong only at the call. A missing name gives null.
template <typename F>
F Hook(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool uninstall = argc == 3 && !std::strcmp(argv[1], "uninstall");
  const bool install = argc == 3 && !std::strcmp(argv[1], "install");
  if (!uninstall && !install) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string libPath = LibraryPath();
  // RTLD_NOW resolves the library's functions here, so an unresolved one ends in the message below
  // and not in the middle of a removal.
  void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "fernwright-setup: cannot load %s: %s\n", libPath.c_str(), dlerror());
    return 1;
  }
  auto installInit = Hook<InitInstall>(lib, "Install_Init");
  auto installExit = Hook<ExitInstall>(lib, "Install_Exit");
  auto uninstallInit = Hook<InitUninstall>(lib, "Uninstall_Init");
  auto uninstallExit = Hook<ExitUninstall>(lib, "Uninstall_Exit");
  // The four hooks are checked before the first is called, so a library lacking one deletes
  // nothing, even if the missing hook belongs to the other command.
  if (!installInit || !installExit || !uninstallInit || !uninstallExit) {
    std::fprintf(stderr, "fernwright-setup: %s lacks a hook\n", libPath.c_str());
    dlclose(lib);
    return 1;
  }
  const char* folder = argv[2];
  if (uninstall) {
    uninstallInit(nullptr, folder);
    uninstallExit(nullptr);
    std::printf("fernwright-setup: removal hooks run on %s\n", folder);
  } else {
    // Reported as a first call with no earlier installation; the zeros below mean that nothing
    // failed.
    installInit(nullptr, 1, 0, folder);
    installExit(nullptr, folder, 0, 0, 0, 0, 0);
    std::printf("fernwright-setup: install hooks run on %s\n", folder);
  }
  dlclose(lib);
  return 0;
}
