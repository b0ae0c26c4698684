// The save file under faults: whatever goes wrong while saving, the earlier save stays whole, byte
// for byte, and nothing but an ordinary file is read or replaced. Faults that would end or block
// the test process (a signal, a FIFO, a device without end) run in a child process with a time limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <dirent.h>
#include <pwd.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/BabyState.h"
#include "game/DataFolder.h"
#include "app/Desktop.h"
#include "game/MainWindow.h"
#include "store/NewBabyDialog.h"
#include "game/SaveFile.h"
#include "tests/Fixtures.h"
#include "files/Errors.h"
#include "files/PrivateFiles.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// What the action raised, "Kind: message", or "" when it raised nothing.
std::string RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const EFOpenError& error) {
    return "EFOpenError: " + error.Message();
  } catch (const EFCreateError& error) {
    return "EFCreateError: " + error.Message();
  } catch (const EWriteError& error) {
    return "EWriteError: " + error.Message();
  } catch (const EStreamError& error) {
    return "EStreamError: " + error.Message();
  } catch (const EUnsafePlace& error) {
    return "EUnsafePlace: " + error.Message();
  } catch (const Exception& error) {
    return "Exception: " + error.Message();
  } catch (const std::exception& error) {
    return "std::exception: " + std::string(error.what());
  }
  return "";
}

struct ChildOutcome {
  bool exited = false;  // ended by _exit, not by a signal
  int signal = 0;
  std::string report;  // what the child wrote back
};

#ifndef __SANITIZE_ADDRESS__
// Bytes of address space the process holds now.
rlim_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}
#endif

// Runs body in a child process, which must finish within the time limit and, unless the address
// sanitizer needs the room, within 1 GiB more memory; its return value comes back as the report.
ChildOutcome InChild(const std::function<std::string()>& body, unsigned seconds = 20) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    alarm(seconds);
#ifndef __SANITIZE_ADDRESS__
    const rlimit memory{AddressSpaceInUse() + (rlim_t{1} << 30), RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const std::string report = body();
    const ssize_t ignored = write(pipeEnds[1], report.data(), report.size());
    (void)ignored;
    _exit(0);
  }
  close(pipeEnds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) outcome.report.append(buffer, count);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

bool MayMakeDevices() {
  const fs::path probe = fs::temp_directory_path() / ("lumio-mknod-" + std::to_string(getpid()));
  const bool made = mknod(probe.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (made) fs::remove(probe);
  return made;
}

// Another user, whom files can be given to when the tests run as root.
constexpr uid_t kSomeoneElse = 65534;

// Gives path (a link itself, not what it leads to) to another user; false when that needs rights
// the test does not have.
bool GiveAway(const fs::path& path) { return geteuid() == 0 && lchown(path.c_str(), kSomeoneElse, kSomeoneElse) == 0; }

const std::string kEarlierSave = "120\r\n55\r\n60\r\n65\r\n70\r\nMei\r\nSlow\r\n";

class SaveFaultTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    folder = dataHome / "TAVEN";
    fs::create_directories(folder);
    WriteBytes(SaveFile(), kEarlierSave);
    newer = TOutline{"121", "50", "50", "50", "50", "Mei", "Slow", std::string(200, 'z').c_str()};
  }

  std::string Save() const {
    return RaisedBy([this] { WriteLines(newer, SaveFilePath()); });
  }

  std::string CannotCreate() const { return "EFCreateError: Cannot create file " + SaveFilePath(); }

  // The earlier save is there, whole, and nothing was left beside it.
  void ExpectEarlierSaveWhole(const std::vector<std::string>& expectedFiles = {"Lumio.Lst"}) {
    EXPECT_EQ(ReadBytes(SaveFile()), kEarlierSave);
    EXPECT_EQ(FilesIn(folder), expectedFiles);
  }

  fs::path folder;
  TOutline newer;
};

// ---- reading

TEST_F(SaveFaultTest, OnlyAnOrdinaryFileIsReadAndNothingElseBlocksOrRunsWithoutEnd) {
  const bool devices = MayMakeDevices();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string raised;  // empty: the open error
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& at) { mkfifo(at.c_str(), 0600); }, ""},
      {"a link to a FIFO",
       [](const fs::path& at) {
         mkfifo((at.string() + ".fifo").c_str(), 0600);
         fs::create_symlink(at.string() + ".fifo", at);
       },
       ""},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, ""},
      {"a link to a device without end",
       [devices](const fs::path& at) {
         // A zero device of our own: reading it never ends.
         if (devices) mknod((at.string() + ".zero").c_str(), S_IFCHR | 0600, makedev(1, 5));
         fs::create_symlink(at.string() + ".zero", at);
       },
       ""},
      {"a sparse file of 64 GiB zeros",
       [](const fs::path& at) {
         WriteBytes(at, "");
         fs::resize_file(at, 64ull << 30);
       },
       "EStreamError: Line too long"},
  };
  const fs::path at = workDir / "save.lst";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    test.make(at);
    const ChildOutcome outcome = InChild(
        [&] {
          TOutline list{"kept"};
          const int before = OpenDescriptors();
          std::string report;
          for (int i = 0; i < 3; ++i) report = RaisedBy([&] { LoadLines(list, at.string()); });
          if (OpenDescriptors() != before) report += " (descriptors left open)";
          if (test.raised.empty() && !(list.Count() == 1 && list.Line(1) == Text("kept"))) report += " (list changed)";
          return report;
        },
        5);
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << " (14: it blocked or ran without end)";
    EXPECT_EQ(outcome.report, test.raised.empty() ? "EFOpenError: Cannot open file " + at.string() : test.raised);
    for (const auto& entry : fs::directory_iterator(workDir)) {
      if (entry.path().filename().string().starts_with("save.lst")) fs::remove_all(entry.path());
    }
  }
}

