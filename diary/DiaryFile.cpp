/*
 * Turns a baby's diary into lines of text and back, each line closed by the CRC-32 of what stands
 * before it. BatchLines writes one save's entries, a RecordWriter packing each as its difference
 * from a Cursor. For reading, DiaryReader::Take cuts bytes into lines, Line checks the seal and
 * picks the format, and the records found wait in batch_ and batchEntries_ until a SAVE line makes
 * Close apply them to read_. The reader's life_, age_ and needs_ retrace the writer's Cursor, so
 * the two sides must change together. Take may be called many times, Finish once at the end.
 */
#include "diary/DiaryFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

namespace diary {

namespace {

// Adds a stretch's or a day's counts to a day's, each held to what a day's count can hold.
template <class Counts>
void AddCounts(DaySummary& to, const Counts& from) {
  // The sum is made in 64 bits and held at the top instead of wrapping: 65530 and 10 more give
  // 65535, not 4.
  const auto add = [](std::uint16_t& count, std::int64_t more) {
    count = static_cast<std::uint16_t>(std::min<std::int64_t>(count + more, UINT16_MAX));
  };
  add(to.ticks, from.ticks);
  add(to.cries, from.cries);
  add(to.hardCries, from.hardCries);
  add(to.feeds, from.feeds);
  add(to.doctorVisits, from.doctorVisits);
  add(to.gamesWon, from.gamesWon);
  add(to.gamesLost, from.gamesLost);
}

constexpr std::string_view kHeader = "LUMIO-DIARY 2";
constexpr std::string_view kOldHeader = "LUMIO-DIARY 1";
// Far longer than any record the program writes: a SAVE line's records are cut into R lines
// before it grows past kRecordsPerLine characters.
constexpr std::size_t kLongestLine = 4096;
// Leaves room for what comes on top: a record takes at most 28 characters ("=hhhh", "#", a letter,
// the mask and four "~hhhh"), so an R line's records end below 3630, and the numbers and checksum
// of a SAVE line add well under 200 more.
constexpr std::size_t kRecordsPerLine = 3600;
constexpr std::int16_t kAgeCeiling = INT16_MAX;

// Eight tables, so that a diary of years is checked in a few milliseconds a megabyte.
const std::array<std::array<std::uint32_t, 256>, 8>& CrcTables() {
  // Built on the first call and kept for the rest of the run.
  static const auto tables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> made{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // One bit at a time for the byte n, in the bit-reversed form of the CRC-32 polynomial.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
      // Table t holds what a byte does to the checksum when t zero bytes follow it, which lets
      // Crc32 look up eight bytes at once and XOR the results.
      for (std::size_t t = 1; t < 8; ++t) made[t][n] = (made[t - 1][n] >> 8) ^ made[0][made[t - 1][n] & 0xFF];
    }
    return made;
  }();
  return tables;
}

// Filled from the last digit backwards, with leading zeros, so it has eight characters for any
// value. The reader compares this text as it stands, so a checksum in capitals does not match.
std::string Hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return hex;
}

// The checksum covers the text without the space before it and without the newline. The reader
// finds it again at the line's last space, which works because the digits hold none.
std::string Sealed(const std::string& text) { return text + " " + Hex8(Crc32(text)) + "\n"; }

// Two capital digits a byte, so that a name with spaces or line breaks in it still makes one
// field. No bytes at all become "-", as ReadBytesHex refuses an empty field.
std::string BytesHex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char byte : bytes) {
    // Without the cast a byte above 0x7F could be a negative char and index in front of the
    // digits.
    hex += kDigits[static_cast<unsigned char>(byte) >> 4];
    hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
  }
  return hex;
}

// Five fields, the age first; ReadAgeAndNeeds takes them back in the same order.
std::string Needs(std::int16_t age, const NeedValues& needs) {
  return std::to_string(age) + " " + std::to_string(needs.health) + " " + std::to_string(needs.food) + " " +
         std::to_string(needs.comfort) + " " + std::to_string(needs.satisfaction);
}

// The order here is part of the format: need i is bit i of the mask in a packed record, and
// FromValues undoes it.
std::array<std::int16_t, 4> Values(const NeedValues& needs) {
  return {needs.health, needs.food, needs.comfort, needs.satisfaction};
}
NeedValues FromValues(const std::array<std::int16_t, 4>& v) { return {v[0], v[1], v[2], v[3]}; }

// A word's place is the entry's `what`, and also its letter's distance from 'p' in a packed
// record. Moving a word would change the meaning of diaries already written.
constexpr std::array<std::string_view, 6> kCareWords = {"feed", "diaper", "clothes", "pacifier", "hug", "doctor"};
constexpr std::array<std::string_view, 2> kGameWords = {"headturn", "picture"};

// OldLine reads these words back; a tick that is no crying is "E" and its number, such as "E0".
std::string TickWord(std::uint8_t what) {
  if (what == kCried) return "CRY";
  if (what == kCriedHard) return "BIGCRY";
  return "E" + std::to_string(what);
}

// The fields are views into the text and last no longer than it does. Two spaces in a row give an
// empty field, and an empty text gives one empty field, so fields[0] can be read without a check.
void Fields(std::string_view text, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    fields.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) return;
    start = space + 1;
  }
}

// Only the one way the writer puts a number: no sign but "-", no leading zero, no "-0".
template <typename Number>
bool ReadNumber(std::string_view field, Number& value) {
  // Twenty characters hold the longest 64-bit numbers, signed or not. What does not fit the type
  // of `value` is refused by from_chars, so 40000 is no age.
  if (field.empty() || field.size() > 20) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return false;
  // from_chars itself takes "007" and "-0", so these are turned away here. By then `value` may
  // already have been written: a caller must not use it after false.
  const bool negative = field[0] == '-';
  const std::string_view digits = field.substr(negative ? 1 : 0);
  return !digits.empty() && (digits[0] != '0' || digits.size() == 1) && !(negative && value == 0);
}

// The caller must have checked that five fields stand from `at` on.
bool ReadAgeAndNeeds(const std::vector<std::string_view>& fields, std::size_t at, std::int16_t& age,
                     NeedValues& needs) {
  return ReadNumber(fields[at], age) && ReadNumber(fields[at + 1], needs.health) &&
         ReadNumber(fields[at + 2], needs.food) && ReadNumber(fields[at + 3], needs.comfort) &&
         ReadNumber(fields[at + 4], needs.satisfaction);
}

// Capitals only, to match BytesHex; the four-digit values in packed records use small letters and
// TakeHex4.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `most` is counted in bytes, half the number of digits. "-" reads as no bytes, and an empty field
// is refused.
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

// Gives -1 for an unknown word; callers must test that before relying on the narrowed `what` they
// store.
template <std::size_t N>
int WordIndex(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return static_cast<int>(i);
  }
  return -1;
}

// ---- today's records: a few characters each

constexpr int kSmallestChange = -45, kLargestChange = 45;
// '!' is 33, so this is 78, 'N'. Changes of -45 to 45 run from '!' to '{', all printable, none a
// space, and none the '~' that marks a full value.
constexpr char kChangeBase = '!' - kSmallestChange;  // the character of a change of 0

// The bits as they are, so -1 is "ffff" and 80 is "0050". The fixed width needs no separator after
// it.
void PutHex4(std::string& out, std::int16_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto bits = static_cast<std::uint16_t>(value);
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(bits >> shift) & 0xF];
}

// Moves `at` on only when all four digits are read.
bool TakeHex4(std::string_view text, std::size_t& at, std::int16_t& value) {
  if (at + 4 > text.size()) return false;
  std::uint16_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text[at + static_cast<std::size_t>(i)];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    bits = static_cast<std::uint16_t>(bits * 16 + digit);
  }
  at += 4;
  value = static_cast<std::int16_t>(bits);
  return true;
}

using Changes = std::array<int, 4>;

