// Opening the files the tool is given: only regular files, read within a bound, so that a device,
// a FIFO or an endless stream ends with one line instead of a hang or all the memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tool {

// The most an object file may hold; the programs' records fill a few kilobytes.
inline constexpr std::uintmax_t MaxObjectFileBytes = std::uintmax_t{64} << 20;

// Opens the path for reading when it is a regular file of at most the bound, never blocking, not
// even on a FIFO without a writer; the descriptor (close-on-exec), or -1 with the reason.
int OpenRegularFile(const std::string& path, std::uintmax_t bound, std::string& error);

// Why the path cannot be read as an input: missing, not a regular file, or larger than the
// bound; nothing when it can. Opening never blocks, not even on a FIFO without a writer.
std::optional<std::string> InputProblem(const std::string& path, std::uintmax_t bound);

// Why check and info refuse the path: it opens, but as a stream, a device or a file larger than
// the bound. A missing file and a directory are left to the loader's own message.
std::optional<std::string> ObjectFileProblem(const std::string& path);

// The whole file, when it is a regular file within the bound; else nothing and the reason.
std::optional<std::string> ReadInputFile(const std::string& path, std::uintmax_t bound,
                                         std::string& error);

// True when both paths name one file, through any link.
bool SameFile(const std::string& a, const std::string& b);

// Where OUT is written, or why it must not be.
struct OutputPlace {
  std::string path;                    // OUT, or the file at the end of its symbolic links
  std::optional<std::string> problem;  // the input itself, not a regular file, links that loop
};

// The place of OUT: a symbolic link is followed to the file it ends at, which is replaced while
// the link stays; a file that exists must be a regular file other than the input.
OutputPlace PlaceOfOutput(const std::string& in, const std::string& out);

// True when the path names the file open as standard output, as /dev/stdout does.
bool IsStandardOutput(const std::string& path);

// Why the object must not go to standard output: it is the input file itself.
std::optional<std::string> StandardOutputProblem(const std::string& in);

}  // namespace tool