TEST_F(SaveFaultTest, AFifoInThePlaceOfTheSaveFileIsNoSaveFile) {
  fs::remove(SaveFile());
  ASSERT_EQ(mkfifo(SaveFile().c_str(), 0600), 0);
  EXPECT_FALSE(SaveFileExists());
}

TEST_F(SaveFaultTest, EveryFailedLoadClosesItsFile) {
  const std::vector<std::string> broken = {
      "\t\t1\r\n",
      "1\r\n" + std::string(5000, 'x'),
      "1\r\n2\r\n   3\r\n",
      "",
  };
  TOutline list;
  const int before = OpenDescriptors();
  for (const std::string& bytes : broken) {
    WriteBytes(SaveFile(), bytes);
    RaisedBy([&] { LoadLines(list, SaveFilePath()); });
  }
  fs::remove(SaveFile());
  RaisedBy([&] { LoadLines(list, SaveFilePath()); });
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(SaveFaultTest, ANulByteInANumberLineIsShownWhole) {
  WriteBytes(SaveFile(),
             "10\0"s
             "0\r\n55\r\n55\r\n55\r\n55\r\nMei\r\nSlow\r\n");
  StartProgram();
  Advance(4000);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{"'10\0"s
                                                           "0' is not a valid integer value."});
}

// ---- saving through links and over things that are not ordinary files

TEST_F(SaveFaultTest, OnlyAnOrdinaryFileIsReplacedAlsoThroughALink) {
  const bool devices = MayMakeDevices();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> leftAlone;
  };
  auto isFifo = [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& at) { mkfifo(at.c_str(), 0600); }, isFifo},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); },
       [](const fs::path& at) { return fs::is_directory(fs::symlink_status(at)); }},
      {"a link to a FIFO",
       [](const fs::path& at) {
         mkfifo((at.string() + ".fifo").c_str(), 0600);
         fs::create_symlink(at.string() + ".fifo", at);
       },
       [isFifo](const fs::path& at) { return fs::is_symlink(at) && isFifo(at.string() + ".fifo"); }},
      {"a link to a device",
       [devices](const fs::path& at) {
         if (devices)
           mknod((at.string() + ".dev").c_str(), S_IFCHR | 0600, makedev(1, 3));
         else
           mkfifo((at.string() + ".dev").c_str(), 0600);
         fs::create_symlink(at.string() + ".dev", at);
       },
       [](const fs::path& at) {
         const auto kind = fs::symlink_status(at.string() + ".dev").type();
         return fs::is_symlink(at) && (kind == fs::file_type::character || kind == fs::file_type::fifo);
       }},
      {"a link to a folder",
       [](const fs::path& at) {
         fs::create_directory(at.string() + ".dir");
         fs::create_symlink(at.string() + ".dir", at);
       },
       [](const fs::path& at) { return fs::is_symlink(at) && fs::is_empty(at.string() + ".dir"); }},
      {"a link that leads nowhere", [](const fs::path& at) { fs::create_symlink(at.string() + ".gone", at); },
       [](const fs::path& at) { return fs::is_symlink(at) && !fs::exists(fs::symlink_status(at.string() + ".gone")); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    test.make(SaveFile());
    const std::vector<std::string> before = FilesIn(folder);
    EXPECT_EQ(Save(), CannotCreate());
    EXPECT_TRUE(test.leftAlone(SaveFile()));
    EXPECT_EQ(FilesIn(folder), before);
  }
}

TEST_F(SaveFaultTest, ALinkToAnOrdinaryFileIsFollowedAndStaysALink) {
  const fs::path elsewhere = workDir / "synced";
  fs::create_directories(elsewhere);
  WriteBytes(elsewhere / "baby.lst", kEarlierSave);
  fs::permissions(elsewhere / "baby.lst", fs::perms(0640));
  fs::remove(SaveFile());
  fs::create_symlink(elsewhere / "baby.lst", SaveFile());

  EXPECT_EQ(Save(), "");
  EXPECT_TRUE(fs::is_symlink(SaveFile()));
  TOutline readBack;
  LoadLines(readBack, SaveFilePath());
  EXPECT_EQ(readBack.Count(), newer.Count());
  EXPECT_EQ(ReadBytes(elsewhere / "baby.lst"), ReadBytes(SaveFile()));
  EXPECT_EQ(fs::status(elsewhere / "baby.lst").permissions(), fs::perms(0640)) << "the file keeps its rights";
  EXPECT_EQ(FilesIn(elsewhere), std::vector<std::string>{"baby.lst"});
}

// ---- write faults: each leaves the earlier save whole

TEST_F(SaveFaultTest, AFileSizeLimitFailsTheSaveWithoutEndingTheProgram) {
  const ChildOutcome outcome = InChild([this] {
    // The signal keeps its default action, as in the program: the save itself must hold it back.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string report = Save();
    // The program goes on and can still save once the limit allows it.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGXFSZ)) report += " (signal left pending)";
    return report;
  });
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.report, "EWriteError: Stream write error");
  ExpectEarlierSaveWhole();
}

TEST_F(SaveFaultTest, NoRightsToTheFolderOrTheFile) {
  struct Case {
    const char* what;
    fs::perms folderRights;
    fs::perms fileRights;
  };
  const std::vector<Case> cases = {
      {"a folder that cannot be written", fs::perms(0555), fs::perms(0644)},
      {"a read-only file", fs::perms(0755), fs::perms(0444)},
  };
  // The whole way down must be open to the user the child turns into, and the folder and the
  // file are that user's own.
  for (fs::path up = folder; up != dataHome.parent_path().parent_path(); up = up.parent_path()) {
    fs::permissions(up, fs::perms(0755));
  }
  if (geteuid() == 0) {
    ASSERT_EQ(lchown(folder.c_str(), kSomeoneElse, kSomeoneElse), 0);
    ASSERT_EQ(lchown(SaveFile().c_str(), kSomeoneElse, kSomeoneElse), 0);
  }
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::permissions(SaveFile(), test.fileRights);
    fs::permissions(folder, test.folderRights);
    const ChildOutcome outcome = InChild([this] {
      // Root may write anything: the child becomes an ordinary user.
      if (geteuid() == 0 && (setgid(kSomeoneElse) != 0 || setuid(kSomeoneElse) != 0)) return "cannot drop root"s;
      return Save();
    });
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(outcome.report, CannotCreate());
    ExpectEarlierSaveWhole();
  }
}

