#pragma once
// What makes Lumio a desktop program: the display it runs on, the folder of
// its pictures and sounds, Qt's Chinese texts, its icon and one running copy at a time.
#include <optional>
#include <string>

class QApplication;

namespace desktop {

// Picks the X11 platform, under Wayland too (a Wayland window cannot place itself); says in
// one line why not when there is no X server to talk to. False: the program must stop.
bool PrepareDisplay();

// The folder of the running executable, from /proc.
std::string ExecutableFolder();
// The folder that holds the pictures and sounds for an executable in executableFolder: that
// folder itself in the build tree, <prefix>/share/lumio when installed; empty when neither has them.
std::string AssetFolderFor(const std::string& executableFolder);
// Makes the asset folder the current folder, so that WorkDir is that folder whatever folder the
// program was started from. Stays where it is when no asset folder is found.
void EnterAssetFolder();

// Qt's own zh_TW texts for the standard buttons and context menus.
void LoadQtTranslation(QApplication& application);
// The baby's face for every window and box, drawn when the program was built.
void SetApplicationIcon();

// The lock of the one running Lumio: flock on the data folder itself, which the kernel
// releases when the process ends, so the lock of a crashed run never blocks. The folder is
// opened as the saves find it; someone else's is never locked.
class InstanceLock {
 public:
  // Unavailable: the folder cannot be opened; LockFailed: it was opened, the lock call failed.
  enum class State { Held, HeldByAnother, Unavailable, LockFailed };
  explicit InstanceLock(const std::string& dataFolder);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  State Status() const { return state_; }
  int Error() const { return error_; }  // errno when not held
  // Whether the lock is held on the very folder that dataFolder names now (not one that was
  // moved away or deleted). Raises EUnsafePlace for a place that is refused.
  bool IsOn(const std::string& dataFolder) const;

 private:
  int fd_ = -1;
  int error_ = 0;
  State state_ = State::Unavailable;
};

// Shown when another Lumio is already running.
inline constexpr const char* kAlreadyRunning = "Lumio 已經在執行中了,寶寶正在另一個視窗裡等你。";
// Shown when the data folder is there but cannot be locked.
std::string CannotLockText(const std::string& folder);

// Takes the lock for this run; when another Lumio holds it, or the data folder stands there but
// cannot be opened, says so and returns false. A data folder that cannot be made or is refused
// does not keep the player from playing: the window reports it, and no baby can be saved
// there. Nor does a folder whose lock call fails: the lock is then taken before every save.
bool TakeInstanceLock(std::optional<InstanceLock>& lock);

// Shown when a save finds the data folder, which could not be locked at start, held by another Lumio.
std::string HeldByAnotherText(const std::string& folder);
// Shown when a save finds that the data folder is no longer the one this Lumio locked (moved
// away or deleted and made again) and another Lumio holds the one there now.
std::string FolderReplacedText(const std::string& folder);
// A start that found no data folder to lock may see one made later in the run (by the new-baby
// dialog, or by the player), and the folder locked at start may be moved away and another put
// in its place: every save first makes sure the lock is held on the folder the path names now,
// taking it there, and is refused when another Lumio holds it. lock must outlive the saves;
// nullptr ends it.
void LockBeforeEverySave(std::optional<InstanceLock>* lock);

}  // namespace desktop
