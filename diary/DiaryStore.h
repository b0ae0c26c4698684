#pragma once
// The diary file in the data folder, "Lumio.Diary": read, appended a save at a time with the
// save's care and in the places the save accepts (files/PrivateFiles), and set aside when it is
// damaged or not ours.
#include <cstdint>
#include <functional>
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
  // The batch must end in a SAVE record. The file is never left with a part of a batch that counts.
  Outcome Append(const std::function<std::string(const Baby* open)>& batch, std::int64_t now);

  // Reads the whole diary, keeping the entries of one baby (DiaryReader's choice). A damaged or
  // foreign diary is set aside first, and then reads as a fresh one.
  DiaryRead Read(int keepEntriesOf, Outcome& outcome, std::int64_t now);

 private:
  // Sets aside a damaged file under a name of its own beside it; false when it could not be.
  bool SetAside(const FilePlace& place, std::int64_t now, std::string& asName);
  void Forget() { knownSize_ = -1; }

  std::string path_;
  // What the last read or append of this run left, so that the next append need not read again.
  off_t knownSize_ = -1;
  dev_t knownDevice_ = 0;
  ino_t knownInode_ = 0;
  bool knownOpen_ = false;
  Baby knownOpenBaby_;
};

}  // namespace diary
