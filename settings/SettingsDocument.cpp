#include "SettingsDocument.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace settings_file {

namespace {

// The code point at `at` in `text` and its length in bytes. A byte that
// starts no sequence is a code point of its own.
char32_t Decode(std::string_view text, std::size_t at, std::size_t* length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t size = lead < 0x80             ? 1
                     : (lead & 0xE0) == 0xC0 ? 2
                     : (lead & 0xF0) == 0xE0 ? 3
                     : (lead & 0xF8) == 0xF0 ? 4
                                             : 1;
  if (at + size > text.size()) size = 1;
  char32_t c = size == 1   ? lead
               : size == 2 ? (lead & 0x1F)
               : size == 3 ? (lead & 0x0F)
                           : (lead & 0x07);
  for (std::size_t i = 1; i < size; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  *length = size;
  return c;
}

void Encode(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The text as the file's reader has always taken it: each code point in
// its shortest form (a longer one, which the file's UTF-8 allows, is read
// as the character it stands for), up to the first that stands for NUL,
// where the reading has always ended.
std::string Decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const char32_t c = Decode(text, at, &length);
    if (c == 0) break;
    if (length == 1) {
      out.push_back(text[at]);
    } else {
      // As it was, unless it was longer than it needs to be.
      std::string shortest;
      Encode(c, &shortest);
      out += shortest.size() == length ? std::string(text.substr(at, length)) : shortest;
    }
    at += length;
  }
  return out;
}

// Whether `line` holds a code point the system's text cannot hold, which
// the file's writer has always left out of the file, line and all: one
// beyond Unicode's last (F4 90 80 80 and up), and on Windows, whose text is
// UTF-16, a surrogate (ED A0 80 to ED BF BF).
bool Unwritable(const std::string& line) {
  for (std::size_t at = line.find_first_of("\xF4\xED"); at != std::string::npos;
       at = line.find_first_of("\xF4\xED", at + 1)) {
    const auto next = at + 1 < line.size() ? static_cast<unsigned char>(line[at + 1]) : 0;
    if (line[at] == '\xF4' && next >= 0x90) return true;
#ifdef _WIN32
    if (line[at] == '\xED' && next >= 0xA0) return true;
#endif
  }
  return false;
}

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where the space at `at` ends: the first byte that is not the start of a
// space.
std::size_t SkipSpace(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    std::size_t length = 0;
    if (!IsWideSpace(Decode(text, at, &length))) break;
    at += length;
  }
  return at;
}

// A name as the file has it, its backslashes taken away.
std::string NameIn(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && ++i == text.size()) break;
    name.push_back(text[i]);
  }
  return name;
}

// A name as the file writes it: a backslash before each character that is
// not a letter, a digit or one of a few safe ones.
std::string NameOut(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 4);
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 0;
    const char32_t c = Decode(name, at, &length);
    if (!IsWideAlnum(c) && !(c < 0x80 && c != 0 && std::strchr("@_/-!.*%()", int(c))))
      text.push_back('\\');
    text.append(name.substr(at, length));
    at += length;
  }
  return text;
}

// A value as the file has it, its quotes and escapes undone; counts what
// makes no sense in it.
std::string ValueIn(std::string_view text, std::size_t* complaints) {
  std::string value;
  if (text.empty()) return value;
  value.reserve(text.size());
  const bool quoted = text[0] == '"';
  for (std::size_t at = quoted ? 1 : 0; at < text.size();) {
    std::size_t length = 0;
    if (text[at] == '\\') {
      if (++at == text.size()) {
        ++*complaints;  // a backslash at the end
        break;
      }
      Decode(text, at, &length);
      switch (text[at]) {
        case 'n':
          value.push_back('\n');
          break;
        case 'r':
          value.push_back('\r');
          break;
        case 't':
          value.push_back('\t');
          break;
        case '\\':
          value.push_back('\\');
          break;
        case '"':
          value.push_back('"');
          break;
        default:
          break;  // any other escaped character is left out
      }
    } else {
      Decode(text, at, &length);
      if (text[at] != '"' || !quoted) {
        value.append(text.substr(at, length));
      } else if (at != text.size() - 1) {
        ++*complaints;  // a quote inside the quotes
      }
    }
    at += length;
  }
  return value;
}

