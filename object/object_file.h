// ObjectFileReader: the reading steps of the ".xyz" format, over a file read as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// Far more bytes than any object file holds: an input that goes on beyond them (/dev/zero) ends
// there instead of never.
inline constexpr std::size_t MaxFileBytes = std::size_t{64} << 20;

// A line ends at CR (an LF right after it belongs to the line end), the file at its last byte, its
// first Ctrl-Z or after MaxFileBytes, and white space is every byte up to 20h except Ctrl-Z.
class ObjectFileReader {
 public:
  // Opens a file for reading; gives null when it cannot be opened or is a directory.
  static std::unique_ptr<ObjectFileReader> Open(const std::string& name);
  ~ObjectFileReader();
  ObjectFileReader(const ObjectFileReader&) = delete;
  ObjectFileReader& operator=(const ObjectFileReader&) = delete;

  // True when no byte is left or the next byte is Ctrl-Z.
  bool AtFileEnd();
  // True at file end or when the next byte is CR.
  bool AtLineEnd();
  // Collects at most 9 bytes of the current line, then skips the rest of it.
  std::string ReadHeaderLine();
  // Drops bytes up to and with the next CR (and an LF right after it); stops at file end.
  void SkipRestOfLine();
  // Reads the next integer: 0 at file end, nothing when the run of bytes is not a number that
  // fits a signed 32-bit integer.
  std::optional<std::int32_t> ReadInteger();
  // The number of the line the next byte stands on, from 1.
  int Line() const { return line_; }
  // True when reading has stopped at MaxFileBytes.
  bool Exhausted() const { return exhausted_; }

 private:
  explicit ObjectFileReader(std::FILE* file) : file_(file) {}
  // The next byte without taking it, or -1 at the end of the bytes.
  int Peek();
  // Takes the next byte.
  void Take();

  std::FILE* file_;
  unsigned char buffer_[4096];
  std::size_t length_ = 0;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;  // bytes read from the file so far
  bool ended_ = false;
  bool exhausted_ = false;
  int line_ = 1;
};

// The value of a number token: an optional sign, then decimal digits or "$" and hexadecimal
// digits; nothing when the token is not such a number or does not fit 32 bits.
std::optional<std::int32_t> ParseNumber(const std::string& token);
