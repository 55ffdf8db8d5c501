#pragma once

#include <functional>
#include <string>
#include <vector>

// A bench's command line: options that each take a value ("--notes 600"),
// and the usage text printed for anything else.
class BenchOptions {
 public:
  explicit BenchOptions(std::string usage) : m_usage(std::move(usage)) {}

  void Add(const char* name, int* value);
  void Add(const char* name, unsigned* value);
  void Add(const char* name, double* value);
  void Add(const char* name, std::string* value);
  // An option whose value `take` reads; false when the value is not one.
  void Add(const char* name, std::function<bool(const char*)> take);

  // Reads the arguments after the program's name; false (having printed the
  // usage) for an option it does not know or one without its value.
  bool Parse(int argc, char** argv) const;
  // Prints the usage on standard error; returns the exit status for it, 2.
  int Usage() const;

 private:
  struct Option {
    std::string name;
    std::function<bool(const char*)> take;
  };
  std::string m_usage;
  std::vector<Option> m_options;
};
