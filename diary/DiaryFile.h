#pragma once
// The diary file: one line per record, each ending in the CRC-32 of its text, appended a save at a
// time. Every batch ends in a SAVE record, and only what a SAVE closes counts: a batch cut short by
// a kill or a full disk is left out, and cut away before the next batch is appended.
//
//   LUMIO-DIARY 2 <crc>                                                    first line
//   BABY <time> born|found <age> <h> <f> <c> <s> <name> <speed> <crc>       a baby's diary begins
//   R <records> <crc>                                                      more records of the batch
//   SAVE <time> <life> <age> <h> <f> <c> <s> <baby> <n> <records> <crc>    closes a batch
//   GAP <time> <life> <age> <h> <f> <c> <s> <crc>                          ticks the diary never got
//   DAYS <from> <to> <ticks> <taken> <cries> <hard> <feeds> <doctor> <won> <lost>
//        <h min max sum> <f min max sum> <c min max sum> <s min max sum> <crc>    (one line)
//   END <time> lost|replaced <crc>
//
// Times are seconds since 1970 (UTC, before it negative); <age> is AgeTicks, which stops at 32767;
// <life> counts the baby's ticks on past it (the day of its life is life / 16, 0 for the first);
// <h> <f> <c> <s> the four needs; the name and the speed are their Big5 bytes in upper-case hex,
// "-" when empty. A SAVE's figures are the baby's at the save, after its records; <baby> is the
// byte offset of the open baby's BABY line, so that the last SAVE alone tells whose diary is
// open; <n> counts the batch's records, in its R lines and its own. A DAYS line, first in a batch,
// sums up the open baby's records since its last DAYS line (or its BABY) up to the save before:
// the ticks after life <from> up to life <to>, how many were taken away, cried, cried hard, the
// feeds, the doctor's visits, the games won and lost, and each need's least, most and sum over the
// ticks, as the game shows it (0 to 100). It comes once such a stretch holds 1024 ticks or more,
// so that a long life reads from its DAYS lines without its records. A GAP stands where a save file
// was found ahead of the diary (a kill between the two): its figures are the save file's, and the
// ticks from the last SAVE's life to its own are missing.
//
// <records> is "-" for none, or the records one after another, with no spaces:
//   a tick:   A..O: the index of the event drawn (A for event 0 .. M for event 12), or N cried, O
//             cried hard; then its needs; a..o the same, its needs
//             changed by as much as at the previous tick of this line; "#" before either: the baby
//             was taken away. A tick adds one to life, and to age up to its ceiling.
//   a care:   p..u (feed, diaper, clothes, pacifier, hug, doctor), then its needs
//   a game:   v w (head-turn won, lost), x y (picture won, lost), then its needs
//   "=hhhh":  the next record's age, where it is not the one that follows (4 hex digits, int16)
// Needs are a mask character "@" + m (m's bits: health 1, food 2, comfort 4, satisfaction 8, the
// needs that changed since the record before), then one field per changed need: a character
// "!" + 45 + d for a change d of -45 .. 45, or "~" and the new value in 4 lower-case hex digits.
// The first record of a batch changes from the figures of the baby's BABY, GAP or SAVE before.
//
// Fields are separated by one space, lines end in LF; <crc> is eight lower-case hex digits, the
// standard CRC-32 (as zlib's) over the text before " <crc>". A baby's records follow its BABY up
// to its END; the next BABY starts the next baby's diary. A diary begun as "LUMIO-DIARY 1" (TICK,
// CARE, GAME and SAVE lines of their own, below) is read once and written anew in this form.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diary/DaySummary.h"
#include "game/DiaryHooks.h"
#include "game/EverydayEvents.h"
#include "game/Rules.h"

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
// The file writes a tick's event by its index and a cry after the last event: the table of events
// may grow only up to the cries' place.
static_assert(kEverydayEventCount <= kCried, "the everyday events would reach the cries' codes");
enum class EndReason : std::uint8_t { Lost, Replaced };

// One moment of a baby's life: a tick, a care action that did something, or a game's result.
struct Entry {
  Kind kind = Kind::Tick;
  std::uint8_t what = 0;  // tick: event or kCried/kCriedHard; care: Care; game: Game
  bool flag = false;      // tick: taken away; game: won
  std::int16_t age = 0;
  NeedValues needs;
  std::int64_t life = 0;  // as read back: the baby's ticks so far, on past age's ceiling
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
  std::int64_t lastLife = 0;
  NeedValues lastNeeds;
  bool ended = false;
  EndReason endReason = EndReason::Replaced;
  std::int64_t endedAt = 0;
  int ticks = 0, cries = 0, hardCries = 0, feeds = 0, doctorVisits = 0, gamesWon = 0, gamesLost = 0, gaps = 0;
  bool takenAway = false;
  std::uint64_t beganAt = 0;     // the byte offset of its BABY line
  std::vector<Entry> entries;    // only for the baby the reader keeps them of
  std::vector<DaySummary> days;  // only for the baby the reader keeps days of, oldest first
  friend bool operator==(const Baby&, const Baby&) = default;
};

