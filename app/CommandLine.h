#pragma once
// Lumio's command line: --help, --version, and a mistyped option told rather than ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The one line that tells how Lumio is started.
inline constexpr const char* kUsage = "Usage: Lumio [--help] [--version]";

// What the arguments (without the program's name) ask for. status 0 with text for standard
// output: --help or --version; status 2 with one line for standard error: an unknown option or
// a stray argument; no status: start the game, handing what is left to Qt.
struct CommandLineAnswer {
  std::optional<int> status;
  std::string out;
  std::string err;
};
CommandLineAnswer ReadCommandLine(const std::vector<std::string_view>& arguments);

// Reads argv, prints the answer and gives the exit status, or none to start the game. Needs no
// display, so a wrong option never opens a window.
std::optional<int> AnswerCommandLine(int argc, char** argv);

}  // namespace desktop
