#include "game/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/Errors.h"
#include "files/PrivateFiles.h"

namespace {

// The home folder: HOME when it is an absolute path, else the one the system keeps for the user.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::string DataFolderPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else {
    // With no home at all (a user the system does not know, and no HOME) this is a folder in the
    // root, which the making of it then reports by name.
    std::string home = HomeFolder();
    while (!home.empty() && home.back() == '/') home.pop_back();
    base = home + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/TAVEN";
}

namespace {

int InOutCodeFor(int error) {
  switch (error) {
    case ENOENT: return io_code::kInvalidFilename;
    case EEXIST:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS: return io_code::kAccessDenied;
    case ENOSPC:
    case EDQUOT: return io_code::kDiskFull;
    case EMFILE:
    case ENFILE: return io_code::kTooManyOpenFiles;
    case ENAMETOOLONG:
    case ELOOP: return io_code::kInvalidFilename;
    default: return error;
  }
}

}  // namespace

void EnsureDataFolder(DataFolderCaller) {
  // Made by its absolute path, one folder at a time: the current folder stays where it is, so a
  // later restart still finds the assets.
  const std::string folder = DataFolderPath();
  std::string failedAt;
  if (const int error = MakeFolders(folder, failedAt); error != 0) throw EInOutError(InOutCodeFor(error), failedAt);
  // Made or found, it is the player's alone before anything is read or written in it.
  if (const int error = MakeFolderPrivate(folder); error != 0) throw EInOutError(InOutCodeFor(error), folder);
}

std::string DataFolderRefusal() {
  try {
    OpenOwnFolder(DataFolderPath());
  } catch (const EUnsafePlace& refused) {
    return refused.Message();
  }
  return {};
}
