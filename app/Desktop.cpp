#include "app/Desktop.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include <filesystem>
#include <string_view>

#include "app/BabyState.h"
#include "assets/BuiltPictures.h"
#include "toolkit/Application.h"
#include "toolkit/Errors.h"

namespace fs = std::filesystem;

namespace desktop {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// A platform list such as "wayland;xcb" asks for Wayland first.
bool NamesWayland(std::string_view platforms) { return platforms.substr(0, 7) == "wayland"; }

}  // namespace

// Qt aborts with a toolkit message when it finds no display; say it in one line instead.
bool PrepareDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Another platform chosen on purpose (offscreen, vnc, xcb) is kept; Wayland is not, since
  // there the window could neither place itself in the corner nor stay on top.
  if (platform && *platform && !NamesWayland(platform)) return true;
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
    if (fs::is_regular_file(candidate / "4013.bmp", error)) return candidate.lexically_normal().string();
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
  const std::string path = dataFolder + "/" + kLockFileName;
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    return;
  }
  if (errno == EWOULDBLOCK) state_ = State::HeldByAnother;
  close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool TakeInstanceLock(std::optional<InstanceLock>& lock) {
  try {
    EnsureDataFolder(DataFolderCaller::ProgramStart);
  } catch (const Exception&) {
    return true;  // the window's start reports the data folder's error itself
  }
  lock.emplace(DataFolderPath());
  if (lock->Status() != InstanceLock::State::HeldByAnother) return true;
  std::fprintf(stderr, "Lumio: another Lumio is already running.\n");
  App().MessageBox(QString::fromUtf8(kAlreadyRunning), App().TitleText(), MsgButtons::Ok, MsgIcon::Information);
  return false;
}

}  // namespace desktop