// First a mask from '@' to 'O' telling which needs changed, then one field for each of those. With
// food down by 2 and the rest still, the mask is 2, 'B', and the change is 'N' - 2, 'L': "BL".
void PutNeeds(std::string& out, const Changes& change, const NeedValues& now) {
  const std::array<std::int16_t, 4> values = Values(now);
  int mask = 0;
  for (int i = 0; i < 4; ++i) mask |= change[static_cast<std::size_t>(i)] != 0 ? 1 << i : 0;
  out += static_cast<char>('@' + mask);
  for (std::size_t i = 0; i < 4; ++i) {
    // Left out rather than written as 'N': the reader refuses a change of 0, which keeps to one
    // spelling per record.
    if (change[i] == 0) continue;
    if (change[i] >= kSmallestChange && change[i] <= kLargestChange) {
      out += static_cast<char>(kChangeBase + change[i]);
    } else {
      // A larger step is put as the new value, not the change: from 20 to 80 gives "~0050".
      out += '~';
      PutHex4(out, values[i]);
    }
  }
}

// Where a batch's records have got to, as the writer and the reader both follow it.
struct Cursor {
  // Counts the baby's ticks on where age has stopped at its ceiling, and so is what days and
  // stretches are reckoned by.
  std::int64_t life = 0;
  std::int16_t age = 0;
  NeedValues needs;
};

// Age stops at 32767 instead of wrapping to a negative number. Writer and reader share this rule,
// so an age that follows it need not be written.
std::int16_t NextAge(std::int16_t age) { return age < kAgeCeiling ? static_cast<std::int16_t>(age + 1) : age; }

// Packs entries into text, each as its difference from the cursor. The cursor belongs to the
// caller and moves on with each Put, so it must outlive the writer and already stand at the state
// before the first entry.
class RecordWriter {
 public:
  explicit RecordWriter(Cursor& cursor) : cursor_(cursor) {}
  // The records so far, once they make a line of their own.
  std::string TakeFullLine() {
    // An empty string means no line is due yet. Asked after each Put, this keeps the text from
    // growing past the limit by more than one record.
    if (text_.size() < kRecordsPerLine) return {};
    std::string line = Sealed("R " + text_);
    text_.clear();
    // The reader forgets the last tick at the start of each line, so the next line must spell its
    // first tick out in full.
    lastTick_.reset();
    return line;
  }
  // Moves the text out, so it is the last call on a writer. "-" stands for no records, since a
  // field may not be empty.
  std::string Rest() { return text_.empty() ? std::string("-") : std::move(text_); }

  void Put(const Entry& e) {
    // A tick is expected one age on, care and games at the age reached. An entry that keeps to
    // this saves the five characters of "=hhhh".
    const std::int16_t expected = e.kind == Kind::Tick ? NextAge(cursor_.age) : cursor_.age;
    if (e.age != expected) {
      text_ += '=';
      PutHex4(text_, e.age);
    }
    const std::array<std::int16_t, 4> before = Values(cursor_.needs), after = Values(e.needs);
    Changes change{};
    for (std::size_t i = 0; i < 4; ++i) change[i] = after[i] - before[i];
    switch (e.kind) {
      case Kind::Tick: {
        // A number above kCriedHard is written as 0, so that it cannot spill into letters with
        // another meaning.
        const std::uint8_t what = e.what <= kCriedHard ? e.what : 0;
        if (e.flag) text_ += '#';
        // Needs mostly move by the same steps, so a tick like the last one shrinks to a small
        // letter. Two ticks of `what` 0 that each take 2 from food are "ABL", then "a". Care or a
        // game in between does not break the run, and the reader likewise leaves its last tick
        // alone.
        if (lastTick_ && *lastTick_ == change) {
          text_ += static_cast<char>('a' + what);
        } else {
          text_ += static_cast<char>('A' + what);
          PutNeeds(text_, change, e.needs);
        }
        lastTick_ = change;
        ++cursor_.life;
        break;
      }
      case Kind::Care:
        // 'p' to 'u', by the place in kCareWords.
        text_ += static_cast<char>('p' + std::min<std::uint8_t>(e.what, 5));
        PutNeeds(text_, change, e.needs);
        break;
      case Kind::Game:
        // Two letters a game, the won one first: 'v' and 'w' for game 0, 'x' and 'y' for game 1.
        text_ += static_cast<char>('v' + 2 * std::min<std::uint8_t>(e.what, 1) + (e.flag ? 0 : 1));
        PutNeeds(text_, change, e.needs);
        break;
    }
    // Set only now, as the age and changes above are measured against the entry before.
    cursor_.age = e.age;
    cursor_.needs = e.needs;
  }

 private:
  Cursor& cursor_;
  std::string text_;
  std::optional<Changes> lastTick_;
};

// Seven fields, which begin both the GAP and the SAVE line after its word.
std::string StateFields(std::int64_t time, const Cursor& c) {
  return std::to_string(time) + " " + std::to_string(c.life) + " " + Needs(c.age, c.needs);
}

}  // namespace

// Adds an entry to a stretch's totals. Only ticks move toLife and the needs, so a stretch covers
// the ticks after fromLife up to and including toLife. Needs are held to 0 to 100 first, so a need
// of -5 adds 0 to the sum.
void Span::Add(const Entry& e) {
  if (e.kind == Kind::Tick) {
    for (std::size_t n = 0; n < 4; ++n) {
      const auto shown = static_cast<std::int16_t>(std::clamp<int>(Values(e.needs)[n], 0, 100));
      min[n] = ticks == 0 ? shown : std::min(min[n], shown);
      max[n] = ticks == 0 ? shown : std::max(max[n], shown);
      sum[n] += shown;
    }
    // Raised after the loop, which takes a count of 0 to mean the first tick and sets min and max
    // from it.
    ++ticks;
    taken += e.flag;
    cries += e.what == kCried;
    hardCries += e.what == kCriedHard;
    toLife = e.life;
  } else if (e.kind == Kind::Care) {
    feeds += e.what == static_cast<std::uint8_t>(Care::Feed);
    doctorVisits += e.what == static_cast<std::uint8_t>(Care::Doctor);
  } else {
    (e.flag ? gamesWon : gamesLost) += 1;
  }
}

namespace {

// Writes 23 fields: the word, ten numbers, then min, max and sum for each need. ReadDays relies on
// that order.
std::string DaysLine(const Span& s) {
  std::string text = "DAYS";
  for (const std::int64_t value : {s.fromLife, s.toLife, s.ticks, s.taken, s.cries, s.hardCries, s.feeds,
                                   s.doctorVisits, s.gamesWon, s.gamesLost}) {
    text += " " + std::to_string(value);
  }
  for (std::size_t n = 0; n < 4; ++n) {
    text += " " + std::to_string(s.min[n]) + " " + std::to_string(s.max[n]) + " " + std::to_string(s.sum[n]);
  }
  return Sealed(text);
}

// Takes a stretch only if its numbers can belong together. On false the span may be half filled
// and must be dropped.
bool ReadDays(const std::vector<std::string_view>& f, Span& s) {
  if (f.size() != 23) return false;
  std::int64_t* numbers[] = {&s.fromLife,  &s.toLife, &s.ticks,        &s.taken,    &s.cries,
                             &s.hardCries, &s.feeds,  &s.doctorVisits, &s.gamesWon, &s.gamesLost};
  for (std::size_t i = 0; i < 10; ++i) {
    // The two lives may be negative; the eight counts after them may not.
    if (!ReadNumber(f[1 + i], *numbers[i]) || (i >= 2 && *numbers[i] < 0)) return false;
  }
  // Need n starts at field 11 + 3n: food, n = 1, lies in fields 14 to 16.
  for (std::size_t n = 0; n < 4; ++n) {
    if (!ReadNumber(f[11 + 3 * n], s.min[n]) || !ReadNumber(f[12 + 3 * n], s.max[n]) ||
        !ReadNumber(f[13 + 3 * n], s.sum[n]) || s.min[n] < 0 || s.max[n] > 100 || s.min[n] > s.max[n]) {
      return false;
    }
  }
  // A stretch without a tick is refused, since it would have no lowest or highest need.
  return s.toLife >= s.fromLife && s.ticks > 0;
}

}  // namespace