// A value as the file writes it: between quotes when it starts with a
// space or a quote, its line ends, tabs and backslashes escaped.
std::string ValueOut(std::string_view value) {
  if (value.empty()) return std::string();
  std::size_t length = 0;
  const bool quote = IsWideSpace(Decode(value, 0, &length)) || value[0] == '"';
  std::string text;
  text.reserve(value.size() + 2);
  if (quote) text.push_back('"');
  for (const char c : value) {
    switch (c) {
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '"':
        text += quote ? "\\\"" : "\"";
        break;
      default:
        text.push_back(c);
    }
  }
  if (quote) text.push_back('"');
  return text;
}

// A path's parts, as the file's groups have always been found: "." and ".."
// stand for the group itself and the one it is in, empty parts are none.
std::vector<std::string> PathParts(const std::string& path, std::size_t* extraUps) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0;; ++i) {
    if (i == path.size() || path[i] == '/') {
      if (part == ".") {
        // Skipped, though what follows it up to the next '/' is then read
        // after it, as it always was.
      } else if (part == "..") {
        if (parts.empty()) {
          if (extraUps) ++*extraUps;
        } else {
          parts.pop_back();
        }
        part.clear();
      } else if (!part.empty()) {
        parts.push_back(part);
        part.clear();
      }
      if (i == path.size()) break;
    } else {
      part.push_back(path[i]);
    }
  }
  return parts;
}

// Names are the same whatever the case of their ASCII letters.
unsigned char Lower(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t size = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < size; ++i) {
    const int x = Lower(a[i]);
    const int y = Lower(b[i]);
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareNoCase(a, b) < 0;
  }
};

}  // namespace

struct Document::Entry {
  Group* group = nullptr;
  std::string name;
  std::string value;
  bool fixed = false;     // named with a '!' in the file: writes leave it
  bool hasValue = false;  // set once, from the file or by a write
  Line line;              // its line in the file
};

struct Document::Group {
  Group* parent = nullptr;
  std::string name;
  // Sorted by name, and looked through by halves, as the toolkit kept
  // them: of two keys by the same name (one given with a '!' and one
  // without) the one found is the one it found.
  std::vector<std::unique_ptr<Entry>> entries;
  std::map<std::string, std::unique_ptr<Group>, NoCaseLess> groups;
  // Its [Group] line (for the top of the file: the line of its first key),
  // and its last key and group in the file, after which new ones go.
  Line line;
  Entry* lastEntry = nullptr;
  Group* lastGroup = nullptr;

  std::string FullName() const { return parent ? parent->FullName() + "/" + name : std::string(); }
  Entry* Find(const std::string& key) const {
    std::size_t low = 0;
    std::size_t high = entries.size();
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      const int order = CompareNoCase(entries[middle]->name, key);
      if (order > 0) {
        high = middle;
      } else if (order < 0) {
        low = middle + 1;
      } else {
        return entries[middle].get();
      }
    }
    return nullptr;
  }
  void Add(std::unique_ptr<Entry> entry) {
    std::size_t low = 0;
    std::size_t high = entries.size();
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      const int order = CompareNoCase(entry->name, entries[middle]->name);
      if (order < 0) {
        high = middle;
      } else if (order > 0) {
        low = middle + 1;
      } else {
        low = middle;
        break;
      }
    }
    entries.insert(entries.begin() + low, std::move(entry));
  }
  void Remove(const Entry* entry) {
    for (auto at = entries.begin(); at != entries.end(); ++at) {
      if (at->get() == entry) {
        entries.erase(at);
        return;
      }
    }
  }
  Group* FindGroup(const std::string& key) const {
    const auto found = groups.find(key);
    return found == groups.end() ? nullptr : found->second.get();
  }
};

