// shapes: builds the object files of the data folder, checks them and writes them.
//   shapes DIR          writes every object file into DIR, noting the room each one leaves
//   shapes --check DIR  fails unless the files in DIR are exactly what it would write
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/shapes/checks.h"
#include "tools/shapes/solids.h"

namespace {

// The whole content of a file, empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes text as the file's whole content; false when that fails.
bool WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: shapes DIR | shapes --check DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[argc - 1];
  bool ok = true;
  for (const shapes::Solid& solid : shapes::AllSolids()) {
    shapes::ObjectData data = shapes::Round(solid);
    shapes::OrderCorners(data);
    shapes::Report report = shapes::Check(data, check ? 0 : 20);
    for (const std::string& note : report.notes) std::cout << note << "\n";
    for (const std::string& error : report.errors) std::cerr << "refused: " << error << "\n";
    if (!report.errors.empty()) {
      ok = false;
      continue;
    }
    const std::string text = shapes::FileText(data);
    const std::filesystem::path path = dir / data.file;
    if (check) {
      if (ReadAll(path) != text) {
        std::cerr << path.string() << " differs from what the generator writes\n";
        ok = false;
      }
    } else if (!WriteAll(path, text)) {
      std::cerr << "cannot write " << path.string() << "\n";
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