// A file system of its own in the data folder's place, in a mount namespace of the child's own.
// Returns "" when it could be made.
// An ordinary user gets a user namespace of its own too, in which it keeps its own ids: with
// them unmapped it could not make a file on the new file system (Debian builds packages so).
bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return written;
}

std::string MountSmallFileSystem(const fs::path& at) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return "no mount namespace";
  if (uid != 0 && !(WriteProcFile("/proc/self/setgroups", "deny") &&
                    WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
                    WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))) {
    return "no id map";
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "no private mounts";
  if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) return "no tmpfs";
  return "";
}

TEST_F(SaveFaultTest, AFullDiskOrAReadOnlyFileSystem) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> fault;
    std::string raised;
  };
  const std::vector<Case> cases = {
      {"a full disk",
       [](const fs::path& at) {
         const int filler = open((at / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
         const std::string block(4096, 'f');
         while (write(filler, block.data(), block.size()) > 0) {
         }
         const ssize_t ignored = write(filler, block.data(), 1);
         (void)ignored;
         close(filler);
       },
       "EWriteError: Stream write error"},
      {"a read-only file system",
       [](const fs::path& at) { mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
       "EFCreateError: Cannot create file "},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const ChildOutcome outcome = InChild([&] {
      if (std::string why = MountSmallFileSystem(folder); !why.empty()) return "skip: " + why;
      WriteBytes(SaveFile(), kEarlierSave);
      test.fault(folder);
      std::string report = Save();
      if (ReadBytes(SaveFile()) != kEarlierSave) report += " (the earlier save changed)";
      std::vector<std::string> left = FilesIn(folder);
      std::erase(left, "filler");
      if (left != std::vector<std::string>{"Lumio.Lst"}) report += " (files left beside it)";
      return report;
    });
    if (outcome.report.starts_with("skip: ")) GTEST_SKIP() << outcome.report;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.report, test.raised == "EFCreateError: Cannot create file " ? CannotCreate() : test.raised);
  }
}

TEST_F(SaveFaultTest, TheFolderReplacedByAFile) {
  fs::remove_all(folder);
  WriteBytes(folder, "in the way");
  EXPECT_EQ(Save(), CannotCreate());
  EXPECT_EQ(ReadBytes(folder), "in the way");
}

// Killed at any moment of a save, the file is the earlier save or the new one, whole; the next
// start removes what the killed save left beside it.
TEST_F(SaveFaultTest, AKillInMidSaveLeavesOneWholeSaveAndTheNextStartClearsUp) {
  const std::string newerBytes = [this] {
    const fs::path probe = workDir / "probe.lst";
    WriteLines(newer, probe.string());
    return ReadBytes(probe);
  }();
  std::mt19937 random(9);
  for (int attempt = 0; attempt < 300; ++attempt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      const ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      for (;;) WriteLines(newer, SaveFilePath());
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // A random stretch of work, so that the kill lands anywhere in the saves.
    volatile unsigned spin = 0;
    for (unsigned i = std::uniform_int_distribution<unsigned>(0, 400000)(random); i > 0; --i) spin = spin + 1;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = ReadBytes(SaveFile());
    ASSERT_TRUE(now == kEarlierSave || now == newerBytes) << "a cut save after kill " << attempt;
  }
  StartProgram();
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Lumio.Lst"});
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

// A name of the form a save's temporary file takes.
std::string TemporaryName(const std::string& target, const std::string& digits = "0123456789abcdef") {
  return "." + target + ".lumio-save-" + digits;
}

TEST_F(SaveFaultTest, TheNextStartRemovesOnlyLeftoversOfSaves) {
  const std::vector<std::string> leftovers = {TemporaryName("Lumio.Lst"),
                                              TemporaryName("Lumio.Lst", "ffffffff00000000")};
  // The player's own files, whatever their names look like; the old form of temporary names too.
  // "_Lumio…" has the very length of a leftover's name, so that only its first byte tells it apart.
  const std::vector<std::string> players = {"Lumio.Lst.backup",
                                            "Lumio.Lst.Backup",
                                            "Lumio.Lst.2025ok",
                                            "Lumio.Lst.copy12",
                                            "Lumio.Lst.a1B2c3",
                                            TemporaryName("Lumio.Lst", "0123456789ABCDEF"),
                                            TemporaryName("Lumio.Lst", "0123456789abcde"),
                                            TemporaryName("Lumio.Lst", "0123456789abcdef0"),
                                            TemporaryName("Other.Lst"),
                                            "Lumio.Lst.lumio-save-0123456789abcdef",
                                            "_Lumio.Lst.lumio-save-0123456789abcdef"};
  for (const std::string& name : leftovers) WriteBytes(folder / name, "cut");
  for (const std::string& name : players) WriteBytes(folder / name, "mine");
  // Only ordinary files of the player's own are ours: not a folder, a link or another's file.
  fs::create_directory(folder / TemporaryName("Lumio.Lst", "1111111111111111"));
  fs::create_symlink(folder / "Lumio.Lst.backup", folder / TemporaryName("Lumio.Lst", "2222222222222222"));
  std::vector<std::string> kept = players;
  kept.push_back(TemporaryName("Lumio.Lst", "1111111111111111"));
  kept.push_back(TemporaryName("Lumio.Lst", "2222222222222222"));
  kept.push_back("Lumio.Lst");
  const std::string others = TemporaryName("Lumio.Lst", "3333333333333333");
  WriteBytes(folder / others, "theirs");
  if (GiveAway(folder / others))
    kept.push_back(others);
  else
    fs::remove(folder / others);

  // An older Lumio made the folder open to its group: it is made private, then cleared up.
  fs::permissions(folder, fs::perms(0775));
  StartProgram();
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FilesIn(folder), kept);
  for (const std::string& name : players) EXPECT_EQ(ReadBytes(folder / name), "mine") << name;
  EXPECT_EQ(ReadBytes(SaveFile()), kEarlierSave);
}

// With the save a link to a file kept elsewhere, the saves write beside that file: only their
// leftovers there go, and nothing of the player's in either folder.
TEST_F(SaveFaultTest, ThroughALinkOnlyTheLeftoversBesideTheLinkedFileGo) {
  const fs::path elsewhere = workDir / "synced";
  fs::create_directories(elsewhere);
  WriteBytes(elsewhere / "baby.lst", kEarlierSave);
  fs::remove(SaveFile());
  fs::create_symlink(elsewhere / "baby.lst", SaveFile());
  const std::vector<std::string> players = {"important.txt", "important.txt.backup", "baby.lst.backup",
                                            "baby.lst.a1B2c3", TemporaryName("important.txt")};
  for (const std::string& name : players) WriteBytes(elsewhere / name, "mine");
  WriteBytes(elsewhere / TemporaryName("baby.lst"), "cut");
  WriteBytes(folder / "Lumio.Lst.backup", "mine");

  StartProgram();
  std::vector<std::string> kept = players;
  kept.push_back("baby.lst");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FilesIn(elsewhere), kept);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Lumio.Lst", "Lumio.Lst.backup"}));
  EXPECT_EQ(ReadBytes(elsewhere / "baby.lst"), kEarlierSave);
}

