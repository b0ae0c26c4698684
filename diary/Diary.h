#pragma once
// The baby's diary: what the game records as it goes, kept in memory and written to the diary file
// only when the save file has been written, so that the diary tells the life of the saved baby.
// The hooks below are the game's only contact with it; none of them raises or shows anything modal.
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "diary/DiaryFile.h"
#include "diary/DiaryStore.h"

class TOutline;

namespace diary {

// The tick has ended (needs floored at 0); the event drawn is BabyState.EventNumber when it did not cry.
void RecordTick(bool cried, bool criedHard);
// A care button did what it is for (fed, changed, dressed, gave the pacifier, hugged, the doctor).
void RecordCare(Care care);
// A guess in a game; which game from GameState (HeadTurnGame or PictureGame).
void RecordGame(bool won);
// The save button has written the save file.
void Saved();
// The new-baby dialog has written its list as the save file.
void BabyBorn(const TOutline& written);
// The start-up sequence has read the saved baby back. A save file found ahead of the diary has its
// gap marked in the diary at once.
void Resumed();

class Recorder {
 public:
  static Recorder& Instance();

  void Tick(bool cried, bool criedHard);
  void CareGiven(Care care);
  void GamePlayed(bool won);
  void Saved();
  void BabyBorn(const TOutline& written);
  void Resumed();

  // What the next save would add.
  std::size_t Unsaved() const { return pending_.size(); }
  // Reads the diary for the window; a damaged one is set aside and reported.
  DiaryRead Read(int keepEntriesOf, int keepDaysOf = DiaryReader::kKeepNone,
                 DiaryStore::Depth depth = DiaryStore::Depth::Whole);
  // Tells the player, once, of a diary set aside or one that cannot be written. By default a box
  // that is not modal, over the game's window.
  void SetReporter(std::function<void(const QString&)> report) { report_ = std::move(report); }
  // Forgets everything of this run (tests start each case afresh).
  void Reset();

 private:
  Recorder();
  Entry Now(Kind kind, std::uint8_t what, bool flag) const;
  DiaryStore& Store();
  void Report(const DiaryStore::Outcome& outcome);

  std::vector<Entry> pending_;
  bool lost_ = false;                 // taken away since the saved baby was last read or born
  std::optional<Beginning> resumed_;  // the saved baby as read back, should its diary begin now
  std::unique_ptr<DiaryStore> store_;
  bool failureReported_ = false;
  std::function<void(const QString&)> report_;
};

// The sentence that tells of a diary set aside.
QString SetAsideSentence(const std::string& path, const std::string& asName);

}  // namespace diary
