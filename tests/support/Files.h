#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Writes `bytes` as the whole of the file at `path`, making its folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The whole of the file at `path`; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);
// `count` distinct settings lines "K<n>=vvv...", each `width` bytes long
// with its newline: a settings file of a known size and line count.
std::string SettingLines(std::size_t count, std::size_t width = 16);