// ---- places that are not the player's alone

// Another user's data folder, open to all, in a folder open to all: its save is a link to a file
// of the player's elsewhere, and the old lock's name a link to a name elsewhere.
TEST_F(SaveFaultTest, ADataFolderOfSomeoneElseIsNeitherReadNorWritten) {
  const fs::path elsewhere = workDir / "player";
  fs::create_directories(elsewhere);
  WriteBytes(elsewhere / "diary.txt", "the player's own");
  fs::remove_all(folder);
  fs::permissions(dataHome, fs::perms(01777));
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0777));
  fs::create_symlink(elsewhere / "diary.txt", SaveFile());
  fs::create_symlink(elsewhere / "made.lock", folder / "Lumio.lock");
  if (!GiveAway(folder) || !GiveAway(SaveFile()) || !GiveAway(folder / "Lumio.lock")) {
    GTEST_SKIP() << "giving files to another user needs root";
  }
  const std::string refused = NotYoursText(folder.string()) + ".";

  StartProgram();
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{refused}) << "the start tells the player";
  EXPECT_EQ(Save(), "EUnsafePlace: " + NotYoursText(folder.string()));
  TOutline list;
  EXPECT_EQ(RaisedBy([&] { LoadLines(list, SaveFilePath()); }), "EUnsafePlace: " + NotYoursText(folder.string()));
  EXPECT_EQ(ReadBytes(elsewhere / "diary.txt"), "the player's own");
  EXPECT_EQ(FilesIn(elsewhere), std::vector<std::string>{"diary.txt"}) << "nothing made through the links";
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0777)) << "another's folder is left as it is";
}

TEST_F(SaveFaultTest, EveryPlaceOfTheSaveMustBeThePlayersAlone) {
  const fs::path elsewhere = workDir / "elsewhere";
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: it needs rights the test does not have
    std::function<std::string()> refusal;
  };
  const std::vector<Case> cases = {
      {"the save file is someone else's", [&] { return GiveAway(SaveFile()); },
       [&] { return NotYoursText(SaveFilePath()); }},
      {"the save is someone else's link to a file of the player's",
       [&] {
         WriteBytes(elsewhere / "baby.lst", kEarlierSave);
         fs::remove(SaveFile());
         fs::create_symlink(elsewhere / "baby.lst", SaveFile());
         return GiveAway(SaveFile());
       },
       [&] { return NotYoursText(SaveFilePath()); }},
      {"the save links into a folder open to all",
       [&] {
         fs::permissions(elsewhere, fs::perms(01777));
         WriteBytes(elsewhere / "baby.lst", kEarlierSave);
         fs::remove(SaveFile());
         fs::create_symlink(elsewhere / "baby.lst", SaveFile());
         return true;
       },
       [&] { return OthersMayWriteText(elsewhere.string()); }},
      {"the save links into a folder its group may write into",
       [&] {
         fs::permissions(elsewhere, fs::perms(0770));
         WriteBytes(elsewhere / "baby.lst", kEarlierSave);
         fs::remove(SaveFile());
         fs::create_symlink(elsewhere / "baby.lst", SaveFile());
         return true;
       },
       [&] { return OthersMayWriteText(elsewhere.string()); }},
      {"the save links to someone else's file",
       [&] {
         WriteBytes(elsewhere / "baby.lst", kEarlierSave);
         fs::remove(SaveFile());
         fs::create_symlink(elsewhere / "baby.lst", SaveFile());
         return GiveAway(elsewhere / "baby.lst");
       },
       [&] { return NotYoursText((elsewhere / "baby.lst").string()); }},
      {"the save links into someone else's folder",
       [&] {
         WriteBytes(elsewhere / "baby.lst", kEarlierSave);
         fs::remove(SaveFile());
         fs::create_symlink(elsewhere / "baby.lst", SaveFile());
         return GiveAway(elsewhere);
       },
       [&] { return NotYoursText(elsewhere.string()); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(folder);
    fs::remove_all(elsewhere);
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    WriteBytes(SaveFile(), kEarlierSave);
    if (!test.make()) continue;  // giving files to another user needs root
    const std::vector<std::string> before = FilesIn(elsewhere);
    EXPECT_EQ(Save(), "EUnsafePlace: " + test.refusal());
    TOutline list{"kept"};
    EXPECT_EQ(RaisedBy([&] { LoadLines(list, SaveFilePath()); }), "EUnsafePlace: " + test.refusal());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(ReadBytes(SaveFile()), kEarlierSave);
    EXPECT_EQ(FilesIn(elsewhere), before);
    fs::permissions(elsewhere, fs::perms(0700));
  }
}

// An older Lumio made its folder under the player's umask: it is made private, and the baby in
// it goes on. The player's own link to a folder kept elsewhere works too.
TEST_F(SaveFaultTest, ThePlayersOwnFolderIsMadePrivateAndUsed) {
  for (const fs::perms rights : {fs::perms(0777), fs::perms(0755), fs::perms(0700)}) {
    SCOPED_TRACE(static_cast<int>(rights));
    fs::permissions(folder, rights);
    EnsureDataFolder();
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
    EXPECT_EQ(Save(), "");
  }
  const fs::path kept = workDir / "kept";
  fs::rename(folder, kept);
  fs::permissions(kept, fs::perms(0775));
  fs::create_directory_symlink(kept, folder);
  EnsureDataFolder();
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0700));
  EXPECT_EQ(Save(), "");
  EXPECT_TRUE(fs::is_symlink(folder));
}

