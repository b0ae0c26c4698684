#include "toolkit/PrivateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

FileCalls systemCalls;
FileCalls* currentCalls = &systemCalls;

// ".<name>.lumio-save-" and 16 lowercase hex digits: hidden, and no name a player would choose.
constexpr std::string_view kTemporaryMark = ".lumio-save-";
constexpr std::size_t kTemporaryDigits = 16;

bool IsOwn(const struct stat& info) { return info.st_uid == geteuid(); }
bool OthersMayWrite(const struct stat& info) { return (info.st_mode & 022) != 0; }

// The folder and the name of a path; a bare name is in the current folder.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// Opens the folder at path, also through a link of the player's own. Raises EUnsafePlace when
// the folder is someone else's or others may write into it; invalid when it cannot be opened.
FileHandle OpenOwnFolder(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return FileHandle();
  if (S_ISLNK(info.st_mode) && !IsOwn(info)) throw EUnsafePlace(NotYoursText(path));
  FileHandle folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid() || fstat(folder.Get(), &info) != 0) return FileHandle();
  if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(path));
  if (OthersMayWrite(info)) throw EUnsafePlace(OthersMayWriteText(path));
  return folder;
}

std::string RandomDigits() {
  std::uint64_t value = 0;
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    static std::uint64_t counter = 0;
    value = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
            (static_cast<std::uint64_t>(getpid()) << 40) ^ ++counter * 0x9E3779B97F4A7C15ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits(kTemporaryDigits, '0');
  for (char& digit : digits) {
    digit = kHex[value & 15];
    value >>= 4;
  }
  return digits;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A write past the file-size limit raises SIGXFSZ, whose default ends the program. Held back
// while a replacement writes, the write fails with EFBIG instead, and a signal it left pending is
// taken away before it is let through again. (The program ignores the signal anyway.)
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


// The new version of a file, beside it in the same folder under a name of its own; removed
// again unless it replaced the file.
class TemporaryFile {
 public:
  TemporaryFile(int folder, const std::string& target) : folder_(folder), target_(target) {
    for (int attempt = 0; attempt < 100 && !file_.Valid(); ++attempt) {
      name_ = "." + target + std::string(kTemporaryMark) + RandomDigits();
      file_ = FileHandle(openat(folder, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!file_.Valid() && errno != EEXIST) break;
    }
    if (!file_.Valid()) name_.clear();
  }
  ~TemporaryFile() {
    file_.Close();
    if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Created() const { return file_.Valid(); }
  int Handle() const { return file_.Get(); }
  int Close() { return file_.Close(); }
  bool ReplaceTarget() {
    if (CurrentFileCalls().Rename(folder_, name_.c_str(), target_.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  int folder_;
  std::string target_;
  std::string name_;
  FileHandle file_;
};

}  // namespace

ssize_t FileCalls::Write(int fd, const void* bytes, std::size_t count) { return write(fd, bytes, count); }
int FileCalls::Sync(int fd) { return fsync(fd); }
int FileCalls::Rename(int folder, const char* from, const char* to) { return renameat(folder, from, folder, to); }

FileCalls& CurrentFileCalls() { return *currentCalls; }
void UseFileCalls(FileCalls* calls) { currentCalls = calls ? calls : &systemCalls; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FileHandle::Close() {
  int result = 0;
  if (fd_ >= 0) result = close(fd_);
  fd_ = -1;
  return result;
}

std::string NotYoursText(const std::string& path) {
  return "「" + path + "」屬於別的使用者,Lumio 不會在那裡讀寫寶寶的資料";
}

std::string OthersMayWriteText(const std::string& path) {
  return "「" + path + "」別人也能寫入,Lumio 不會在那裡讀寫寶寶的資料";
}

int MakeFolderPrivate(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno;
  if (S_ISLNK(info.st_mode) && !IsOwn(info)) throw EUnsafePlace(NotYoursText(path));
  FileHandle folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return errno;
  if (fstat(folder.Get(), &info) != 0) return errno;
  if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(path));
  if ((info.st_mode & 077) == 0) return 0;
  // Through the descriptor: the folder that was checked is the one made private.
  if (fchmod(folder.Get(), info.st_mode & 07700) != 0 && OthersMayWrite(info)) {
    throw EUnsafePlace(OthersMayWriteText(path));
  }
  return 0;
}

std::optional<FilePlace> FindOwnFilePlace(const std::string& path) {
  auto [folderPath, name] = Split(path);
  if (!IsPlainName(name)) return std::nullopt;
  FilePlace place{OpenOwnFolder(folderPath), folderPath, name};
  if (!place.folder.Valid()) return std::nullopt;
  struct stat info {};
  if (fstatat(place.folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return place;
    return std::nullopt;
  }
  std::string shown = path;
  if (S_ISLNK(info.st_mode)) {
    if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(path));
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return std::nullopt;
    shown = resolved;
    auto [targetFolder, targetName] = Split(shown);
    place = FilePlace{OpenOwnFolder(targetFolder), targetFolder, targetName};
    if (!place.folder.Valid() || fstatat(place.folder.Get(), targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(shown));
  place.exists = true;
  place.mode = info.st_mode & 07777;
  return place;
}

FileHandle OpenOwnFileForReading(const std::string& path) {
  const std::optional<FilePlace> place = FindOwnFilePlace(path);
  if (!place || !place->exists) return FileHandle();
  // Non-blocking and checked again once open, in case the file was swapped for a FIFO in between.
  FileHandle file(
      openat(place->folder.Get(), place->name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  struct stat info {};
  if (!file.Valid() || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileHandle();
  return file;
}

bool WriteAllBytes(int fd, std::string_view bytes) {
  FileSizeSignalHeld held;
  while (!bytes.empty()) {
    const ssize_t written = CurrentFileCalls().Write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

FileHandle OpenOwnFileForUpdate(const FilePlace& place, bool create, bool& created) {
  created = false;
  if (!place.exists && !create) {
    errno = ENOENT;
    return FileHandle();
  }
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | (place.exists ? 0 : O_CREAT | O_EXCL);
  FileHandle file(openat(place.folder.Get(), place.name.c_str(), flags, 0600));
  if (!file.Valid()) return file;
  // Checked again once open, in case the file was swapped for something else in between.
  struct stat info {};
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || !IsOwn(info)) {
    errno = EINVAL;
    return FileHandle();
  }
  created = !place.exists;
  return file;
}

Replaced ReplaceFileWhole(const std::string& path, std::string_view bytes) {
  const std::optional<FilePlace> place = FindOwnFilePlace(path);
  if (!place) return Replaced::CannotCreate;
  const int folder = place->folder.Get();
  // A read-only file stays as it is, although the folder would let it be replaced.
  if (place->exists && faccessat(folder, place->name.c_str(), W_OK, 0) != 0) return Replaced::CannotCreate;

  TemporaryFile temporary(folder, place->name);
  if (!temporary.Created()) return Replaced::CannotCreate;
  const mode_t mode = place->exists ? place->mode : 0666 & ~CurrentUmask();
  if (fchmod(temporary.Handle(), mode) != 0) return Replaced::CannotCreate;
  if (!WriteAllBytes(temporary.Handle(), bytes) || CurrentFileCalls().Sync(temporary.Handle()) != 0 ||
      temporary.Close() != 0) {
    return Replaced::CannotWrite;
  }
  if (!temporary.ReplaceTarget()) return Replaced::CannotCreate;
  // Makes the rename itself last through a power cut; a folder that cannot be synced changes nothing.
  CurrentFileCalls().Sync(folder);
  return Replaced::Done;
}

bool IsTemporaryNameFor(std::string_view name, std::string_view target) {
  const std::size_t prefixSize = 1 + target.size() + kTemporaryMark.size();
  if (name.size() != prefixSize + kTemporaryDigits || name[0] != '.' || name.substr(1, target.size()) != target ||
      name.substr(1 + target.size(), kTemporaryMark.size()) != kTemporaryMark) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefixSize), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
  std::optional<FilePlace> place;
  try {
    place = FindOwnFilePlace(path);
  } catch (const EUnsafePlace&) {
    return;  // the save's own refusal tells the player
  }
  if (!place) return;
  const int folder = place->folder.Get();
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* listing = fdopendir(listed);
  if (!listing) {
    close(listed);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (!IsTemporaryNameFor(entry->d_name, place->name)) continue;
    struct stat info {};
    // Only files of the player's own: a link or a folder of that name is not one of ours.
    if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) && IsOwn(info)) {
      unlinkat(folder, entry->d_name, 0);
    }
  }
  closedir(listing);
}
