#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "SettingsMerge.h"

// The settings file's text as the store reads and writes it: the format of
// wxWidgets' wxFileConfig, which earlier versions of the program used, to
// the byte, so that a file either one writes reads the same in the other.
// Plain code with no toolkit; strings in UTF-8.
//
// Lines of `Key=Value`; a `[Group]` line starts a group, whose keys are
// "Group/Key" (a `[A/B]` line a group in a group). Lines that start with `;`
// or `#` are comments. Space before a key, around its `=` and before a value
// is not part of them; a value that starts with a space or a quote is
// written between quotes, and escapes \n \r \t \\ (and \" between quotes).
// In a name, each character that is not a letter, a digit or one of
// @_/-!.*%() is written after a backslash. Names are told apart without
// regard to the case of ASCII letters; a name that starts with `!` is one
// the file holds fixed, which a write leaves as it is. Every line is kept as
// it was read (comments, space, keys given twice) apart from empty ones, and
// a key written again has its own line rewritten in place; a new key goes
// after its group's last one.
namespace settings_file {

class Document {
 public:
  // The file's text, as Read kept it (lines each with its end, in UTF-8 as
  // IsStoreUtf8 has it). `*complaints` (when given) is the number of things
  // met that make no sense: a line that is no key, group or comment, a key
  // given twice, stray quotes or backslashes in a value.
  explicit Document(std::string_view text, std::size_t* complaints = nullptr);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The value of `key` as the file has it, its escapes undone (variables
  // are not expanded: ExpandVariables); false when there is none.
  bool Read(const std::string& key, std::string* value) const;
  // Sets `key` to `value`; false when the name cannot be one (it starts
  // with `!`). A key the file holds fixed keeps its value.
  bool Write(const std::string& key, const std::string& value);
  // Removes `key`, and its group when nothing is left in it.
  bool Delete(const std::string& key);
  // Every key and its value (as Read gives it), by full name.
  Values All() const;
  // The file's text as it is now, each line with the system's end of line.
  std::string Text() const;

 private:
  struct Entry;
  struct Group;
  using Line = std::list<std::string>::iterator;

  Line NoLine() { return m_lines.end(); }
  bool IsLine(Line line) const { return line != m_lines.end(); }
  Line InsertAfter(const std::string& text, Line after);
  Line GroupLine(Group* group);
  Line LastGroupLine(Group* group);
  Line LastEntryLine(Group* group);
  void SetLastEntry(Group* group, Entry* entry);
  Entry* AddEntry(Group* group, const std::string& name);
  void SetValue(Entry* entry, const std::string& value, bool byUser);
  bool DeleteEntry(Group* group, const std::string& name);
  void DeleteGroup(Group* parent, Group* group);
  // The group a key names (from the group `from`, the top of the file when
  // null) and the key's own name; groups made on the way when `make`, else
  // null when one is missing.
  Group* Resolve(const std::string& key, bool make, std::string* name,
                 const Group* from = nullptr) const;
  // The group at `path`; `*extraUps` (when given) counts ".." too many.
  Group* GroupAt(const std::string& path, bool make, std::size_t* extraUps) const;
  void Collect(const Group& group, const std::string& prefix, Values* values) const;
  void Parse(std::string_view text, std::size_t* complaints);

  std::list<std::string> m_lines;
  std::unique_ptr<Group> m_root;
};

// `value` with the environment's variables in it expanded, as the store
// has always read values: $NAME, $(NAME) and ${NAME} (and %NAME% on
// Windows), a variable that is not set left as it stands; \$ (\% on
// Windows) is the character itself.
std::string ExpandVariables(const std::string& value);

// `value` as it is written so that ExpandVariables (and the store of
// earlier versions) reads it back unchanged: each $ and % after a
// backslash, which makes it the character itself.
std::string ProtectVariables(const std::string& value);

// What the system's C library, in the program's locale (which it never
// sets), calls a space or a letter or digit, for the code point `c`: on
// POSIX the C locale's ASCII alone, on Windows its runtime's wide classes.
bool IsWideSpace(char32_t c);
bool IsWideAlnum(char32_t c);
// The value of the environment variable `name`; false when it is not set.
bool EnvironmentValue(const std::string& name, std::string* value);
// How the system ends a line in a text file it writes: "\n", "\r\n".
extern const char* const kLineEnd;

}  // namespace settings_file
