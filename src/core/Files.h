// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <vector>

namespace fw::core {

// Writes the bytes to a temporary file in the same folder and renames it over `path`, so a crash
// or a full disk never leaves a truncated file. `mode` applies to the new file (0600 for files
// that hold passwords). Returns false when nothing was replaced.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, unsigned mode = 0644);

// Tests only: runs at the start of every WriteFileAtomically, on the writing thread, with the
// file's path (an empty function: nothing). Thread-safe.
void SetWriteHookForTests(std::function<void(const std::filesystem::path&)> hook);

// Start-up: deletes what a crash in the middle of WriteFileAtomically left below `folder`
// (regular files named like one of our rewritten files plus mkstemp's six-character suffix).
// Links are never followed or removed. Returns how many files went.
int RemoveStaleTemporaries(const std::filesystem::path& folder);

// Why a file of `size` bytes is not a whole number of `record`-byte records ("a partial record
// of N bytes at the end"); empty when it is.
std::string PartialRecordProblem(size_t size, size_t record);

// Reads at most `limit` bytes of a file; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path, size_t limit);

}  // namespace fw::core
