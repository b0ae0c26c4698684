#include "game/SaveFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "game/MainWindow.h"
#include "files/Errors.h"
#include "files/PrivateFiles.h"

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

std::string SaveFilePath() { return DataFolderPath() + "/Lumio.Lst"; }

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

// The bytes are cut into lines as they are read, so that a line without end is refused after its
// 4096th byte and a Ctrl-Z stops the reading, however long the file is.
void LoadLines(TOutline& list, const std::string& path) {
  // Only an ordinary file is read: a FIFO would block the open or the first read for ever, and a
  // device can deliver bytes without end.
  FileHandle file = OpenOwnFileForReading(path);
  if (!file.Valid()) throw EFOpenError("Cannot open file " + path);
  SaveLineReader reader(list);
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(file.Get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw EStreamError("Stream read error");
    }
    if (count == 0 || !reader.Take(std::string_view(buffer, static_cast<std::size_t>(count)))) break;
  }
  reader.Finish();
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

namespace {
std::function<void()> beforeWritingLines;
}  // namespace

void SetBeforeWritingLines(std::function<void()> check) { beforeWritingLines = std::move(check); }

void WriteLines(const TOutline& list, const std::string& path) {
  if (beforeWritingLines) beforeWritingLines();
  switch (ReplaceFileWhole(path, SaveBytes(list))) {
    case Replaced::Done: return;
    case Replaced::CannotCreate: throw EFCreateError("Cannot create file " + path);
    case Replaced::CannotWrite: throw EWriteError("Stream write error");
  }
}

void RemoveLeftoverSaveFiles() { RemoveLeftoverTemporaryFiles(SaveFilePath()); }

bool SaveFileExists() {
  // Found exactly as the loader finds it, so that existing and loadable never disagree, also
  // where the whole path would be too long to name at once.
  const std::optional<FilePlace> place = FindOwnFilePlace(SaveFilePath());
  return place && place->exists;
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

namespace {
const TOutline* newBabyList = nullptr;
}  // namespace

void SetNewBabyList(const TOutline* list) { newBabyList = list; }

void ReadSaveLines(int lastLine) {
  TOutline& lines = Form1->Outline1;
  try {
    LoadLines(lines, SaveFilePath());
  } catch (const EUnsafePlace&) {
    // A new baby named where nothing may be written was never written: it comes from the dialog.
    if (BabyState.LoadPending != Text("Yes") || !newBabyList) throw;
    lines = *newBabyList;
  }

  static const Text kDefaultName = Big5("寶寶");
  struct Number {
    std::int16_t* field;
    std::size_t keptBytes;
  };
  const Number numbers[] = {{&BabyState.AgeTicks, 5}, {&BabyState.Health, 3}, {&BabyState.Food, 3},
                            {&BabyState.Comfort, 3}, {&BabyState.Satisfaction, 3}};
  // Each line is stored before the next is read, so a failure keeps the earlier lines' values.
  for (int k = 1; k <= lastLine; ++k) {
    if (k <= 5) {
      *numbers[k - 1].field = ReadInteger(lines.Line(k).Left(numbers[k - 1].keptBytes));
    } else if (k == 6) {
      BabyState.BabyName = lines.Line(6).Left(8);
    } else if (k == 7) {
      BabyState.SpeedSetting = lines.Line(7).Left(6);
    }
  }
  // Only once every line is in: a load that fails on line 7 keeps the name as it was read.
  if (BabyState.BabyName.Length() < 2) BabyState.BabyName = kDefaultName;
}