Document::Document(std::string_view text, std::size_t* complaints)
    : m_root(std::make_unique<Group>()) {
  m_root->line = NoLine();
  std::size_t count = 0;
  Parse(text, &count);
  if (complaints) *complaints = count;
}

Document::~Document() = default;

void Document::Parse(std::string_view bytes, std::size_t* complaints) {
  const std::string text = Decoded(bytes);
  Group* current = m_root.get();
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // Empty lines are not kept.
    if (end == start) {
      if (end == text.size()) break;
      start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      continue;
    }
    m_lines.emplace_back(text, start, end - start);
    const Line tail = std::prev(m_lines.end());
    const std::string& line = *tail;
    start = end == text.size() ? end + 1 : end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);

    const std::size_t n = line.size();
    std::size_t p = SkipSpace(line, 0);
    if (p == n || line[p] == ';' || line[p] == '#') continue;

    if (line[p] == '[') {
      std::size_t q = p;
      bool closed = false;
      for (;;) {
        if (++q >= n) break;
        if (line[q] == ']') {
          closed = true;
          break;
        }
        if (line[q] == '\\' && ++q >= n) break;
      }
      if (!closed) {
        ++*complaints;  // a group's name without its end
        continue;
      }
      std::size_t ups = 0;
      Group* const group =
          GroupAt("/" + NameIn(std::string_view(line).substr(p + 1, q - p - 1)), true, &ups);
      *complaints += ups;
      if (group->parent) group->parent->lastGroup = group;
      group->line = tail;
      current = group;
      // Nothing but space or a comment after it.
      for (std::size_t r = q + 1; r < n; ++r) {
        if (line[r] == '#' || line[r] == ';') break;
        if (line[r] == ' ' || line[r] == '\t') continue;
        ++*complaints;
        break;
      }
      continue;
    }

    std::size_t q = p;
    while (q < n && line[q] != '=') {
      if (line[q] == '\\' && ++q >= n) break;
      ++q;
    }
    std::size_t keyEnd = std::min(q, n);
    while (keyEnd > p && IsAsciiSpace(line[keyEnd - 1])) --keyEnd;
    const std::string key = NameIn(std::string_view(line).substr(p, keyEnd - p));
    if (q >= n || line[q] != '=') {
      ++*complaints;  // no '='
      continue;
    }
    Entry* entry = current->Find(key);
    if (!entry) {
      entry = AddEntry(current, key);
    } else if (entry->fixed) {
      ++*complaints;  // a fixed key given again
      continue;
    }
    if (IsLine(entry->line)) ++*complaints;  // a key given twice: the last one counts
    entry->line = tail;
    SetLastEntry(current, entry);
    const std::size_t valueStart = SkipSpace(line, q + 1);
    SetValue(entry, ValueIn(std::string_view(line).substr(valueStart), complaints), false);
  }
}

Document::Line Document::InsertAfter(const std::string& text, Line after) {
  if (!IsLine(after)) {
    m_lines.push_front(text);
    return m_lines.begin();
  }
  return m_lines.insert(std::next(after), text);
}

// A group's [Group] line; one is added after the groups of the group it is
// in when it has none yet. The top of the file may have none.
Document::Line Document::GroupLine(Group* group) {
  if (!IsLine(group->line) && group->parent) {
    group->line =
        InsertAfter("[" + NameOut(group->FullName().substr(1)) + "]", LastGroupLine(group->parent));
    group->parent->lastGroup = group;
  }
  return group->line;
}

Document::Line Document::LastGroupLine(Group* group) {
  if (group->lastGroup) return LastGroupLine(group->lastGroup);
  return LastEntryLine(group);
}

Document::Line Document::LastEntryLine(Group* group) {
  if (group->lastEntry) return group->lastEntry->line;
  return GroupLine(group);
}

