#include "app/Desktop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "assets/BuiltPictures.h"
#include "assets/Catalogue.h"
#include "game/SaveFile.h"
#include "toolkit/Application.h"
#include "files/Errors.h"
#include "files/PrivateFiles.h"

namespace fs = std::filesystem;

namespace desktop {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// A platform list such as "wayland;xcb" asks for Wayland first.
bool NamesWayland(std::string_view platforms) { return platforms.substr(0, 7) == "wayland"; }

// Only X11 asked for ("xcb", or a list of nothing else): Qt would abort when there is none.
bool NamesOnlyX11(std::string_view platforms) {
  while (!platforms.empty()) {
    const std::size_t end = platforms.find(';');
    if (platforms.substr(0, end) != "xcb") return false;
    if (end == std::string_view::npos) return true;
    platforms.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

// Qt aborts with a toolkit message when it finds no display; say it in one line instead.
bool PrepareDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Another platform chosen on purpose (offscreen, vnc, xcb) is kept; Wayland is not, since
  // there the window could neither place itself in the corner nor stay on top.
  if (platform && *platform && !NamesWayland(platform) && !NamesOnlyX11(platform)) return true;
  if (!Set("DISPLAY")) {
    const bool wayland = Set("WAYLAND_DISPLAY") || (platform && NamesWayland(platform));
    std::fputs(wayland ? "Lumio: no X display found (DISPLAY is not set); Lumio needs XWayland on Wayland.\n"
                       : "Lumio: no display found (DISPLAY is not set); start Lumio on a graphical desktop.\n",
               stderr);
    return false;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = connection && !xcb_connection_has_error(connection);
  if (connection) xcb_disconnect(connection);
  if (!reachable) {
    std::fprintf(stderr, "Lumio: cannot open the display %s; start Lumio on a graphical desktop.\n",
                 std::getenv("DISPLAY"));
    return false;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

std::string ExecutableFolder() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : executable.parent_path().string();
}

std::string AssetFolderFor(const std::string& executableFolder) {
  if (executableFolder.empty()) return {};
  const fs::path folder(executableFolder);
  for (const fs::path& candidate : {folder, folder / LUMIO_ASSETS_FROM_BIN}) {
    std::error_code error;
    if (fs::is_regular_file(candidate / FileName(Picture::Stork), error)) return candidate.lexically_normal().string();
  }
  return {};
}

void EnterAssetFolder() {
  const std::string folder = AssetFolderFor(ExecutableFolder());
  if (folder.empty()) return;  // the first picture's error then names the folder it looked in
  if (chdir(folder.c_str()) != 0) std::perror("Lumio: cannot enter the folder of its pictures");
}

void LoadQtTranslation(QApplication& application) {
  // The game's interface is Chinese whatever the system's language, and so are Qt's own texts.
  auto* translator = new QTranslator(&application);
  if (translator->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

void SetApplicationIcon() {
  QIcon icon;
  for (int size : art::kWindowIconSizes) icon.addPixmap(QPixmap::fromImage(art::BuiltAppIcon(size)));
  QApplication::setWindowIcon(icon);
}

InstanceLock::InstanceLock(const std::string& dataFolder) {
  // The folder itself, not a file in it: nothing a player or anyone else puts at some name in
  // the folder (a folder, a FIFO, a link, an unreadable file) can stand in for it.
  FileHandle folder;
  try {
    folder = OpenOwnFolder(dataFolder);
  } catch (const EUnsafePlace&) {
    errno = EACCES;
  }
  if (!folder.Valid()) {
    error_ = errno;
    return;
  }
  if (CurrentFileCalls().Lock(folder.Get(), LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    fd_ = folder.Release();  // kept open: the lock lasts as long as the descriptor
    return;
  }
  error_ = errno;
  state_ = errno == EWOULDBLOCK ? State::HeldByAnother : State::LockFailed;
}

bool InstanceLock::IsOn(const std::string& dataFolder) const {
  if (state_ != State::Held) return false;
  const FileHandle now = OpenOwnFolder(dataFolder);
  struct stat locked {};
  struct stat named {};
  return now.Valid() && fstat(fd_, &locked) == 0 && fstat(now.Get(), &named) == 0 && locked.st_dev == named.st_dev &&
         locked.st_ino == named.st_ino;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool TakeInstanceLock(std::optional<InstanceLock>& lock) {
  const std::string folder = DataFolderPath();
  try {
    EnsureDataFolder();
  } catch (const EUnsafePlace&) {
    // Someone else's or open to others: never read or written; the window's start reports it.
    return true;
  } catch (const Exception&) {
    // Nothing there, or a file in its place: the window's start reports it, and nothing of a
    // baby can be read or written there. A folder that stands there but cannot be opened (no
    // rights on it or on the way to it) could become usable while this run goes on, unlocked:
    // it is locked below, and refused when it cannot be.
    bool standsThere = false;
    try {
      // Looked at as the saves would find it, one name at a time.
      standsThere = OpenOwnFolder(folder).Valid() || errno == EACCES;
    } catch (const EUnsafePlace&) {
      return true;
    }
    if (!standsThere) return true;
  }
  lock.emplace(folder);
  switch (lock->Status()) {
    case InstanceLock::State::Held: return true;
    case InstanceLock::State::HeldByAnother:
      std::fprintf(stderr, "Lumio: another Lumio is already running.\n");
      App().MessageBox(QString::fromUtf8(kAlreadyRunning), App().TitleText(), MsgButtons::Ok, MsgIcon::Information);
      return false;
    case InstanceLock::State::LockFailed:
      // A folder that can be used but not locked here (a file system without locks): the game
      // plays, and every save tries the lock again first, as when there was no folder at all.
      std::fprintf(stderr, "Lumio: cannot lock the data folder %s (%s); trying again before each save.\n",
                   folder.c_str(), std::strerror(lock->Error()));
      lock.reset();
      return true;
    case InstanceLock::State::Unavailable: break;
  }
  // A folder that is there and the player's own but cannot be opened: it could become usable
  // while this run goes on, and two Lumios could then write one baby, so this one does not start.
  std::fprintf(stderr, "Lumio: cannot lock the data folder %s (%s); not starting.\n", folder.c_str(),
               std::strerror(lock->Error()));
  App().MessageBox(QString::fromUtf8(CannotLockText(folder)), App().TitleText(), MsgButtons::Ok, MsgIcon::Stop);
  return false;
}

std::string HeldByAnotherText(const std::string& folder) {
  return "另一個 Lumio 正在使用資料夾「" + folder + "」,這裡的寶寶沒有存入";
}

std::string FolderReplacedText(const std::string& folder) {
  return "資料夾「" + folder + "」已經不是這個 Lumio 開始時用的那一個,現在的這個由另一個 Lumio 使用,這裡的寶寶沒有存入";
}

void LockBeforeEverySave(std::optional<InstanceLock>* lock) {
  if (!lock) {
    SetBeforeWritingLines(nullptr);
    return;
  }
  SetBeforeWritingLines([lock] {
    const std::string folder = DataFolderPath();
    // Someone else's folder is never locked: this raises the write's own refusal of it.
    FindOwnFilePlace(SaveFilePath());
    const bool wasHeld = *lock && (*lock)->Status() == InstanceLock::State::Held;
    if (wasHeld && (*lock)->IsOn(folder)) return;
    // Not locked yet, or locked on a folder that has been moved away or deleted: the lock goes
    // to the folder there now.
    lock->emplace(folder);
    // A folder that cannot be opened is the write's own to report, in its own words.
    if ((*lock)->Status() == InstanceLock::State::HeldByAnother) {
      throw Exception(wasHeld ? FolderReplacedText(folder) : HeldByAnotherText(folder));
    }
  });
}

std::string CannotLockText(const std::string& folder) {
  return "Lumio 無法鎖住資料夾「" + folder + "」,不能確定只有一個 Lumio 在使用它,所以這次不啟動。";
}

}  // namespace desktop
