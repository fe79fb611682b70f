// What a file that the loader refused is, as far as the programs can tell a user: a mesh that
// facetor_tool brings in, or an object file whose lines end with LF alone.
#pragma once

#include <string>

enum class FileKind {
  Missing,       // no file of that name
  Mesh,          // OBJ, STL, PLY, OFF, glTF and the like, by their name or their first bytes
  LfObjectFile,  // an object file's POINTS: line, ended by an LF alone
  Other,         // anything else, and whatever is no regular file (a FIFO is never read)
};

// Tells what the named file is; reads at most the first mebibyte of a regular file.
FileKind KindOfFile(const std::string& name);
