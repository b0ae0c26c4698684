// libFuzzer target of the diary reader. The input is the bytes of a diary file. Read whole and read
// in pieces, it must read the same; what it read must read the same again from its first goodEnd
// bytes alone, and from the records written anew from it; the counts must be those of the entries.
#include <cstdint>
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

// The babies written anew as the program writes them: each baby's records, one save at its end.
std::string Written(const DiaryRead& read) {
  std::string bytes = HeaderLine();
  for (const Baby& baby : read.babies) {
    bytes += BeginningLine(baby.beginning);
    for (const Entry& entry : baby.entries) bytes += EntryLine(entry);
    bytes += SaveLine(baby.lastSaved, baby.lastAge, baby.lastNeeds);
    if (baby.ended) bytes += EndLine(baby.endedAt, baby.endReason);
  }
  return bytes;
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

  if (whole.state == DiaryRead::State::Whole) {
    const DiaryRead again = ReadDiary(Written(whole), DiaryReader::kKeepAll);
    Require(again.state == DiaryRead::State::Whole && again.babies == whole.babies,
            "written anew it reads otherwise");
    const DiaryRead counted = ReadDiary(bytes, DiaryReader::kKeepNone);
    Require(counted.babies.size() == whole.babies.size(), "keeping no entries it found other babies");
  }
  return 0;
}
