#include "diary/DiaryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "game/DataFolder.h"
#include "files/PrivateFiles.h"

namespace diary {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Reads from the start, feeding the reader; false on a read error.
bool ReadAll(int fd, DiaryReader& reader) {
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    reader.Take(std::string_view(buffer, static_cast<std::size_t>(count)));
    if (reader.Damaged()) return true;
  }
}

// The diary, found as the save is: in a folder of the player's own that nobody else may write
// into, an ordinary file of theirs (a link of theirs to one too); a FIFO, a device or a folder
// in its place is left alone.
struct OpenedDiary {
  std::optional<FilePlace> place;
  FileHandle file;
  bool created = false;
  std::string failure;  // why it could not be opened; empty when there is just no diary yet
};

OpenedDiary OpenDiary(const std::string& path, bool create) {
  OpenedDiary opened;
  try {
    errno = 0;
    opened.place = FindOwnFilePlace(path);
  } catch (const EUnsafePlace& refused) {
    opened.failure = refused.Message();
    return opened;
  }
  if (!opened.place) {
    // No data folder yet is no diary yet, unless one is to be written.
    if (errno != ENOENT || create) opened.failure = Reason(errno != 0 ? errno : EINVAL);
    return opened;
  }
  if (!opened.place->exists && !create) return opened;
  opened.file = OpenOwnFileForUpdate(*opened.place, create, opened.created);
  if (!opened.file.Valid()) opened.failure = Reason(errno);
  return opened;
}

}  // namespace

std::string DiaryFilePath() { return DataFolderPath() + "/Lumio.Diary"; }

