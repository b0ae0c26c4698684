#pragma once
// The diary file: one line per record, each ending in the CRC-32 of its text, appended a save at a
// time. Every batch ends in a SAVE record, and only what a SAVE closes counts: a batch cut short by
// a kill or a full disk is left out, and cut away before the next batch is appended.
//
//   LUMIO-DIARY 1 <crc>                                         first line
//   BABY <time> born|found <age> <h> <f> <c> <s> <name> <speed> <crc>
//   TICK <age> <h> <f> <c> <s> E0..E12|CRY|BIGCRY 0|1 <crc>      1: the baby was taken away
//   CARE <age> <h> <f> <c> <s> feed|diaper|clothes|pacifier|hug|doctor <crc>
//   GAME <age> <h> <f> <c> <s> headturn|picture won|lost <crc>
//   SAVE <time> <age> <h> <f> <c> <s> <crc>
//   END <time> lost|replaced <crc>
//
// Times are seconds since 1970 (UTC); <age> is AgeTicks; <h> <f> <c> <s> the four needs; the name
// and the speed are their Big5 bytes in upper-case hex, "-" when empty. Fields are separated by
// one space, lines end in LF; <crc> is eight lower-case hex digits over the text before " <crc>".
// A baby's records follow its BABY up to its END; the next BABY starts the next baby's diary.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/DiaryHooks.h"

namespace diary {

struct NeedValues {
  std::int16_t health = 0;
  std::int16_t food = 0;
  std::int16_t comfort = 0;
  std::int16_t satisfaction = 0;
  friend bool operator==(const NeedValues&, const NeedValues&) = default;
};

enum class Kind : std::uint8_t { Tick, Care, Game };
enum class Game : std::uint8_t { HeadTurn, Picture };
// A tick's `what`: the event drawn (0 .. 12), or one of these.
inline constexpr std::uint8_t kCried = 13;
inline constexpr std::uint8_t kCriedHard = 14;
enum class EndReason : std::uint8_t { Lost, Replaced };

// One moment of a baby's life: a tick, a care action that did something, or a game's result.
struct Entry {
  Kind kind = Kind::Tick;
  std::uint8_t what = 0;  // tick: event or kCried/kCriedHard; care: Care; game: Game
  bool flag = false;      // tick: taken away; game: won
  std::int16_t age = 0;
  NeedValues needs;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// How a baby's diary begins.
struct Beginning {
  std::int64_t time = 0;
  bool born = true;  // by the new-baby dialog, or found already living (its diary begun later)
  std::int16_t age = 0;
  NeedValues needs;
  std::string name;   // Big5, as the game reads it back: 2 to 8 bytes
  std::string speed;  // the speed line as read back, at most 6 bytes; empty when not known
  friend bool operator==(const Beginning&, const Beginning&) = default;
};

// One baby as the diary tells it: only what saves closed.
struct Baby {
  Beginning beginning;
  std::int64_t lastSaved = 0;
  std::int16_t lastAge = 0;  // of the last save
  NeedValues lastNeeds;
  bool ended = false;
  EndReason endReason = EndReason::Replaced;
  std::int64_t endedAt = 0;
  int ticks = 0, cries = 0, hardCries = 0, feeds = 0, doctorVisits = 0, gamesWon = 0, gamesLost = 0;
  bool takenAway = false;
  std::vector<Entry> entries;  // only for the baby the reader keeps them of
  friend bool operator==(const Baby&, const Baby&) = default;
};

std::string HeaderLine();
std::string BeginningLine(const Beginning& beginning);
std::string EntryLine(const Entry& entry);
std::string SaveLine(std::int64_t time, std::int16_t age, const NeedValues& needs);
std::string EndLine(std::int64_t time, EndReason reason);

struct DiaryRead {
  enum class State {
    Fresh,    // nothing in it yet (no file, an empty one, or a first line cut short)
    Whole,    // read; anything after the last save was a batch cut short, left out
    Damaged,  // not a diary of ours, or a record in it altered or lost
  };
  State state = State::Fresh;
  std::vector<Baby> babies;
  std::uint64_t goodEnd = 0;  // bytes up to the end of the last save: where the next batch goes
  std::string why;            // for a damaged file: line number and what was wrong
  // The baby whose diary is still open (not ended), if any.
  const Baby* OpenBaby() const { return !babies.empty() && !babies.back().ended ? &babies.back() : nullptr; }
};

// Reads a diary fed piece by piece. Keeps the entries of one baby: kKeepLast (the newest), kKeepNone,
// the index of a baby, or of every baby (kKeepAll).
class DiaryReader {
 public:
  static constexpr int kKeepLast = -1;
  static constexpr int kKeepNone = -2;
  static constexpr int kKeepAll = -3;
  explicit DiaryReader(int keepEntriesOf = kKeepLast);
  void Take(std::string_view bytes);
  // Once damage is found, nothing further is read.
  bool Damaged() const { return damaged_; }
  DiaryRead Finish();

 private:
  struct Record {
    enum class Type { Beginning, Entry, Save, End } type = Type::Entry;
    Beginning beginning;
    Entry entry;
    std::int64_t time = 0;
    std::int16_t age = 0;
    NeedValues needs;
    EndReason reason = EndReason::Replaced;
  };
  void Line(std::string_view line);
  void Damage(std::string why);
  void Apply(const Record& record);
  bool KeepsEntriesOf(std::size_t index) const;

  int keep_;
  DiaryRead read_;
  std::string line_;
  bool lineTooLong_ = false;
  std::uint64_t offset_ = 0;     // bytes taken so far
  std::uint64_t lineNumber_ = 0;
  bool damaged_ = false;
  bool cutShort_ = false;        // a line that did not read: from there on only a cut-short batch
  std::uint64_t cutAtLine_ = 0;
  std::vector<Record> batch_;    // records since the last save
  bool openInBatch_ = false;     // whether a baby's diary is open once the batch is applied
};

DiaryRead ReadDiary(std::string_view bytes, int keepEntriesOf = DiaryReader::kKeepLast);

// The name as the game reads it back from a save line: its first 8 bytes; shorter than 2, "寶寶".
std::string NameAsReadBack(std::string_view nameLine);

}  // namespace diary
