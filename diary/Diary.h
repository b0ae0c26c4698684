#pragma once
// The baby's diary: what the game records as it goes, kept in memory and written to the diary file
// only when the save file has been written, so that the diary tells the life of the saved baby.
// The game reaches it through the hooks in game/DiaryHooks.h only.
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "diary/DiaryFile.h"
#include "diary/DiaryStore.h"
#include "game/DiaryHooks.h"

class TOutline;

namespace diary {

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
