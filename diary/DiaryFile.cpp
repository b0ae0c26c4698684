/*
 * Turns diary records into checksummed lines of text, and reads such text back into babies with
 * running totals. Going out, a record's fields are joined and sealed. Coming in, Take gathers
 * bytes into lines, Line checks and parses each into batch_, and a SAVE hands the whole batch to
 * Apply, which builds up read_.babies. Finish must come last, since it moves the result out of the
 * reader. Both directions share Crc32, Hex8 and the word tables, but the order of fields is
 * spelled out in each, so a change of format needs both.
 */
#include "diary/DiaryFile.h"

#include <array>
#include <charconv>
#include <utility>

namespace diary {

namespace {

constexpr std::string_view kHeader = "LUMIO-DIARY 1";
// Far longer than any record the program writes (a BABY line is under 120 bytes).
constexpr std::size_t kLongestLine = 256;

// Builds its table once, on the first call, then needs one lookup per byte. The usual check text
// "123456789" gives 0xCBF43926. Another table or starting value would make every diary already
// written read as damaged.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> made{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string Hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  // Fills from the right, four bits at a time, so leading zeros stay: 26 becomes "0000001a". Line
  // compares this text as it stands, so upper-case digits would not match.
  for (int i = 7; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return hex;
}

// The checksum covers the text without the space before it, just as Line cuts it off again. The
// text must hold no line feed, or Take would split the record.
std::string Sealed(const std::string& text) { return text + " " + Hex8(Crc32(text)) + "\n"; }

std::string BytesHex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char byte : bytes) {
    // The cast comes first because char may be signed: 0xC4 must pick digits 12 and 4 and give
    // "C4", not index before the table.
    hex += kDigits[static_cast<unsigned char>(byte) >> 4];
    hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
  }
  return hex;
}

std::string Needs(std::int16_t age, const NeedValues& needs) {
  return std::to_string(age) + " " + std::to_string(needs.health) + " " + std::to_string(needs.food) + " " +
         std::to_string(needs.comfort) + " " + std::to_string(needs.satisfaction);
}

// In both tables the places follow the enum values: EntryLine indexes by `what`, and Line stores
// the place WordIndex finds. Moving a word would change the meaning of old records.
constexpr std::array<std::string_view, 6> kCareWords = {"feed", "diaper", "clothes", "pacifier", "hug", "doctor"};
constexpr std::array<std::string_view, 2> kGameWords = {"headturn", "picture"};

std::string TickWord(std::uint8_t what) {
  if (what == kCried) return "CRY";
  if (what == kCriedHard) return "BIGCRY";
  return "E" + std::to_string(what);
}

// Gives one more field than there are spaces, empty ones included: "a  b" makes "a", "" and "b".
// There is always at least one, so Line may look at f[0] without asking. The views point into the
// given text and last no longer than it does.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    fields.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) return fields;
    start = space + 1;
  }
}

// Only the one way the writer puts a number: no sign but "-", no leading zero, no "-0".
template <typename Number>
bool ReadNumber(std::string_view field, Number& value) {
  if (field.empty() || field.size() > 20) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars alone would take "007" as 7; writing the value out again gives "7", which differs,
  // so the field is refused. A number too large for its type, such as 70000 for an age, comes back
  // as an error.
  return error == std::errc() && end == field.data() + field.size() && std::to_string(value) == field;
}

bool ReadTime(std::string_view field, std::int64_t& time) { return ReadNumber(field, time) && time >= 0; }