// What the day of a life is, 0 for its first.
inline std::int32_t DayOfLife(std::int64_t life) {
  return static_cast<std::int32_t>((life < 0 ? 0 : life) / kTicksPerDay);
}

inline constexpr std::int64_t kTicksPerSpan = 1024;

// A stretch of a baby's life summed up: the ticks after fromLife up to toLife.
struct Span {
  std::int64_t fromLife = 0, toLife = 0;
  std::int64_t ticks = 0, taken = 0, cries = 0, hardCries = 0, feeds = 0, doctorVisits = 0, gamesWon = 0, gamesLost = 0;
  std::array<std::int16_t, 4> min{}, max{};
  std::array<std::int64_t, 4> sum{};
  friend bool operator==(const Span&, const Span&) = default;
  void Add(const Entry& entry);
};

// What a batch adds: the open diary ended, a baby's begun, a gap marked, records, and the save.
struct Batch {
  std::optional<EndReason> end;  // the open baby's diary ends first
  std::optional<Beginning> begin;
  bool gap = false;  // the save's figures were reached by ticks the diary never got
  std::vector<Entry> entries;
  std::int64_t time = 0;                // of the save, the end and the gap
  std::optional<std::int64_t> endedAt;  // the end's own time, when it is not the save's
  std::int16_t age = 0;
  NeedValues needs;
};

// The lines of a batch appended at byte `at`, after the open baby's last save (or none). The
// batch's figures are checked by nothing: every value an Entry can hold is written as it is.
// `since`, when given, is the open baby's stretch since its last DAYS line: summed up first once it
// is long enough.
std::string BatchLines(const Batch& batch, const Baby* open, std::uint64_t at, bool withHeader,
                       const Span* since = nullptr);

std::string HeaderLine();

// The lines of a diary begun as "LUMIO-DIARY 1", kept so that such a diary can still be read:
//   LUMIO-DIARY 1 <crc>
//   BABY ... (as above)
//   TICK <age> <h> <f> <c> <s> E0..E12|CRY|BIGCRY 0|1 <crc>      1: the baby was taken away
//   CARE <age> <h> <f> <c> <s> feed|diaper|clothes|pacifier|hug|doctor <crc>
//   GAME <age> <h> <f> <c> <s> headturn|picture won|lost <crc>
//   SAVE <time> <age> <h> <f> <c> <s> <crc>
//   END <time> lost|replaced <crc>
std::string OldHeaderLine();
std::string BeginningLine(const Beginning& beginning);
std::string EntryLine(const Entry& entry);
std::string SaveLine(std::int64_t time, std::int16_t age, const NeedValues& needs);
std::string EndLine(std::int64_t time, EndReason reason);
// How many records a SAVE or R line's <records> field holds; nullopt when no writer of ours wrote it.
std::optional<std::size_t> CountRecords(std::string_view records);
// A sealed BABY line (without its LF) read back; nullopt when it is not one.
std::optional<Beginning> ReadBeginningLine(std::string_view line);
// The standard CRC-32 of bytes.
std::uint32_t Crc32(std::string_view bytes);

struct DiaryRead {
  enum class State {
    Fresh,    // nothing in it yet (no file, an empty one, or a first line cut short)
    Whole,    // read; anything after the last save was a batch cut short, left out
    Damaged,  // not a diary of ours, or a record in it altered or lost
  };
  State state = State::Fresh;
  int version = 2;
  std::vector<Baby> babies;
  std::uint64_t goodEnd = 0;  // bytes up to the end of the last save: where the next batch goes
  std::string why;            // for a damaged file: line number and what was wrong
  // The baby whose diary is still open (not ended), if any.
  const Baby* OpenBaby() const { return !babies.empty() && !babies.back().ended ? &babies.back() : nullptr; }
};

// Reads a diary fed piece by piece. Keeps the entries of one baby: kKeepLast (the newest), kKeepNone,
// the index of a baby, or of every baby (kKeepAll); and the days of one baby the same way, merged
// into spans of 2, 4, 8 .. days wherever there would be more than mostDays.
class DiaryReader {
 public:
  static constexpr int kKeepLast = -1;
  static constexpr int kKeepNone = -2;
  static constexpr int kKeepAll = -3;
  explicit DiaryReader(int keepEntriesOf = kKeepLast, int keepDaysOf = kKeepNone, std::size_t mostDays = 4096);
  // Reads the babies from their DAYS lines, their records only after the last: every baby's, or
  // all but the one whose days are kept.
  void Coarse(bool keptToo) {
    coarse_ = true;
    coarseKept_ = keptToo;
  }
  // Goes on from byte `at` of a diary of today's form, after the open baby's last save (or none).
  void Resume(std::uint64_t at, const Baby* open);
  // The open baby's records since its last DAYS line (or its BABY), as far as saves closed them.
  const Span& SinceDays() const { return since_; }
  // Called with each batch of an old diary as it is read, in the lines of today's form.
  void ConvertInto(std::function<void(std::string_view)> sink) { convert_ = std::move(sink); }
  void Take(std::string_view bytes);
  // Once damage is found, nothing further is read.
  bool Damaged() const { return damaged_; }
  DiaryRead Finish();

