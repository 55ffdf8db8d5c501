// A port's name as the lists show it.
#include <gtest/gtest.h>

#include <string>

#include "PortName.h"

namespace {

// A port name is shown as the text it is when it is UTF-8; otherwise each
// byte that is not is shown escaped, and the shown name stands for the
// bytes again.
TEST(PortName, ShowsBytesThatAreNotUtf8EscapedAndReadsThemBack) {
  const struct {
    std::string bytes;
    const char* shown;  // UTF-8
    bool utf8;
  } rows[] = {
      {"Guitar:guitar", "Guitar:guitar", true},
      {"", "", true},
      {"Gitarre \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8:in",
       "Gitarre \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8:in", true},
      // A UTF-8 name keeps its backslashes, whatever follows them.
      {"Bridge\\x41:in\\", "Bridge\\x41:in\\", true},
      {"Odd\xffGuitar:guitar", "Odd\\xffGuitar:guitar", false},
      {"\x80", "\\x80", false},
      {"Latin-1 gu\xe9tar:out", "Latin-1 gu\\xe9tar:out", false},
      // Beside a byte that is not UTF-8, a backslash is escaped too.
      {"a\\b\xff", "a\\\\b\\xff", false},
      {"\\xff\xfe", "\\\\xff\\xfe", false},
      // Whole characters stay among the escapes.
      {"\xc3\xa9\xc3", "\xc3\xa9\\xc3", false},
      // Cut, overlong, surrogate and too large forms: every byte escaped.
      {"\xe2\x82", "\\xe2\\x82", false},
      {"\xc0\xaf", "\\xc0\\xaf", false},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf", false},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", false},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false},
      {"\xf8\x88\x80\x80\x80", "\\xf8\\x88\\x80\\x80\\x80", false},
      // The largest forms there are.
      {"\xf4\x8f\xbf\xbf\xed\x9f\xbf", "\xf4\x8f\xbf\xbf\xed\x9f\xbf", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(IsUtf8(row.bytes), row.utf8);
    const std::string shown = ShownPortName(row.bytes);
    EXPECT_EQ(shown, row.shown);
    // What is shown is text, whatever the name's bytes.
    EXPECT_TRUE(IsUtf8(shown));
    EXPECT_EQ(PortNameBytes(shown), row.bytes);
  }
  // Every byte, alone and between letters, reads back.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string bytes = "a" + std::string(1, static_cast<char>(byte)) + "b";
    EXPECT_EQ(PortNameBytes(ShownPortName(bytes)), bytes) << byte;
  }
  // A shown name that is no escaped form stands for itself.
  for (const char* text : {"a\\x4", "a\\q\\xff", "a\\xGG", "\\x41", "a\\"}) {
    EXPECT_EQ(PortNameBytes(text), text) << text;
  }
}

}  // namespace