// Reads five fields from `at` on without a bounds check, so the caller must have checked the count
// first. On failure the values may be partly filled.
bool ReadAgeAndNeeds(const std::vector<std::string_view>& fields, std::size_t at, std::int16_t& age,
                     NeedValues& needs) {
  return ReadNumber(fields[at], age) && ReadNumber(fields[at + 1], needs.health) &&
         ReadNumber(fields[at + 2], needs.food) && ReadNumber(fields[at + 3], needs.comfort) &&
         ReadNumber(fields[at + 4], needs.satisfaction);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadBytesHex(std::string_view field, std::size_t most, std::string& bytes) {
  bytes.clear();
  if (field == "-") return true;
  if (field.empty() || field.size() % 2 != 0 || field.size() / 2 > most) return false;
  for (std::size_t i = 0; i < field.size(); i += 2) {
    const int high = HexDigit(field[i]);
    const int low = HexDigit(field[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

template <std::size_t N>
int WordIndex(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string HeaderLine() { return Sealed(std::string(kHeader)); }

std::string BeginningLine(const Beginning& b) {
  return Sealed("BABY " + std::to_string(b.time) + (b.born ? " born " : " found ") + Needs(b.age, b.needs) + " " +
                BytesHex(b.name) + " " + BytesHex(b.speed));
}

std::string EntryLine(const Entry& e) {
  switch (e.kind) {
    case Kind::Tick: return Sealed("TICK " + Needs(e.age, e.needs) + " " + TickWord(e.what) + (e.flag ? " 1" : " 0"));
    case Kind::Care: return Sealed("CARE " + Needs(e.age, e.needs) + " " + std::string(kCareWords.at(e.what)));
    case Kind::Game:
      return Sealed("GAME " + Needs(e.age, e.needs) + " " + std::string(kGameWords.at(e.what)) +
                    (e.flag ? " won" : " lost"));
  }
  return {};
}

std::string SaveLine(std::int64_t time, std::int16_t age, const NeedValues& needs) {
  return Sealed("SAVE " + std::to_string(time) + " " + Needs(age, needs));
}

std::string EndLine(std::int64_t time, EndReason reason) {
  return Sealed("END " + std::to_string(time) + (reason == EndReason::Lost ? " lost" : " replaced"));
}

std::string NameAsReadBack(std::string_view nameLine) {
  // Bytes are counted, not characters. The 2 to 8 bytes that come out are what Line demands of the
  // name in a BABY record.
  std::string name(nameLine.substr(0, 8));
  return name.size() < 2 ? std::string("\xC4\x5F\xC4\x5F") : name;  // 寶寶 in Big5
}


DiaryReader::DiaryReader(int keepEntriesOf) : keep_(keepEntriesOf) {}

// Pieces may end anywhere, even inside a record: line_ carries the unfinished part over to the
// next call. A last line without its line feed never reaches Line.
void DiaryReader::Take(std::string_view bytes) {
  for (const char byte : bytes) {
    if (damaged_) return;
    // Counted before the line is handled, so goodEnd lies just past the line feed.
    ++offset_;
    if (byte != '\n') {
      if (line_.size() < kLongestLine) {
        line_.push_back(byte);
      } else {
        lineTooLong_ = true;
        // A first line this long is no diary's: no need to read on to its end.
        if (lineNumber_ == 0) Damage("line 1 is not a diary's first line");
      }
      continue;
    }
    ++lineNumber_;
    if (lineTooLong_) {
      // Too long to be ours: no checksum to look at either.
      if (lineNumber_ == 1) Damage("line 1 is not a diary's first line");
      else if (!cutShort_) {
        cutShort_ = true;
        cutAtLine_ = lineNumber_;
      }
    } else {
      Line(line_);
    }
    line_.clear();
    lineTooLong_ = false;
  }
}

void DiaryReader::Damage(std::string why) {
  damaged_ = true;
  read_.why = std::move(why);
}

bool DiaryReader::KeepsEntriesOf(std::size_t index) const {
  if (keep_ == kKeepNone) return false;
  if (keep_ == kKeepLast || keep_ == kKeepAll) return true;  // for the newest: dropped when the next begins
  return index == static_cast<std::size_t>(keep_);
}

void DiaryReader::Line(std::string_view line) {
  const std::string where = "line " + std::to_string(lineNumber_) + ": ";
  const std::size_t space = line.rfind(' ');
  const bool sealed = space != std::string_view::npos && line.size() - space - 1 == 8 &&
                      Hex8(Crc32(line.substr(0, space))) == line.substr(space + 1);
  if (lineNumber_ == 1) {
    // The header counts as good ground: a diary with no batch yet gets its first one right after
    // it.
    if (!sealed || line.substr(0, space) != kHeader) Damage("line 1 is not a diary's first line");
    else read_.goodEnd = offset_;
    return;
  }
  if (cutShort_) {
    // A sealed record after one that did not read: the file was altered, not cut short.
    if (sealed) Damage("line " + std::to_string(cutAtLine_) + ": a record that does not read");
    return;
  }
  if (!sealed) {
    cutShort_ = true;
    cutAtLine_ = lineNumber_;
    return;
  }
  const std::vector<std::string_view> f = Fields(line.substr(0, space));
  Record record;
  const std::string_view type = f[0];
  bool ok = false;
  if (type == "BABY" && f.size() == 10) {
    record.type = Record::Type::Beginning;
    Beginning& b = record.beginning;
    b.born = f[2] == "born";
    ok = ReadTime(f[1], b.time) && (f[2] == "born" || f[2] == "found") && ReadAgeAndNeeds(f, 3, b.age, b.needs) &&
         ReadBytesHex(f[8], 8, b.name) && b.name.size() >= 2 && ReadBytesHex(f[9], 6, b.speed);
  } else if (type == "TICK" && f.size() == 8) {
    Entry& e = record.entry;
    e.kind = Kind::Tick;
    ok = ReadAgeAndNeeds(f, 1, e.age, e.needs) && (f[7] == "0" || f[7] == "1");
    e.flag = f[7] == "1";
    if (f[6] == "CRY") {
      e.what = kCried;
    } else if (f[6] == "BIGCRY") {
      e.what = kCriedHard;
    } else {
      int number = -1;
      // Events stop at 12 because 13 and 14 are written as words: "E13" is refused, so each value
      // has one spelling. The length is checked before the first character is looked at.
      ok = ok && f[6].size() >= 2 && f[6][0] == 'E' && ReadNumber(f[6].substr(1), number) && number >= 0 &&
           number <= 12;
      e.what = static_cast<std::uint8_t>(number);
    }
  } else if (type == "CARE" && f.size() == 7) {
    Entry& e = record.entry;
    e.kind = Kind::Care;
    const int care = WordIndex(kCareWords, f[6]);
    e.what = static_cast<std::uint8_t>(care);
    ok = ReadAgeAndNeeds(f, 1, e.age, e.needs) && care >= 0;
  } else if (type == "GAME" && f.size() == 8) {
    Entry& e = record.entry;
    e.kind = Kind::Game;
    const int game = WordIndex(kGameWords, f[6]);
    e.what = static_cast<std::uint8_t>(game);
    e.flag = f[7] == "won";
    ok = ReadAgeAndNeeds(f, 1, e.age, e.needs) && game >= 0 && (f[7] == "won" || f[7] == "lost");
  } else if (type == "SAVE" && f.size() == 7) {
    record.type = Record::Type::Save;
    ok = ReadTime(f[1], record.time) && ReadAgeAndNeeds(f, 2, record.age, record.needs);
  } else if (type == "END" && f.size() == 3) {
    record.type = Record::Type::End;
    record.reason = f[2] == "lost" ? EndReason::Lost : EndReason::Replaced;
    ok = ReadTime(f[1], record.time) && (f[2] == "lost" || f[2] == "replaced");
  }
  if (!ok) {
    Damage(where + "a sealed record that is not one of a diary's");
    return;
  }
  // The order a writer of ours keeps: a baby's records inside its BABY .. END.
  const bool needsOpen = record.type != Record::Type::Beginning;
  // SAVE needs an open baby as well, so a batch holding an END must go on to the next BABY before
  // its SAVE.
  if (needsOpen != openInBatch_) {
    Damage(where + (needsOpen ? "a record outside any baby's diary" : "a baby begun inside another's diary"));
    return;
  }
  if (record.type == Record::Type::Beginning) openInBatch_ = true;
  if (record.type == Record::Type::End) openInBatch_ = false;
  batch_.push_back(std::move(record));
  if (batch_.back().type == Record::Type::Save) {
    // Nothing in the batch shows in the result before this point, and goodEnd moves together with
    // it, so the babies told of match the bytes that are kept.
    for (const Record& closed : batch_) Apply(closed);
    batch_.clear();
    read_.goodEnd = offset_;
  }
}

void DiaryReader::Apply(const Record& record) {
  switch (record.type) {
    case Record::Type::Beginning:
      if (keep_ == kKeepLast && !read_.babies.empty()) {
        read_.babies.back().entries.clear();
        read_.babies.back().entries.shrink_to_fit();
      }
      read_.babies.push_back({});
      read_.babies.back().beginning = record.beginning;
      // A baby begun and ended within one batch has no SAVE of its own; these starting values then
      // remain its last known ones.
      read_.babies.back().lastAge = record.beginning.age;
      read_.babies.back().lastNeeds = record.beginning.needs;
      read_.babies.back().lastSaved = record.beginning.time;
      return;
    case Record::Type::End: {
      // back() needs a baby to be there: Line's order check lets no other record come before the
      // first BABY.
      Baby& baby = read_.babies.back();
      baby.ended = true;
      baby.endReason = record.reason;
      baby.endedAt = record.time;
      return;
    }
    case Record::Type::Save: {
      Baby& baby = read_.babies.back();
      baby.lastSaved = record.time;
      baby.lastAge = record.age;
      baby.lastNeeds = record.needs;
      return;
    }
    case Record::Type::Entry: {
      Baby& baby = read_.babies.back();
      const Entry& e = record.entry;
      if (e.kind == Kind::Tick) {
        ++baby.ticks;
        // A hard cry counts in hardCries alone, not in cries as well.
        baby.cries += e.what == kCried;
        baby.hardCries += e.what == kCriedHard;
        baby.takenAway = baby.takenAway || e.flag;
      } else if (e.kind == Kind::Care) {
        baby.feeds += e.what == static_cast<std::uint8_t>(Care::Feed);
        baby.doctorVisits += e.what == static_cast<std::uint8_t>(Care::Doctor);
      } else {
        (e.flag ? baby.gamesWon : baby.gamesLost) += 1;
      }
      if (KeepsEntriesOf(read_.babies.size() - 1)) baby.entries.push_back(e);
      return;
    }
  }
}

DiaryRead DiaryReader::Finish() {
  if (damaged_) {
    read_.state = DiaryRead::State::Damaged;
    read_.babies.clear();
    return std::move(read_);
  }
  if (lineNumber_ == 0) {
    // No line ended: empty, or a first line cut short while the diary was begun.
    const bool begun = line_.empty() || (!lineTooLong_ && HeaderLine().starts_with(line_));
    read_.state = begun ? DiaryRead::State::Fresh : DiaryRead::State::Damaged;
    if (!begun) read_.why = "line 1 is not a diary's first line";
    read_.goodEnd = 0;
    return std::move(read_);
  }
  read_.state = DiaryRead::State::Whole;
  return std::move(read_);
}

DiaryRead ReadDiary(std::string_view bytes, int keepEntriesOf) {
  DiaryReader reader(keepEntriesOf);
  reader.Take(bytes);
  return reader.Finish();
}

}  // namespace diary
