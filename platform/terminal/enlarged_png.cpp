#include "platform/terminal/enlarged_png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <queue>
#include <vector>

#include "platform/terminal/row_runs.h"

namespace platform {

namespace {

// The deflate format's alphabets (RFC 1951): literals and lengths, distances, code lengths.
constexpr int LiteralCodes = 286;
constexpr int EndOfBlock = 256;
constexpr int DistanceCodes = 2;  // distance 1 alone is used; a second code completes the code
constexpr int LengthCodes = 19;
constexpr int LongestCode = 15;
constexpr int LongestLengthCode = 7;
constexpr int LongestMatch = 258;
constexpr int ShortestMatch = 3;

// The order the code lengths' code lengths are written in.
constexpr std::array<int, LengthCodes> LengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// PNG's filter type up, one byte before each row: each byte less the one above it.
constexpr std::uint8_t FilterUp = 2;

// One symbol of the literal and length alphabet with its extra bits; a length is followed by
// distance 1.
struct Symbol {
  std::uint16_t code;
  std::uint8_t extraBits;
  std::uint8_t extra;
};

// The lengths each length code starts at, and its extra bits.
constexpr std::array<std::uint16_t, 29> LengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The length code of a match of length 3 to 258.
constexpr Symbol LengthSymbol(int length) {
  int i = static_cast<int>(std::upper_bound(LengthBase.begin(), LengthBase.end(), length) -
                           LengthBase.begin()) -
          1;
  return {static_cast<std::uint16_t>(257 + i), LengthExtra[i],
          static_cast<std::uint8_t>(length - LengthBase[i])};
}

// The length code of every match length, made when the program is built.
constexpr std::array<Symbol, LongestMatch + 1> LengthSymbols = [] {
  std::array<Symbol, LongestMatch + 1> symbols{};
  for (int length = ShortestMatch; length <= LongestMatch; ++length)
    symbols[length] = LengthSymbol(length);
  return symbols;
}();

// The most bits one symbol takes: the longest code, the most extra bits and the distance code.
constexpr std::size_t SymbolBitsMost = LongestCode + 5 + 1;

// The symbols of the image data, how often each code comes, and the Adler-32 checksum of the
// bytes they stand for.
class Symbols {
 public:
  Symbols() { list_.reserve(1 << 16); }

  // A run of count bytes of one value: the byte, then copies of the byte before it.
  void Run(std::uint8_t value, int count) {
    constexpr std::uint64_t Modulus = 65521;
    const std::uint64_t n = static_cast<std::uint64_t>(count);
    sum2_ = (sum2_ + n * sum1_ + value * n * (n + 1) / 2) % Modulus;
    sum1_ = (sum1_ + n * value) % Modulus;
    Add({value, 0, 0});
    int left = count - 1;
    while (left >= ShortestMatch) {
      int length = std::min(left, LongestMatch);
      if (left - length > 0 && left - length < ShortestMatch) length = left - ShortestMatch;
      Add(LengthSymbols[length]);
      left -= length;
    }
    for (; left > 0; --left) Add({value, 0, 0});
  }
  void End() { Add({EndOfBlock, 0, 0}); }

  const std::vector<Symbol>& List() const { return list_; }
  const std::array<std::uint32_t, LiteralCodes>& Counts() const { return counts_; }
  std::uint32_t Adler() const { return static_cast<std::uint32_t>(sum2_ << 16 | sum1_); }

 private:
  void Add(Symbol symbol) {
    list_.push_back(symbol);
    ++counts_[symbol.code];
  }

