#include "diary/Diary.h"

#include <QLoggingCategory>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "game/SaveFile.h"
#include "toolkit/Application.h"
#include "files/Errors.h"
#include "toolkit/TOutline.h"

namespace diary {

namespace {

std::int64_t Seconds() { return App().Now().toSecsSinceEpoch(); }

NeedValues NeedsNow() { return {BabyState.Health, BabyState.Food, BabyState.Comfort, BabyState.Satisfaction}; }

// A hook never lets anything out into the game's handler: at worst the diary misses a moment.
template <typename Body>
void Quietly(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// A line that raises an Exception counts as 0, so that one unreadable number does not cost the
// whole birth record; anything else thrown goes on to the caller.
std::int16_t NumberLine(const TOutline& list, int line) {
  try {
    return ReadInteger(list.Line(line));
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

QString SetAsideSentence(const std::string& path, const std::string& asName) {
  return QString::fromUtf8("寶寶日記 %1 已損壞或不是 Lumio 的日記，已改名為 %2 保留下來，並開始一本新的日記。")
      .arg(QString::fromStdString(path), QString::fromStdString(asName));
}

void RecordTick(bool cried, bool criedHard) {
  Quietly([&] { Recorder::Instance().Tick(cried, criedHard); });
}
void RecordCare(Care care) {
  Quietly([&] { Recorder::Instance().CareGiven(care); });
}
void RecordGame(bool won) {
  Quietly([&] { Recorder::Instance().GamePlayed(won); });
}
void Saved() {
  Quietly([] { Recorder::Instance().Saved(); });
}
void BabyBorn(const TOutline& written) {
  Quietly([&] { Recorder::Instance().BabyBorn(written); });
}
void Resumed() {
  Quietly([] { Recorder::Instance().Resumed(); });
}

Recorder& Recorder::Instance() {
  static Recorder recorder;
  return recorder;
}

Recorder::Recorder() {
  // Comes after the box or dialog of the game that is open (the new-baby dialog's OK writes here).
  report_ = [](const QString& text) { App().Report(text, QString::fromUtf8("寶寶日記"), MsgIcon::Information); };
}

void Recorder::Reset() {
  pending_.clear();
  pending_.shrink_to_fit();
  lost_ = false;
  resumed_.reset();
  store_.reset();
  failureReported_ = false;
}

DiaryStore& Recorder::Store() {
  // The data folder follows XDG_DATA_HOME, which tests change from case to case.
  const std::string path = DiaryFilePath();
  // A changed path replaces the store, so a reference from an earlier call must not be kept.
  if (!store_ || store_->Path() != path) store_ = std::make_unique<DiaryStore>(path);
  return *store_;
}

Entry Recorder::Now(Kind kind, std::uint8_t what, bool flag) const {
  return {kind, what, flag, BabyState.AgeTicks, NeedsNow()};
}

void Recorder::Tick(bool cried, bool criedHard) {
  const NeedValues needs = NeedsNow();
  const bool takenAway = needs == NeedValues{};
  const int event =
      BabyState.EventNumber >= 0 && BabyState.EventNumber < kEverydayEventCount ? BabyState.EventNumber : 0;
  const std::uint8_t what = criedHard ? kCriedHard : cried ? kCried : static_cast<std::uint8_t>(event);
  pending_.push_back(Now(Kind::Tick, what, takenAway));
  lost_ = lost_ || takenAway;
}

void Recorder::CareGiven(Care care) { pending_.push_back(Now(Kind::Care, static_cast<std::uint8_t>(care), false)); }

void Recorder::GamePlayed(bool won) {
  const Game game = BabyState.GameState == GameStage::PictureGame ? Game::Picture : Game::HeadTurn;
  pending_.push_back(Now(Kind::Game, static_cast<std::uint8_t>(game), won));
}

void Recorder::Saved() {
  const std::int64_t now = Seconds();
  const std::string name = NameAsReadBack(BabyState.BabyName.Bytes());
  const EndReason reason = lost_ ? EndReason::Lost : EndReason::Replaced;
  const DiaryStore::Outcome outcome = Store().Append(
      [&](const Baby* open) {
        Batch batch;
        // The save holds another baby than the diary's open one (a save of an older build, a
        // baby whose diary could not be begun): that diary ends, and this baby's begins here.
        if (!open || open->beginning.name != name) {
          if (open) batch.end = reason;
          Beginning found = resumed_ && resumed_->name == name
                                ? *resumed_
                                : Beginning{now, false, BabyState.AgeTicks, NeedsNow(), name, ""};
          found.time = now;
          batch.begin = found;
        }
        batch.entries = pending_;
        batch.time = now;
        batch.age = BabyState.AgeTicks;
        batch.needs = NeedsNow();
        return batch;
      },
      now);
  Report(outcome);
  if (outcome.written) {
    pending_.clear();
    resumed_.reset();
  }
}

void Recorder::BabyBorn(const TOutline& written) {
  const std::int64_t now = Seconds();
  pending_.clear();
  Beginning born{now,
                 true,
                 NumberLine(written, 1),
                 {NumberLine(written, 2), NumberLine(written, 3), NumberLine(written, 4), NumberLine(written, 5)},
                 NameAsReadBack(written.Line(6).Bytes()),
                 written.Line(7).Left(6).Bytes()};
  const EndReason reason = lost_ ? EndReason::Lost : EndReason::Replaced;
  lost_ = false;
  resumed_.reset();
  Report(Store().Append(
      [&](const Baby* open) {
        Batch batch;
        if (open) batch.end = reason;
        batch.begin = born;
        batch.time = now;
        batch.age = born.age;
        batch.needs = born.needs;
        return batch;
      },
      now));
}

void Recorder::Resumed() {
  pending_.clear();
  lost_ = false;
  const std::int64_t now = Seconds();
  resumed_ = Beginning{now, false, BabyState.AgeTicks, NeedsNow(), NameAsReadBack(BabyState.BabyName.Bytes()), ""};
  // A save file ahead of the diary's last save: killed between the two, the diary never got what
  // that save closed. The gap is marked, so that its stretch is not taken for days that never were.
  auto ahead = [&](const Baby& open) {
    return open.beginning.name == resumed_->name && resumed_->age >= open.lastAge &&
           (resumed_->age != open.lastAge || resumed_->needs != open.lastNeeds);
  };
  DiaryStore::Outcome looked;
  const std::optional<Baby> open = Store().OpenBaby(looked, now);
  if (!looked.setAsideAs.empty()) {
    // An old diary read once on the way may have been found damaged and set aside: told as always.
    DiaryStore::Outcome told;
    told.setAsideAs = looked.setAsideAs;
    Report(told);
  }
  if (!open || !ahead(*open)) return;
  Report(Store().Append(
      [&](const Baby* last) {
        Batch batch;
        batch.gap = last && ahead(*last);
        batch.time = now;
        batch.age = last && batch.gap ? resumed_->age : last ? last->lastAge : resumed_->age;
        batch.needs = last && batch.gap ? resumed_->needs : last ? last->lastNeeds : resumed_->needs;
        return batch;
      },
      now));
}

DiaryRead Recorder::Read(int keepEntriesOf, int keepDaysOf, DiaryStore::Depth depth) {
  DiaryStore::Outcome outcome;
  DiaryRead read = Store().Read(keepEntriesOf, keepDaysOf, outcome, Seconds(), depth);
  Report(outcome);
  return read;
}

// The player is told once a run; every failure leaves a trace for a developer
// (QT_LOGGING_RULES="lumio.diary.info=true").
Q_LOGGING_CATEGORY(lumioDiary, "lumio.diary", QtWarningMsg)

void Recorder::Report(const DiaryStore::Outcome& outcome) {
  if (!outcome.setAsideAs.empty()) {
    qCInfo(lumioDiary, "%s set aside as %s", Store().Path().c_str(), outcome.setAsideAs.c_str());
    report_(SetAsideSentence(Store().Path(), outcome.setAsideAs));
  }
  if (!outcome.failure.empty())
    qCInfo(lumioDiary, "%s not written: %s", Store().Path().c_str(), outcome.failure.c_str());
  if (!outcome.failure.empty() && !failureReported_) {
    // Once a run: the game goes on, and the next save tries again with everything kept.
    failureReported_ = true;
    report_(QString::fromUtf8("寶寶日記 %1 現在無法寫入（%2），沒寫進去的紀錄會在下次存檔時再寫。")
                .arg(QString::fromStdString(Store().Path()), QString::fromStdString(outcome.failure)));
  }
}

}  // namespace diary