// The usual CRC-32, so "123456789" gives cbf43926 and no bytes give 0. Eight bytes are taken at a
// time while they last, then the rest singly.
std::uint32_t Crc32(std::string_view bytes) {
  const auto& t = CrcTables();
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  while (n >= 8) {
    std::uint32_t low, high;
    // Copied rather than read through a cast pointer, since the bytes may lie at any address.
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      // The lookups below want the first byte in the lowest eight bits.
      low = __builtin_bswap32(low);
      high = __builtin_bswap32(high);
    }
    // The checksum so far touches just the first four of the eight bytes. The first byte has seven
    // after it and so goes through table 7, the last through table 0.
    low ^= crc;
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][high & 0xFF] ^
          t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string HeaderLine() { return Sealed(std::string(kHeader)); }
std::string OldHeaderLine() { return Sealed(std::string(kOldHeader)); }

// The same ten fields in both formats; ReadBeginningLine and OldLine read them back.
std::string BeginningLine(const Beginning& b) {
  return Sealed("BABY " + std::to_string(b.time) + (b.born ? " born " : " found ") + Needs(b.age, b.needs) + " " +
                BytesHex(b.name) + " " + BytesHex(b.speed));
}

// The long form, one line an entry, as OldLine reads it. A care or game number beyond the word
// tables makes at() throw.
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

// The older SAVE with seven fields. BatchLines writes its own, which also carries the life, the
// baby's place, the count and the records.
std::string SaveLine(std::int64_t time, std::int16_t age, const NeedValues& needs) {
  return Sealed("SAVE " + std::to_string(time) + " " + Needs(age, needs));
}

std::string EndLine(std::int64_t time, EndReason reason) {
  return Sealed("END " + std::to_string(time) + (reason == EndReason::Lost ? " lost" : " replaced"));
}

// Builds one batch to be put at byte `at` of the file. The order is the one the reader asks for:
// header, DAYS, END, BABY, GAP, R lines, SAVE. `open` is the baby as the last save left it, null
// if there is none, and `since` the stretch from the last DAYS line. The caller has to start a new
// stretch once a DAYS line was due.
std::string BatchLines(const Batch& batch, const Baby* open, std::uint64_t at, bool withHeader, const Span* since) {
  std::string out = withHeader ? HeaderLine() : std::string();
  // Comes before this batch's own entries, as it sums up what earlier saves closed.
  if (open && since && since->ticks >= kTicksPerSpan) out += DaysLine(*since);
  Cursor cursor;
  std::uint64_t babyAt = 0;
  if (open) {
    cursor = {open->lastLife, open->lastAge, open->lastNeeds};
    babyAt = open->beganAt;
  }
  if (batch.end && open) out += EndLine(batch.endedAt.value_or(batch.time), *batch.end);
  if (batch.begin) {
    // Where the BABY line starts in the file, after whatever this batch has put before it. In a
    // new diary the header line is 13 + 1 + 8 + 1 = 23 bytes, so the first baby is at 23.
    babyAt = at + out.size();
    out += BeginningLine(*batch.begin);
    // A life starts from the age the baby began at, not from 0.
    cursor = {batch.begin->age, batch.begin->age, batch.begin->needs};
  }
  if (batch.gap) {
    // Life moves on by as much as age did and does not go back: from age 100 to 130 adds 30, from
    // 130 to 100 adds nothing.
    cursor.life += std::max(0, batch.age - cursor.age);
    cursor.age = batch.age;
    cursor.needs = batch.needs;
    out += Sealed("GAP " + StateFields(batch.time, cursor));
  }
  RecordWriter records(cursor);
  for (const Entry& entry : batch.entries) {
    records.Put(entry);
    out += records.TakeFullLine();
  }
  // Taken while the loop's state is complete; the two lines after it replace age and needs by the
  // batch's own, while life stays as the ticks counted it.
  const std::string rest = records.Rest();
  cursor.age = batch.age;
  cursor.needs = batch.needs;
  // The count covers all the batch's entries, those in R lines too, and the reader checks its own
  // tally against it.
  return out + Sealed("SAVE " + StateFields(batch.time, cursor) + " " + std::to_string(babyAt) + " " +
                      std::to_string(batch.entries.size()) + " " + rest);
}

// Walks the packed records by the grammar Records reads, without knowing the needs they start
// from. It therefore cannot see a change that leaves the 16-bit range or a full value equal to the
// old one. "-" is 0 records; an empty text is not valid.
std::optional<std::size_t> CountRecords(std::string_view text) {
  if (text == "-") return 0;
  std::size_t count = 0, at = 0;
  bool tickBefore = false, ageSet = false;
  auto hex4 = [&] {
    std::int16_t ignored = 0;
    return TakeHex4(text, at, ignored);
  };
  while (at < text.size()) {
    char c = text[at++];
    if (c == '=') {
      if (ageSet || !hex4()) return std::nullopt;
      ageSet = true;
      continue;
    }
    // "#" may stand only before a tick, and after any "=hhhh", the order the writer puts them in.
    const bool takenAway = c == '#';
    if (takenAway) {
      if (at >= text.size()) return std::nullopt;
      c = text[at++];
    }
    const bool tick = (c >= 'A' && c <= 'O') || (c >= 'a' && c <= 'o');
    if (!tick && (takenAway || c < 'p' || c > 'y')) return std::nullopt;
    if (c >= 'a' && c <= 'o') {
      // A small letter repeats an earlier tick's changes, so one must have been spelled out in
      // this text before.
      if (!tickBefore) return std::nullopt;
    } else {
      if (at >= text.size() || text[at] < '@' || text[at] > 'O') return std::nullopt;
      const int mask = text[at++] - '@';
      for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i))) continue;
        if (at >= text.size()) return std::nullopt;
        const char field = text[at++];
        if (field == '~' ? !hex4()
                         : field < '!' || field > '!' + (kLargestChange - kSmallestChange) || field == kChangeBase) {
          return std::nullopt;
        }
      }
    }
    // Stays set through care and games, as the last tick does in Records.
    tickBefore = tickBefore || tick;
    ageSet = false;
    ++count;
  }
  // An "=hhhh" at the end has no record to belong to.
  if (ageSet || text.empty()) return std::nullopt;
  return count;
}

// Reads a BABY line on its own, given without its newline, and checks the seal itself as no
// DiaryReader is involved.
std::optional<Beginning> ReadBeginningLine(std::string_view line) {
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos || line.size() - space - 1 != 8 ||
      Hex8(Crc32(line.substr(0, space))) != line.substr(space + 1)) {
    return std::nullopt;
  }
  std::vector<std::string_view> f;
  Fields(line.substr(0, space), f);
  Beginning b;
  // The number of fields is tested first, which keeps the indexes after it in range. A name must
  // have 2 to 8 bytes, the speed at most 6.
  if (f.size() != 10 || f[0] != "BABY" || !ReadNumber(f[1], b.time) || (f[2] != "born" && f[2] != "found") ||
      !ReadAgeAndNeeds(f, 3, b.age, b.needs) || !ReadBytesHex(f[8], 8, b.name) || b.name.size() < 2 ||
      !ReadBytesHex(f[9], 6, b.speed)) {
    return std::nullopt;
  }
  b.born = f[2] == "born";
  return b;
}

// Cuts to 8 bytes and replaces what is shorter than 2, the same limits the BABY line's readers
// set.
std::string NameAsReadBack(std::string_view nameLine) {
  std::string name(nameLine.substr(0, 8));
  return name.size() < 2 ? std::string("\xC4\x5F\xC4\x5F") : name;  // 寶寶 in Big5
}

DiaryReader::DiaryReader(int keepEntriesOf, int keepDaysOf, std::size_t mostDays)
    : keep_(keepEntriesOf), keepDays_(keepDaysOf), mostDays_(std::max<std::size_t>(mostDays, 2)) {}

