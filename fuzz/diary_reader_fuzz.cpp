// libFuzzer target of the diary reader. The input is the bytes of a diary file. Read whole and read
// in pieces, it must read the same; what it read must read the same again from its first goodEnd
// bytes alone, and from the records written anew from it in today's form; the counts must be
// those of the entries.
#include <cstdint>
#include <optional>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diary/DiaryFile.h"

using namespace diary;

namespace {

void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "diary reader: %s\n", what);
    std::abort();
  }
}

bool SameRead(const DiaryRead& a, const DiaryRead& b) {
  return a.state == b.state && a.goodEnd == b.goodEnd && a.why == b.why && a.babies == b.babies;
}

// The babies written anew as the program writes them: each baby's records in one batch, ended in
// the next one's. A last baby whose diary ended cannot be written so; nullopt then.
std::optional<std::string> Written(const DiaryRead& read) {
  std::string bytes = HeaderLine();
  std::optional<Baby> open;
  for (std::size_t i = 0; i < read.babies.size(); ++i) {
    const Baby& baby = read.babies[i];
    Batch batch;
    if (i > 0) batch.end = read.babies[i - 1].endReason;
    batch.begin = baby.beginning;
    batch.entries = baby.entries;
    batch.time = baby.lastSaved;
    batch.age = baby.lastAge;
    batch.needs = baby.lastNeeds;
    if (i > 0 && batch.end) batch.time = read.babies[i - 1].endedAt;
    bytes += BatchLines(batch, open ? &*open : nullptr, bytes.size(), false);
    open = ReadDiary(bytes, DiaryReader::kKeepNone).babies.back();
  }
  if (!read.babies.empty() && read.babies.back().ended) return std::nullopt;
  return bytes;
}

// What a rewrite keeps of a baby: all but where its lines lie.
std::vector<Baby> Kept(std::vector<Baby> babies) {
  for (Baby& baby : babies) baby.beganAt = 0;
  return babies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const DiaryRead whole = ReadDiary(bytes, DiaryReader::kKeepAll);

  // In pieces whose lengths the input's own bytes choose.
  DiaryReader pieces(DiaryReader::kKeepAll);
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = 1 + static_cast<unsigned char>(bytes[at]) % 97;
    pieces.Take(bytes.substr(at, length));
    at += length;
  }
  Require(SameRead(pieces.Finish(), whole), "read in pieces it reads otherwise");

  Require(whole.goodEnd <= size, "the good end lies past the end");
  if (whole.state == DiaryRead::State::Damaged) {
    Require(whole.babies.empty() && !whole.why.empty(), "a damaged diary without its reason");
    return 0;
  }
  Require(whole.state != DiaryRead::State::Fresh || (whole.babies.empty() && whole.goodEnd == 0),
          "a fresh diary with something in it");
  // Only what saves closed counts: the bytes up to the good end tell all of it.
  DiaryRead kept = ReadDiary(bytes.substr(0, whole.goodEnd), DiaryReader::kKeepAll);
  if (whole.goodEnd > 0) Require(SameRead(kept, whole), "the bytes after the last save changed what was read");

  for (std::size_t i = 0; i < whole.babies.size(); ++i) {
    const Baby& baby = whole.babies[i];
    int ticks = 0, feeds = 0, won = 0, lost = 0;
    for (const Entry& entry : baby.entries) {
      ticks += entry.kind == Kind::Tick;
      feeds += entry.kind == Kind::Care && entry.what == static_cast<std::uint8_t>(Care::Feed);
      won += entry.kind == Kind::Game && entry.flag;
      lost += entry.kind == Kind::Game && !entry.flag;
    }
    Require(ticks == baby.ticks && feeds == baby.feeds && won == baby.gamesWon && lost == baby.gamesLost,
            "the counts are not those of the entries");
    Require(i + 1 == whole.babies.size() || baby.ended, "an earlier baby's diary was left open");
  }

  bool gaps = false, sameTimes = true;
  for (std::size_t i = 0; i < whole.babies.size(); ++i) {
    gaps = gaps || whole.babies[i].gaps > 0;
    // An END and the next baby's save share a batch, and so a time.
    if (i > 0) sameTimes = sameTimes && whole.babies[i - 1].endedAt == whole.babies[i].lastSaved;
  }
  const std::optional<std::string> written =
      whole.state == DiaryRead::State::Whole && !gaps && sameTimes ? Written(whole) : std::nullopt;
  if (written) {
    const DiaryRead again = ReadDiary(*written, DiaryReader::kKeepAll);
    Require(again.state == DiaryRead::State::Whole && Kept(again.babies) == Kept(whole.babies),
            "written anew it reads otherwise");
  }
  if (whole.state == DiaryRead::State::Whole) {
    // Read from its DAYS lines, which the whole read found to be what their records make: the same.
    DiaryReader coarse(DiaryReader::kKeepNone, DiaryReader::kKeepLast);
    coarse.Coarse(true);
    coarse.Take(bytes);
    const DiaryRead summed = coarse.Finish();
    Require(summed.state == DiaryRead::State::Whole && summed.babies.size() == whole.babies.size(),
            "read from its DAYS lines it reads otherwise");
    for (std::size_t i = 0; i < whole.babies.size(); ++i) {
      const Baby& a = whole.babies[i];
      const Baby& b = summed.babies[i];
      Require(a.ticks == b.ticks && a.feeds == b.feeds && a.cries == b.cries && a.hardCries == b.hardCries &&
                  a.doctorVisits == b.doctorVisits && a.gamesWon == b.gamesWon && a.gamesLost == b.gamesLost &&
                  a.lastLife == b.lastLife && a.gaps == b.gaps && a.takenAway == b.takenAway,
              "read from its DAYS lines a baby's figures differ");
    }
    // The kept baby's days: in order, none claiming another's, every gap told on one, needs as shown.
    if (!summed.babies.empty()) {
      const Baby& kept = summed.babies.back();
      long long told = 0;
      for (std::size_t d = 0; d < kept.days.size(); ++d) {
        const DaySummary& day = kept.days[d];
        told += day.gaps;
        Require(day.days >= 1 && (d == 0 || day.day >= kept.days[d - 1].day + kept.days[d - 1].days),
                "read from its DAYS lines two summaries claim one day");
        for (const NeedDay& need : day.needs) {
          Require(need.min >= 0 && need.max <= 100 && need.mean >= 0 && need.mean <= 100, "a day's need beyond 0..100");
        }
      }
      Require(told == kept.gaps || told == UINT16_MAX, "read from its DAYS lines a gap is not on any day");
    }
    const DiaryRead counted = ReadDiary(bytes, DiaryReader::kKeepNone);
    Require(counted.babies.size() == whole.babies.size(), "keeping no entries it found other babies");
  }
  return 0;
}