TEST_F(SaveFaultTest, ANewDataFolderAndItsMissingParentsArePrivate) {
  fs::remove_all(dataHome);
  EnsureDataFolder();
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(dataHome).permissions(), fs::perms(0700));
}

// A link in the data folder's own place that someone else made is not followed.
TEST_F(SaveFaultTest, ADataFolderLinkOfSomeoneElseIsNotFollowed) {
  const fs::path target = workDir / "target";
  fs::rename(folder, target);
  fs::permissions(target, fs::perms(0755));
  fs::create_directory_symlink(target, folder);
  if (!GiveAway(folder)) GTEST_SKIP() << "giving files to another user needs root";
  EXPECT_EQ(RaisedBy([] { EnsureDataFolder(); }), "EUnsafePlace: " + NotYoursText(folder.string()));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
  EXPECT_EQ(ReadBytes(target / "Lumio.Lst"), kEarlierSave);
}

// ---- a path followed one link at a time

// Another's link where the player's link leads, in a folder open to all: whatever it points at
// is never reached. The player's own link in such a folder is refused too, since anyone could
// have put it there or change where it leads.
TEST_F(SaveFaultTest, ALinkChainThroughAFolderOpenToAllIsRefusedAtTheHopThatIsNotThePlayers) {
  const fs::path shared = workDir / "shared";
  const fs::path victim = workDir / "victim";
  struct Case {
    const char* what;
    fs::perms sharedRights;
    bool othersLink;    // the link in the shared folder is someone else's
    bool othersFolder;  // the shared folder is someone else's
    std::function<std::string()> refusal;
  };
  const std::vector<Case> cases = {
      {"someone else's link", fs::perms(0777), true, false,
       [&] { return NotYoursText((shared / "lumio.lst").string()); }},
      {"the player's own link", fs::perms(0777), false, false, [&] { return OthersMayWriteText(shared.string()); }},
      {"the player's own link in someone else's folder", fs::perms(0755), false, true,
       [&] { return NotYoursText(shared.string()); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(shared);
    fs::remove_all(victim);
    fs::create_directories(shared);
    fs::create_directories(victim);
    fs::permissions(shared, test.sharedRights);
    WriteBytes(victim / "thesis.txt", "the thesis");
    fs::remove(SaveFile());
    fs::create_symlink(shared / "lumio.lst", SaveFile());
    fs::create_symlink(victim / "thesis.txt", shared / "lumio.lst");
    if (test.othersLink && !GiveAway(shared / "lumio.lst")) continue;  // giving files away needs root
    if (test.othersFolder && !GiveAway(shared)) continue;

    EXPECT_EQ(Save(), "EUnsafePlace: " + test.refusal());
    TOutline list{"kept"};
    EXPECT_EQ(RaisedBy([&] { LoadLines(list, SaveFilePath()); }), "EUnsafePlace: " + test.refusal());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(RaisedBy([] { SaveFileExists(); }), "EUnsafePlace: " + test.refusal());
    EXPECT_EQ(ReadBytes(victim / "thesis.txt"), "the thesis");
    EXPECT_EQ(FilesIn(victim), std::vector<std::string>{"thesis.txt"});
  }
}

// The data folder itself as the player's link into a folder open to all, where another link
// leads on to a folder of the player's: that folder is neither made private nor written into.
TEST_F(SaveFaultTest, ADataFolderLinkChainThroughAFolderOpenToAllLeavesTheFolderItLeadsToAlone) {
  const fs::path shared = workDir / "shared";
  const fs::path victim = workDir / "victim";
  struct Case {
    const char* what;
    bool othersLink;
    std::function<std::string()> refusal;
  };
  const std::vector<Case> cases = {
      {"someone else's link", true, [&] { return NotYoursText((shared / "taven").string()); }},
      {"the player's own link", false, [&] { return OthersMayWriteText(shared.string()); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EndProgram();
    fs::remove_all(folder);
    fs::remove_all(shared);
    fs::remove_all(victim);
    fs::create_directories(shared);
    fs::create_directories(victim);
    fs::permissions(shared, fs::perms(0777));
    fs::permissions(victim, fs::perms(0755));
    WriteBytes(victim / "Lumio.Lst", kEarlierSave);
    fs::create_directory_symlink(shared / "taven", folder);
    fs::create_directory_symlink(victim, shared / "taven");
    if (test.othersLink && !GiveAway(shared / "taven")) continue;

    EXPECT_EQ(RaisedBy([] { EnsureDataFolder(); }), "EUnsafePlace: " + test.refusal());
    StartProgram();
    Advance(4000);
    EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{test.refusal() + "."}) << "told once";
    EXPECT_EQ(Save(), "EUnsafePlace: " + test.refusal());
    std::optional<desktop::InstanceLock> lock;
    EXPECT_TRUE(desktop::TakeInstanceLock(lock));
    EXPECT_FALSE(lock.has_value()) << "never locked";
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms(0755));
    EXPECT_EQ(FilesIn(victim), std::vector<std::string>{"Lumio.Lst"});
    EXPECT_EQ(ReadBytes(victim / "Lumio.Lst"), kEarlierSave);
  }
}

// The player's own links, each in a private folder, lead on as many times as they like
// (relative ones too), up to the kernel's bound; a loop ends in an error, never a hang.
TEST_F(SaveFaultTest, ThePlayersOwnLinkChainsAreFollowedAndALoopEnds) {
  const fs::path kept = workDir / "kept";
  fs::create_directories(kept / "deeper");
  WriteBytes(kept / "deeper" / "baby.lst", kEarlierSave);
  fs::create_symlink("deeper/../deeper/baby.lst", kept / "hop2");
  fs::create_symlink(kept / "hop2", kept / "hop1");
  fs::remove(SaveFile());
  fs::create_symlink("../../work/kept/hop1", SaveFile());
  EXPECT_TRUE(SaveFileExists());
  EXPECT_EQ(Save(), "");
  EXPECT_EQ(ReadBytes(kept / "deeper" / "baby.lst"), SaveBytes(newer));
  EXPECT_TRUE(fs::is_symlink(SaveFile()));

  // 40 links are followed (the save's own and 39 more), the 41st is not.
  fs::remove(SaveFile());
  fs::create_symlink(kept / "deeper" / "baby.lst", kept / "chain0");
  for (int n = 1; n <= 39; ++n) {
    fs::create_symlink(kept / ("chain" + std::to_string(n - 1)), kept / ("chain" + std::to_string(n)));
  }
  fs::create_symlink(kept / "chain38", SaveFile());
  EXPECT_EQ(Save(), "");
  fs::remove(SaveFile());
  fs::create_symlink(kept / "chain39", SaveFile());
  EXPECT_EQ(Save(), CannotCreate());
  EXPECT_FALSE(SaveFileExists());

  fs::remove(SaveFile());
  fs::create_symlink(SaveFile(), SaveFile());
  const ChildOutcome outcome = InChild([this] { return Save() + "|" + (SaveFileExists() ? "exists" : "none"); }, 10);
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.report, CannotCreate() + "|none");
}

// Another user swaps the data folder, in a parent open to all, with a link to a folder of the
// player's, again and again while the program makes its folder private and saves: whatever
// moment the swap lands at, that folder is never made private or written into.
TEST_F(SaveFaultTest, AFolderSwappedForALinkMidWayIsNeverFollowed) {
  const fs::path victim = workDir / "victim";
  fs::create_directories(victim);
  fs::permissions(victim, fs::perms(0755));
  WriteBytes(victim / "notes.txt", "the player's notes");
  fs::permissions(dataHome, fs::perms(0777));
  fs::create_directory_symlink(victim, dataHome / "swap");
  GiveAway(dataHome / "swap");  // as root; else the link, in a folder open to all, is refused all the same
  if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (dataHome / "swap").c_str(), RENAME_EXCHANGE) != 0 ||
      renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (dataHome / "swap").c_str(), RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "no RENAME_EXCHANGE here";
  }
  const pid_t swapper = fork();
  if (swapper == 0) {
    alarm(60);
    for (;;) renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (dataHome / "swap").c_str(), RENAME_EXCHANGE);
  }
  int refused = 0;
  for (int attempt = 0; attempt < 1500; ++attempt) {
    const std::string made = RaisedBy([] { EnsureDataFolder(); });
    const std::string saved = Save();
    refused += made.starts_with("EUnsafePlace") + saved.starts_with("EUnsafePlace");
    TOutline list;
    RaisedBy([&] { LoadLines(list, SaveFilePath()); });
    RaisedBy([] { RemoveLeftoverSaveFiles(); });
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_GT(refused, 0) << "the swap never landed";
  EXPECT_EQ(fs::status(victim).permissions(), fs::perms(0755));
  EXPECT_EQ(FilesIn(victim), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(ReadBytes(victim / "notes.txt"), "the player's notes");
}

// Odd things in the data folder's place never block and are refused, named: the data folder, or
// where its link leads.
TEST_F(SaveFaultTest, WhatStandsInTheDataFolderPlaceNeverBlocksAndIsNamed) {
  const bool devices = MayMakeDevices();
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string made;  // what EnsureDataFolder raises
  };
  const std::string named = ": " + folder.string();
  const std::string namedFifo = ": " + (workDir / "fifo").string();
  const std::vector<Case> cases = {
      {"a FIFO", [&] { mkfifo(folder.c_str(), 0600); }, "EInOutError: File access denied" + named},
      {"a link to a FIFO",
       [&] {
         mkfifo((workDir / "fifo").c_str(), 0600);
         fs::create_symlink(workDir / "fifo", folder);
       },
       "EInOutError: File access denied" + namedFifo},
      {"a device",
       [&] {
         if (devices)
           mknod(folder.c_str(), S_IFCHR | 0600, makedev(1, 3));
         else
           mkfifo(folder.c_str(), 0600);
       },
       "EInOutError: File access denied" + named},
      {"a link to itself", [&] { fs::create_symlink(folder, folder); }, "EInOutError: Invalid filename" + named},
      {"a link that leads nowhere", [&] { fs::create_symlink(workDir / "gone", folder); },
       "EInOutError: File access denied: " + (workDir / "gone").string()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(folder);
    fs::remove(workDir / "fifo");
    test.make();
    const ChildOutcome outcome = InChild(
        [] {
          std::string report;
          try {
            EnsureDataFolder();
          } catch (const EInOutError& error) {
            report = "EInOutError: " + error.Message();
          } catch (const Exception& error) {
            report = "other: " + error.Message();
          }
          TOutline list{"1", "2"};
          report += "|" + RaisedBy([&] { WriteLines(list, SaveFilePath()); });
          report += "|" + RaisedBy([&] { LoadLines(list, SaveFilePath()); });
          report += SaveFileExists() ? "|exists" : "|none";
          report += desktop::InstanceLock(DataFolderPath()).Status() == desktop::InstanceLock::State::Unavailable
                        ? "|unlocked"
                        : "|locked";
          return report;
        },
        10);
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.report,
              test.made + "|" + CannotCreate() + "|EFOpenError: Cannot open file " + SaveFilePath() + "|none|unlocked");
    EXPECT_FALSE(fs::exists(workDir / "gone"));
  }
}