 private:
  struct Record {
    enum class Type { Beginning, Entry, Save, End, Gap, Days } type = Type::Entry;
    Span span;
    bool coarse = false;  // a DAYS line read in place of the records before it
    Beginning beginning;
    Entry entry;
    std::int64_t time = 0;
    std::int16_t age = 0;
    std::int64_t life = 0;
    std::uint64_t at = 0;           // a beginning's byte offset
    std::size_t entriesBefore = 0;  // of the batch's entries, those that come before it
    NeedValues needs;
    EndReason reason = EndReason::Replaced;
  };
  void Line(std::string_view line);
  static bool Sealed(std::string_view line, std::size_t space);
  void FirstLine(std::string_view text);
  void OldRecordLine(std::string_view text);
  bool InOldOrder(Record& record);
  void ConvertSavedBatch();
  Batch BatchOfRecords() const;
  bool OldLine(const std::vector<std::string_view>& f, Record& record);
  bool NewLine(std::string_view type, std::string_view text);
  std::string Where() const;
  bool Records(std::string_view field);
  bool CoarseLine(std::string_view type, const std::vector<std::string_view>& f);
  void Replay();
  bool CoarseNow() const;
  void Close();
  void Damage(std::string why);
  void Apply(const Record& record);
  void Push(Record record);
  bool Keeps(int keep, std::size_t index) const;
  void Count(Baby& baby, const Entry& entry, bool keepDays);
  DaySummary& DayOf(Baby& baby, std::int64_t life);

  int keep_;
  int keepDays_;
  std::size_t mostDays_;
  std::int32_t span_ = 1;
  std::uint16_t coarseGaps_ = 0;    // gaps read coarsely since the last DAYS line, of the baby whose days are kept
  std::vector<std::int64_t> sums_;  // the kept days' need sums, four a day, beside Baby::days
  std::function<void(std::string_view)> convert_;
  DiaryRead read_;
  std::string line_;
  bool lineTooLong_ = false;
  bool zerosInFirstLine_ = false;
  std::uint64_t offset_ = 0;  // bytes taken so far
  std::uint64_t lineStart_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool damaged_ = false;
  bool cutShort_ = false;  // a line that did not read: from there on only a cut-short batch
  std::uint64_t cutAtLine_ = 0;
  std::vector<Record> batch_;  // records since the last save, but for its entries
  std::vector<Entry> batchEntries_;
  bool openInBatch_ = false;  // whether a baby's diary is open once the batch is applied
  // Where the records of the batch being read have got to.
  std::int64_t life_ = 0;
  std::int16_t age_ = 0;
  NeedValues needs_;
  std::uint64_t openAt_ = 0;  // the open baby's BABY line
  std::size_t inBatch_ = 0;   // records of the batch so far
  // Read coarsely: the lines since the last DAYS line, whose records are read once the baby's end is.
  struct Raw {
    char type;                         // R, S (a save), G (a gap)
    std::size_t from = 0, length = 0;  // its records in rawText_
    std::size_t count = 0;
    std::int64_t life = 0;
    std::int16_t age = 0;
    NeedValues needs;
  };
  bool coarse_ = false, coarseKept_ = false;
  std::size_t babiesSeen_ = 0;
  std::vector<std::string_view> fields_;
  bool trustDays_ = false;
  std::vector<Raw> raw_, pendingRaw_;
  std::string rawText_;
  std::int64_t batchStartLife_ = 0;  // the figures the batch being read starts from
  std::int16_t batchStartAge_ = 0;
  NeedValues batchStartNeeds_;
  std::int64_t rawLife_ = 0;  // where the raw lines' records start from
  std::int16_t rawAge_ = 0;
  NeedValues rawNeeds_;
  Span since_;
  // An old diary's batch, converted: what it follows.
  std::optional<Baby> convertedOpen_;
  std::uint64_t convertedSize_ = 0;
};

DiaryRead ReadDiary(std::string_view bytes, int keepEntriesOf = DiaryReader::kKeepLast,
                    int keepDaysOf = DiaryReader::kKeepNone);

// The name as the game reads it back from a save line: its first 8 bytes; shorter than 2, "寶寶".
std::string NameAsReadBack(std::string_view nameLine);

}  // namespace diary
