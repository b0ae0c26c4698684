/*
 * Checks how ReadCommandLine turns an argument list into a status, a text for standard output and
 * a text for standard error. A table of cases runs through one loop that compares status and error
 * text exactly, and two further tests look at the help and version output. The last test parses
 * the help text back into option names and feeds each one to ReadCommandLine again, tying what the
 * help says to what the reader takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

using desktop::ReadCommandLine;

struct Case {
  const char* what;
  std::vector<std::string_view> arguments;
  // Empty when the game is to start, 0 when help or version was answered, 2 when the arguments
  // hold a mistake.
  std::optional<int> status;
  std::string err;  // the one line on standard error, or nothing
};

// Must stay above kCases, whose rows copy it while they are built: globals in one source file are
// initialized in order of definition.
const std::string kUsageLine = std::string(desktop::kUsage) + "\n";

const Case kCases[] = {
    {"no argument starts the game", {}, std::nullopt, ""},
    {"a session manager's restart starts the game", {"-session", "10d2c3"}, std::nullopt, ""},
    {"the session option with two dashes too", {"--session", "10d2c3"}, std::nullopt, ""},
    {"an end of options with nothing after it", {"--"}, std::nullopt, ""},
    {"a mistyped option", {"--bogus"}, 2, "Lumio: unknown option '--bogus'. " + kUsageLine},
    {"a short unknown option", {"-x"}, 2, "Lumio: unknown option '-x'. " + kUsageLine},
    {"Qt's own options are not Lumio's", {"-platform", "xcb"}, 2, "Lumio: unknown option '-platform'. " + kUsageLine},
    {"an option with a value it does not take", {"--help=all"}, 2, "Lumio: unknown option '--help=all'. " + kUsageLine},
    {"a stray argument", {"baby"}, 2, "Lumio: unexpected argument 'baby'. " + kUsageLine},
    {"a lone dash is an argument", {"-"}, 2, "Lumio: unexpected argument '-'. " + kUsageLine},
    {"an empty argument", {""}, 2, "Lumio: unexpected argument ''. " + kUsageLine},
    {"a stray argument after a session",
     {"-session", "10d2c3", "baby"},
     2,
     "Lumio: unexpected argument 'baby'. " + kUsageLine},
    {"a session option without its ID", {"-session"}, 2, "Lumio: no session ID after '-session'. " + kUsageLine},
    {"an option after the end of options", {"--", "--help"}, 2, "Lumio: unexpected argument '--help'. " + kUsageLine},
    {"the first mistake is the one told", {"--bogus", "--help"}, 2, "Lumio: unknown option '--bogus'. " + kUsageLine},
    {"a mistake after help is told", {"--help", "--bogus"}, 2, "Lumio: unknown option '--bogus'. " + kUsageLine},
    {"a mistake after version is told", {"--version", "--bogus"}, 2, "Lumio: unknown option '--bogus'. " + kUsageLine},
    {"a stray argument after version is told", {"-V", "baby"}, 2, "Lumio: unexpected argument 'baby'. " + kUsageLine},
    {"a session option without its ID after help",
     {"-h", "-session"},
     2,
     "Lumio: no session ID after '-session'. " + kUsageLine},
    {"version", {"-V"}, 0, ""},
    {"help and version: the first answers", {"--version", "--help"}, 0, ""},
    {"version with a session", {"-session", "10d2c3", "--version"}, 0, ""},
};

TEST(CommandLine, EachArgumentIsAnsweredOrTold) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const desktop::CommandLineAnswer answer = ReadCommandLine(c.arguments);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.err, c.err);
    // An empty status equals neither 2 nor 0, so rows that start the game have only their status
    // and err checked.
    if (answer.status == 2) {
      EXPECT_EQ(answer.out, "");
    }
    if (answer.status == 0) {
      // The first of --help and --version answers.
      const bool version = c.arguments[0] == "-V" || c.arguments[0] == "--version" || c.arguments.back() == "--version";
      // rfind with position 0 can match only at the start, so this is a prefix test that does not
      // scan the rest of the text.
      EXPECT_EQ(answer.out.rfind(version ? "Lumio " : "Usage: ", 0), 0u) << answer.out;
    }
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  for (std::string_view option : {"-h", "--help"}) {
    const desktop::CommandLineAnswer help = ReadCommandLine({option});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(kUsageLine, 0), 0u) << help.out;
  }
  for (std::string_view option : {"-V", "--version"}) {
    const desktop::CommandLineAnswer version = ReadCommandLine({option});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Lumio " LUMIO_VERSION "\n");
  }
}

// The options the help lists, from its lines that start with "  -": "  -h, --help  show ...".
std::vector<std::string> ListedOptions(const std::string& help) {
  std::vector<std::string> options;
  size_t line = 0;
  while (line < help.size()) {
    size_t end = help.find('\n', line);
    // A last line without a newline still counts; line then becomes size + 1 and the loop ends.
    if (end == std::string::npos) end = help.size();
    const std::string text = help.substr(line, end - line);
    if (text.rfind("  -", 0) == 0) {
      size_t at = 2;
      while (at < text.size() && text[at] == '-') {
        // For "  -h, --help  show", the first stop is 4, giving "-h", and at moves to 6; the next
        // stop is 12, giving "--help".
        const size_t stop = text.find_first_of(", ", at);
        options.push_back(text.substr(at, stop - at));
        at = text.find_first_not_of(", ", stop);
        // Two spaces at stop end the names, so a description starting with a dash is not taken for
        // an option. The npos test must come first: when a name ends the line, stop is npos too
        // and compare would throw.
        if (at == std::string::npos || text.compare(stop, 2, ", ") != 0) break;
      }
    }
    line = end + 1;
  }
  return options;
}

TEST(CommandLine, TheHelpListsEveryOptionTakenAndNoOther) {
  const std::vector<std::string> listed = ListedOptions(ReadCommandLine({"--help"}).out);
  // Order counts in this comparison, so reordering the help also means changing this list.
  EXPECT_EQ(listed, (std::vector<std::string>{"-h", "--help", "-V", "--version", "-session"}));
  for (const std::string& option : listed) {
    SCOPED_TRACE(option);
    // Each is taken: with the value the session option needs, none is a mistake.
    EXPECT_EQ(ReadCommandLine({option, "10d2c3"}).err.find("unknown option"), std::string::npos);
  }
}

}  // namespace