// Takes the file in pieces of any size. What a piece leaves unfinished is copied to line_, so the
// caller's bytes need to last only for the call. Once the diary is found damaged, further bytes
// are ignored.
void DiaryReader::Take(std::string_view bytes) {
  while (!bytes.empty() && !damaged_) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t length =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
    std::string_view piece = bytes.substr(0, length);
    if (lineNumber_ == 0) {
      // A first line cut short by a power cut may have zeros after it; anything after them is no diary's.
      const std::size_t zero = piece.find('\0');
      // The zeros may have come with an earlier piece, so the flag carries over from call to call.
      if (zerosInFirstLine_ && !piece.empty() && piece.find_first_not_of('\0') != std::string_view::npos) {
        Damage("line 1 is not a diary's first line");
        return;
      }
      if (zero != std::string_view::npos) {
        if (piece.find_first_not_of('\0', zero) != std::string_view::npos) {
          Damage("line 1 is not a diary's first line");
          return;
        }
        zerosInFirstLine_ = true;
        // Only the text before the zeros is kept, so that Finish can compare it with the start of
        // a header line.
        piece = piece.substr(0, zero);
      }
      if (found && zerosInFirstLine_) {
        Damage("line 1 is not a diary's first line");
        return;
      }
    }
    // A whole line within these bytes is read where it lies.
    const bool inPlace = line_.empty() && !lineTooLong_ && found && piece.size() <= kLongestLine;
    // Once a line is too long nothing more of it is stored, which bounds the memory a file without
    // newlines can take.
    if (!lineTooLong_ && !inPlace) {
      if (line_.size() + piece.size() <= kLongestLine) {
        line_.append(piece);
      } else {
        lineTooLong_ = true;
        // A first line this long is no diary's: no need to read on to its end.
        if (lineNumber_ == 0) Damage("line 1 is not a diary's first line");
      }
    }
    // Counts the bytes of an unfinished line too, so offset_ is right when the rest comes with the
    // next call. The newline is added apart, below.
    offset_ += length;
    if (!found) return;
    ++offset_;
    bytes.remove_prefix(length + 1);
    // Raised before the line is read, so the first line is number 1 to Line and to the messages.
    ++lineNumber_;
    if (lineTooLong_) {
      // Too long to be ours: no checksum to look at either.
      if (lineNumber_ == 1)
        Damage("line 1 is not a diary's first line");
      else if (!cutShort_) {
        cutShort_ = true;
        // The first line that did not read is the one remembered, for the message if a sealed line
        // follows.
        cutAtLine_ = lineNumber_;
      }
    } else if (inPlace) {
      Line(piece);
    } else {
      Line(line_);
    }
    line_.clear();
    lineTooLong_ = false;
    // A BABY line's start is the baby's place in the file, which each later SAVE of that baby
    // repeats.
    lineStart_ = offset_;
  }
}

// Take and Replay stop on the flag, and Finish then gives back the reason with no babies.
void DiaryReader::Damage(std::string why) {
  damaged_ = true;
  read_.why = std::move(why);
}

// `index` counts babies from 0. For kKeepLast this says yes to each baby in turn, and Apply drops
// the one before when a new one begins.
bool DiaryReader::Keeps(int keep, std::size_t index) const {
  if (keep == kKeepNone) return false;
  if (keep == kKeepLast || keep == kKeepAll) return true;  // for the newest: dropped when the next begins
  return index == static_cast<std::size_t>(keep);
}