void Document::SetLastEntry(Group* group, Entry* entry) {
  group->lastEntry = entry;
  if (!IsLine(group->line)) group->line = entry->line;
}

Document::Entry* Document::AddEntry(Group* group, const std::string& name) {
  const bool fixed = !name.empty() && name[0] == '!';
  auto entry = std::make_unique<Entry>();
  entry->group = group;
  entry->name = fixed ? name.substr(1) : name;
  entry->fixed = fixed;
  entry->line = NoLine();
  Entry* const added = entry.get();
  group->Add(std::move(entry));
  return added;
}

void Document::SetValue(Entry* entry, const std::string& value, bool byUser) {
  if (byUser && entry->fixed) return;
  if (entry->hasValue && value == entry->value) return;
  entry->hasValue = true;
  entry->value = value;
  if (!byUser) return;
  const std::string text = NameOut(entry->name) + "=" + ValueOut(value);
  if (IsLine(entry->line)) {
    *entry->line = text;
  } else {
    entry->line = InsertAfter(text, LastEntryLine(entry->group));
    SetLastEntry(entry->group, entry);
  }
}

Document::Group* Document::GroupAt(const std::string& path, bool make,
                                   std::size_t* extraUps) const {
  Group* group = m_root.get();
  for (const std::string& part : PathParts(path, extraUps)) {
    Group* next = group->FindGroup(part);
    if (!next) {
      if (!make) return nullptr;
      auto made = std::make_unique<Group>();
      made->parent = group;
      made->name = part;
      made->line = const_cast<Document*>(this)->NoLine();
      next = made.get();
      group->groups.emplace(part, std::move(made));
    }
    group = next;
  }
  return group;
}

Document::Group* Document::Resolve(const std::string& key, bool make, std::string* name,
                                   const Group* from) const {
  const std::size_t slash = key.rfind('/');
  *name = slash == std::string::npos ? key : key.substr(slash + 1);
  const std::string base = from ? from->FullName() : std::string();
  if (slash == std::string::npos) return base.empty() ? m_root.get() : GroupAt(base, make, nullptr);
  // A path from the top of the file when it starts with '/', else from the
  // group `from`.
  const std::string path = key.substr(0, slash);
  return GroupAt(slash == 0 || path[0] == '/' ? path : base + "/" + path, make, nullptr);
}

bool Document::Read(const std::string& key, std::string* value) const {
  std::string name;
  // As the toolkit did, the groups on the way are made: the case a group's
  // name is written in is the one it was first named in.
  const Group* const group = Resolve(key, true, &name);
  const Entry* const entry = group ? group->Find(name) : nullptr;
  if (!entry) return false;
  *value = entry->value;
  return true;
}

bool Document::Write(const std::string& key, const std::string& value) {
  std::string name;
  Group* const group = Resolve(key, true, &name);
  if (name.empty()) {
    // A group's own name: the group is made, and has a line.
    GroupLine(group);
    return true;
  }
  if (name[0] == '!') return false;
  Entry* entry = group->Find(name);
  if (!entry) entry = AddEntry(group, name);
  SetValue(entry, value, true);
  return true;
}

bool Document::DeleteEntry(Group* group, const std::string& name) {
  Entry* const entry = group->Find(name);
  if (!entry) return false;
  if (IsLine(entry->line)) {
    if (entry == group->lastEntry) {
      // The key before it in the file, if its line is right before, is the
      // group's last one now.
      const Line before = entry->line == m_lines.begin() ? NoLine() : std::prev(entry->line);
      Entry* last = nullptr;
      for (const auto& other : group->entries) {
        if (IsLine(before) && other->line == before) {
          last = other.get();
          break;
        }
      }
      group->lastEntry = last;
    }
    // The top of the file loses its line with the key whose line it was.
    if (entry->line == group->line && !group->parent) group->line = NoLine();
    m_lines.erase(entry->line);
  }
  group->Remove(entry);
  return true;
}

