// Small files made by a test, in a directory of its own.
#pragma once

#include <string>

// Writes the bytes to a fresh file and gives its path.
std::string WriteTempFile(const std::string& bytes, const std::string& name = "object.xyz");

// Reads a whole file as bytes.
std::string ReadFileBytes(const std::string& path);
