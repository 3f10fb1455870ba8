#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/read_settings.h"

namespace vesker {

// The start values every run of the program begins with (nothing is stored between runs).
// legacyBiosAccess: the disk is read through the legacy BIOS back end (smaller reads).
void SetSettingsStartValues(RecoverySettings& settings, bool legacyBiosAccess);

constexpr int kMaxFilterPatterns = 99;
constexpr size_t kMaxFilterPatternLength = 19;

} // namespace vesker