void Document::DeleteGroup(Group* parent, Group* group) {
  for (const auto& entry : group->entries)
    if (IsLine(entry->line)) m_lines.erase(entry->line);
  while (!group->groups.empty()) DeleteGroup(group, group->groups.begin()->second.get());
  if (IsLine(group->line)) {
    if (group == parent->lastGroup) {
      // The last group before it in the file is the last one now.
      parent->lastGroup = nullptr;
      for (Line at = group->line; at != m_lines.begin() && !parent->lastGroup;) {
        --at;
        for (const auto& [key, other] : parent->groups) {
          if (other->line == at) {
            parent->lastGroup = other.get();
            break;
          }
        }
        if (at == parent->line) break;
      }
    }
    m_lines.erase(group->line);
  }
  const std::string name = group->name;
  parent->groups.erase(name);
}

bool Document::Delete(const std::string& key) {
  std::string name;
  Group* const group = Resolve(key, true, &name);
  if (!group || !DeleteEntry(group, name)) return false;
  if (group->parent && group->entries.empty() && group->groups.empty())
    DeleteGroup(group->parent, group);
  return true;
}

void Document::Collect(const Group& group, const std::string& prefix, Values* values) const {
  for (const auto& entry : group.entries) {
    // Read by its name from its group, as the toolkit collected them: a
    // name with a '/' in it names a key elsewhere, or none.
    std::string name;
    const Group* const there = Resolve(entry->name, true, &name, &group);
    const Entry* const found = there ? there->Find(name) : nullptr;
    if (found) (*values)[prefix + entry->name] = found->value;
  }
  for (const auto& [key, inner] : group.groups) Collect(*inner, prefix + inner->name + "/", values);
}

Values Document::All() const {
  Values values;
  Collect(*m_root, std::string(), &values);
  return values;
}

std::string Document::Text() const {
  std::string text;
  for (const std::string& line : m_lines) {
    if (Unwritable(line)) continue;
    text += line;
    text += kLineEnd;
  }
  return text;
}

std::string ProtectVariables(const std::string& value) {
  if (value.find_first_of("$%") == std::string::npos) return value;
  std::string out;
  out.reserve(value.size() + 4);
  for (const char c : value) {
    if (c == '$' || c == '%') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string ExpandVariables(const std::string& value) {
  // Only when there is something to expand.
  if (value.find_first_of("$%\\") == std::string::npos) return value;
  std::string out;
  out.reserve(value.size());
  const std::size_t size = value.size();
  for (std::size_t n = 0; n < size; ++n) {
    const char c = value[n];
#ifdef _WIN32
    const bool windows = c == '%';
#else
    const bool windows = false;
#endif
    if (c == '$' || windows) {
      char closing = 0;  // the bracket that ends the name, if any
      if (windows) {
        closing = '%';
      } else if (n + 1 < size && value[n + 1] == '(') {
        closing = ')';
        ++n;
      } else if (n + 1 < size && value[n + 1] == '{') {
        closing = '}';
        ++n;
      }
      std::size_t m = n + 1;
      while (m < size) {
        std::size_t length = 0;
        const char32_t letter = Decode(value, m, &length);
        if (!IsWideAlnum(letter) && letter != '_') break;
        m += length;
      }
      const std::string name = value.substr(n + 1, m - n - 1);
      std::string set;
      const bool expanded = EnvironmentValue(name, &set);
      if (expanded) {
        out += set;
      } else {
        if (closing != 0 && !windows) out.push_back(value[n - 1]);
        out.push_back(value[n]);
        out += name;
      }
      if (closing != 0 && m < size && value[m] == closing) {
        if (!expanded) out.push_back(closing);
        ++m;
      }
      n = m - 1;
    } else if (c == '\\' && n + 1 < size && (value[n + 1] == '$' || value[n + 1] == '%')) {
      out.push_back(value[++n]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace settings_file
