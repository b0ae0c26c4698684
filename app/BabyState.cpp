#include "app/BabyState.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "app/MainWindow.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Errors.h"
#include "toolkit/PrivateFiles.h"

TBabyState BabyState;

Text AssetPath(const Text& name) { return BabyState.WorkDir + name; }

void ShowPicture(const Text& name) {
  Form1->Animated1->BitMap() = LoadBitmapFile(AssetPath(name).Bytes());
  Form1->Animated1->SetPlay(true);
}

void Say(const Text& text) { Form1->Banner1->SetScrollText(text); }

void PlaySoundAlways(const Text& name) {
  Form1->MediaPlayer1.FileName = AssetPath(name).Bytes();
  Form1->MediaPlayer1.Open();
  Form1->MediaPlayer1.Play();
}

void PlaySound(const Text& name) {
  if (!BabyState.SoundOn) return;
  PlaySoundAlways(name);
}

std::string DataFolderPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/TAVEN";
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
    case ENAMETOOLONG: return io_code::kInvalidFilename;
    default: return error;
  }
}

// Creates path and any missing parent, like mkdir -p, each private to the player.
void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (!IsFolder(part) && mkdir(part.c_str(), 0700) != 0 && !(errno == EEXIST && IsFolder(part))) {
      throw EInOutError(InOutCodeFor(errno));
    }
    if (slash == std::string::npos) return;
  }
}

}  // namespace

void EnsureDataFolder(DataFolderCaller) {
  // Creating by absolute path keeps the current folder, so a later restart still finds the assets.
  const std::string folder = DataFolderPath();
  if (!IsFolder(folder)) MakeFolders(folder);
  // Made or found, it is the player's alone before anything is read or written in it.
  if (const int error = MakeFolderPrivate(folder); error != 0) throw EInOutError(InOutCodeFor(error));
}
