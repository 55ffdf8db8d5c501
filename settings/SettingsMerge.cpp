#include "SettingsMerge.h"

#include <algorithm>

namespace settings_file {

Merged MergeEdits(const Values& held, const std::set<std::string>& changed, const Values& file,
                  bool whole) {
  // Of the keys the store holds beyond its own changes: how many the file
  // still has, and how many it lacks.
  std::size_t still = 0;
  std::size_t lacking = 0;
  for (const auto& [key, value] : held) {
    if (changed.count(key) > 0) continue;
    ++(file.count(key) > 0 ? still : lacking);
  }
  const bool deletes = whole && still > lacking;
  Merged merged;
  merged.values = file;
  if (!deletes) {
    for (const auto& [key, value] : held)
      if (changed.count(key) == 0) merged.values.emplace(key, value);
  }
  for (const std::string& key : changed) {
    const auto ours = held.find(key);
    if (ours != held.end()) {
      merged.values[key] = ours->second;
    } else {
      merged.values.erase(key);
    }
  }
  // Where the outcome differs from what the store held, the file decided.
  for (const auto& [key, value] : merged.values) {
    const auto ours = held.find(key);
    if (ours == held.end() || ours->second != value) merged.fromFile.push_back(key);
  }
  for (const auto& [key, value] : held) {
    if (merged.values.count(key) == 0) merged.fromFile.push_back(key);
  }
  std::sort(merged.fromFile.begin(), merged.fromFile.end());
  return merged;
}

}  // namespace settings_file
