#pragma once
// The diary file in the data folder, "Lumio.Diary": read, appended a save at a time with the
// save's care and in the places the save accepts (files/PrivateFiles), and set aside when it is
// damaged or not ours.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

#include "diary/DiaryFile.h"

struct FilePlace;

namespace diary {

std::string DiaryFilePath();

class DiaryStore {
 public:
  explicit DiaryStore(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

  struct Outcome {
    bool written = false;
    std::string setAsideAs;  // the name a damaged or foreign diary was given, when one was set aside
    std::string failure;     // why nothing was written
  };
  // Appends the batch that `batch` makes, given the baby whose diary is open in the file (or none).
  // Only the file's first line and its tail back to the last save are read. The file is never
  // left with a part of a batch that counts.
  Outcome Append(const std::function<Batch(const Baby* open)>& batch, std::int64_t now);

  // Reads the whole diary, keeping the entries and the days of one baby (DiaryReader's choice). A
  // damaged or foreign diary is set aside first, and then reads as a fresh one; an old one is
  // written anew in today's form.
  // Coarse reads the babies from their DAYS lines (DiaryReader::Coarse), keptToo also the one whose
  // days are kept.
  enum class Depth { Whole, Coarse, CoarseButKept };
  DiaryRead Read(int keepEntriesOf, int keepDaysOf, Outcome& outcome, std::int64_t now, Depth depth = Depth::Whole);

  // The baby whose diary is open, as its last save left it, from the file's tail; nullopt when none.
  std::optional<Baby> OpenBaby(Outcome& outcome, std::int64_t now);

 private:
  // Sets aside a damaged file under a name of its own beside it; false when it could not be.
  bool SetAside(const FilePlace& place, std::int64_t now, std::string& asName);

  std::string path_;
};

}  // namespace diary
