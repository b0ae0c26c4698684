#include "store/SaveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/BabyState.h"
#include "app/MainWindow.h"
#include "toolkit/Errors.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
// A line must end within this many bytes from its start; the program writes far shorter ones.
constexpr std::size_t kLongestLine = 4096;
// The line list holds at most this many items, as the outline's list always could; a file of
// millions of short lines would otherwise fill the memory before any reader saw line 1.
constexpr int kMostLines = 16380;

// Closes the descriptor on every way out, errors included.
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : fd_(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // The result of close(), which reports a write that failed late (on some file systems).
  int Close() {
    int result = 0;
    if (fd_ >= 0) result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool IsOrdinaryFile(const struct stat& info) { return S_ISREG(info.st_mode); }

// Only an ordinary file is read: a FIFO would block the open or the first read for ever, and a
// device can deliver bytes without end. The file is checked before it is opened, so that no
// device is even opened, and again after, in case it was swapped in between.
FileHandle OpenForReading(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !IsOrdinaryFile(info)) throw EFOpenError("Cannot open file " + path);
  FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.Valid() || fstat(file.Get(), &info) != 0 || !IsOrdinaryFile(info)) {
    throw EFOpenError("Cannot open file " + path);
  }
  return file;
}

[[noreturn]] void CannotCreate(const std::string& path) { throw EFCreateError("Cannot create file " + path); }

// Where a save to path really goes: path itself when it is an ordinary file or does not exist yet,
// or the ordinary file its links lead to. Anything else (a folder, a device, a FIFO, a link to one
// of these or a link that leads nowhere) is refused, since replacing it would destroy it.
std::string SaveTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return path;
    CannotCreate(path);
  }
  if (IsOrdinaryFile(info)) return path;
  if (!S_ISLNK(info.st_mode)) CannotCreate(path);
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved) || stat(resolved, &info) != 0 || !IsOrdinaryFile(info)) CannotCreate(path);
  return resolved;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// "<name>.XXXXXX", the names the temporary files of a save take (older builds' ones too).
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A write past the file-size limit raises SIGXFSZ, whose default ends the program. Held back
// while a save writes, the write fails with EFBIG instead, and a signal it left pending is taken
// away before it is let through again.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &saved_);
  }
  ~FileSizeSignalHeld() {
    if (!sigismember(&saved_, SIGXFSZ)) {
      sigset_t pending;
      const timespec now{};
      while (sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) && sigtimedwait(&signal_, nullptr, &now) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t signal_{};
  sigset_t saved_{};
};

bool WriteAll(int fd, std::string_view bytes) {
  FileSizeSignalHeld held;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The new version of a file, beside it in the same folder; removed again unless it replaced the file.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : target_(target), name_(target + ".XXXXXX") {
    file_ = FileHandle(mkostemp(name_.data(), O_CLOEXEC));
    if (!file_.Valid()) name_.clear();
  }
  ~TemporaryFile() {
    file_.Close();
    if (!name_.empty()) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Created() const { return file_.Valid(); }
  int Handle() const { return file_.Get(); }
  int Close() { return file_.Close(); }
  bool ReplaceTarget() {
    if (rename(name_.c_str(), target_.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  std::string target_;
  std::string name_;
  FileHandle file_;
};

// Makes the rename itself last through a power cut; a folder that cannot be synced changes nothing.
void SyncFolderOf(const std::string& file) {
  const std::string folder = file.substr(0, file.rfind('/'));
  FileHandle handle(open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.Valid()) fsync(handle.Get());
}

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
  FileHandle file = OpenForReading(path);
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

void WriteLines(const TOutline& list, const std::string& path) {
  const std::string bytes = SaveBytes(list);
  const std::string target = SaveTarget(path);
  struct stat existing {};
  const bool replacing = stat(target.c_str(), &existing) == 0;
  // A read-only file stays as it is, although the folder would let it be replaced.
  if (replacing && access(target.c_str(), W_OK) != 0) throw EFCreateError("Cannot create file " + path);

  // The new text goes into a file of its own beside the old one and replaces it only once it is
  // whole on disk, so a failure or a kill at any moment leaves the earlier file as it was.
  TemporaryFile temporary(target);
  if (!temporary.Created()) throw EFCreateError("Cannot create file " + path);
  const mode_t mode = replacing ? existing.st_mode & 07777 : 0666 & ~CurrentUmask();
  if (fchmod(temporary.Handle(), mode) != 0) throw EFCreateError("Cannot create file " + path);
  if (!WriteAll(temporary.Handle(), bytes) || fsync(temporary.Handle()) != 0 || temporary.Close() != 0) {
    throw EWriteError("Stream write error");
  }
  if (!temporary.ReplaceTarget()) throw EFCreateError("Cannot create file " + path);
  SyncFolderOf(target);
}

void RemoveLeftoverSaveFiles() {
  std::string target;
  try {
    target = SaveTarget(SaveFilePath());
  } catch (const Exception&) {
    return;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = target.substr(0, slash);
  const std::string prefix = target.substr(slash + 1) + ".";
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!IsTemporaryName(name, prefix)) continue;
    const std::string leftover = folder + "/" + std::string(name);
    struct stat info {};
    // Only files: a link or a folder of that name is not one of ours.
    if (lstat(leftover.c_str(), &info) == 0 && IsOrdinaryFile(info)) unlink(leftover.c_str());
  }
  closedir(listing);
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
      BabyState.BabyName = lines.Line(6).Left(8);
    } else if (k == 7) {
      BabyState.SpeedSetting = lines.Line(7).Left(6);
    }
  }
  // Only once every line is in: a load that fails on line 7 keeps the name as it was read.
  if (BabyState.BabyName.Length() < 2) BabyState.BabyName = kDefaultName;
}

bool WriteAllHoldingFileSize(int fd, std::string_view bytes) { return WriteAll(fd, bytes); }

void SyncFolderOfFile(const std::string& file) { SyncFolderOf(file); }
