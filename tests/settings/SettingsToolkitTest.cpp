// The settings file's format against the toolkit's own configuration
// file, which wrote it in earlier versions: the files of FormatCases.h are
// what the toolkit writes and reads; files made of odd pieces, with keys
// written and deleted, come out of the store's format as out of the
// toolkit, byte for byte, and read the same; and a line the toolkit could
// not hold is left out before either sees it.
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SettingsDocument.h"
#include "SettingsFile.h"
#include "settings/FormatCases.h"

namespace {

// Counts what the toolkit says while it reads a file.
class Complaints : public wxLog {
 public:
  int count = 0;

 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }
};

// The toolkit's configuration read from `text`, as earlier versions of the
// store read it: what it says counted, its own checks off.
std::unique_ptr<wxFileConfig> ToolkitRead(const std::string& text, int* complaints) {
  Complaints lines;
  wxLog* const log = wxLog::SetActiveTarget(&lines);
  const bool logging = wxLog::EnableLogging(true);
  const wxAssertHandler_t checks = wxSetAssertHandler(nullptr);
  wxMemoryInputStream stream(text.data(), text.size());
  auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  wxSetAssertHandler(checks);
  wxLog::EnableLogging(logging);
  wxLog::SetActiveTarget(log);
  config->DisableAutoSave();
  config->SetExpandEnvVars(false);
  if (complaints) *complaints = lines.count;
  return config;
}

