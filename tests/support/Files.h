#pragma once

#include <filesystem>
#include <string>

// Writes `bytes` as the whole of the file at `path`, making its folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The whole of the file at `path`; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);
