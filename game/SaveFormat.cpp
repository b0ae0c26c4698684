#include "game/SaveFormat.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "files/Errors.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
// A line must end within this many bytes from its start; the program writes far shorter ones.
constexpr std::size_t kLongestLine = 4096;
// The line list holds at most this many items, as the outline's list always could; a file of
// millions of short lines would otherwise fill the memory before any reader saw line 1.
constexpr int kMostLines = 16380;

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// Appends one read line with the depth its leading blanks give it.
void AppendLine(TOutline& list, std::string_view line) {
  line = line.substr(0, Text::kMaxBytes);
  std::size_t blanks = 0;
  while (blanks < line.size() && IsBlank(line[blanks])) ++blanks;
  const std::size_t previousDepth = list.Count() == 0 ? 0 : list.ItemAt(list.Count()).depth;
  if (blanks >= previousDepth + 2 || list.Count() >= kMostLines) throw EOutlineError("File load error");
  list.Add(Text(line.substr(blanks)), static_cast<int>(std::min(blanks, previousDepth)) + 1);
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

int HexValue(char byte) {
  if (IsDigit(byte)) return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

}  // namespace

SaveLineReader::SaveLineReader(TOutline& list) : list_(list) { list_.Clear(); }

bool SaveLineReader::Take(std::string_view bytes) {
  if (ended_) return false;
  for (const char byte : bytes) {
    if (byte == kCtrlZ) {
      Finish();
      return false;
    }
    if (afterCr_ && byte == kLf) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = byte == kCr;
    if (byte == kCr || byte == kLf) {
      // Any line end counts for the length limit, so a file with lone CR ends reads like one with LF.
      EndLine();
      continue;
    }
    lineOpen_ = true;
    if (++lineLength_ >= kLongestLine) throw EStreamError("Line too long");
    if (line_.size() < Text::kMaxBytes) line_.push_back(byte);
  }
  return true;
}

void SaveLineReader::Finish() {
  if (ended_) return;
  ended_ = true;
  if (lineOpen_) EndLine();
}

void SaveLineReader::EndLine() {
  AppendLine(list_, line_);
  line_.clear();
  lineLength_ = 0;
  lineOpen_ = false;
}

std::string SaveBytes(const TOutline& list) {
  std::string bytes;
  for (const TOutline::Item& item : list.Items()) {
    bytes.append(static_cast<std::size_t>(item.depth - 1), '\t');
    bytes += item.text.Bytes();
    bytes += "\r\n";
  }
  return bytes;
}

std::int16_t ReadInteger(const Text& kept) {
  const std::string& bytes = kept.Bytes();
  auto invalid = [&] { return EConvertError("'" + Utf8FromBig5(bytes) + "' is not a valid integer value"); };

  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  bool negative = false;
  if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-')) negative = bytes[at++] == '-';
  int base = 10;
  if (at < bytes.size() && bytes[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == bytes.size()) throw invalid();

  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; at < bytes.size(); ++at) {
    int digit = base == 16 ? HexValue(bytes[at]) : (IsDigit(bytes[at]) ? bytes[at] - '0' : -1);
    if (digit < 0) throw invalid();
    magnitude = magnitude * base + digit;
    if (magnitude > limit) throw invalid();
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}
