// The four hooks a package manager calls around installing and removing the terminal. Folder
// paths are UTF-8; the parent window is accepted for the calling convention and never used.
// Every hook returns 0 (continue / done); none reports an error.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int Install_Init(void* parent, int firstCall, int previouslyInstalled, const char* folder);
int Install_Exit(void* parent, const char* folder, unsigned short failedDirs, unsigned short failedFiles,
                 unsigned short failedRegKeys, unsigned short failedRegValues, unsigned short failedShortcuts);
// Deletes the run-time data below the folder (see RemoveRunTimeData).
int Uninstall_Init(void* parent, const char* folder);
int Uninstall_Exit(void* parent);

#ifdef __cplusplus
}
#endif
