#pragma once
// Files of the player's own: folders that nobody else may write into, files replaced as a whole
// so that a fault or a kill never leaves half of one, and the clean-up of what a killed
// replacement left behind. Whatever stands in a folder that others could change, or belongs to
// someone else, is neither followed, read nor written: such a place is refused with EUnsafePlace.
//
// A path is followed one name at a time through descriptors, never by its whole text, so that
// no name can be swapped between a check and its use and no path is too long to follow. Every
// link on the way must be the player's own (or the system's: root's) and stand in a folder
// of theirs (or root's) that nobody else may write into (no group or other write right, sticky
// or not); at most 40 links are followed. Real folders on the way are not judged: only the
// place reached is, and where it holds a file, the folder that holds it.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "files/Errors.h"

// Refused because someone other than the player owns it or may write into it. The message names it.
class EUnsafePlace : public Exception {
 public:
  using Exception::Exception;
};

// The calls with which a replacement reaches the disk, behind one seam so that a test can see
// them and make them fail. The system's own are the default.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t Write(int fd, const void* bytes, std::size_t count);
  virtual int Sync(int fd);
  virtual int Rename(int folder, const char* from, const char* to);
  virtual int ChangeMode(int fd, mode_t mode);
  // flock(2), for the lock of the one running Lumio.
  virtual int Lock(int fd, int operation);
};
FileCalls& CurrentFileCalls();
// nullptr puts the system's calls back.
void UseFileCalls(FileCalls* calls);

// A descriptor closed on every way out.
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : fd_(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
  // The result of close(), which reports a write that failed late on some file systems.
  int Close();

 private:
  int fd_;
};

// The refusals' texts, each naming the place.
std::string NotYoursText(const std::string& path);
std::string OthersMayWriteText(const std::string& path);

// Opens the folder at path for reading, found as FindOwnFilePlace finds a file's folder: the
// player's own, with nobody else allowed to write into it. Raises EUnsafePlace; an invalid
// handle, errno set, when it cannot be opened (nothing there, no folder, no rights).
FileHandle OpenOwnFolder(const std::string& path);

// Creates the folder at path and every missing folder on the way to it, each mode 0700, one
// name at a time; a link that leads nowhere is not made to lead somewhere. Returns 0, or errno
// with failedAt the folder that could not be made or reached. Raises EUnsafePlace.
int MakeFolders(const std::string& path, std::string& failedAt);

// Makes the folder at path (a link of the player's own to one too) private: the player's own,
// mode 0700, so that nobody else can put anything into it. Raises EUnsafePlace when it is
// someone else's, or when others may write into it and that cannot be undone; returns errno
// when it cannot be looked at (0 when it is private now).
int MakeFolderPrivate(const std::string& path);

// The file a path leads to: the folder that really holds it, opened and found to be the player's
// own with nobody else allowed to write into it, and its name there. Through a link of the
// player's own the place is where the link leads; the file itself, when it exists, is an
// ordinary file of the player's own. Raises EUnsafePlace; nullopt when the place cannot be used
// for another reason (no such folder, a FIFO or a folder in the file's place, a broken link).
struct FilePlace {
  FileHandle folder;
  std::string folderPath;
  std::string name;
  bool exists = false;
  mode_t mode = 0;  // the existing file's rights
};
std::optional<FilePlace> FindOwnFilePlace(const std::string& path);

// Opens the ordinary file at path for reading, found as FindOwnFilePlace finds it; no FIFO or
// device is ever opened. Raises EUnsafePlace; an invalid handle when it cannot be opened.
FileHandle OpenOwnFileForReading(const std::string& path);

// Opens the file of a place FindOwnFilePlace found for reading and writing, or creates it (mode
// 0600, never through a link) when the place holds none and create is set; created tells which.
// No FIFO or device is ever opened. An invalid handle, errno set, when it cannot be.
FileHandle OpenOwnFileForUpdate(const FilePlace& place, bool create, bool& created);

// Writes every byte through the seam, the file-size signal held back; false (errno set) when
// not all could be written.
bool WriteAllBytes(int fd, std::string_view bytes);

enum class Replaced { Done, CannotCreate, CannotWrite };
// Replaces the file at path by bytes as a whole: they go into a temporary file beside it, which
// is synced and then renamed over it, and the rename is synced too, so that a fault, a kill or
// a power cut leaves the earlier file or the new one, never a part. A file's rights are kept;
// a read-only one is left alone. Raises EUnsafePlace.
Replaced ReplaceFileWhole(const std::string& path, std::string_view bytes);

// Removes the temporary files that replacements of the file at path cut short by a kill left in
// the folder it is written into: only ordinary files of the player's own with exactly the form
// of those names. Quietly does nothing when that folder cannot be used.
void RemoveLeftoverTemporaryFiles(const std::string& path);
// Whether name is the name of a temporary file of a replacement of the file named target.
bool IsTemporaryNameFor(std::string_view name, std::string_view target);
