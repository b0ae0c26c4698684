// libFuzzer target of the save-file reader. The input is the bytes of a save file; the reader is
// fed them in pieces and must give exactly what the reading rules, applied plainly to the whole
// text, give: the same lines with the same depths, or the same error after the same lines. A list
// that reads cleanly must read back the same from the bytes a save writes, and the number lines
// must convert as the strict integer rules say. Everything happens in memory.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/SaveFormat.h"
#include "files/Errors.h"
#include "toolkit/Text.h"

namespace {

struct Outcome {
  std::vector<std::pair<std::string, int>> items;  // text and depth
  std::string error;                               // the message, or empty

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// The reading rules, one by one, on the whole text.
Outcome ByTheRules(std::string_view bytes) {
  Outcome outcome;
  if (auto end = bytes.find('\x1a'); end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    const std::size_t lineEnd = end == std::string_view::npos ? bytes.size() : end;
    if (lineEnd - start >= 4096) {
      outcome.error = "Line too long";
      return outcome;
    }
    const std::string_view line = bytes.substr(start, lineEnd - start).substr(0, 255);
    std::size_t blanks = 0;
    while (blanks < line.size() && IsBlank(line[blanks])) ++blanks;
    const int previous = outcome.items.empty() ? 0 : outcome.items.back().second;
    if (blanks >= static_cast<std::size_t>(previous) + 2 || outcome.items.size() >= 16380) {
      outcome.error = "File load error";
      return outcome;
    }
    outcome.items.emplace_back(std::string(line.substr(blanks)), std::min<int>(static_cast<int>(blanks), previous) + 1);
    if (end == std::string_view::npos) break;
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return outcome;
}

Outcome Items(const TOutline& list, std::string error) {
  Outcome outcome{{}, std::move(error)};
  for (const TOutline::Item& item : list.Items()) outcome.items.emplace_back(item.text.Bytes(), item.depth);
  return outcome;
}

// The reader as the program uses it, fed pieces of pieceSize bytes.
Outcome ByTheReader(std::string_view bytes, std::size_t pieceSize, TOutline& list) {
  try {
    SaveLineReader reader(list);
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
      if (!reader.Take(bytes.substr(at, pieceSize))) break;
    }
    reader.Finish();
  } catch (const Exception& error) {
    return Items(list, error.Message());
  }
  return Items(list, "");
}

// The strict integer rules: leading spaces, one sign, decimal digits or "$" and hex digits,
// nothing after, within 32 bits; the low 16 bits are kept.
std::optional<std::int16_t> StrictInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int base = 10;
  if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  const std::string_view digits = text.substr(at);
  if (digits.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (magnitude > (negative ? 2147483648ULL : 2147483647ULL)) return std::nullopt;
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "save reader fault: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::string Show(const Outcome& outcome) {
  std::string shown = "error '" + outcome.error + "', " + std::to_string(outcome.items.size()) + " lines:";
  for (const auto& [text, depth] : outcome.items)
    shown += " " + std::to_string(depth) + ":" + std::to_string(text.size());
  return shown;
}

void CheckNumber(const Text& kept) {
  const std::optional<std::int16_t> expected = StrictInteger(kept.Bytes());
  try {
    const std::int16_t value = ReadInteger(kept);
    if (!expected || *expected != value) Fail("integer", "'" + kept.Bytes() + "' gave " + std::to_string(value));
  } catch (const EConvertError& error) {
    if (expected) Fail("integer", "'" + kept.Bytes() + "' refused");
    if (error.Message() != "'" + Utf8FromBig5(kept.Bytes()) + "' is not a valid integer value") {
      Fail("integer message", error.Message());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the file arrives: in pieces of 1 to 127 bytes, or at once.
  const std::size_t pieceSize = data[0] < 128 ? data[0] + 1u : size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  TOutline list{"earlier"};
  const Outcome read = ByTheReader(bytes, pieceSize, list);
  const Outcome expected = ByTheRules(bytes);
  if (read != expected) Fail("lines", "read " + Show(read) + ", the rules give " + Show(expected));

  for (const TOutline::Item& item : list.Items()) {
    if (item.text.Length() > Text::kMaxBytes || item.depth < 1) Fail("item", item.text.Bytes());
  }
  if (read.error.empty()) {
    // What a save writes of this list reads back the same, unless a deep item's TABs push its
    // line past the 255 bytes a line keeps.
    bool fits = true;
    for (const TOutline::Item& item : list.Items())
      fits = fits && item.depth - 1 + item.text.Length() <= Text::kMaxBytes;
    TOutline again;
    const Outcome reread = ByTheReader(SaveBytes(list), pieceSize, again);
    if (fits && reread != read) Fail("read back", "read " + Show(read) + ", read back " + Show(reread));
  }

  // The save lines as the readers keep them: age, the four needs.
  const std::size_t kept[] = {5, 3, 3, 3, 3};
  for (int k = 1; k <= 5 && k <= list.Count(); ++k) CheckNumber(list.Line(k).Left(kept[k - 1]));
  CheckNumber(Text(bytes.substr(0, 12)));
  return 0;
}