// Sorts a complete line by its seal. One that fails may be the torn end of the file, so it is only
// noted; a sealed line after it shows that something inside was changed, and that is damage.
void DiaryReader::Line(std::string_view line) {
  const std::size_t space = line.rfind(' ');
  const bool sealed = Sealed(line, space);
  if (lineNumber_ == 1) {
    // An unsealed first line is passed on as empty text, which matches neither header.
    FirstLine(sealed ? line.substr(0, space) : std::string_view());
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
  const std::string_view text = line.substr(0, space);
  if (read_.version == 2) {
    if (!NewLine(text.substr(0, text.find(' ')), text)) {
      // NewLine may already have named a closer reason, which this must not overwrite.
      if (!damaged_) Damage(Where() + "a sealed record that is not one of a diary's");
    }
    return;
  }
  OldRecordLine(text);
}

// Whether the line ends in the CRC of what comes before its last space: only such a line is a record.
bool DiaryReader::Sealed(std::string_view line, std::size_t space) {
  return space != std::string_view::npos && line.size() - space - 1 == 8 &&
         Hex8(Crc32(line.substr(0, space))) == line.substr(space + 1);
}

// The first line tells the version; every later line is read by it.
void DiaryReader::FirstLine(std::string_view text) {
  if (text != kHeader && text != kOldHeader) {
    Damage("line 1 is not a diary's first line");
    return;
  }
  read_.version = text == kHeader ? 2 : 1;
  // A diary of nothing but its header is good up to here.
  read_.goodEnd = offset_;
  if (read_.version == 1 && convert_) {
    convert_(HeaderLine());
    // Keeps the size of what has been written out, as the new lines carry byte offsets into the
    // converted diary.
    convertedSize_ = HeaderLine().size();
  }
}

void DiaryReader::OldRecordLine(std::string_view text) {
  Fields(text, fields_);
  Record record;
  if (!OldLine(fields_, record)) {
    Damage(Where() + "a sealed record that is not one of a diary's");
    return;
  }
  if (!InOldOrder(record)) return;
  // Looked up now, as the record is moved away on the next line.
  const bool save = record.type == Record::Type::Save;
  Push(std::move(record));
  if (!save) return;
  // Must come before Close, which empties the batch it converts.
  if (convert_) ConvertSavedBatch();
  Close();
}

// The order a writer of ours keeps: a baby's records inside its BABY .. END. A record in order
// takes the baby's life it stands at; one out of order damages the diary.
bool DiaryReader::InOldOrder(Record& record) {
  const bool needsOpen = record.type != Record::Type::Beginning;
  if (needsOpen != openInBatch_) {
    Damage(Where() + (needsOpen ? "a record outside any baby's diary" : "a baby begun inside another's diary"));
    return false;
  }
  if (record.type == Record::Type::Beginning) {
    openInBatch_ = true;
    life_ = record.beginning.age;
    openAt_ = lineStart_;
    record.at = lineStart_;
  }
  // From here on only a BABY is in order, not even a SAVE, so an END is closed by the next baby's
  // first save.
  if (record.type == Record::Type::End) openInBatch_ = false;
  if (record.type == Record::Type::Entry) {
    // The older lines carry no life, so it is counted here from the age at the beginning.
    if (record.entry.kind == Kind::Tick) ++life_;
    record.entry.life = life_;
  }
  if (record.type == Record::Type::Save) record.life = life_;
  return true;
}

// An old diary's batch, just saved, written out again as today's writer writes it.
void DiaryReader::ConvertSavedBatch() {
  // since_ does not yet hold this batch's entries, since Close adds them afterwards. That fits the
  // DAYS line, which covers earlier saves only.
  const Batch converted = BatchOfRecords();
  const Baby* open = convertedOpen_ ? &*convertedOpen_ : nullptr;
  // The stretch since the last DAYS line written, summed up as today's writer would.
  const std::string lines = BatchLines(converted, open, convertedSize_, false, &since_);
  // The same test as in BatchLines: where a DAYS line went out, the next stretch starts at its
  // end.
  if (open && since_.ticks >= kTicksPerSpan) since_ = Span{since_.toLife, since_.toLife};
  if (converted.begin) since_ = Span{converted.begin->age, converted.begin->age};
  if (converted.begin) {
    convertedOpen_ = Baby{};
    convertedOpen_->beganAt =
        convertedSize_ + (converted.end && open ? EndLine(*converted.endedAt, *converted.end).size() : 0);
  }
  // There is a baby here even in the first batch, as InOldOrder lets no record come before a BABY.
  convertedOpen_->lastLife = life_;
  convertedOpen_->lastAge = converted.age;
  convertedOpen_->lastNeeds = converted.needs;
  convertedSize_ += lines.size();
  convert_(lines);
}

// The batch the records read since the last save make, as a writer would have been handed it.
Batch DiaryReader::BatchOfRecords() const {
  Batch converted;
  for (const Record& r : batch_) {
    switch (r.type) {
      case Record::Type::End:
        converted.end = r.reason;
        converted.endedAt = r.time;
        break;
      case Record::Type::Beginning: converted.begin = r.beginning; break;
      // Push has put the entries in batchEntries_, in their order; they are copied as a whole
      // below.
      case Record::Type::Entry: break;
      case Record::Type::Save:
        converted.time = r.time;
        converted.age = r.age;
        converted.needs = r.needs;
        break;
      // OldLine makes neither of these.
      case Record::Type::Gap:
      case Record::Type::Days: break;
    }
  }
  converted.entries = batchEntries_;
  return converted;
}

// Reads the older format's records, and BABY and END for both formats. On false the record may be
// half filled and must be dropped.
bool DiaryReader::OldLine(const std::vector<std::string_view>& f, Record& record) {
  const std::string_view type = f[0];
  if (type == "BABY" && f.size() == 10) {
    record.type = Record::Type::Beginning;
    Beginning& b = record.beginning;
    b.born = f[2] == "born";
    return ReadNumber(f[1], b.time) && (f[2] == "born" || f[2] == "found") && ReadAgeAndNeeds(f, 3, b.age, b.needs) &&
           ReadBytesHex(f[8], 8, b.name) && b.name.size() >= 2 && ReadBytesHex(f[9], 6, b.speed);
  }
  if (type == "TICK" && f.size() == 8) {
    // The type is left as a new Record has it; the same goes for CARE and GAME, and Close builds
    // its entries that way too.
    Entry& e = record.entry;
    e.kind = Kind::Tick;
    bool ok = ReadAgeAndNeeds(f, 1, e.age, e.needs) && (f[7] == "0" || f[7] == "1");
    e.flag = f[7] == "1";
    if (f[6] == "CRY") {
      e.what = kCried;
    } else if (f[6] == "BIGCRY") {
      e.what = kCriedHard;
    } else {
      // Stays -1 if the word is not read; the narrowed value is then meaningless, but `ok` is
      // false and the caller drops the record.
      int number = -1;
      ok = ok && f[6].size() >= 2 && f[6][0] == 'E' && ReadNumber(f[6].substr(1), number) && number >= 0 &&
           number < kEverydayEventCount;
      e.what = static_cast<std::uint8_t>(number);
    }
    return ok;
  }
  if (type == "CARE" && f.size() == 7) {
    Entry& e = record.entry;
    e.kind = Kind::Care;
    const int care = WordIndex(kCareWords, f[6]);
    e.what = static_cast<std::uint8_t>(care);
    return ReadAgeAndNeeds(f, 1, e.age, e.needs) && care >= 0;
  }
  if (type == "GAME" && f.size() == 8) {
    Entry& e = record.entry;
    e.kind = Kind::Game;
    const int game = WordIndex(kGameWords, f[6]);
    e.what = static_cast<std::uint8_t>(game);
    e.flag = f[7] == "won";
    return ReadAgeAndNeeds(f, 1, e.age, e.needs) && game >= 0 && (f[7] == "won" || f[7] == "lost");
  }
  if (type == "SAVE" && f.size() == 7) {
    record.type = Record::Type::Save;
    return ReadNumber(f[1], record.time) && ReadAgeAndNeeds(f, 2, record.age, record.needs);
  }
  if (type == "END" && f.size() == 3) {
    record.type = Record::Type::End;
    record.reason = f[2] == "lost" ? EndReason::Lost : EndReason::Replaced;
    return ReadNumber(f[1], record.time) && (f[2] == "lost" || f[2] == "replaced");
  }
  return false;
}

std::string DiaryReader::Where() const { return "line " + std::to_string(lineNumber_) + ": "; }

// False means the record is malformed, and Line marks the damage. True means the line was dealt
// with, which may include having marked damage here, so damaged_ has to be looked at as well.
bool DiaryReader::NewLine(std::string_view type, std::string_view text) {
  const bool beginning = type == "BABY";
  // True both for a BABY while a baby is open and for another record while none is. An unknown
  // word passes on to the plain false at the end.
  if (beginning == openInBatch_ &&
      (beginning || type == "R" || type == "SAVE" || type == "GAP" || type == "END" || type == "DAYS")) {
    Damage(Where() + (beginning ? "a baby begun inside another's diary" : "a record outside any baby's diary"));
    return false;
  }
  Fields(text, fields_);
  const std::vector<std::string_view>& f = fields_;
  if (type == "DAYS") {
    Record record;
    record.type = Record::Type::Days;
    // Settled while reading: by the time Close applies the record, a BABY in the same batch may
    // have moved babiesSeen_ on.
    record.coarse = CoarseNow();
    // First in its batch, it sums up what earlier saves closed.
    if (!ReadDays(f, record.span) || !batch_.empty() || !batchEntries_.empty() || !pendingRaw_.empty()) return false;
    Push(std::move(record));
    return true;
  }
  if (CoarseNow() && (type == "R" || type == "SAVE" || type == "GAP")) return CoarseLine(type, f);
  if (type == "R") return f.size() == 2 && f[1] != "-" && Records(f[1]);
  Record record;
  if (type == "BABY" || type == "END") {
    if (!OldLine(f, record)) return false;
    if (!beginning && CoarseNow()) Replay();
    if (beginning) {
      // Counts BABY lines as they are read, so it runs ahead of read_.babies until the batch is
      // saved.
      ++babiesSeen_;
      since_ = Span{record.beginning.age, record.beginning.age};
      batchStartLife_ = record.beginning.age;
      batchStartAge_ = record.beginning.age;
      batchStartNeeds_ = record.beginning.needs;
      openInBatch_ = true;
      life_ = record.beginning.age;
      age_ = record.beginning.age;
      needs_ = record.beginning.needs;
      openAt_ = lineStart_;
      record.at = lineStart_;
      // The save's count covers the records written after the BABY line.
      inBatch_ = 0;
    } else {
      openInBatch_ = false;
    }
    Push(std::move(record));
    return true;
  }
  if ((type == "SAVE" && f.size() == 11) || (type == "GAP" && f.size() == 8)) {
    record.type = type == "SAVE" ? Record::Type::Save : Record::Type::Gap;
    if (!ReadNumber(f[1], record.time) || !ReadNumber(f[2], record.life) ||
        !ReadAgeAndNeeds(f, 3, record.age, record.needs)) {
      return false;
    }
    if (record.type == Record::Type::Gap) {
      // Life cannot run backwards, and a gap comes before its batch's records, as BatchLines
      // writes it.
      if (record.life < life_ || inBatch_ != 0) return false;
      life_ = record.life;
      age_ = record.age;
      needs_ = record.needs;
      Push(std::move(record));
      return true;
    }
    std::uint64_t babyAt = 0;
    std::size_t count = 0;
    // These last records go through the same decoder as R lines and add to the same inBatch_, so
    // the check below sees the whole batch.
    if (!ReadNumber(f[8], babyAt) || !ReadNumber(f[9], count) || (f[10] != "-" && !Records(f[10]))) return false;
    if (damaged_) return true;
    // What the save says it closes: its baby, its records, the ticks they make.
    if (babyAt != openAt_ || count != inBatch_ || record.life != life_) {
      Damage(Where() + "a save that does not close the records before it");
      return true;
    }
    // The save's own age and needs are where the next batch starts, even if the last entry left
    // others, just as in the writer.
    age_ = record.age;
    needs_ = record.needs;
    Push(std::move(record));
    Close();
    return true;
  }
  return false;
}

// Whether the current baby is read by its DAYS lines, with its records left packed. A baby whose
// days are kept is read in full unless coarseKept_ is set. Entries read coarsely do not reach
// Baby::entries, as Replay only counts them.
bool DiaryReader::CoarseNow() const {
  return coarse_ && babiesSeen_ > 0 && (coarseKept_ || !Keeps(keepDays_, babiesSeen_ - 1));
}

// Keeps a line's packed text undecoded. If a DAYS line later covers it, it is dropped unread;
// otherwise Replay decodes it and makes the checks put off here, on the records and their count.
bool DiaryReader::CoarseLine(std::string_view type, const std::vector<std::string_view>& f) {
  Raw raw;
  raw.type = type[0];
  if (type == "R") {
    if (f.size() != 2 || f[1] == "-") return false;
    // An offset, not a view, since rawText_ may move as it grows.
    raw.from = rawText_.size();
    raw.length = f[1].size();
    rawText_.append(f[1]);
    pendingRaw_.push_back(raw);
    return true;
  }
  Record record;
  record.type = type == "SAVE" ? Record::Type::Save : Record::Type::Gap;
  if ((type == "SAVE" ? f.size() != 11 : f.size() != 8) || !ReadNumber(f[1], record.time) ||
      !ReadNumber(f[2], record.life) || !ReadAgeAndNeeds(f, 3, record.age, record.needs) || record.life < life_) {
    return false;
  }
  raw.life = record.life;
  raw.age = record.age;
  raw.needs = record.needs;
  if (type == "SAVE") {
    std::uint64_t babyAt = 0;
    if (!ReadNumber(f[8], babyAt) || !ReadNumber(f[9], raw.count)) return false;
    if (babyAt != openAt_) {
      Damage(Where() + "a save that does not close the records before it");
      return true;
    }
    raw.from = rawText_.size();
    raw.length = f[10].size();
    rawText_.append(f[10]);
  }
  // Taken from the line itself, as the ticks have not been counted.
  life_ = record.life;
  age_ = record.age;
  needs_ = record.needs;
  pendingRaw_.push_back(raw);
  Push(std::move(record));
  if (type == "SAVE") Close();
  return true;
}

// Decodes the lines kept since the last DAYS line and counts their entries into the newest baby.
// Records works on the reader's own state, so that is set back to where these lines start and
// restored at the end.
void DiaryReader::Replay() {
  if (raw_.empty() || read_.babies.empty() || damaged_) {
    raw_.clear();
    // Lines of the batch still open may point into the text, and then it has to stay.
    if (pendingRaw_.empty()) rawText_.clear();
    return;
  }
  const std::int64_t life = life_;
  const std::int16_t age = age_;
  const NeedValues needs = needs_;
  std::vector<Entry> aside;
  // Records appends to batchEntries_, so entries waiting there are put aside first.
  std::swap(aside, batchEntries_);
  life_ = rawLife_;
  age_ = rawAge_;
  needs_ = rawNeeds_;
  inBatch_ = 0;
  Baby& baby = read_.babies.back();
  const bool keepDays = Keeps(keepDays_, read_.babies.size() - 1);
  coarseGaps_ = 0;  // the gaps since the last DAYS line are told here, on their own days
  for (const Raw& raw : raw_) {
    if (raw.type == 'G') {
      life_ = raw.life;
      age_ = raw.age;
      needs_ = raw.needs;
      if (keepDays) {
        DaySummary& day = DayOf(baby, raw.life);
        if (day.gaps < UINT16_MAX) ++day.gaps;
      }
      continue;
    }
    const std::string_view records = std::string_view(rawText_).substr(raw.from, raw.length);
    if (raw.type != 'G' && records != "-" && !Records(records)) {
      Damage("a record that does not read, in a save of " + std::to_string(raw.life));
      break;
    }
    // The entries of an R line wait until their SAVE has confirmed the count.
    if (raw.type != 'S') continue;
    if (raw.count != inBatch_ || raw.life != life_) {
      Damage("a save of " + std::to_string(raw.life) + " that does not close the records before it");
      break;
    }
    for (const Entry& e : batchEntries_) {
      Count(baby, e, keepDays);
      since_.Add(e);
    }
    batchEntries_.clear();
    inBatch_ = 0;
    // As on reading in full, the save's state and not the last entry's starts the next batch.
    age_ = raw.age;
    needs_ = raw.needs;
  }
  raw_.clear();
  if (pendingRaw_.empty()) rawText_.clear();
  batchEntries_ = std::move(aside);
  life_ = life;
  age_ = age;
  needs_ = needs;
}

// Sets the reader to go on at byte `at`, just after a save, instead of at the top of the file. The
// current format is taken for granted, and line numbers in messages count from there.
void DiaryReader::Resume(std::uint64_t at, const Baby* open) {
  // As if the header had been read, so the first line to come is not taken for one.
  lineNumber_ = 1;
  offset_ = lineStart_ = at;
  read_.version = 2;
  read_.goodEnd = at;
  if (!open) return;
  // Only the beginning and the last state are carried over. The counts start from 0 and so tell
  // what has happened since.
  Baby baby;
  baby.beginning = open->beginning;
  baby.beganAt = open->beganAt;
  baby.lastSaved = open->lastSaved;
  baby.lastAge = open->lastAge;
  baby.lastLife = open->lastLife;
  baby.lastNeeds = open->lastNeeds;
  read_.babies.push_back(std::move(baby));
  babiesSeen_ = 1;
  openInBatch_ = true;
  openAt_ = open->beganAt;
  life_ = rawLife_ = open->lastLife;
  age_ = rawAge_ = open->lastAge;
  needs_ = rawNeeds_ = open->lastNeeds;
  since_ = Span{open->lastLife, open->lastLife};
  batchStartLife_ = open->lastLife;
  batchStartAge_ = open->lastAge;
  batchStartNeeds_ = open->lastNeeds;
  // Going on from a DAYS line, that line is where the stretch begins, not something to check.
  trustDays_ = true;
}

// Decodes packed records into batchEntries_, moving life_, age_ and needs_ along. With food at 50,
// "ABLa" gives two ticks, food 48 and then 46. False can come after some entries were already
// added, so the caller must treat the diary as damaged.
bool DiaryReader::Records(std::string_view text) {
  std::optional<Changes> lastTick;
  // The age an "=hhhh" set for the next record (a plain pair: GCC cannot follow an optional's here).
  bool ageSet = false;
  std::int16_t setAge = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    char c = text[at++];
    if (c == '=') {
      std::int16_t age = 0;
      if (ageSet || !TakeHex4(text, at, age)) return false;
      setAge = age;
      ageSet = true;
      continue;
    }
    Entry e;
    const bool takenAway = c == '#';
    if (takenAway) {
      if (at >= text.size()) return false;
      c = text[at++];
    }
    bool same = false;
    if (c >= 'A' && c <= 'O') {
      e.kind = Kind::Tick;
      e.what = static_cast<std::uint8_t>(c - 'A');
    } else if (c >= 'a' && c <= 'o') {
      e.kind = Kind::Tick;
      e.what = static_cast<std::uint8_t>(c - 'a');
      same = true;
      // Nothing to repeat yet: each line has to spell out its first tick.
      if (!lastTick) return false;
    } else if (!takenAway && c >= 'p' && c <= 'u') {
      e.kind = Kind::Care;
      e.what = static_cast<std::uint8_t>(c - 'p');
    } else if (!takenAway && c >= 'v' && c <= 'y') {
      e.kind = Kind::Game;
      e.what = static_cast<std::uint8_t>((c - 'v') / 2);
      // Even steps from 'v' are games won, odd ones lost.
      e.flag = (c - 'v') % 2 == 0;
    } else {
      return false;
    }
    if (takenAway) e.flag = true;
    std::array<std::int16_t, 4> values = Values(needs_);
    Changes change{};
    if (same) {
      change = *lastTick;
      for (std::size_t i = 0; i < 4; ++i) values[i] = static_cast<std::int16_t>(values[i] + change[i]);
    } else {
      if (at >= text.size() || text[at] < '@' || text[at] > 'O') return false;
      const int mask = text[at++] - '@';
      for (std::size_t i = 0; i < 4; ++i) {
        if (!(mask & (1 << i))) continue;
        if (at >= text.size()) return false;
        const char field = text[at++];
        std::int16_t value = 0;
        if (field == '~') {
          // A full value equal to the old one contradicts the mask, which said this need changed.
          if (!TakeHex4(text, at, value) || value == values[i]) return false;
        } else if (field >= '!' && field <= '!' + (kLargestChange - kSmallestChange) && field != kChangeBase) {
          const int v = values[i] + (field - kChangeBase);
          if (v < INT16_MIN || v > INT16_MAX) return false;
          value = static_cast<std::int16_t>(v);
        } else {
          return false;
        }
        change[i] = value - values[i];
        values[i] = value;
      }
    }
    if (e.kind == Kind::Tick) {
      lastTick = change;
      // Raised before the entry takes it, so a tick carries the life it brings the baby to, while
      // care and games carry that of the tick before them.
      ++life_;
    }
    // The mirror of the expected age in RecordWriter::Put; a change to one needs the same in the
    // other.
    e.age = ageSet ? setAge : e.kind == Kind::Tick ? NextAge(age_) : age_;
    ageSet = false;
    e.needs = FromValues(values);
    e.life = life_;
    age_ = e.age;
    needs_ = e.needs;
    ++inBatch_;
    batchEntries_.push_back(e);
  }
  return !ageSet;
}