std::string ToolkitText(wxFileConfig& config) {
  wxMemoryOutputStream stream;
  // A line beyond Unicode trips the toolkit's checks as it leaves it out.
  const wxAssertHandler_t checks = wxSetAssertHandler(nullptr);
  config.Save(stream, wxConvUTF8);
  wxSetAssertHandler(checks);
  std::string bytes(stream.GetLength(), '\0');
  if (!bytes.empty()) stream.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

// A value of the toolkit's that is no UTF-8: on Windows, whose text is
// UTF-16, half a character (what is left of one escaped by a backslash).
const char kNoUtf8[] = "<no UTF-8>";

// Every key the toolkit holds, as the store collected them before.
void ToolkitValues(wxFileConfig& config, const wxString& group, settings_file::Values* values) {
  config.SetPath(group.empty() ? wxString("/") : "/" + group);
  const wxString prefix = group.empty() ? wxString() : group + "/";
  wxString name;
  long index = 0;
  for (bool more = config.GetFirstEntry(name, index); more;
       more = config.GetNextEntry(name, index)) {
    wxString value;
    if (!config.Read(name, &value)) continue;
    const std::string utf8 = value.utf8_string();
    (*values)[(prefix + name).utf8_string()] = utf8.empty() && !value.empty() ? kNoUtf8 : utf8;
  }
  std::vector<wxString> groups;
  for (bool more = config.GetFirstGroup(name, index); more; more = config.GetNextGroup(name, index))
    groups.push_back(prefix + name);
  for (const wxString& inner : groups) ToolkitValues(config, inner, values);
  config.SetPath("/");
}

class QuietChecks {
 public:
  QuietChecks() : m_checks(wxSetAssertHandler(nullptr)) {}
  ~QuietChecks() { wxSetAssertHandler(m_checks); }

 private:
  wxAssertHandler_t m_checks;
  wxLogNull m_quiet;
};

TEST(SettingsToolkitTest, TheCasesAreWhatTheToolkitWritesAndReads) {
  for (const format_cases::Case& c : format_cases::Cases()) {
    SCOPED_TRACE(c.name);
    int complaints = 0;
    const auto config = ToolkitRead(c.before, &complaints);
    EXPECT_EQ(complaints > 0, c.complaints);
    {
      const QuietChecks quiet;
      for (const std::string& key : c.deletes) config->DeleteEntry(wxString::FromUTF8(key));
      for (const auto& [key, value] : c.writes)
        config->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
    }
    EXPECT_EQ(ToolkitText(*config), format_cases::WithLineEnds(c.after));
    const auto again = ToolkitRead(format_cases::WithLineEnds(c.after), nullptr);
    for (const auto& [key, value] : c.reads) {
      wxString read = "<absent>";
      again->Read(wxString::FromUTF8(key), &read);
      EXPECT_EQ(read.utf8_string(), value ? value : "<absent>") << key;
    }
    EXPECT_EQ(ToolkitText(*again), format_cases::WithLineEnds(c.after));
  }
}

// Pieces of lines: names, values and everything the format makes
// something of.
const char* const kPieces[] = {
    "A",
    "b",
    "Key",
    "=",
    " ",
    "\t",
    "\"",
    "\\",
    "[",
    "]",
    "/",
    "#",
    ";",
    "!",
    "$HOME",
    "${HOME}",
    "%",
    "\xC3\xA9",
    "\xE2\x80\x93",
    "..",
    ".",
    "n",
    "\r",
    "\\n",
    "\\\"",
    "\xF0\x9F\x8E\xB8",
    "\xE0\x81\x81",
#ifndef _WIN32
    // On Windows, whose text is UTF-16, a key
    // that holds a surrogate has a value the
    // toolkit cannot give as UTF-8 to compare.
    "\xED\xA0\x80",
#endif
};
const char* const kKeys[] = {"A",     "a",           "B",    "Key", "G/K",        "g/k",
                             "G/H/K", "x y",         "[x]",  "a=b", "K\xC3\xA9y", "#c",
                             "\"q",   "back\\slash", "G/",   "!F",  "",           "..",
                             "../A",  "./A",         "A/..", " A",  "A "};
const char* const kValues[] = {"",    "v",     " v",      "v ",       "\"q", "q\"", "a\\b", "x\ny",
                               "\tt", "$HOME", "\\$HOME", "\xC3\xA9", "a=b", "[v]", "#v",   "\r"};

TEST(SettingsToolkitTest, OddFilesComeOutAsTheToolkitWritesThem) {
  std::mt19937 random(17);
  const auto pick = [&](const auto& list) {
    return std::string(list[random() % (sizeof list / sizeof list[0])]);
  };
  int differ = 0;
  const int kFiles = 20000;
  for (int file = 0; file < kFiles && differ < 10; ++file) {
    std::string text;
    const int lines = random() % 10;
    for (int line = 0; line < lines; ++line) {
      const int pieces = random() % 8;
      for (int piece = 0; piece < pieces; ++piece) text += pick(kPieces);
      text += "\n";
    }
    int toolkitComplaints = 0;
    const auto config = ToolkitRead(text, &toolkitComplaints);
    std::size_t complaints = 0;
    settings_file::Document document(text, &complaints);
    const QuietChecks quiet;
    std::string done;
    const int changes = random() % 6;
    for (int change = 0; change < changes; ++change) {
      const std::string key = pick(kKeys);
      // Deleted only in groups: the toolkit's own way of deleting a key at
      // the top of the file may leave it pointing at a line it freed.
      if (random() % 4 == 0 && key.find('/') != std::string::npos && key[0] != '.') {
        config->DeleteEntry(wxString::FromUTF8(key));
        document.Delete(key);
        done += "delete " + key + "\n";
      } else {
        const std::string value = pick(kValues);
        config->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
        document.Write(key, value);
        done += "write " + key + " = " + value + "\n";
      }
    }
    settings_file::Values toolkit;
    ToolkitValues(*config, wxString(), &toolkit);
    const std::string expected = ToolkitText(*config);
    const std::string got = document.Text();
    settings_file::Values store = document.All();
    for (const auto& [key, value] : toolkit)
      if (value == kNoUtf8 && store.count(key) > 0) store[key] = kNoUtf8;
    const bool same =
        got == expected && store == toolkit && (complaints > 0) == (toolkitComplaints > 0);
    if (!same) {
      ++differ;
      ADD_FAILURE() << ::testing::PrintToString(text) << "\n"
                    << done << "toolkit: " << ::testing::PrintToString(expected) << " (complaints "
                    << toolkitComplaints << ")\nstore:   " << ::testing::PrintToString(got)
                    << " (complaints " << complaints << ")\n"
                    << "toolkit's keys: " << ::testing::PrintToString(toolkit)
                    << "\nstore's keys:   " << ::testing::PrintToString(document.All());
    }
  }
}

TEST(SettingsToolkitTest, VariablesAreExpandedAsTheToolkitExpandsThem) {
  format_cases::SetVariable("FRETLANE_TEST_VAR", "value");
  format_cases::SetVariable("FRETLANE_TEST_UNSET", nullptr);
  std::mt19937 random(23);
  const char* const pieces[] = {
      "$", "(", ")", "{",        "}",   "\\", "%", "FRETLANE_TEST_VAR", "FRETLANE_TEST_UNSET",
      "_", "x", " ", "\xC3\xA9", "HOME"};
  const QuietChecks quiet;
  for (int i = 0; i < 20000; ++i) {
    std::string value;
    const int count = random() % 7;
    for (int piece = 0; piece < count; ++piece)
      value += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    ASSERT_EQ(settings_file::ExpandVariables(value),
              wxExpandEnvVars(wxString::FromUTF8(value)).utf8_string())
        << ::testing::PrintToString(value);
    // What the store writes, earlier versions read as it was meant.
    ASSERT_EQ(
        wxExpandEnvVars(wxString::FromUTF8(settings_file::ProtectVariables(value))).utf8_string(),
        value)
        << ::testing::PrintToString(value);
  }
  format_cases::SetVariable("FRETLANE_TEST_VAR", nullptr);
}

// A line the toolkit could not hold is left out before the toolkit sees
// it: the file's idea of UTF-8 is the toolkit's, byte for byte. Every
// sequence of up to three bytes, and four-byte ones from bytes at the
// edges of each kind.
TEST(StoreUtf8Test, TheFilesUtf8IsTheToolkits) {
  std::size_t checked = 0;
  std::vector<std::string> differ;
  auto check = [&](const std::string& bytes) {
    ++checked;
    const bool toolkit = !wxString::FromUTF8(bytes.data(), bytes.size()).empty();
    if (settings_file::IsStoreUtf8(bytes) != toolkit && differ.size() < 10)
      differ.push_back(::testing::PrintToString(bytes) + (toolkit ? " (toolkit: UTF-8)" : ""));
  };
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      check(two);
      // After a plain byte, three bytes are a plain byte and two.
      if (a < 0x80) continue;
      for (int c = 0; c < 256; ++c) check(two + static_cast<char>(c));
    }
  }
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0,
                                 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xEF, 0xF0, 0xF4,
                                 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
  for (int lead = 0xE0; lead < 256; ++lead)
    for (const unsigned char b : edges)
      for (const unsigned char c : edges)
        for (const unsigned char d : edges)
          check({static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c),
                 static_cast<char>(d)});
  EXPECT_EQ(differ, std::vector<std::string>{}) << "of " << checked << " sequences";
}

}  // namespace
