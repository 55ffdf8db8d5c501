#pragma once

// Settings files as the toolkit's configuration file (which wrote them in
// earlier versions) reads and writes them: what a file was, what was
// deleted from it and written to it, and the file then, byte for byte.
// SettingsDocumentTest.cpp checks the store's own format against them, and
// SettingsToolkitTest.cpp checks them against the toolkit itself.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "SettingsDocument.h"

namespace format_cases {

// `text` with the system's line ends for "\n", as the file has them.
inline std::string WithLineEnds(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += settings_file::kLineEnd;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Sets the environment's variable `name` to `value`; unsets it for null.
inline void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

struct Case {
  const char* name;
  std::string before;                                       // the file as it was, "" for none
  std::vector<std::pair<std::string, std::string>> writes;  // written, in order,
  std::vector<std::string> deletes;                         // once these are deleted
  std::string after;  // the file then, each line ended with "\n"
  // What the file then reads as (values without variables expanded); a
  // null value: absent.
  std::vector<std::pair<std::string, const char*>> reads;
  bool complaints;  // whether reading `before` met lines that make no sense
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"as the program writes it",
       "",
       {{"InputPort", "Guitar:out"}, {"GhostNoteFilter", "120"}, {"Tuning0", "e3"}},
       {},
       "InputPort=Guitar:out\nGhostNoteFilter=120\nTuning0=e3\n",
       {{"InputPort", "Guitar:out"}, {"GhostNoteFilter", "120"}, {"Tuning5", nullptr}},
       false},
      {"a value changed keeps its line",
       "InputPort=a\nOutputPort=b\n",
       {{"InputPort", "c"}},
       {},
       "InputPort=c\nOutputPort=b\n",
       {{"InputPort", "c"}},
       false},
      {"space before, after and inside values",
       "",
       {{"Lead", " lead"}, {"Trail", "trail  "}, {"Inside", "a b"}, {"Tab", "\tx"}, {"Only", " "}},
       {},
       "Lead=\" lead\"\nTrail=trail  \nInside=a b\nTab=\"\\tx\"\nOnly=\" \"\n",
       {{"Lead", " lead"}, {"Trail", "trail  "}, {"Inside", "a b"}, {"Tab", "\tx"}, {"Only", " "}},
       false},
      {"quotes",
       "",
       {{"Starts", "\"q\" x"}, {"Inside", "a\"b"}, {"Both", " \"x\""}, {"Ends", "x\""}},
       {},
       "Starts=\"\\\"q\\\" x\"\nInside=a\"b\nBoth=\" \\\"x\\\"\"\nEnds=x\"\n",
       {{"Starts", "\"q\" x"}, {"Inside", "a\"b"}, {"Both", " \"x\""}, {"Ends", "x\""}},
       false},
      {"backslashes and line ends",
       "",
       {{"Path", "C:\\Users\\me"}, {"Lines", "a\nb\rc"}, {"End", "x\\"}},
       {},
       "Path=C:\\\\Users\\\\me\nLines=a\\nb\\rc\nEnd=x\\\\\n",
       {{"Path", "C:\\Users\\me"}, {"Lines", "a\nb\rc"}, {"End", "x\\"}},
       false},
      {"odd names",
       "",
       {{"a=b", "1"},
        {"[x]", "2"},
        {"my key", "3"},
        {"semi;colon#", "4"},
        {"safe@_-!.*%()", "5"},
        {"back\\slash", "6"},
        {"quo\"te", "7"}},
       {},
       "a\\=b=1\n\\[x\\]=2\nmy\\ key=3\nsemi\\;colon\\#=4\nsafe@_-!.*%()=5\nback\\\\slash=6\n"
       "quo\\\"te=7\n",
       {{"a=b", "1"},
        {"[x]", "2"},
        {"my key", "3"},
        {"semi;colon#", "4"},
        {"safe@_-!.*%()", "5"},
        {"back\\slash", "6"},
        {"quo\"te", "7"}},
       false},
      {"'=' and '[' in values",
       "",
       {{"Eq", "a=b=c"}, {"Bracket", "[v]"}, {"Hash", "#1;2"}},
       {},
       "Eq=a=b=c\nBracket=[v]\nHash=#1;2\n",
       {{"Eq", "a=b=c"}, {"Bracket", "[v]"}, {"Hash", "#1;2"}},
       false},
      {"beyond ASCII",
       "",
       {{"InputPort", "Gitarre \xE2\x80\x93 \xC3\xA4\xF0\x9F\x8E\xB8:out"}},
       {},
       "InputPort=Gitarre \xE2\x80\x93 \xC3\xA4\xF0\x9F\x8E\xB8:out\n",
       {{"InputPort", "Gitarre \xE2\x80\x93 \xC3\xA4\xF0\x9F\x8E\xB8:out"}},
       false},
      // What is a letter or a space beyond ASCII is the C library's: none
      // in the C locale on Linux, Unicode's on Windows.
      {"letters and spaces beyond ASCII",
       "",
       {{"K\xC3\xA9y", "v"}, {"Nbsp", "\xC2\xA0x"}},
       {},
#ifdef _WIN32
       "K\xC3\xA9y=v\nNbsp=\"\xC2\xA0x\"\n",
#else
       "K\\\xC3\xA9y=v\nNbsp=\xC2\xA0x\n",
#endif
       {{"K\xC3\xA9y", "v"}, {"Nbsp", "\xC2\xA0x"}},
       false},
      // UTF-8 as the file's reader takes it (IsStoreUtf8): a character
      // written longer than it needs is that character; a surrogate is
      // kept, though on Windows, whose text is UTF-16, it leaves its line
      // out of the file.
      {"odd UTF-8",
       "Long=a\xE0\x81\x81z\nSurrogate=\xED\xA0\x80\nLast=1\n",
       {{"New", "2"}},
       {},
#ifdef _WIN32
       "Long=aAz\nLast=1\nNew=2\n",
       {{"Long", "aAz"}, {"Surrogate", nullptr}},
#else
       "Long=aAz\nSurrogate=\xED\xA0\x80\nLast=1\nNew=2\n",
       {{"Long", "aAz"}, {"Surrogate", "\xED\xA0\x80"}},
#endif
       false},
#ifndef _WIN32
      // One past Unicode's last leaves its line out of the file.
      {"beyond Unicode",
       "Beyond=\xF4\x90\x80\x80\nLast=1\n",
       {{"New", "2"}},
       {},
       "Last=1\nNew=2\n",
       {{"Beyond", nullptr}, {"Last", "1"}},
       false},
#endif
      {"a NUL written long ends the reading",
       "A=1\nB=x\xE0\x80\x80y\nC=3\n",
       {},
       {},
       "A=1\nB=x\n",
       {{"A", "1"}, {"B", "x"}, {"C", nullptr}},
       false},
      {"comments and empty lines",
       "# mine\n\n; also mine\nA=1\n\n  \n",
       {{"B", "2"}},
       {},
       "# mine\n; also mine\nA=1\nB=2\n  \n",
       {{"A", "1"}, {"B", "2"}},
       false},
      {"a new key before comments at the top",
       "# only a comment\n",
       {{"A", "1"}},
       {},
       "A=1\n# only a comment\n",
       {{"A", "1"}},
       false},
      {"line ends of Windows and old Macs",
       "A=1\r\nB=2\rC=3\r\n",
       {{"D", "4"}},
       {},
       "A=1\nB=2\nC=3\nD=4\n",
       {{"A", "1"}, {"B", "2"}, {"C", "3"}},
       false},
      {"space around names and values read",
       "  A  =  v  \n\tB\t=\t\"  w\"\nC=\n",
       {},
       {},
       "  A  =  v  \n\tB\t=\t\"  w\"\nC=\n",
       {{"A", "v  "}, {"B", "  w"}, {"C", ""}},
       false},
      {"names in any case are the same",
       "inputport=x\n",
       {{"InputPort", "y"}, {"INPUTPORT", "z"}},
       {},
       "inputport=z\n",
       {{"InputPort", "z"}, {"inputPort", "z"}},
       false},
      {"groups' names in any case are the same",
       "[Extra]\nKey=v\n",
       {{"extra/New", "1"}, {"EXTRA/key", "w"}},
       {},
       "[Extra]\nKey=w\nNew=1\n",
       {{"extra/KEY", "w"}, {"Extra/new", "1"}},
       false},
      {"a key given twice: the last counts, and its line is written",
       "A=1\nB=2\nA=3\n",
       {{"A", "4"}},
       {},
       "A=1\nB=2\nA=4\n",
       {{"A", "4"}},
       true},
      {"escapes read",
       "Known=\\n\\t\\\\\\\"\nUnknown=a\\xb\\\xC3\xA9"
       "c\nTrailing=ab\\\n",
       {},
       {},
       "Known=\\n\\t\\\\\\\"\nUnknown=a\\xb\\\xC3\xA9"
       "c\nTrailing=ab\\\n",
       {{"Known", "\n\t\\\""}, {"Unknown", "abc"}, {"Trailing", "ab"}},
       true},
      {"a stray quote", "Q=\"a\"b\"\n", {}, {}, "Q=\"a\"b\"\n", {{"Q", "ab"}}, true},
      {"lines that make no sense, kept",
       "nothing\n[open\nA=1\n=\n==x\n",
       {{"B", "2"}},
       {},
       "nothing\n[open\nA=1\n=\n==x\nB=2\n",
       {{"A", "1"}, {"", "=x"}},
       true},
      {"groups",
       "Top=1\n[Extra]\nKey=v\n[Other]\nK=w\n",
       {{"Extra/New", "2"}, {"Top2", "3"}, {"Made/Here", "4"}},
       {},
       "Top=1\nTop2=3\n[Extra]\nKey=v\nNew=2\n[Other]\nK=w\n[Made]\nHere=4\n",
       {{"Extra/Key", "v"}, {"Extra/New", "2"}, {"Other/K", "w"}, {"Made/Here", "4"}},
       false},
      {"group lines with comments, space, escapes and groups in groups",
       "[A] ; note\n K=1\n[A/B]\nK=2\n[C\\]D]\nK=3\n[E] x\nK=4\n",
       {{"A/B/L", "5"}},
       {},
       "[A] ; note\n K=1\n[A/B]\nK=2\nL=5\n[C\\]D]\nK=3\n[E] x\nK=4\n",
       {{"A/K", "1"}, {"A/B/K", "2"}, {"A/B/L", "5"}, {"C]D/K", "3"}, {"E/K", "4"}},
       true},
      {"keys written to an empty file in groups and out",
       "",
       {{"Extra/Key", "v"}, {"GhostNoteFilter", "120"}, {"InputPort", "x"}},
       {},
       "GhostNoteFilter=120\nInputPort=x\n[Extra]\nKey=v\n",
       {{"Extra/Key", "v"}, {"GhostNoteFilter", "120"}},
       false},
      {"keys deleted, and a group left empty",
       "# c\nA=1\nB=2\n[G]\nK=v\n[H]\nL=w\n",
       {},
       {"G/K", "A", "Nothing"},
       "# c\nB=2\n[H]\nL=w\n",
       {{"A", nullptr}, {"B", "2"}, {"G/K", nullptr}, {"H/L", "w"}},
       false},
      {"the last key deleted, then one written",
       "A=1\n# c\nB=2\n",
       {{"C", "3"}},
       {"B"},
       "A=1\nC=3\n# c\n",
       {{"A", "1"}, {"B", nullptr}, {"C", "3"}},
       false},
      {"a fixed key is left as it is",
       "!Fixed=1\n",
       {{"Fixed", "2"}},
       {},
       "!Fixed=1\n",
       {{"Fixed", "1"}},
       false},
      {"variables are kept as they are in the file",
       "",
       {{"Port", "$HOME:${USER}"}},
       {},
       "Port=$HOME:${USER}\n",
       {{"Port", "$HOME:${USER}"}},
       false},
  };
  return cases;
}

}  // namespace format_cases