// Entries are the bulk of a diary and go to a plain list of their own. Each other record notes how
// many entries stood before it, from which Close restores the order.
void DiaryReader::Push(Record record) {
  if (record.type == Record::Type::Entry) {
    batchEntries_.push_back(record.entry);
    return;
  }
  record.entriesBefore = batchEntries_.size();
  batch_.push_back(std::move(record));
}

// Applies a saved batch in the order it was written. If three entries came before the SAVE, its
// entriesBefore is 3, and they are applied before it.
void DiaryReader::Close() {
  Record entry;
  std::size_t applied = 0;
  for (const Record& closed : batch_) {
    for (; applied < closed.entriesBefore; ++applied) {
      entry.entry = batchEntries_[applied];
      Apply(entry);
    }
    Apply(closed);
  }
  for (; applied < batchEntries_.size(); ++applied) {
    entry.entry = batchEntries_[applied];
    Apply(entry);
  }
  batch_.clear();
  batchEntries_.clear();
  if (!pendingRaw_.empty()) {
    if (raw_.empty() && pendingRaw_.front().from > 0) {
      // What the kept lines no longer need goes.
      const std::size_t drop = pendingRaw_.front().from;
      rawText_.erase(0, drop);
      // The offsets follow the text as it is cut: with 500 characters gone, a line at 700 is found
      // at 200.
      for (Raw& raw : pendingRaw_) raw.from -= drop;
    }
    if (raw_.empty()) {
      // Where the records of the first line kept start from: the save before it.
      rawLife_ = batchStartLife_;
      rawAge_ = batchStartAge_;
      rawNeeds_ = batchStartNeeds_;
    }
    // Joined after the loop above, in which a DAYS record clears the earlier lines it covers but
    // must not touch this batch's.
    for (const Raw& raw : pendingRaw_) raw_.push_back(raw);
    pendingRaw_.clear();
  }
  batchStartLife_ = life_;
  batchStartAge_ = age_;
  batchStartNeeds_ = needs_;
  inBatch_ = 0;
  // Just past the SAVE line's newline. What follows counts only once another save closes it.
  read_.goodEnd = offset_;
}

