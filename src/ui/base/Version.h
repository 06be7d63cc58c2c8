// The program's version, taken from project(VERSION) in the top CMakeLists.txt at configure time.
#pragma once

namespace fw::ui {

const char* ProgramVersion();

}  // namespace fw::ui
