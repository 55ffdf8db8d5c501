/*
 * Gives fuzz targets a check that prints the broken rule and aborts, and a reader that turns input
 * of any length into numbers. The reads share one position that moves forward only, so the order
 * of calls decides which bytes each value gets.
 */
#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run, so that libFuzzer keeps the input, when a rule is broken.
#define FUZZ_CHECK(condition, ...)                                                         \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                   \
      std::fputc('\n', stderr);                                                            \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

// Reads the fuzzer's bytes front to back; past the end every read is 0 and
// Done() holds.
class ByteReader {
 public:
  ByteReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_at >= m_size; }
  // The position moves on even past the end, so it can exceed m_size.
  unsigned Byte() { return m_at < m_size ? m_data[m_at++] : (++m_at, 0u); }
  unsigned U16() { return Byte() | (Byte() << 8); }
  unsigned long U32() { return U16() | (static_cast<unsigned long>(U16()) << 16); }
  int S16() { return static_cast<short>(U16()); }
  // Narrowed to 32 bits first, so that 0xFFFFFFFF becomes -1 where long is wider.
  int S32() { return static_cast<int>(static_cast<unsigned>(U32())); }
  const unsigned char* Rest(std::size_t* size) {
    // Without this test, a position past the end would make the subtraction below wrap to a huge
    // size.
    if (m_at >= m_size) {
      *size = 0;
      return m_data + m_size;
    }
    *size = m_size - m_at;
    // Points into the caller's buffer, which must outlive its use; the position does not move.
    return m_data + m_at;
  }

 private:
  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};
