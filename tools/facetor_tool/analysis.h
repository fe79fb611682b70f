// What the programs would make of an object file: the loader's ends, the start-up, the mesh
// itself, and the real frame pass of every program that would show it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/facetor_tool/engine_facts.h"
#include "tools/facetor_tool/mesh_format.h"
#include "tools/facetor_tool/object_scan.h"
#include "tools/facetor_tool/program_runs.h"

namespace tool {

enum class Severity { Error, Warning, Note };

// One thing found, with the line of the file it concerns (0: the file as a whole).
struct Finding {
  Severity severity;
  int line;
  std::string text;
  std::string kind;  // findings of one kind are listed up to a limit
};

// Whether one showing would show the file, and if not, what ends it.
struct Verdict {
  const Showing* showing;
  bool loads = false;
  bool startsUp = false;  // loaded and past the face normals
  bool ran = false;       // the real program was run
  bool shows = false;     // it ran every frame without a stop
  std::string summary;    // one line: what it does with the file
};

struct AnalysisOptions {
  bool flatOnly = false;  // the file is meant for facetor_flat alone
  bool runPrograms = true;
  long frames = FramesPerTurn;
};

struct Analysis {
  LoadOutcome file;       // everything in the file, read without capacity limits
  bool readable = false;  // the lenient read got through the whole file
  std::vector<Finding> findings;
  std::vector<Verdict> verdicts;
  std::string shape;  // the shape in words, of the faces that name three different points
  std::optional<MeshAdvice> mesh;  // for a mesh file rather than an object file: what to do
  std::string lfAdvice;            // for an object file whose lines end with LF alone

  // True when some finding is an error: something would stop a program.
  bool HasErrors() const;
  bool HasWarnings() const;
};

// Reads and checks the file, runs the programs on it, and collects what it found.
Analysis Analyse(const std::string& path, const AnalysisOptions& options);

// The names of the showings as one phrase: "every program", "facetor and facetor_flat", ...
std::string ShowingsPhrase(const std::vector<const Showing*>& chosen,
                           const std::vector<const Showing*>& all);

}  // namespace tool
