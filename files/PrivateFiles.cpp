#include "files/PrivateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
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
#include <string_view>
#include <vector>

namespace {

FileCalls systemCalls;
FileCalls* currentCalls = &systemCalls;

// ".<name>.lumio-save-" and 16 lowercase hex digits: hidden, and no name a player would choose.
constexpr std::string_view kTemporaryMark = ".lumio-save-";
constexpr std::size_t kTemporaryDigits = 16;

bool IsOwn(const struct stat& info) { return info.st_uid == geteuid(); }
// A link, or the folder that holds one, may also be the system's: root could change anything on
// the way anyway.
bool IsTrustedLink(const struct stat& info) { return IsOwn(info) || info.st_uid == 0; }
bool OthersMayWrite(const struct stat& info) { return (info.st_mode & 022) != 0; }

// As the kernel bounds a path's links.
constexpr int kMostLinks = 40;

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// Paths as they are shown: "" stands for the root, "." for the current folder.
std::string Shown(const std::string& folder) { return folder.empty() ? "/" : folder; }
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder + "/" + name;
}
std::string ParentOf(const std::string& folder) {
  if (folder == "." || folder == ".." || folder.ends_with("/..")) return Joined(folder, "..");
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  return folder.substr(0, slash);
}

FileHandle OpenPathOnly(int at, const char* name) {
  return FileHandle(openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Where a path leads, every link on the way followed and checked.
struct Reached {
  FileHandle folder;  // the folder that holds the last name (O_PATH)
  std::string folderShown;
  std::string name;  // the last name, no link; "." when the path ends in a folder
  FileHandle at;     // what stands there (O_PATH); invalid when nothing does
  struct stat info {};
  bool linked = false;  // the last name is where a link leads
  std::string Shown() const { return name == "." ? folderShown : Joined(folderShown, name); }
};

// Follows path one name at a time. With create, a missing folder on the way (and at the end)
// is made, mode 0700, unless a link's text names it: nothing is made where a link points. Raises EUnsafePlace for a
// link of someone else's or in a folder others may write into; nullopt, errno set and failedAt the place in question,
// when the way cannot be followed.
std::optional<Reached> Follow(const std::string& path, bool create = false, std::string* failedAt = nullptr) {
  auto fail = [&](int error, const std::string& place) -> std::optional<Reached> {
    if (failedAt) *failedAt = place;
    errno = error;
    return std::nullopt;
  };
  if (path.empty()) return fail(ENOENT, path);
  struct Name {
    std::string text;
    bool fromLink = false;  // a name of a link's text
  };
  std::vector<Name> pending;  // the names still to follow, the next one last
  auto take = [&pending](std::string_view text, bool fromLink) {
    std::vector<Name> names;
    for (std::size_t from = 0; from <= text.size();) {
      std::size_t slash = text.find('/', from);
      if (slash == std::string_view::npos) slash = text.size();
      const std::string_view name = text.substr(from, slash - from);
      if (!name.empty() && name != ".") names.push_back({std::string(name), fromLink});
      from = slash + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
  };
  const bool absolute = path[0] == '/';
  std::string shown = absolute ? "" : ".";
  FileHandle folder(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return fail(errno, Shown(shown));
  take(path, false);
  bool linked = false;
  int links = 0;
  while (!pending.empty()) {
    const Name name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    const std::string placeShown = name.text == ".." ? ParentOf(shown) : Joined(shown, name.text);
    FileHandle at = OpenPathOnly(folder.Get(), name.text.c_str());
    if (!at.Valid() && errno == ENOENT && create && !name.fromLink && name.text != "..") {
      if (mkdirat(folder.Get(), name.text.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno, Shown(placeShown));
      at = OpenPathOnly(folder.Get(), name.text.c_str());
    }
    if (!at.Valid()) {
      if (errno == ENOENT && last && !create && name.text != "..") {
        // Nothing there yet: the place of a file to be made.
        Reached reached;
        reached.folder = std::move(folder);
        reached.folderShown = Shown(shown);
        reached.name = name.text;
        reached.linked = linked || name.fromLink;
        return reached;
      }
      // A link that leads nowhere stands in the way of a folder to be made.
      return fail(errno == ENOENT && create && name.fromLink ? EEXIST : errno, Shown(placeShown));
    }
    struct stat info {};
    if (fstat(at.Get(), &info) != 0) return fail(errno, Shown(placeShown));
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMostLinks) return fail(ELOOP, placeShown);
      if (!IsTrustedLink(info)) throw EUnsafePlace(NotYoursText(placeShown));
      struct stat around {};
      if (fstat(folder.Get(), &around) != 0) return fail(errno, Shown(shown));
      // Whoever may write into the folder could put another link of the player's in its place.
      if (!IsTrustedLink(around)) throw EUnsafePlace(NotYoursText(Shown(shown)));
      if (OthersMayWrite(around)) throw EUnsafePlace(OthersMayWriteText(Shown(shown)));
      // Read through the descriptor: the text is that of the link just checked.
      char target[PATH_MAX];
      const ssize_t size = readlinkat(at.Get(), "", target, sizeof target);
      if (size < 0) return fail(errno, placeShown);
      if (size == 0 || static_cast<std::size_t>(size) == sizeof target) {
        return fail(size == 0 ? ENOENT : ENAMETOOLONG, placeShown);
      }
      if (target[0] == '/') {
        folder = FileHandle(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        shown.clear();
        if (!folder.Valid()) return fail(errno, "/");
      }
      if (last) linked = true;
      take(std::string_view(target, static_cast<std::size_t>(size)), true);
      continue;
    }
    if (last && name.text != "..") {
      Reached reached;
      reached.folder = std::move(folder);
      reached.folderShown = Shown(shown);
      reached.name = name.text;
      reached.at = std::move(at);
      reached.info = info;
      reached.linked = linked;
      return reached;
    }
    if (!S_ISDIR(info.st_mode)) return fail(ENOTDIR, Shown(placeShown));
    folder = std::move(at);
    shown = placeShown;
  }
  // The path, or the last link's text, ends in a folder already reached ("/", ".", "..").
  Reached reached;
  reached.folderShown = Shown(shown);
  reached.name = ".";
  reached.at = OpenPathOnly(folder.Get(), ".");
  if (!reached.at.Valid() || fstat(reached.at.Get(), &reached.info) != 0) return fail(errno, Shown(shown));
  reached.linked = linked;
  return reached;
}

// The folder that was reached, opened for reading, when it is the player's own and nobody else
// may write into it.
FileHandle OpenReachedFolder(const FileHandle& at, const struct stat& info, const std::string& shown) {
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return FileHandle();
  }
  if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(shown));
  if (OthersMayWrite(info)) throw EUnsafePlace(OthersMayWriteText(shown));
  // "." of the descriptor is the very folder that was checked, whatever its name is now.
  return FileHandle(openat(at.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
int FileCalls::ChangeMode(int fd, mode_t mode) { return fchmod(fd, mode); }
int FileCalls::Lock(int fd, int operation) { return flock(fd, operation); }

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

FileHandle OpenOwnFolder(const std::string& path) {
  std::optional<Reached> reached = Follow(path);
  if (!reached) return FileHandle();
  if (!reached->at.Valid()) {
    errno = ENOENT;
    return FileHandle();
  }
  return OpenReachedFolder(reached->at, reached->info, reached->Shown());
}

int MakeFolders(const std::string& path, std::string& failedAt) {
  failedAt.clear();
  const std::optional<Reached> reached = Follow(path, true, &failedAt);
  if (!reached) return errno;
  if (!S_ISDIR(reached->info.st_mode)) {
    failedAt = reached->Shown();
    return EEXIST;
  }
  return 0;
}

int MakeFolderPrivate(const std::string& path) {
  const std::optional<Reached> reached = Follow(path);
  if (!reached) return errno;
  if (!reached->at.Valid()) return ENOENT;
  const struct stat& info = reached->info;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(reached->Shown()));
  FileHandle folder(openat(reached->at.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return errno;
  if ((info.st_mode & 077) == 0) return 0;
  // Through the descriptor: the folder that was checked is the one made private.
  if (CurrentFileCalls().ChangeMode(folder.Get(), info.st_mode & 07700) != 0 && OthersMayWrite(info)) {
    throw EUnsafePlace(OthersMayWriteText(reached->Shown()));
  }
  return 0;
}

std::optional<FilePlace> FindOwnFilePlace(const std::string& path) {
  // The folder the path names is judged first, so that a refused folder is told as such
  // whatever stands in it.
  const std::size_t slash = path.rfind('/');
  if (!IsPlainName(slash == std::string::npos ? path : path.substr(slash + 1))) return std::nullopt;
  if (!OpenOwnFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash)).Valid()) {
    return std::nullopt;
  }
  std::optional<Reached> reached = Follow(path);
  if (!reached) return std::nullopt;
  if (!IsPlainName(reached->name)) {
    errno = EISDIR;
    return std::nullopt;
  }
  // A link that leads nowhere: nothing is made where it points.
  if (!reached->at.Valid() && reached->linked) {
    errno = ENOENT;
    return std::nullopt;
  }
  struct stat around {};
  if (fstat(reached->folder.Get(), &around) != 0) return std::nullopt;
  FilePlace place{OpenReachedFolder(reached->folder, around, reached->folderShown), reached->folderShown,
                  reached->name};
  if (!place.folder.Valid()) return std::nullopt;
  if (!reached->at.Valid()) return place;
  const struct stat& info = reached->info;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  if (!IsOwn(info)) throw EUnsafePlace(NotYoursText(reached->Shown()));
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
