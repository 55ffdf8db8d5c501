/*
 * Writes and reads whole files in binary mode, so bytes pass unchanged both ways, and builds
 * settings text of an exact size.
 */
#include "Files.h"

#include <fstream>
#include <sstream>

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string SettingLines(std::size_t count, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = "K" + std::to_string(i) + "=";
    // At width 16, "K0=" gets twelve v's and the newline makes 16.
    line.resize(width - 1, 'v');
    text += line + "\n";
  }
  return text;
}
