#include "store/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "app/BabyState.h"
#include "app/Unit20.h"
#include "toolkit/Errors.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
// A line must end within this many bytes from its start; the program writes far shorter ones.
constexpr std::size_t kLongestLine = 4096;

// The file's bytes up to a Ctrl-Z, which ends the text.
std::string ReadText(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) throw EFOpenError("Cannot open file " + path);

  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0) {
      close(fd);
      throw EStreamError("Stream read error");
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  close(fd);
  if (auto end = bytes.find(kCtrlZ); end != std::string::npos) bytes.resize(end);
  return bytes;
}

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// Appends one read line with the depth its leading blanks give it.
void AppendLine(TOutline& list, std::string_view line) {
  line = line.substr(0, Text::kMaxBytes);
  std::size_t blanks = 0;
  while (blanks < line.size() && IsBlank(line[blanks])) ++blanks;
  const std::size_t previousDepth = list.Count() == 0 ? 0 : list.ItemAt(list.Count()).depth;
  if (blanks >= previousDepth + 2) throw EOutlineError("File load error");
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

void LoadLines(TOutline& list, const std::string& path) {
  const std::string text = ReadText(path);
  list.Clear();
  std::size_t start = 0;
  while (start < text.size()) {
    // Any line end counts for the length limit, so a file with lone CR ends reads like one with LF.
    std::size_t end = text.find_first_of("\r\n", start);
    const std::size_t lineEnd = end == std::string::npos ? text.size() : end;
    if (lineEnd - start >= kLongestLine) throw EStreamError("Line too long");
    AppendLine(list, std::string_view(text).substr(start, lineEnd - start));
    if (end == std::string::npos) break;
    start = end + 1;
    if (text[end] == kCr && start < text.size() && text[start] == kLf) ++start;
  }
}

void WriteLines(const TOutline& list, const std::string& path) {
  QByteArray bytes;
  for (const TOutline::Item& item : list.Items()) {
    bytes.append(QByteArray(item.depth - 1, '\t'));
    bytes.append(item.text.Bytes().data(), static_cast<qsizetype>(item.text.Length()));
    bytes.append("\r\n");
  }
  // The old file is replaced only once the new one is whole on disk; an uncommitted
  // QSaveFile removes its temporary file.
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  // Unbuffered, and synced here: QSaveFile's commit ignores a failing flush and fsync and would
  // rename a cut file over the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw EFCreateError("Cannot create file " + path);
  if (file.write(bytes) != bytes.size() || !file.flush() || fsync(file.handle()) != 0) {
    file.cancelWriting();
    throw EWriteError("Stream write error");
  }
  if (!file.commit()) {
    if (file.error() == QFileDevice::WriteError) throw EWriteError("Stream write error");
    throw EFCreateError("Cannot create file " + path);
  }
}

bool SaveFileExists() {
  // Exactly the name the loader reads, so that existing and loadable never disagree.
  struct stat info {};
  return stat(SaveFilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

void ReadSaveLines(int lastLine) {
  TOutline& lines = Form1->Outline1;
  LoadLines(lines, SaveFilePath());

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
      Text name = lines.Line(6).Left(8);
      BabyState.BabyName = name.Length() < 2 ? kDefaultName : name;
    } else if (k == 7) {
      BabyState.SpeedSetting = lines.Line(7).Left(6);
    }
  }
}
