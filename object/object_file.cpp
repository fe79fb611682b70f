/*
 * Reads an object file through one fixed buffer and turns its bytes into header text and integers.
 * The reading steps look at a byte with Peek and consume it with Take, so refilling, the size
 * limit and line counting stay in those two.
 */
#include "object/object_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/stop.h"

namespace {

constexpr int CR = 0x0D;
constexpr int LF = 0x0A;
constexpr int CtrlZ = 0x1A;

bool IsWhite(int byte) {
  return byte >= 0 && byte <= 0x20 && byte != CtrlZ;
}

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

}  // namespace

std::unique_ptr<ObjectFileReader> ObjectFileReader::Open(const std::string& name) {
  // Opened without waiting, so that a FIFO no program writes into does not hold the open for
  // ever: read, it then ends at once, as an empty file does. Reading itself waits as ever.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* file = nullptr;
  if (fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode) && flags != -1 &&
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
    file = fdopen(fd, "rb");
  // Until fdopen succeeds the descriptor must be closed here; afterwards the FILE owns it and the
  // destructor's fclose releases both.
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<ObjectFileReader>(new ObjectFileReader(file));
}

ObjectFileReader::~ObjectFileReader() {
  std::fclose(file_);
}

int ObjectFileReader::Peek() {
  if (next_ == length_) {
    // Once set, ended_ makes the end final: a terminal or pipe is not read again.
    if (ended_) return -1;
    const std::size_t wanted = std::min(sizeof buffer_, MaxFileBytes - taken_);
    length_ = wanted > 0 ? std::fread(buffer_, 1, wanted, file_) : 0;
    taken_ += length_;
    next_ = 0;
    // Asking for 0 bytes means the limit is used up, which differs from a plain end of file.
    exhausted_ = wanted == 0;
    if (length_ == 0) {
      if (std::ferror(file_)) RunError(DiskReadError, "reading the object file");
      ended_ = true;
      return -1;
    }
  }
  return buffer_[next_];
}

// Call only when Peek gives a byte: at the end, next_ would step past length_ and Peek's refill
// test would not match.
void ObjectFileReader::Take() {
  if (Peek() == CR) ++line_;
  ++next_;
}

bool ObjectFileReader::AtFileEnd() {
  int byte = Peek();
  return byte < 0 || byte == CtrlZ;
}

bool ObjectFileReader::AtLineEnd() {
  return AtFileEnd() || Peek() == CR;
}

std::string ObjectFileReader::ReadHeaderLine() {
  std::string header;
  while (header.size() < 9 && !AtLineEnd()) {
    header.push_back(static_cast<char>(Peek()));
    Take();
  }
  SkipRestOfLine();
  return header;
}

void ObjectFileReader::SkipRestOfLine() {
  while (!AtFileEnd()) {
    const int byte = Peek();
    Take();
    if (byte == CR) {
      if (Peek() == LF) Take();
      return;
    }
  }
}

std::optional<std::int32_t> ObjectFileReader::ReadInteger() {
  while (IsWhite(Peek())) Take();
  if (AtFileEnd()) return 0;
  std::string token;
  // Ctrl-Z lies below 21h, so it ends the token and stays untaken.
  while (token.size() < 32 && Peek() > 0x20) {
    token.push_back(static_cast<char>(Peek()));
    Take();
  }
  return ParseNumber(token);
}

// "-$1F" gives base 16, 1 * 16 + 15 = 31 and so -31; "-" and "$" alone give nothing.
std::optional<std::int32_t> ParseNumber(const std::string& token) {
  std::size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
  int base = 10;
  if (at < token.size() && token[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == token.size()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; at < token.size(); ++at) {
    const int digit = DigitValue(token[at], base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    // Testing after every digit keeps the 64-bit product from overflowing. 2147483648 must pass
    // here because its negative fits; unsigned, it is refused below.
    if (magnitude > 2147483648LL) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}