// Finds the summary for a day of life, adding one if the day lies past the last. Days must be
// asked for in rising order, as only the last summary is looked at. sums_ runs beside baby.days,
// four sums to a summary. The reference holds until the next call, which may move the list.
DaySummary& DiaryReader::DayOf(Baby& baby, std::int64_t life) {
  // Rounds down to the start of a span: with spans of 4, day 7 belongs to 4.
  const std::int32_t day = DayOfLife(life) / span_ * span_;
  // A stretch read from a DAYS line may already reach the day.
  if (baby.days.empty() || day >= baby.days.back().day + baby.days.back().days) {
    DaySummary fresh;
    fresh.day = day;
    fresh.days = span_;
    baby.days.push_back(fresh);
    sums_.insert(sums_.end(), 4, 0);
  }
  if (baby.days.size() > mostDays_) {
    // Twice as many days to a span, until they fit again.
    span_ *= 2;
    std::vector<DaySummary> merged;
    std::vector<std::int64_t> sums;
    for (std::size_t i = 0; i < baby.days.size(); ++i) {
      const DaySummary& d = baby.days[i];
      // With spans of 2, days 1, 2, 3 and 4 get the keys 0, 2, 2 and 4 and become three summaries.
      const std::int32_t key = d.day / span_ * span_;
      if (merged.empty() || key >= merged.back().day + merged.back().days) {
        DaySummary fresh = d;
        fresh.day = key;
        // A stretch from a DAYS line may be longer than a span and keeps its reach: 10 days from
        // day 5, moved to key 4, become 11.
        fresh.days = std::max(span_, d.day + d.days - key);
        merged.push_back(fresh);
        sums.insert(sums.end(), sums_.begin() + static_cast<std::ptrdiff_t>(4 * i),
                    sums_.begin() + static_cast<std::ptrdiff_t>(4 * i + 4));
        continue;
      }
      DaySummary& m = merged.back();
      m.days = std::max(m.days, d.day + d.days - m.day);
      for (std::size_t n = 0; n < 4; ++n) {
        // A summary without ticks, made by a feed or a gap, has no needs of its own and must not
        // pull the lowest down.
        if (d.ticks > 0 && m.ticks > 0) {
          m.needs[n].min = std::min(m.needs[n].min, d.needs[n].min);
          m.needs[n].max = std::max(m.needs[n].max, d.needs[n].max);
        } else if (d.ticks > 0) {
          m.needs[n] = d.needs[n];
        }
        sums[sums.size() - 4 + n] += sums_[4 * i + n];
      }
      // After the needs, which still had to see whether the merged summary had ticks before this
      // one.
      AddCounts(m, d);
      // AddCounts leaves gaps out, so they are added here.
      m.gaps = static_cast<std::uint16_t>(std::min<int>(m.gaps + d.gaps, UINT16_MAX));
    }
    baby.days = std::move(merged);
    sums_ = std::move(sums);
  }
  return baby.days.back();
}

// Adds an entry to the baby's totals and, if its days are kept, to its day. Only then do sums_ and
// span_ belong to this baby, so DayOf must not be reached otherwise.
void DiaryReader::Count(Baby& baby, const Entry& e, bool keepDays) {
  auto bump = [](std::uint16_t& count) {
    if (count < UINT16_MAX) ++count;
  };
  if (e.kind == Kind::Tick) {
    ++baby.ticks;
    baby.cries += e.what == kCried;
    baby.hardCries += e.what == kCriedHard;
    baby.takenAway = baby.takenAway || e.flag;
  } else if (e.kind == Kind::Care) {
    baby.feeds += e.what == static_cast<std::uint8_t>(Care::Feed);
    baby.doctorVisits += e.what == static_cast<std::uint8_t>(Care::Doctor);
  } else {
    (e.flag ? baby.gamesWon : baby.gamesLost) += 1;
  }
  if (!keepDays) return;
  DaySummary& day = DayOf(baby, e.life);
  if (e.kind == Kind::Tick) {
    const std::array<std::int16_t, 4> values = Values(e.needs);
    for (std::size_t n = 0; n < 4; ++n) {
      // As the game shows a need: 0 to 100.
      const auto shown = static_cast<std::int16_t>(std::clamp<int>(values[n], 0, 100));
      NeedDay& need = day.needs[n];
      // The summary may be older than its first tick, so the tick count and not the summary's
      // newness decides.
      if (day.ticks == 0) {
        need.min = need.max = shown;
      } else {
        need.min = std::min(need.min, shown);
        need.max = std::max(need.max, shown);
      }
      // The last four sums belong to the summary DayOf has just returned.
      sums_[sums_.size() - 4 + n] += shown;
    }
    bump(day.ticks);
    if (e.what == kCried) bump(day.cries);
    if (e.what == kCriedHard) bump(day.hardCries);
  } else if (e.kind == Kind::Care) {
    if (e.what == static_cast<std::uint8_t>(Care::Feed)) bump(day.feeds);
    if (e.what == static_cast<std::uint8_t>(Care::Doctor)) bump(day.doctorVisits);
  } else {
    bump(e.flag ? day.gamesWon : day.gamesLost);
  }
}

