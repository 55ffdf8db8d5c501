#pragma once

// The settings file's cases that are made the same way on every system: the
// POSIX and the Windows tests each run them, with what their system tells.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Files.h"

namespace settings_file_cases {

// A case's own temporary folder, with the settings folder in it.
struct Place {
  std::filesystem::path root;
  std::filesystem::path folder;
  std::filesystem::path path;  // the settings file's, in the folder
};

// The names in `folder`, sorted, in UTF-8.
inline std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a case makes, and the path it then reads or replaces.
struct Case {
  const char* name;
  std::function<std::filesystem::path(const Place&)> make;
};

// No file at all, and no folder for it.
inline std::filesystem::path NoFolder(const Place& place) {
  std::filesystem::remove_all(place.folder);
  return place.path;
}

// A plain file where the settings folder should be.
inline std::filesystem::path AFileWhereTheFolderShouldBe(const Place& place) {
  std::filesystem::remove_all(place.folder);
  WriteFile(place.folder, "A=1\n");
  return place.path;
}

// A folder where the file should be.
inline std::filesystem::path AFolderInItsPlace(const Place& place) {
  std::filesystem::create_directories(place.path);
  return place.path;
}

// Paths that lead to no file to read: each reads as nothing, and no error.
inline const std::vector<Case> kNothingToRead = {
    {"Missing", [](const Place& place) { return place.path; }},
    {"NoFolder", NoFolder},
    {"AFileWhereTheFolderShouldBe", AFileWhereTheFolderShouldBe},
    {"AFolder", AFolderInItsPlace},
};

// Places a replace makes the file in or replaces it in, leaving nothing
// else in the folder.
inline const std::vector<Case> kReplaced = {
    {"New", [](const Place& place) { return place.path; }},
    {"Old",
     [](const Place& place) {
       WriteFile(place.path, "Old=1\n");
       return place.path;
     }},
};

// Places where no file can be made: a replace fails, tells why in the
// system's words (each system's test knows which), and leaves everything
// as it was.
inline const std::vector<Case> kNoFileCanBeMade = {
    {"AFolderInItsPlace", AFolderInItsPlace},
    {"NoFolder", NoFolder},
    {"AFileWhereTheFolderShouldBe", AFileWhereTheFolderShouldBe},
};

}  // namespace settings_file_cases
