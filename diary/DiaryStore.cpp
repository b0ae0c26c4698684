#include "diary/DiaryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/BabyState.h"
#include "store/SaveFile.h"

namespace diary {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Close() {
    const int result = fd_ >= 0 ? close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string Reason(int error) { return std::strerror(error); }

// Reads from the start, feeding the reader; false on a read error.
bool ReadAll(int fd, DiaryReader& reader) {
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    reader.Take(std::string_view(buffer, static_cast<std::size_t>(count)));
    if (reader.Damaged()) return true;
  }
}

// Only an ordinary file is read or written: a FIFO or a device in the diary's place is left alone.
// O_NONBLOCK keeps the open of a FIFO from waiting.
int OpenDiary(const std::string& path, bool create, bool& created) {
  created = false;
  struct stat before {};
  const bool existed = stat(path.c_str(), &before) == 0;
  if (existed && !S_ISREG(before.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  if (!existed && !create) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (existed ? 0 : O_CREAT | O_EXCL), 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  created = !existed;
  return fd;
}

}  // namespace

std::string DiaryFilePath() { return DataFolderPath() + "/Lumio.Diary"; }

bool DiaryStore::SetAside(std::int64_t now, std::string& asName) {
  const std::time_t seconds = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n < 100; ++n) {
    std::string name = path_ + ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    struct stat taken {};
    if (lstat(name.c_str(), &taken) == 0) continue;
    if (rename(path_.c_str(), name.c_str()) != 0) return false;
    SyncFolderOfFile(path_);
    asName = name;
    Forget();
    return true;
  }
  return false;
}

DiaryRead DiaryStore::Read(int keepEntriesOf, Outcome& outcome, std::int64_t now) {
  bool created = false;
  Descriptor file(OpenDiary(path_, false, created));
  if (!file.Valid()) {
    if (errno != ENOENT) outcome.failure = Reason(errno);
    return {};
  }
  DiaryReader reader(keepEntriesOf);
  if (!ReadAll(file.Get(), reader)) {
    outcome.failure = Reason(errno);
    return {};
  }
  DiaryRead read = reader.Finish();
  if (read.state == DiaryRead::State::Damaged) {
    file.Close();
    if (!SetAside(now, outcome.setAsideAs)) outcome.failure = Reason(errno);
    return {};
  }
  struct stat info {};
  if (fstat(file.Get(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) == read.goodEnd) {
    knownSize_ = info.st_size;
    knownDevice_ = info.st_dev;
    knownInode_ = info.st_ino;
    knownOpen_ = read.OpenBaby() != nullptr;
    if (knownOpen_) {
      knownOpenBaby_ = *read.OpenBaby();
      knownOpenBaby_.entries.clear();
    }
  }
  return read;
}

DiaryStore::Outcome DiaryStore::Append(const std::function<std::string(const Baby* open)>& batch,
                                       std::int64_t now) {
  Outcome outcome;
  bool created = false;
  auto failed = [&](int error) {
    outcome.failure = Reason(error);
    Forget();
    return outcome;
  };
  auto file = std::make_unique<Descriptor>(OpenDiary(path_, true, created));
  if (!file->Valid()) return failed(errno);

  struct stat info {};
  if (fstat(file->Get(), &info) != 0) return failed(errno);
  std::uint64_t goodEnd = 0;
  bool fresh = false;
  Baby open;
  bool hasOpen = false;
  if (knownSize_ >= 0 && info.st_size == knownSize_ && info.st_dev == knownDevice_ && info.st_ino == knownInode_) {
    goodEnd = static_cast<std::uint64_t>(knownSize_);
    hasOpen = knownOpen_;
    open = knownOpenBaby_;
  } else {
    DiaryReader reader(DiaryReader::kKeepNone);
    if (!ReadAll(file->Get(), reader)) return failed(errno);
    DiaryRead read = reader.Finish();
    if (read.state == DiaryRead::State::Damaged) {
      file->Close();
      if (!SetAside(now, outcome.setAsideAs)) return failed(errno);
      file = std::make_unique<Descriptor>(OpenDiary(path_, true, created));
      if (!file->Valid()) return failed(errno);
      read = DiaryRead{};
    }
    fresh = read.state == DiaryRead::State::Fresh;
    goodEnd = read.goodEnd;
    if (const Baby* baby = read.OpenBaby()) {
      open = *baby;
      hasOpen = true;
    }
  }

  const std::string records = batch(hasOpen ? &open : nullptr);
  const std::string bytes = (fresh ? HeaderLine() : std::string()) + records;
  const off_t start = static_cast<off_t>(goodEnd);
  // A batch cut short earlier is cut away, so that this one follows the last save's.
  if ((fstat(file->Get(), &info) != 0 || info.st_size != start) && ftruncate(file->Get(), start) != 0) {
    return failed(errno);
  }
  if (lseek(file->Get(), start, SEEK_SET) != start) return failed(errno);
  if (!WriteAllHoldingFileSize(file->Get(), bytes) || fsync(file->Get()) != 0) {
    const int error = errno;
    // Without its SAVE the part written would not count anyway; cut away, it need not be read past.
    if (ftruncate(file->Get(), start) == 0) fsync(file->Get());
    return failed(error);
  }
  if (file->Close() != 0) return failed(errno);
  if (created) SyncFolderOfFile(path_);

  // What this run now knows of the file, so that the next save need not read it again: the batch
  // read after the open baby's beginning tells whose diary is open now.
  struct stat after {};
  const DiaryRead batchRead =
      ReadDiary(HeaderLine() + (hasOpen ? BeginningLine(open.beginning) : std::string()) + records,
                DiaryReader::kKeepNone);
  if (stat(path_.c_str(), &after) == 0 && after.st_size == start + static_cast<off_t>(bytes.size()) &&
      batchRead.state == DiaryRead::State::Whole) {
    knownSize_ = after.st_size;
    knownDevice_ = after.st_dev;
    knownInode_ = after.st_ino;
    knownOpen_ = batchRead.OpenBaby() != nullptr;
    if (knownOpen_) knownOpenBaby_ = *batchRead.OpenBaby();
  } else {
    Forget();
  }
  outcome.written = true;
  return outcome;
}

}  // namespace diary
