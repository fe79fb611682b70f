// Small files made by a test, in a directory of its own.
#pragma once

#include <string>

// Writes the bytes to a fresh file and gives its path.
std::string WriteTempFile(const std::string& bytes, const std::string& name = "object.xyz");

// Writes the bytes to the named file in an existing directory and gives its path.
std::string WriteFileIn(const std::string& directory, const std::string& name,
                        const std::string& bytes);

// Reads a whole file as bytes.
std::string ReadFileBytes(const std::string& path);
