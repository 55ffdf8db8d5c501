// The settings file's format without the toolkit: files as the toolkit's
// configuration file wrote them in earlier versions (FormatCases.h) read
// and written back the same, byte for byte; what is written and deleted
// lands where the toolkit put it; variables in values expanded as it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SettingsDocument.h"
#include "settings/FormatCases.h"

namespace {

using format_cases::SetVariable;
using format_cases::WithLineEnds;
using settings_file::Document;

TEST(SettingsDocumentTest, FilesAsTheToolkitWroteThemReadAndWriteTheSame) {
  for (const format_cases::Case& c : format_cases::Cases()) {
    SCOPED_TRACE(c.name);
    std::size_t complaints = 0;
    Document document(c.before, &complaints);
    EXPECT_EQ(complaints > 0, c.complaints);
    for (const std::string& key : c.deletes) document.Delete(key);
    for (const auto& [key, value] : c.writes) EXPECT_TRUE(document.Write(key, value)) << key;
    EXPECT_EQ(document.Text(), WithLineEnds(c.after));

    // What is written reads the same, and is written back the same.
    const Document again(WithLineEnds(c.after));
    for (const auto& [key, value] : c.reads) {
      std::string read = "<absent>";
      again.Read(key, &read);
      EXPECT_EQ(read, value ? value : "<absent>") << key;
    }
    EXPECT_EQ(again.Text(), WithLineEnds(c.after));
  }
}

TEST(SettingsDocumentTest, AllIsEveryKeyByItsFullName) {
  const Document document("A=1\n[G]\nB=2\n[G/H]\nC=3\n[I]\n");
  EXPECT_EQ(document.All(), (settings_file::Values{{"A", "1"}, {"G/B", "2"}, {"G/H/C", "3"}}));
}

TEST(SettingsDocumentTest, ANameThatCannotBeOneIsNotWritten) {
  Document document("");
  EXPECT_FALSE(document.Write("!Fixed", "1"));
  EXPECT_EQ(document.Text(), "");
}

TEST(SettingsDocumentTest, VariablesAreExpandedAsTheStoreAlwaysReadThem) {
  SetVariable("FRETLANE_TEST_VAR", "value");
  SetVariable("FRETLANE_TEST_UNSET", nullptr);
  const struct {
    const char* value;
    const char* expanded;
  } cases[] = {
      {"plain", "plain"},
      {"$FRETLANE_TEST_VAR", "value"},
      {"a$FRETLANE_TEST_VAR:b", "avalue:b"},
      {"${FRETLANE_TEST_VAR}x", "valuex"},
      {"$(FRETLANE_TEST_VAR)x", "valuex"},
      {"$FRETLANE_TEST_UNSET", "$FRETLANE_TEST_UNSET"},
      {"${FRETLANE_TEST_UNSET}", "${FRETLANE_TEST_UNSET}"},
      {"${FRETLANE_TEST_VAR", "value"},
      {"\\$FRETLANE_TEST_VAR", "$FRETLANE_TEST_VAR"},
      {"\\%x", "%x"},
      {"a\\b", "a\\b"},
      {"$", "$"},
      {"$ x", "$ x"},
      {"100$", "100$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_file::ExpandVariables(c.value), c.expanded) << c.value;
    // A value the program writes is read back as it was, whatever it holds.
    EXPECT_EQ(settings_file::ExpandVariables(settings_file::ProtectVariables(c.value)), c.value)
        << c.value;
  }
  SetVariable("FRETLANE_TEST_VAR", nullptr);
}

}  // namespace
