// The subcommands of facetor_tool; each takes the words after its name and gives the exit code:
// 0 all well, 1 problems found, 2 a usage mistake.
#pragma once

#include <string>
#include <vector>

namespace tool {

inline constexpr int ExitOk = 0;
inline constexpr int ExitProblems = 1;
inline constexpr int ExitUsage = 2;

// The help text of one command, or of the tool when the name is empty.
std::string HelpText(const std::string& command);

int ConvertCommand(const std::vector<std::string>& words);
int CheckCommand(const std::vector<std::string>& words);
int InfoCommand(const std::vector<std::string>& words);
int ViewCommand(const std::vector<std::string>& words);

}  // namespace tool
