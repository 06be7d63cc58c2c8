// The table of indicator names the user can add, and creation of pane objects by name.
// Thread-safe: every operation takes the factory's lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/LockWrapper.h"
#include "inds/Indicator.h"

namespace fw::inds {

class IndicatorFactory {
 public:
  static constexpr int kMaxNames = 250;
  static constexpr size_t kMaxNameLength = 95;

  IndicatorFactory() : lock_("IndicatorFactory") {}

  // The process-wide factory.
  static IndicatorFactory& Instance();

  // Fills the table with the fourteen kinds in their menu order (done once at start-up).
  void Fill();
  // Appends one name; false when the table is full or the name too long.
  bool AddName(const std::string& name);
  // The i-th name of the table.
  bool AvailableIndicator(int i, std::string& out);
  int Count();
  // A new object of that kind with its defaults: "IndMain" always, other names only when they
  // are in the table; none for unknown names.
  std::unique_ptr<Indicator> CreateIndicator(const std::string& name);

 private:
  core::LockWrapper lock_;
  std::vector<std::string> names_ FW_GUARDED_BY(lock_);
};

// The object of a kind by its short name, without the table check.
std::unique_ptr<Indicator> MakeIndicatorKind(const std::string& name);

}  // namespace fw::inds
