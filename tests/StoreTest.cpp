// The settings store on its own: what it keeps, when it is on disk, and what
// it does with a file that holds garbage or cannot be read or written. The
// real store in a temporary home; no display, no MIDI.
#include <gtest/gtest.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "Settings.h"
#include "support/XvfbDisplay.h"

namespace {

std::string Path() { return Settings::FilePath().utf8_string(); }

std::string FileText() {
  std::ifstream file(Path(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(Path()).parent_path());
  std::ofstream(Path(), std::ios::binary) << bytes;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(Path()).parent_path(), ignored);
  }
};

TEST_F(StoreTest, AFreshAccountGetsItsFolderAndKeepsWhatIsWritten) {
  {
    Settings store;
    store.Write("InputPort", wxString("Guitar:out"));
    store.Write("GhostNoteFilter", 120L);
  }
  Settings again;
  wxString port;
  long length = 0;
  EXPECT_TRUE(again.Read("InputPort", &port));
  EXPECT_EQ(port, "Guitar:out");
  EXPECT_TRUE(again.Read("GhostNoteFilter", &length));
  EXPECT_EQ(length, 120);
}

TEST_F(StoreTest, EveryWriteIsOnDiskWhenItReturns) {
  Settings store;
  store.Write("Tuning3", wxString("c#2"));
  EXPECT_NE(FileText().find("Tuning3=c#2"), std::string::npos) << FileText();
  store.Write("MinVelocityFilter", 7L);
  EXPECT_NE(FileText().find("MinVelocityFilter=7"), std::string::npos) << FileText();
}

TEST_F(StoreTest, AbsentKeysLeaveTheValueAlone) {
  Settings store;
  wxString text = "kept";
  long number = 42;
  EXPECT_FALSE(store.Read("Tuning0", &text));
  EXPECT_FALSE(store.Read("GhostNoteFilter", &number));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(number, 42);
}

TEST_F(StoreTest, GarbageIsIgnoredAndWhatMakesSenseIsRead) {
  std::string garbage = "[\n=\n==x\nGhostNoteFilter=abc\nMinVelocityFilter=12\n\x01\x02\xff\n";
  std::mt19937 random(11);
  for (int i = 0; i < 65536; ++i) garbage += static_cast<char>(random() & 0xFF);
  WriteFile(garbage);
  Settings store;
  long number = -1;
  EXPECT_FALSE(store.Read("GhostNoteFilter", &number)) << "not a number";
  EXPECT_EQ(number, -1);
  // Whatever else the garbage did, a write now is kept.
  store.Write("GhostNoteFilter", 80L);
  Settings again;
  EXPECT_TRUE(again.Read("GhostNoteFilter", &number));
  EXPECT_EQ(number, 80);
}

TEST_F(StoreTest, AFileThatCannotBeReadOrWrittenReadsNothing) {
  std::filesystem::create_directories(Path());  // a folder where the file should be
  {
    Settings store;
    wxString text = "kept";
    EXPECT_FALSE(store.Read("InputPort", &text));
    EXPECT_EQ(text, "kept");
    store.Write("InputPort", wxString("Guitar:out"));  // fails quietly
  }
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(StoreTest, AFolderThatCannotBeCreatedReadsNothing) {
  const std::filesystem::path folder = std::filesystem::path(Path()).parent_path();
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder.string()) << "";  // a plain file in the folder's place
  {
    Settings store;
    long number = 5;
    EXPECT_FALSE(store.Read("GhostNoteFilter", &number));
    store.Write("GhostNoteFilter", 90L);  // fails quietly
  }
  std::filesystem::remove(folder);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  return RUN_ALL_TESTS();
}
