// The exported hooks: only the removal has work to do.
#include "FernwrightCESetup.h"
#include "RunTimeData.h"

#define FW_EXPORT __attribute__((visibility("default")))

extern "C" {

FW_EXPORT int Install_Init(void*, int, int, const char*) { return 0; }

FW_EXPORT int Install_Exit(void*, const char*, unsigned short, unsigned short, unsigned short, unsigned short,
                           unsigned short) {
  return 0;
}

FW_EXPORT int Uninstall_Init(void*, const char* folder) {
  if (folder) fw::setup::RemoveRunTimeData(folder);
  return 0;
}

FW_EXPORT int Uninstall_Exit(void*) { return 0; }

}  // extern "C"