// A failure to make the folder names the folder it is about: the one in the way, the one that
// could not be made.
TEST_F(SaveFaultTest, EveryFailureToMakeTheDataFolderNamesItsFolder) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<std::string()> raised;
  };
  const std::vector<Case> cases = {
      {"a file in the folder's place", [&] { WriteBytes(folder, "in the way"); },
       [&] { return "File access denied: " + folder.string(); }},
      {"a file in a parent's place",
       [&] {
         WriteBytes(dataHome / "file", "in the way");
         setenv("XDG_DATA_HOME", (dataHome / "file" / "share").c_str(), 1);
       },
       [&] { return "File access denied: " + (dataHome / "file").string(); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove_all(folder);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    test.make();
    EXPECT_EQ(RaisedBy([] { EnsureDataFolder(); }), "Exception: " + test.raised());
  }
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  // No folder can be made where the file system has no inode left.
  const ChildOutcome outcome = InChild([&] {
    fs::remove_all(folder);
    const uid_t uid = geteuid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return "skip: no mount namespace"s;
    if (uid != 0 &&
        !(WriteProcFile("/proc/self/setgroups", "deny") &&
          WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
          WriteProcFile("/proc/self/gid_map", std::to_string(getegid()) + " " + std::to_string(getegid()) + " 1"))) {
      return "skip: no id map"s;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "skip: no private mounts"s;
    if (mount("tmpfs", dataHome.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1,mode=0700") != 0) return "skip: no tmpfs"s;
    return RaisedBy([] { EnsureDataFolder(); });
  });
  if (outcome.report.starts_with("skip: ")) GTEST_SKIP() << outcome.report;
  EXPECT_EQ(outcome.report, "Exception: Disk full: " + folder.string());
}

// With HOME unset, empty or not an absolute path, the home folder is the one the system keeps
// for the user, never the root or the current folder.
TEST_F(SaveFaultTest, TheHomeFolderComesFromTheSystemWhenHomeIsNotAnAbsolutePath) {
  const char* savedHome = std::getenv("HOME");
  const std::string kept = savedHome ? savedHome : "";
  const std::string systems = std::string(getpwuid(getuid())->pw_dir) + "/.local/share/TAVEN";
  unsetenv("XDG_DATA_HOME");
  struct Case {
    const char* what;
    const char* home;  // nullptr: unset
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"unset", nullptr, systems},
      {"empty", "", systems},
      {"relative", "somewhere", systems},
      {"dot", ".", systems},
      {"absolute", "/home/elsewhere/", "/home/elsewhere/.local/share/TAVEN"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    if (test.home)
      setenv("HOME", test.home, 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(DataFolderPath(), test.expected);
  }
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("HOME", "", 1);
  EXPECT_EQ(DataFolderPath(), systems) << "a relative XDG_DATA_HOME is not taken either";
  if (savedHome)
    setenv("HOME", kept.c_str(), 1);
  else
    unsetenv("HOME");
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

// A folder that stays open to others because its rights cannot be changed is not used; one that
// is only readable by others is.
TEST_F(SaveFaultTest, AFolderWhoseRightsCannotBeChangedIsUsedOnlyWhenNobodyElseMayWrite) {
  struct NoModeChange : FileCalls {
    NoModeChange() { UseFileCalls(this); }
    ~NoModeChange() override { UseFileCalls(nullptr); }
    int ChangeMode(int, mode_t) override { return errno = EPERM, -1; }
  } noModeChange;
  struct Case {
    fs::perms rights;
    bool refused;
  };
  for (const Case& test : {Case{fs::perms(0777), true}, Case{fs::perms(0720), true}, Case{fs::perms(0702), true},
                           Case{fs::perms(0755), false}}) {
    SCOPED_TRACE(static_cast<int>(test.rights));
    fs::permissions(folder, test.rights);
    EXPECT_EQ(RaisedBy([] { EnsureDataFolder(); }),
              test.refused ? "EUnsafePlace: " + OthersMayWriteText(folder.string()) : "");
    EXPECT_EQ(fs::status(folder).permissions(), test.rights);
    EXPECT_EQ(Save(), test.refused ? "EUnsafePlace: " + OthersMayWriteText(folder.string()) : "");
  }
}

// A data folder whose path is longer than the system takes at once: the saved baby is found,
// offered, read and saved again, all through the folder's descriptors.
TEST_F(SaveFaultTest, ADataFolderPathBeyondWhatTheSystemTakesAtOnceKeepsTheBaby) {
  fs::path deep = dataHome;
  while (deep.string().size() < PATH_MAX - 40) deep /= std::string(200, 'd');
  setenv("XDG_DATA_HOME", deep.c_str(), 1);
  ASSERT_GT(SaveFilePath().size(), std::size_t{PATH_MAX});
  // The test's own reading and clean-up go one folder at a time too.
  auto openFolder = [](const std::string& path) {
    int at = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& part : fs::path(path).relative_path()) {
      const int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(at);
      if (next < 0) return -1;
      at = next;
    }
    return at;
  };
  auto readSave = [&](const char* name = "Lumio.Lst") {
    const int at = openFolder(DataFolderPath());
    std::string bytes;
    const int file = at < 0 ? -1 : openat(at, name, O_RDONLY | O_CLOEXEC);
    char buffer[256];
    for (ssize_t count; file >= 0 && (count = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, count);
    if (file >= 0) close(file);
    if (at >= 0) close(at);
    return bytes;
  };
  struct CleanUp {
    std::function<void()> run;
    ~CleanUp() { run(); }
  } cleanUp{[&] {
    const int at = openFolder(DataFolderPath());
    if (at >= 0) {
      DIR* listing = fdopendir(dup(at));
      while (const dirent* entry = listing ? readdir(listing) : nullptr) {
        if (entry->d_name[0] != '.' || (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")) {
          unlinkat(at, entry->d_name, 0);
        }
      }
      if (listing) closedir(listing);
      close(at);
    }
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  }};

  EXPECT_EQ(RaisedBy([] { EnsureDataFolder(); }), "");
  EXPECT_FALSE(SaveFileExists());
  const TOutline mei{"120", "55", "60", "65", "70", "Mei", "Slow"};
  EXPECT_EQ(RaisedBy([&] { WriteLines(mei, SaveFilePath()); }), "");
  EXPECT_EQ(readSave(), SaveBytes(mei));
  EXPECT_TRUE(SaveFileExists());
  EXPECT_EQ(desktop::InstanceLock(DataFolderPath()).Status(), desktop::InstanceLock::State::Held);

  StartProgram();
  Advance(4000);
  ASSERT_EQ(dialogs.boxes.size(), 1u) << "the saved baby is offered";
  EXPECT_EQ(dialogs.boxes[0].text, kResumeQuestion);
  EXPECT_EQ(Utf8(BabyState.BabyName), "Mei");
  EXPECT_EQ(BabyState.AgeTicks, 121) << "resumed, and its first tick ran";
  Form1->BitBtn5->click();
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
  EXPECT_TRUE(readSave().starts_with("121\r\n")) << readSave();
  const std::string diary = readSave("Lumio.Diary");
  EXPECT_NE(diary.find("SAVE"), std::string::npos) << "the diary is kept there too: " << diary;
}

// A save in a refused place is never offered: the player is told once why, and a new baby comes
// that plays, unsaved.
TEST_F(SaveFaultTest, ASaveInARefusedPlaceIsNotOfferedButToldOnceAndANewBabyComes) {
  const fs::path shared = workDir / "shared";
  struct Case {
    const char* what;
    std::function<bool()> make;
    std::function<std::string()> refusal;
  };
  const std::vector<Case> cases = {
      {"the save links into a folder open to all",
       [&] {
         fs::create_directories(shared);
         fs::permissions(shared, fs::perms(0777));
         WriteBytes(shared / "baby.lst", kEarlierSave);
         fs::remove(SaveFile());
         fs::create_symlink(shared / "baby.lst", SaveFile());
         return true;
       },
       [&] { return OthersMayWriteText(shared.string()); }},
      {"the save file is someone else's", [&] { return GiveAway(SaveFile()); },
       [&] { return NotYoursText(SaveFilePath()); }},
      {"the data folder is someone else's", [&] { return GiveAway(folder); },
       [&] { return NotYoursText(folder.string()); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EndProgram();
    fs::remove_all(folder);
    fs::remove_all(shared);
    fs::create_directories(folder);
    WriteBytes(SaveFile(), kEarlierSave);
    if (!test.make()) continue;  // giving files away needs root
    dialogs.modalScripts.push_back([](TForm&) {
      Form2->Edit1->setText(QStringLiteral("Lan"));
      Form2->RadioButton3->click();
      Form2->Button1->click();
    });
    StartProgram();
    Advance(4000);
    EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{test.refusal() + "."});
    for (const BoxRecord& box : dialogs.boxes) EXPECT_NE(box.text, kResumeQuestion);
    EXPECT_EQ(dialogs.modalShowings, 1) << "the new-baby dialog";
    EXPECT_FALSE(Form2->isVisible()) << "its OK closed it";
    EXPECT_EQ(BabyState.LoadPending, Text("Yes"));
    // The new baby plays, unsaved: its first tick takes what the dialog held, and no box comes.
    Advance(30000 + 15000 * 3);
    EXPECT_EQ(BabyState.LoadPending, Text("No"));
    EXPECT_EQ(Utf8(BabyState.BabyName), "Lan");
    EXPECT_EQ(BabyState.Decay[0], 2) << "slow, as chosen";
    EXPECT_EQ(BabyState.AgeTicks, 1 + 4);
    EXPECT_EQ(dialogs.ErrorTexts().size(), 1u) << "told once";
    EXPECT_EQ(dialogs.boxes.size(), 1u) << "and nothing else came";
    // A save the player asks for says why it cannot be.
    Form1->BitBtn5->click();
    EXPECT_EQ(dialogs.ErrorTexts(), (std::vector<std::string>{test.refusal() + ".", test.refusal() + "."}));
    EXPECT_EQ(ReadBytes(SaveFile()), kEarlierSave);
  }
}

// The leftovers' name form is checked byte for byte, its leading dot too.
TEST(TemporaryNames, OnlyTheExactFormIsALeftover) {
  const std::string digits = "0123456789abcdef";
  EXPECT_TRUE(IsTemporaryNameFor(".Lumio.Lst.lumio-save-" + digits, "Lumio.Lst"));
  for (const std::string& name :
       {"_Lumio.Lst.lumio-save-" + digits, "..umio.Lst.lumio-save-" + digits, ".Lumio.Lsx.lumio-save-" + digits,
        ".Lumio.Lst.lumio-sav_-" + digits, ".Lumio.Lst.lumio-save-0123456789abcdeg"s,
        ".Lumio.Lst.lumio-save-" + digits + "0", "Lumio.Lst.lumio-save-" + digits}) {
    EXPECT_FALSE(IsTemporaryNameFor(name, "Lumio.Lst")) << name;
  }
}

}  // namespace
