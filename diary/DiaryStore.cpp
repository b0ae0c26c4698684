#include "diary/DiaryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "game/DataFolder.h"
#include "files/PrivateFiles.h"

namespace diary {

namespace {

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

// The diary, found as the save is: in a folder of the player's own that nobody else may write
// into, an ordinary file of theirs (a link of theirs to one too); a FIFO, a device or a folder
// in its place is left alone.
struct OpenedDiary {
  std::optional<FilePlace> place;
  FileHandle file;
  bool created = false;
  std::string failure;  // why it could not be opened; empty when there is just no diary yet
};

OpenedDiary OpenDiary(const std::string& path, bool create) {
  OpenedDiary opened;
  try {
    errno = 0;
    opened.place = FindOwnFilePlace(path);
  } catch (const EUnsafePlace& refused) {
    opened.failure = refused.Message();
    return opened;
  }
  if (!opened.place) {
    // No data folder yet is no diary yet, unless one is to be written.
    if (errno != ENOENT || create) opened.failure = Reason(errno != 0 ? errno : EINVAL);
    return opened;
  }
  if (!opened.place->exists && !create) return opened;
  opened.file = OpenOwnFileForUpdate(*opened.place, create, opened.created);
  if (!opened.file.Valid()) opened.failure = Reason(errno);
  return opened;
}

}  // namespace

std::string DiaryFilePath() { return DataFolderPath() + "/Lumio.Diary"; }

bool DiaryStore::SetAside(const FilePlace& place, std::int64_t now, std::string& asName) {
  const std::time_t seconds = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const int folder = place.folder.Get();
  for (int n = 1; n < 100; ++n) {
    const std::string name = place.name + ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    struct stat taken {};
    if (fstatat(folder, name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (CurrentFileCalls().Rename(folder, place.name.c_str(), name.c_str()) != 0) return false;
    CurrentFileCalls().Sync(folder);
    asName = place.folderPath + "/" + name;
    Forget();
    return true;
  }
  errno = EEXIST;
  return false;
}

DiaryRead DiaryStore::Read(int keepEntriesOf, Outcome& outcome, std::int64_t now) {
  OpenedDiary opened = OpenDiary(path_, false);
  FileHandle& file = opened.file;
  if (!file.Valid()) {
    outcome.failure = opened.failure;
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
    if (!SetAside(*opened.place, now, outcome.setAsideAs)) outcome.failure = Reason(errno);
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
  auto failed = [&](int error) {
    outcome.failure = Reason(error);
    Forget();
    return outcome;
  };
  OpenedDiary opened = OpenDiary(path_, true);
  if (!opened.file.Valid()) {
    outcome.failure = opened.failure;
    Forget();
    return outcome;
  }
  FileHandle* file = &opened.file;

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
      if (!SetAside(*opened.place, now, outcome.setAsideAs)) return failed(errno);
      opened = OpenDiary(path_, true);
      file = &opened.file;
      if (!file->Valid()) {
        outcome.failure = opened.failure;
        Forget();
        return outcome;
      }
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
  if (!WriteAllBytes(file->Get(), bytes) || CurrentFileCalls().Sync(file->Get()) != 0) {
    const int error = errno;
    // Without its SAVE the part written would not count anyway; cut away, it need not be read past.
    if (ftruncate(file->Get(), start) == 0) CurrentFileCalls().Sync(file->Get());
    return failed(error);
  }
  if (file->Close() != 0) return failed(errno);
  // A new file's name lasts through a power cut too.
  if (opened.created) CurrentFileCalls().Sync(opened.place->folder.Get());

  // What this run now knows of the file, so that the next save need not read it again: the batch
  // read after the open baby's beginning tells whose diary is open now.
  struct stat after {};
  const DiaryRead batchRead =
      ReadDiary(HeaderLine() + (hasOpen ? BeginningLine(open.beginning) : std::string()) + records,
                DiaryReader::kKeepNone);
  // Through the folder it was written in, as the write went: never the whole path once more.
  if (fstatat(opened.place->folder.Get(), opened.place->name.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 &&
      after.st_size == start + static_cast<off_t>(bytes.size()) &&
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