  std::vector<Symbol> list_;
  std::array<std::uint32_t, LiteralCodes> counts_{};
  std::uint64_t sum1_ = 1;
  std::uint64_t sum2_ = 0;
};

// The code lengths of a Huffman code for these counts, none longer than limit (the counts are
// flattened until the code fits), and complete: a lone symbol gets a second code beside it.
std::vector<std::uint8_t> CodeLengths(std::vector<std::uint32_t> counts, int limit) {
  const int n = static_cast<int>(counts.size());
  std::vector<std::uint8_t> lengths(counts.size(), 0);
  for (;;) {
    using Node = std::pair<std::uint64_t, int>;  // weight, node
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    std::vector<int> parent(2 * counts.size(), -1);
    for (int i = 0; i < n; ++i)
      if (counts[i] > 0) queue.push({counts[i], i});
    if (queue.size() < 2) {
      const int lone = queue.empty() ? 0 : queue.top().second;
      lengths[lone] = 1;
      lengths[lone == 0 ? 1 : 0] = 1;
      return lengths;
    }
    int next = n;
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.second] = parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    int longest = 0;
    for (int i = 0; i < n; ++i) {
      if (counts[i] == 0) continue;
      int depth = 0;
      for (int node = i; parent[node] >= 0; node = parent[node]) ++depth;
      lengths[i] = static_cast<std::uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    for (std::uint32_t& count : counts)
      if (count > 0) count = count / 2 + 1;
  }
}

// The canonical codes of these lengths, bit-reversed for a stream written from the low bit.
std::vector<std::uint16_t> Codes(const std::vector<std::uint8_t>& lengths) {
  std::array<int, LongestCode + 2> perLength{};
  for (std::uint8_t length : lengths) ++perLength[length];
  perLength[0] = 0;
  std::array<int, LongestCode + 2> next{};
  for (int bits = 1, code = 0; bits <= LongestCode; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const int length = lengths[i];
    if (length == 0) continue;
    int code = next[length]++;
    int reversed = 0;
    for (int bit = 0; bit < length; ++bit, code >>= 1) reversed = (reversed << 1) | (code & 1);
    codes[i] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// Writes bits from the low bit of each byte up, as deflate does, through a pointer into room
// made for all of them beforehand.
class BitWriter {
 public:
  explicit BitWriter(char* at) : at_(at) {}
  // Appends the low bits of value (at most 32).
  void Put(std::uint32_t value, int bits) {
    buffer_ |= std::uint64_t{value} << count_;
    count_ += bits;
    if (count_ < 32) return;
    for (int byte = 0; byte < 4; ++byte) *at_++ = static_cast<char>(buffer_ >> (8 * byte));
    buffer_ >>= 32;
    count_ -= 32;
  }
  // Writes out what is left, the last byte filled with zeros; gives where the bits end.
  char* Align() {
    for (; count_ > 0; count_ -= 8, buffer_ >>= 8) *at_++ = static_cast<char>(buffer_);
    count_ = 0;
    return at_;
  }

 private:
  char* at_;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

// One code length, or a repeat of lengths (16: the last 3-6 times; 17, 18: zeros 3-10, 11-138).
struct LengthSymbolOfCode {
  std::uint8_t code;
  std::uint8_t extra;
};

// The run-length form the code lengths are written in.
std::vector<LengthSymbolOfCode> RunLengths(const std::vector<std::uint8_t>& lengths) {
  std::vector<LengthSymbolOfCode> out;
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t value = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138))
        out.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
      if (run >= 3) {
        out.push_back({17, static_cast<std::uint8_t>(run - 3)});
        run = 0;
      }
      for (; run > 0; --run) out.push_back({0, 0});
    } else {
      out.push_back({value, 0});
      for (--run; run >= 3; run -= std::min<std::size_t>(run, 6))
        out.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
      for (; run > 0; --run) out.push_back({value, 0});
    }
  }
  return out;
}

// The zlib stream of the symbols: one deflate block with codes of its own, then the checksum.
std::string Deflate(const Symbols& symbols) {
  // The zlib header, the block's codes (at most a few hundred bytes) and its symbols.
  constexpr std::size_t Header = 2;
  std::string out(Header + 1024 + (symbols.List().size() * SymbolBitsMost + 7) / 8, '\0');
  out[0] = '\x78';
  out[1] = '\x01';
  BitWriter bits(out.data() + Header);
  const std::array<std::uint32_t, LiteralCodes>& counts = symbols.Counts();
  const std::vector<std::uint8_t> literalLengths =
      CodeLengths({counts.begin(), counts.end()}, LongestCode);
  const std::vector<std::uint16_t> literalCodes = Codes(literalLengths);
  int literals = LiteralCodes;
  while (literals > EndOfBlock + 1 && literalLengths[literals - 1] == 0) --literals;
  const std::vector<std::uint8_t> distanceLengths(DistanceCodes, 1);

  std::vector<std::uint8_t> all(literalLengths.begin(), literalLengths.begin() + literals);
  all.insert(all.end(), distanceLengths.begin(), distanceLengths.end());
  const std::vector<LengthSymbolOfCode> runs = RunLengths(all);
  std::vector<std::uint32_t> lengthCounts(LengthCodes, 0);
  for (const LengthSymbolOfCode& run : runs) ++lengthCounts[run.code];
  const std::vector<std::uint8_t> lengthLengths = CodeLengths(lengthCounts, LongestLengthCode);
  const std::vector<std::uint16_t> lengthCodes = Codes(lengthLengths);
  int written = LengthCodes;
  while (written > 4 && lengthLengths[LengthOrder[written - 1]] == 0) --written;

  bits.Put(1, 1);  // the last block
  bits.Put(2, 2);  // with codes of its own
  bits.Put(static_cast<std::uint32_t>(literals - 257), 5);
  bits.Put(DistanceCodes - 1, 5);
  bits.Put(static_cast<std::uint32_t>(written - 4), 4);
  for (int i = 0; i < written; ++i) bits.Put(lengthLengths[LengthOrder[i]], 3);
  for (const LengthSymbolOfCode& run : runs) {
    bits.Put(lengthCodes[run.code], lengthLengths[run.code]);
    if (run.code == 16) bits.Put(run.extra, 2);
    if (run.code == 17) bits.Put(run.extra, 3);
    if (run.code == 18) bits.Put(run.extra, 7);
  }
  for (const Symbol& symbol : symbols.List()) {
    bits.Put(literalCodes[symbol.code], literalLengths[symbol.code]);
    if (symbol.code > EndOfBlock) {
      bits.Put(symbol.extra, symbol.extraBits);
      bits.Put(0, 1);  // distance 1: the first distance code
    }
  }
  out.resize(static_cast<std::size_t>(bits.Align() - out.data()));
  const std::uint32_t adler = symbols.Adler();
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(adler >> shift));
  return out;
}