// Brings one saved record into the result. Close is the caller, so nothing of an unsaved batch
// gets here.
void DiaryReader::Apply(const Record& record) {
  const std::size_t index = read_.babies.empty() ? 0 : read_.babies.size() - 1;
  switch (record.type) {
    case Record::Type::Beginning:
      if (!read_.babies.empty()) {
        Baby& before = read_.babies.back();
        if (keep_ == kKeepLast) {
          before.entries.clear();
          // clear() alone would keep the memory of a whole life's entries.
          before.entries.shrink_to_fit();
        }
        if (keepDays_ == kKeepLast) {
          before.days.clear();
          before.days.shrink_to_fit();
        }
      }
      // The new baby's index is the present count. If its days are not kept, the sums stay as they
      // are, for they may belong to an earlier baby whose days are.
      if (Keeps(keepDays_, read_.babies.size())) {
        sums_.clear();
        span_ = 1;
      }
      coarseGaps_ = 0;
      read_.babies.push_back({});
      read_.babies.back().beginning = record.beginning;
      read_.babies.back().lastAge = record.beginning.age;
      read_.babies.back().lastLife = record.beginning.age;
      read_.babies.back().lastNeeds = record.beginning.needs;
      read_.babies.back().lastSaved = record.beginning.time;
      read_.babies.back().beganAt = record.at;
      return;
    case Record::Type::End: {
      Baby& baby = read_.babies.back();
      baby.ended = true;
      baby.endReason = record.reason;
      baby.endedAt = record.time;
      return;
    }
    case Record::Type::Gap:
    case Record::Type::Save: {
      Baby& baby = read_.babies.back();
      if (record.type == Record::Type::Gap) {
        ++baby.gaps;
        if (Keeps(keepDays_, index) && !CoarseNow()) {
          DaySummary& day = DayOf(baby, record.life);
          if (day.gaps < UINT16_MAX) ++day.gaps;
        } else if (Keeps(keepDays_, index) && coarseGaps_ < UINT16_MAX) {
          // Read coarsely: told on the stretch of the DAYS line that covers it, or in Replay.
          ++coarseGaps_;
        }
      } else {
        // Only a save sets this; a gap's time is not taken over.
        baby.lastSaved = record.time;
      }
      baby.lastAge = record.age;
      baby.lastLife = record.life;
      baby.lastNeeds = record.needs;
      return;
    }
    case Record::Type::Days: {
      Baby& baby = read_.babies.back();
      const Span& span = record.span;
      if (!record.coarse) {
        // Read beside the records, it must be what they add up to.
        if (span != since_ && !trustDays_)
          Damage("a DAYS line of " + std::to_string(span.toLife) + " that its records do not make");
        // The next stretch starts where this one ended, with nothing in it yet.
        since_ = Span{span.toLife, span.toLife};
        trustDays_ = false;
        return;
      }
      // The line's totals stand for these records, so they need not be decoded.
      raw_.clear();
      since_ = Span{span.toLife, span.toLife};
      const std::uint16_t gaps = coarseGaps_;
      coarseGaps_ = 0;
      // After Resume the first such line reaches back before the starting point, so its totals are
      // not this reading's to add.
      if (trustDays_) {
        trustDays_ = false;
        return;
      }
      baby.ticks += static_cast<int>(span.ticks);
      baby.cries += static_cast<int>(span.cries);
      baby.hardCries += static_cast<int>(span.hardCries);
      baby.feeds += static_cast<int>(span.feeds);
      baby.doctorVisits += static_cast<int>(span.doctorVisits);
      baby.gamesWon += static_cast<int>(span.gamesWon);
      baby.gamesLost += static_cast<int>(span.gamesLost);
      baby.takenAway = baby.takenAway || span.taken > 0;
      if (!Keeps(keepDays_, index)) return;
      // fromLife is the last life before the stretch, so its first tick is one on.
      DaySummary& day = DayOf(baby, span.fromLife + 1);
      // The stretch stands for the days of its ticks, up to the day the next tick falls on.
      day.days = std::max(day.days, DayOfLife(span.toLife + 1) - day.day);
      day.gaps = static_cast<std::uint16_t>(std::min<int>(day.gaps + gaps, UINT16_MAX));
      // Taken after DayOf, which may have added to or merged the sums.
      const std::size_t at = sums_.size() - 4;
      for (std::size_t n = 0; n < 4; ++n) {
        NeedDay& need = day.needs[n];
        need.min = day.ticks == 0 ? span.min[n] : std::min(need.min, span.min[n]);
        need.max = day.ticks == 0 ? span.max[n] : std::max(need.max, span.max[n]);
        sums_[at + n] += span.sum[n];
      }
      // After the needs, which test whether the day had ticks before this stretch.
      AddCounts(day, span);
      return;
    }
    case Record::Type::Entry: {
      Baby& baby = read_.babies.back();
      since_.Add(record.entry);
      Count(baby, record.entry, Keeps(keepDays_, index));
      if (Keeps(keep_, index)) baby.entries.push_back(record.entry);
      return;
    }
  }
}

// Ends the reading and moves the result out, so the reader is spent afterwards. Records after the
// last save are dropped.
DiaryRead DiaryReader::Finish() {
  if (damaged_) {
    read_.state = DiaryRead::State::Damaged;
    read_.babies.clear();
    return std::move(read_);
  }
  if (lineNumber_ == 0) {
    // No line ended: empty, or a first line cut short while the diary was begun.
    const bool begun =
        line_.empty() || (!lineTooLong_ && (HeaderLine().starts_with(line_) || OldHeaderLine().starts_with(line_)));
    read_.state = begun ? DiaryRead::State::Fresh : DiaryRead::State::Damaged;
    if (!begun) read_.why = "line 1 is not a diary's first line";
    // Nothing of an unfinished first line is kept: a writer starts over from byte 0.
    read_.goodEnd = 0;
    return std::move(read_);
  }
  if (coarse_ && CoarseNow()) Replay();
  // Asked again, because Replay decodes records that were only stored until now.
  if (damaged_) {
    read_.state = DiaryRead::State::Damaged;
    read_.babies.clear();
    return std::move(read_);
  }
  for (Baby& baby : read_.babies) {
    if (baby.days.empty()) continue;
    // The sums belong to the one baby whose days are kept.
    for (std::size_t i = 0; i < baby.days.size() && 4 * i + 3 < sums_.size(); ++i) {
      for (std::size_t n = 0; n < 4; ++n) {
        DaySummary& day = baby.days[i];
        // Ticks of 40, 50 and 60 give 150 / 3 = 50. A day without ticks gets 0 rather than a
        // division by zero, so its count tells it from a real mean of 0.
        day.needs[n].mean = day.ticks ? static_cast<float>(sums_[4 * i + n]) / day.ticks : 0.0f;
      }
    }
  }
  // Also the state when the file's end was torn: goodEnd tells how far the saved part reaches.
  read_.state = DiaryRead::State::Whole;
  return std::move(read_);
}

// Reads a diary that is already in memory, in one piece.
DiaryRead ReadDiary(std::string_view bytes, int keepEntriesOf, int keepDaysOf) {
  DiaryReader reader(keepEntriesOf, keepDaysOf);
  reader.Take(bytes);
  return reader.Finish();
}

}  // namespace diary
