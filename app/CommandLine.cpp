/*
 * Turns the program's arguments into an exit status and text, or into leave to start the game.
 * ReadCommandLine decides without printing, and Mistake words its refusals. AnswerCommandLine
 * feeds it argv, writes out whatever text came back and passes the status on.
 */
#include "app/CommandLine.h"

#include <cstdio>

namespace desktop {

namespace {

constexpr const char* kHelp =
    "A virtual baby that lives in a small window in the top right corner of the screen.\n"
    "一個住在螢幕右上角、需要你照顧的小寶寶。\n"
    "\n"
    "Feed it, change its diaper, dress it for the weather, hug it, take it to the doctor and\n"
    "play with it; every 15 seconds it grows a little older and its needs fall.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "  -session ID    restore a saved desktop session (given by the session manager)\n"
    "\n"
    "The baby is kept in $XDG_DATA_HOME/TAVEN/Lumio.Lst (usually ~/.local/share/TAVEN/Lumio.Lst)\n"
    "when you press the save button. Only one Lumio runs at a time.\n"
    "LUMIO_AUDIO_DEBUG=1 shows the sound system's own messages on standard error.\n";

// A desktop's session manager restarts the programs of a saved session with the one option Qt
// reads itself: -session <id> (Qt also takes it with two dashes).
bool IsSessionOption(std::string_view argument) { return argument == "-session" || argument == "--session"; }

// For "unknown option" and "-x" the line reads: Lumio: unknown option '-x'. Usage: Lumio [--help]
// [--version]
CommandLineAnswer Mistake(std::string_view what, std::string_view argument) {
  std::string line = "Lumio: ";
  line.append(what).append(" '").append(argument).append("'. ").append(kUsage).append("\n");
  return {2, "", line};
}

}  // namespace

CommandLineAnswer ReadCommandLine(const std::vector<std::string_view>& arguments) {
  // Every argument is read before any is answered: a mistake anywhere, also after --help or
  // --version, gets the usage line.
  std::optional<CommandLineAnswer> asked;
  // Turns false at "--", after which even a second "--" is refused; a lone "--" still starts the
  // game.
  bool options = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!options) return Mistake("unexpected argument", argument);
    if (argument == "--") {
      options = false;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      // The first request wins: "--version --help" prints the version alone.
      if (!asked) asked = CommandLineAnswer{0, std::string(kUsage) + "\n" + kHelp, ""};
      continue;
    }
    if (argument == "--version" || argument == "-V") {
      if (!asked) asked = CommandLineAnswer{0, std::string("Lumio ") + LUMIO_VERSION + "\n", ""};
      continue;
    }
    if (IsSessionOption(argument)) {
      // Steps over the ID unread, so "-session --help" starts the game and shows no help.
      if (++i == arguments.size()) return Mistake("no session ID after", argument);
      continue;
    }
    // The size test keeps an empty argument from being indexed and leaves a single "-" to the line
    // below.
    if (argument.size() > 1 && argument[0] == '-') return Mistake("unknown option", argument);
    return Mistake("unexpected argument", argument);
  }
  return asked ? *asked : CommandLineAnswer{};
}

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  // Skips the program's name, so argc must be at least 1.
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const CommandLineAnswer answer = ReadCommandLine(arguments);
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  return answer.status;
}

}  // namespace desktop