bool DiaryStore::SetAside(const FilePlace& place, std::int64_t now, std::string& asName) {
  const std::time_t seconds = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const int folder = place.folder.Get();
  for (int n = 1; n < 100; ++n) {
    const std::string name = place.name + ".damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    struct stat taken {};
    if (fstatat(folder, name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (CurrentFileCalls().Rename(folder, place.name.c_str(), name.c_str()) != 0) return false;
    CurrentFileCalls().Sync(folder);
    asName = place.folderPath + "/" + name;
    return true;
  }
  errno = EEXIST;
  return false;
}

namespace {

bool ReadAt(int fd, std::uint64_t at, std::size_t count, std::string& bytes) {
  bytes.resize(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd, bytes.data() + done, count - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return true;
}

// What the tail of a diary tells: where the next batch goes and whose diary is open.
struct Tail {
  DiaryRead::State state = DiaryRead::State::Fresh;
  Span since;  // the open baby's since its last DAYS line
  int version = 2;
  std::uint64_t goodEnd = 0;
  std::optional<Baby> open;
  bool readError = false;
};

// The text of a sealed line, or nothing.
std::optional<std::string_view> SealedText(std::string_view line) {
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos || line.size() - space - 1 != 8) return std::nullopt;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", Crc32(line.substr(0, space)));
  if (line.substr(space + 1) != hex) return std::nullopt;
  return line.substr(0, space);
}

// A sealed SAVE line's figures, and the BABY line it names, read from the file.
bool SaveOf(int fd, std::string_view text, Baby& baby) {
  std::vector<std::string_view> f;
  for (std::size_t start = 0;;) {
    const std::size_t space = text.find(' ', start);
    f.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (f.size() != 11 || f[0] != "SAVE") return false;
  // The reader checks every field; here they are only taken, from a line of ours.
  auto number = [](std::string_view field, auto& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size();
  };
  std::uint64_t babyAt = 0;
  if (!number(f[1], baby.lastSaved) || !number(f[2], baby.lastLife) || !number(f[3], baby.lastAge) ||
      !number(f[4], baby.lastNeeds.health) || !number(f[5], baby.lastNeeds.food) ||
      !number(f[6], baby.lastNeeds.comfort) || !number(f[7], baby.lastNeeds.satisfaction) || !number(f[8], babyAt)) {
    return false;
  }
  std::string line;
  if (!ReadAt(fd, babyAt, 256, line)) return false;
  const std::size_t end = line.find('\n');
  if (end == std::string::npos) return false;
  std::optional<Beginning> beginning = ReadBeginningLine(std::string_view(line).substr(0, end));
  if (!beginning) return false;
  baby.beginning = std::move(*beginning);
  baby.beganAt = babyAt;
  return true;
}

// Whether a SAVE line counts the records of its batch: its own and those of the R lines before it.
bool CountsItsRecords(const std::string& bytes, std::size_t lineStart, std::string_view text) {
  const std::size_t last = text.rfind(' '), before = text.rfind(' ', last - 1);
  std::size_t said = 0;
  const std::string_view count = text.substr(before + 1, last - before - 1);
  if (std::from_chars(count.data(), count.data() + count.size(), said).ec != std::errc()) return false;
  std::optional<std::size_t> counted = CountRecords(text.substr(last + 1));
  if (!counted) return false;
  std::size_t total = *counted;
  // The R lines of the same batch lie just before it; a batch of thousands reaches past the window
  // only when the window is small, and then the whole file decides.
  for (std::size_t end = lineStart; end > 1 && total < said;) {
    const std::size_t start = bytes.rfind('\n', end - 2);
    const std::string_view line(bytes.data() + (start == std::string::npos ? 0 : start + 1),
                                end - 1 - (start == std::string::npos ? 0 : start + 1));
    const auto sealed = SealedText(line);
    if (!sealed || !sealed->starts_with("R ")) break;
    const auto more = CountRecords(sealed->substr(2));
    if (!more) return false;
    total += *more;
    if (start == std::string::npos) break;
    end = start + 1;
  }
  return total == said;
}

// The open baby's records since its last DAYS line (or its BABY), read back to there: a stretch of
// some 1024 ticks at most, besides the batch that came after it.
bool SinceDays(int fd, const Baby& open, std::uint64_t goodEnd, Span& since) {
  for (std::uint64_t width = 65536;; width *= 2) {
    const std::uint64_t from = goodEnd - open.beganAt > width ? goodEnd - width : open.beganAt;
    std::string bytes;
    if (!ReadAt(fd, from, static_cast<std::size_t>(goodEnd - from), bytes)) return false;
    std::optional<std::uint64_t> daysAt;
    Baby before = open;
    // Backwards, line by line, to a DAYS line and the save before it.
    for (std::size_t end = bytes.size(); end > 1;) {
      const std::size_t previous = bytes.rfind('\n', end - 2);
      const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
      if (previous == std::string::npos && from > open.beganAt) break;
      const std::string_view line(bytes.data() + start, end - 1 - start);
      if (line.starts_with("DAYS ") && SealedText(line) && previous != std::string::npos) {
        const std::size_t saveStart = previous == 0 ? std::string::npos : bytes.rfind('\n', previous - 1);
        const std::string_view save(bytes.data() + (saveStart == std::string::npos ? 0 : saveStart + 1),
                                    previous - (saveStart == std::string::npos ? 0 : saveStart + 1));
        const auto text = SealedText(save);
        if (saveStart == std::string::npos || !text || !SaveOf(fd, *text, before)) return false;
        daysAt = from + start;
        break;
      }
      if (previous == std::string::npos) break;
      end = start;
    }
    if (!daysAt && from > open.beganAt) continue;
    DiaryReader reader(DiaryReader::kKeepNone);
    const std::uint64_t at = daysAt ? *daysAt : open.beganAt;
    reader.Resume(at, daysAt ? &before : nullptr);
    reader.Take(std::string_view(bytes).substr(static_cast<std::size_t>(at - from)));
    since = reader.SinceDays();
    const DiaryRead read = reader.Finish();
    return read.state == DiaryRead::State::Whole && read.goodEnd == goodEnd && read.OpenBaby() &&
           read.OpenBaby()->lastLife == open.lastLife;
  }
}

Tail TailOf(int fd) {
  Tail tail;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    tail.readError = true;
    return tail;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::string head;
  if (!ReadAt(fd, 0, std::min<std::uint64_t>(size, 64), head)) {
    tail.readError = true;
    return tail;
  }
  if (head.empty()) return tail;
  if (head.starts_with(OldHeaderLine())) {
    tail.version = 1;
    return tail;
  }
  // Without today's first line it is a diary begun and cut short, or none of ours: the whole file
  // tells, and such a file is short or read no further than its first line.
  if (head.starts_with(HeaderLine())) {
    // Back from the end, a window twice as wide each time, to the last whole SAVE line.
    for (std::uint64_t width = 65536;; width *= 2) {
      const std::uint64_t from = size > width ? size - width : 0;
      std::string bytes;
      if (!ReadAt(fd, from, static_cast<std::size_t>(size - from), bytes)) {
        tail.readError = true;
        return tail;
      }
      std::size_t end = bytes.rfind('\n');
      while (end != std::string::npos && end > 0) {
        const std::size_t before = bytes.rfind('\n', end - 1);
        if (before == std::string::npos && from > 0) break;  // the line's start lies further back
        const std::size_t start = before == std::string::npos ? 0 : before + 1;
        const std::string_view line(bytes.data() + start, end - start);
        if (line.starts_with("SAVE ")) {
          if (const auto text = SealedText(line)) {
            Baby open;
            if (SaveOf(fd, *text, open) && CountsItsRecords(bytes, start, *text) &&
                SinceDays(fd, open, from + end + 1, tail.since)) {
              tail.state = DiaryRead::State::Whole;
              tail.goodEnd = from + end + 1;
              tail.open = std::move(open);
              return tail;
            }
            break;  // a save that names no baby of the file: the whole file decides
          }
        }
        if (before == std::string::npos) break;
        end = before;
      }
      if (from == 0 || end == 0) break;
    }
  }
  // No save to be found from the tail: the whole file tells whether it was begun and no more, or damaged.
  DiaryReader reader(DiaryReader::kKeepNone);
  if (!ReadAll(fd, reader)) {
    tail.readError = true;
    return tail;
  }
  DiaryRead read = reader.Finish();
  tail.state = read.state;
  tail.goodEnd = read.goodEnd;
  if (const Baby* baby = read.OpenBaby()) tail.open = *baby;
  tail.since = reader.SinceDays();
  return tail;
}

}  // namespace

// Writes an old diary anew in today's form, as a whole, so that nothing of it is ever half converted.
static bool ConvertOldDiary(const FilePlace& place, int fd, std::string& failure) {
  DiaryReader reader(DiaryReader::kKeepNone);
  std::string converted;
  reader.ConvertInto([&](std::string_view lines) { converted.append(lines); });
  if (!ReadAll(fd, reader)) {
    failure = Reason(errno);
    return false;
  }
  if (reader.Finish().state == DiaryRead::State::Damaged) return true;  // set aside as it is
  try {
    if (ReplaceFileWhole(place.folderPath + "/" + place.name, converted) == Replaced::Done) return true;
  } catch (const EUnsafePlace& refused) {
    failure = refused.Message();
    return false;
  }
  failure = Reason(errno != 0 ? errno : EIO);
  return false;
}

DiaryRead DiaryStore::Read(int keepEntriesOf, int keepDaysOf, Outcome& outcome, std::int64_t now, Depth depth) {
  OpenedDiary opened = OpenDiary(path_, false);
  FileHandle& file = opened.file;
  if (!file.Valid()) {
    outcome.failure = opened.failure;
    return {};
  }
  DiaryReader reader(keepEntriesOf, keepDaysOf);
  if (depth != Depth::Whole) reader.Coarse(depth == Depth::Coarse);
  if (!ReadAll(file.Get(), reader)) {
    outcome.failure = Reason(errno);
    return {};
  }
  DiaryRead read = reader.Finish();
  if (read.state == DiaryRead::State::Damaged) {
    file.Close();
    if (!SetAside(*opened.place, now, outcome.setAsideAs)) outcome.failure = Reason(errno);
    return {};
  }
  if (read.version == 1 && read.state == DiaryRead::State::Whole) {
    // Read once in the old form; from now on in today's.
    std::string failure;
    ConvertOldDiary(*opened.place, file.Get(), failure);
  }
  return read;
}

std::optional<Baby> DiaryStore::OpenBaby(Outcome& outcome, std::int64_t now) {
  OpenedDiary opened = OpenDiary(path_, false);
  if (!opened.file.Valid()) {
    outcome.failure = opened.failure;
    return std::nullopt;
  }
  Tail tail = TailOf(opened.file.Get());
  if (tail.version == 1) {
    opened.file.Close();
    const DiaryRead read = Read(DiaryReader::kKeepNone, DiaryReader::kKeepNone, outcome, now);
    if (const Baby* open = read.OpenBaby()) return *open;
    return std::nullopt;
  }
  if (tail.readError) outcome.failure = Reason(errno);
  return tail.open;
}

// Opens the diary anew after what stood at its name changed; false, with why, when it cannot be.
static bool Reopen(const std::string& path, OpenedDiary& opened, std::string& failure) {
  opened = OpenDiary(path, true);
  if (opened.file.Valid()) return true;
  failure = opened.failure;
  return false;
}

// The diary's tail, an old diary converted to today's form first; nullopt, with outcome.failure
// set, when it cannot be read or converted.
static std::optional<Tail> TailInTodaysForm(const std::string& path, OpenedDiary& opened,
                                            DiaryStore::Outcome& outcome) {
  Tail tail = TailOf(opened.file.Get());
  if (tail.readError) {
    outcome.failure = Reason(errno);
    return std::nullopt;
  }
  if (tail.version != 1) return tail;
  if (!ConvertOldDiary(*opened.place, opened.file.Get(), outcome.failure)) return std::nullopt;
  if (!Reopen(path, opened, outcome.failure)) return std::nullopt;
  tail = TailOf(opened.file.Get());
  if (tail.readError) {
    outcome.failure = Reason(errno);
    return std::nullopt;
  }
  return tail;
}

// Writes the batch at start, durably; false, with errno telling why, when it was not. A batch cut
// short earlier is cut away first, so that this one follows the last save's.
static bool WriteBatchAt(int fd, off_t start, const std::string& bytes) {
  struct stat info {};
  if ((fstat(fd, &info) != 0 || info.st_size != start) && ftruncate(fd, start) != 0) return false;
  if (lseek(fd, start, SEEK_SET) != start) return false;
  if (!WriteAllBytes(fd, bytes) || CurrentFileCalls().Sync(fd) != 0) {
    const int error = errno;
    // Without its SAVE the part written would not count anyway; cut away, it need not be read past.
    if (ftruncate(fd, start) == 0) CurrentFileCalls().Sync(fd);
    errno = error;
    return false;
  }
  return true;
}

DiaryStore::Outcome DiaryStore::Append(const std::function<Batch(const Baby* open)>& batch, std::int64_t now) {
  Outcome outcome;
  OpenedDiary opened = OpenDiary(path_, true);
  if (!opened.file.Valid()) {
    outcome.failure = opened.failure;
    return outcome;
  }
  std::optional<Tail> tail = TailInTodaysForm(path_, opened, outcome);
  if (!tail) return outcome;
  // A damaged diary, or an old one that stayed old, makes way for a fresh one.
  if (tail->state == DiaryRead::State::Damaged || tail->version == 1) {
    opened.file.Close();
    if (!SetAside(*opened.place, now, outcome.setAsideAs)) {
      outcome.failure = Reason(errno);
      return outcome;
    }
    if (!Reopen(path_, opened, outcome.failure)) return outcome;
    tail = Tail{};
  }
  const bool fresh = tail->state == DiaryRead::State::Fresh;
  const std::uint64_t goodEnd = fresh ? 0 : tail->goodEnd;
  const Baby* open = tail->open ? &*tail->open : nullptr;
  const Batch made = batch(open);
  // A save with no baby to belong to has nothing to close.
  if (!open && !made.begin) return outcome;
  const std::string bytes = BatchLines(made, open, goodEnd, fresh, &tail->since);
  if (!WriteBatchAt(opened.file.Get(), static_cast<off_t>(goodEnd), bytes) || opened.file.Close() != 0) {
    outcome.failure = Reason(errno);
    return outcome;
  }
  // A new file's name lasts through a power cut too.
  if (opened.created) CurrentFileCalls().Sync(opened.place->folder.Get());
  outcome.written = true;
  return outcome;
}

}  // namespace diary