// Appends what libpng writes to the string it was given.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// A failure of libpng (memory only) jumps back out of the encoding.
void PngFailed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

}  // namespace

std::string EncodeEnlargedPng(const FrameBytes& frame, const PaletteBytes& palette, int across,
                              int down) {
  const int width = FrameWidth * across;
  // Every row of pixels filtered as up: the first row of each frame row the difference from the
  // frame row above, the rows repeating it all zeros.
  Symbols symbols;
  std::array<std::uint8_t, FrameWidth> above{}, up;
  for (int y = 0; y < FrameHeight; ++y) {
    const std::uint8_t* pixels = frame.data() + y * FrameWidth;
    for (int x = 0; x < FrameWidth; ++x) up[x] = static_cast<std::uint8_t>(pixels[x] - above[x]);
    symbols.Run(FilterUp, 1);
    for (int x = 0; x < FrameWidth;) {
      const int end = NextChange(up.data(), x, FrameWidth);
      symbols.Run(up[x], (end - x) * across);
      x = end;
    }
    for (int copy = 1; copy < down; ++copy) {
      symbols.Run(FilterUp, 1);
      symbols.Run(0, width);
    }
    std::copy(pixels, pixels + FrameWidth, above.begin());
  }
  symbols.End();
  const std::string data = Deflate(symbols);

  std::string encoded;
  // The palette goes up to the highest entry used.
  std::uint8_t highest = 0;
  for (const std::uint8_t pixel : frame) highest = std::max(highest, pixel);
  const int entries = highest + 1;
  std::array<png_color, PaletteEntries> colours;
  for (int i = 0; i < entries; ++i)
    colours[i] = {Widen(palette[i * 3]), Widen(palette[i * 3 + 1]), Widen(palette[i * 3 + 2])};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &encoded, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(FrameHeight * down), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), entries);
  png_write_info(png, info);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"),
                  reinterpret_cast<png_const_bytep>(data.data()), data.size());
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return encoded;
}

}  // namespace platform
