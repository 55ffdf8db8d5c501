/*
 * Keeps each option as a name and a function that reads its value. The typed `Add` forms wrap the
 * caller's pointer, which must outlive parsing, in such a function, so `Parse` handles one kind.
 */
#include "Options.h"

#include <cstdio>
#include <cstdlib>

void BenchOptions::Add(const char* name, int* value) {
  Add(name, [value](const char* text) {
    *value = std::atoi(text);
    return true;
  });
}

void BenchOptions::Add(const char* name, unsigned* value) {
  Add(name, [value](const char* text) {
    *value = static_cast<unsigned>(std::atol(text));
    return true;
  });
}

void BenchOptions::Add(const char* name, double* value) {
  Add(name, [value](const char* text) {
    *value = std::atof(text);
    return true;
  });
}

void BenchOptions::Add(const char* name, std::string* value) {
  Add(name, [value](const char* text) {
    *value = text;
    return true;
  });
}

void BenchOptions::Add(const char* name, std::function<bool(const char*)> take) {
  m_options.push_back(Option{name, std::move(take)});
}

bool BenchOptions::Parse(int argc, char** argv) const {
  for (int i = 1; i < argc; i += 2) {
    const Option* option = nullptr;
    // With a name added twice, the last one wins.
    for (const Option& o : m_options)
      if (o.name == argv[i]) option = &o;
    // Tested in this order, so `argv[i + 1]` is read only when it exists; values stored from
    // earlier pairs stay after a failure.
    if (!option || i + 1 >= argc || !option->take(argv[i + 1])) {
      Usage();
      return false;
    }
  }
  return true;
}

int BenchOptions::Usage() const {
  std::fputs(m_usage.c_str(), stderr);
  return 2;
}
