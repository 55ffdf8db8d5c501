#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// What a save keeps when the settings file was edited on disk (by hand,
// say) since the store last read or wrote it. Plain code with no toolkit.
namespace settings_file {

// Settings by key, as the file names them ("Group/Key" for a key in a
// group).
using Values = std::map<std::string, std::string>;

struct Merged {
  Values values;  // what the save writes
  // The keys whose value (or absence) the file's edits decided, where the
  // store held something else: what a save without a look at the file
  // would have undone. Sorted.
  std::vector<std::string> fromFile;
};

// The keys the program changed since the last read or write (`changed`)
// keep the values the store holds (`held`), whatever the file says of them;
// every other key is as the file now has it (`file`): its value, or, when
// the file has it no more, gone if the file plainly means that, kept as the
// store holds it if not.
//
// A file plainly means what it lacks when it is `whole` (it was read to its
// end, which is the end of a line, and did not go on changing while it was
// read) and still holds more than half of the other keys the store holds: a
// line or a few deleted by hand. A file emptied, cut short or half written
// lacks most of them, or ends in the middle of a line: what it lacks is
// no edit.
Merged MergeEdits(const Values& held, const std::set<std::string>& changed, const Values& file,
                  bool whole);

}  // namespace settings_file
