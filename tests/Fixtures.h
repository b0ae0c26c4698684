#pragma once
// What every suite shares: the manual clock, scripted boxes, recorded audio, a fresh working
// folder holding the generated pictures and sounds, and a fresh data folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QImage>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "assets/Catalogue.h"
#include "toolkit/Application.h"
#include "toolkit/ManualClock.h"
#include "toolkit/TBanner.h"
#include "toolkit/Text.h"

// What several suites expect to see.
inline const std::string kResumeQuestion = "已找到舊資料,是否延用...";
// The new-baby dialog's file when OK is pressed at once: 33 bytes.
inline const std::string kDialogFile = "1\r\n55\r\n55\r\n55\r\n55\r\nBaby\r\nNormal\r\n";

// The four needs, in the order Health, Food, Comfort, Satisfaction.
struct Needs {
  int health;
  int food;
  int comfort;
  int satisfaction;
  friend bool operator==(const Needs&, const Needs&) = default;
};
std::ostream& operator<<(std::ostream& out, const Needs& needs);
Needs NeedsNow();

struct BoxRecord {
  std::string text;  // UTF-8
  std::string caption;
  MsgButtons buttons;
  MsgIcon icon;
};

// Answers boxes from a script; a box with no scripted answer is recorded and answered OK.
// A scripted answer may advance the clock while its box is open.
class ScriptedDialogs : public Dialogs {
 public:
  ModalResult MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) override;
  void ShowModal(TForm& form) override;
  void PutReportAside() override { ++reportsPutAside; }

  std::vector<BoxRecord> boxes;
  int reportsPutAside = 0;
  // What opened, in order: each box's text, "dialog: " and the caption of each modal form.
  std::vector<std::string> opened;
  std::deque<std::function<ModalResult(const BoxRecord&)>> answers;
  // Each showing of a modal form runs the next of these with the form; none closes it unanswered.
  std::deque<std::function<void(TForm&)>> modalScripts;
  int modalShowings = 0;

  // Texts of the standard error reports shown so far.
  std::vector<std::string> ErrorTexts() const;
};

// Behaves like the wave device: opening a missing or non-wave file fails with a device error.
class RecordingAudio : public AudioOutput {
 public:
  void Open(const std::string& path) override;
  void Play() override;
  void Close() override;

  std::vector<std::string> played;  // file names without folder, in the order started
  std::string open;                 // the file the device is open on, or empty
  std::string deviceError;          // when set, the device cannot be opened at all, with this text
  int opens = 0;                    // calls of Open, also the failed ones
};

std::string Utf8(const Text& text);
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);

// The folder the build wrote the pictures and sounds into.
std::filesystem::path GeneratedAssets();

// Lowers the file-size limit for the test's duration; a write past it fails with EFBIG even for root.
// SIGXFSZ keeps its default action, as in the program: the save must hold it back itself.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the main window and the hidden dialog, as program start does.
  void StartProgram();
  // Ends the program's windows and the boxes' script, so that a case can start it afresh.
  void EndProgram();
  void Advance(std::int64_t ms) { clock.Advance(ms); }
  // Starts with a saved baby and agrees to go on with it; its first tick runs at once, 4 s in.
  void ResumeBaby(Needs saved, const std::string& name = "Baby", const std::string& age = "100");

  std::string BannerText() const;
  // The strip the baby animation holds, or Picture{} when it matches none of the catalogue.
  Picture ShownStrip() const;
  std::filesystem::path SaveFile() const;
  // Writes a save file of these lines, each converted to Big5 and ended by CR LF.
  void WriteSave(const std::vector<std::string>& utf8Lines);

  ManualClock clock;
  ScriptedDialogs dialogs;
  RecordingAudio audio;
  std::filesystem::path workDir;   // the program's current folder, holding the assets
  std::filesystem::path dataHome;  // XDG_DATA_HOME

 private:
  std::filesystem::path root_;
  std::function<int()> savedEventDraw_;  // tests may replace the event draw; it comes back after each
  std::filesystem::path previousDir_;
};

// A banner strip made to stand out: green, 7 pixels wide (narrower than any word drawn in a
// font), at the look's pixel ratio.
TBanner::Strip MarkedStrip(const TBanner::StripLook& look);

// Offers the marked strip for look, drawn by a thread of its own once Go() is called, or after
// 10 s if it never is, as the program's preparation thread draws the first strip. A test calls
// Go() only past the point that must not wait for the strip: had that point waited, the thread
// gives up waiting and the test fails instead of hanging.
class StripDrawnLater {
 public:
  explicit StripDrawnLater(const TBanner::StripLook& look);
  ~StripDrawnLater();
  void Go();
  // Waits for the thread; whether it drew the strip only because Go() never came.
  bool GaveUpWaiting();

 private:
  std::promise<TBanner::Strip> strip_;
  std::promise<void> go_;
  bool gaveUp_ = false;
  std::thread drawer_;
};
