/*
 * Checks how a baby's save travels between program and disk: the list of text lines, the numbers
 * and names read from it, the save button, the new-baby dialog and the system calls of a write.
 * Most checks follow one pattern: put exact bytes on disk, run one action, then compare the raised
 * error or error box, the state in memory and the bytes left behind. BabyState, the forms and the
 * queues in `dialogs` are shared, so modal scripts and answers have to be queued before the step
 * that uses them. Time moves through Advance, which lets a test press a button between two
 * scheduled events.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <csignal>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "diary/Diary.h"
#include "diary/DiaryFile.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "game/SaveFile.h"
#include "tests/Fixtures.h"
#include "files/Errors.h"
#include "files/PrivateFiles.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// "Kind: message" of what the action raised, or "" when it raised nothing.
template <typename Action>
std::string RaisedBy(Action action) {
  try {
    action();
  } catch (const Exception& error) {
    // The first cast that succeeds names the kind, so a class that derives from another in this
    // chain has to stand before it. Something thrown that is not an Exception is not caught here
    // and reaches the test itself.
    const char* kind = dynamic_cast<const EFOpenError*>(&error)     ? "EFOpenError"
                       : dynamic_cast<const EFCreateError*>(&error) ? "EFCreateError"
                       : dynamic_cast<const EWriteError*>(&error)   ? "EWriteError"
                       : dynamic_cast<const EStreamError*>(&error)  ? "EStreamError"
                       : dynamic_cast<const EConvertError*>(&error) ? "EConvertError"
                       : dynamic_cast<const EOutlineError*>(&error) ? "EOutlineError"
                       : dynamic_cast<const EInOutError*>(&error)   ? "EInOutError"
                                                                    : "Exception";
    return std::string(kind) + ": " + error.Message();
  }
  return "";
}

// Flattens the outline to one string per item, with the item's depth shown as leading TABs. A
// nested "b" gives "\tb", so one comparison covers text, order and depth.
std::vector<std::string> LinesOf(const TOutline& list) {
  std::vector<std::string> lines;
  // Items are numbered from 1, so the last one has the index Count().
  for (int k = 1; k <= list.Count(); ++k) lines.push_back(list.Line(k).Bytes());
  return lines;
}

// Ends the last line too: {"a", "b"} becomes "a\r\nb\r\n", the form in which a save is written.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The source holds its literals in UTF-8 while names are stored in Big5, so expected bytes have to
// go through the conversion first.
std::string Big5Bytes(const char* utf8) { return Big5(utf8).Bytes(); }

std::string Repeated(const std::string& piece, int times) {
  std::string bytes;
  for (int i = 0; i < times; ++i) bytes += piece;
  return bytes;
}

using SaveFileFormat = GameTest;

// Loads each case over a list that already holds "earlier". Once the file is open the old content
// is gone, even if a later line fails, and the lines read before the failure stay in the list.
TEST_F(SaveFileFormat, ReadsEveryLineEndingAndBlankRule) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // every line of the list afterwards, with its depth's TABs
    std::string raised;
  };
  const std::string x255(255, 'x');
  // Two length limits apply. A line over 255 bytes is cut, but one that reaches 4096 bytes before
  // its end is an error: 4095 bytes give 255 x's, 4096 raise "Line too long". Leading blanks set
  // the depth: the first line may have one, which is dropped, and a line after a top item may have
  // one or two, which both nest it one level. One blank more fails the load.
  const std::vector<Case> cases = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}, ""},
      {"lone LF", "a\nb\n", {"a", "b"}, ""},
      {"lone CR", "a\rb\r", {"a", "b"}, ""},
      {"no end on the last line", "a\r\nb", {"a", "b"}, ""},
      {"LF then CR is two ends", "a\n\rb", {"a", "", "b"}, ""},
      {"empty line between", "a\r\n\r\nb\r\n", {"a", "", "b"}, ""},
      {"empty file", "", {}, ""},
      {"a single line end", "\r\n", {""}, ""},
      {"Ctrl-Z first", "\x1a\r\nx\r\n", {}, ""},
      {"Ctrl-Z inside a line hides the rest",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"},
       ""},
      {"Ctrl-Z hides a long tail", "a\x1a" + std::string(5000, 'y'), {"a"}, ""},
      {"NUL is a byte of the line", "a\0b\r\n\0\r\nc"s, {"a\0b"s, "\0"s, "c"}, ""},
      {"long line cut at 255", std::string(300, 'x') + "\r\nnext", {x255, "next"}, ""},
      {"4095 bytes before LF", "a\n" + std::string(4095, 'x') + "\nb", {"a", x255, "b"}, ""},
      {"4096 bytes before LF", "a\n" + std::string(4096, 'x') + "\nb", {"a"}, "EStreamError: Line too long"},
      {"4096 bytes at the end", "a\n" + std::string(4096, 'x'), {"a"}, "EStreamError: Line too long"},
      {"lone CR lines past 4096 bytes in all",
       [] {
         std::string many;
         // Gives 6000 bytes without a single LF. The load has to succeed because the limit counts
         // the bytes of one line, and a lone CR ends a line too.
         for (int i = 0; i < 2000; ++i) many += "55\r";
         return many;
       }(),
       std::vector<std::string>(2000, "55"), ""},
      {"one blank on the first line", " a\r\nb", {"a", "b"}, ""},
      {"two blanks on the first line", "\t\ta\r\nb", {}, "EOutlineError: File load error"},
      {"one or two blanks nest one level", "a\r\n b\r\n \tc\r\nd", {"a", "\tb", "\t\tc", "d"}, ""},
      {"two blanks after a top item", "a\r\n\t b\r\nc", {"a", "\tb", "c"}, ""},
      {"three blanks after a top item", "a\r\nb\r\n \t c\r\nd", {"a", "b"}, "EOutlineError: File load error"},
      {"blanks counted after the cut", "a\r\n" + std::string(300, ' '), {"a"}, "EOutlineError: File load error"},
      {"16380 lines fill the list", Repeated("7\n", 16380), std::vector<std::string>(16380, "7"), ""},
      {"a 16381st line is refused", Repeated("7\r", 16381), std::vector<std::string>(16380, "7"),
       "EOutlineError: File load error"},
  };
  const fs::path file = workDir / "case.lst";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    WriteBytes(file, test.bytes);
    // The old item shows up in the comparison if the load fails to clear the list, which matters
    // most for the empty file and for Ctrl-Z first, where no line is expected.
    TOutline list{"earlier"};
    EXPECT_EQ(RaisedBy([&] { LoadLines(list, file.string()); }), test.raised);
    EXPECT_EQ(LinesOf(list), test.lines);
  }
}

// A failed open is the opposite of a failure further on: here the list must keep its old items,
// because nothing may be cleared before the file is known to be readable.
TEST_F(SaveFileFormat, AFileThatCannotBeOpenedLeavesTheListUnchanged) {
  TOutline list{"kept", "lines"};
  const fs::path missing = workDir / "missing.lst";
  EXPECT_EQ(RaisedBy([&] { LoadLines(list, missing.string()); }), "EFOpenError: Cannot open file " + missing.string());
  // POSIX lets a folder be opened for reading, so a successful open call alone does not prove that
  // there is a file to load.
  fs::create_directory(workDir / "folder.lst");
  EXPECT_EQ(RaisedBy([&] { LoadLines(list, (workDir / "folder.lst").string()); }),
            "EFOpenError: Cannot open file " + (workDir / "folder.lst").string());
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"kept", "lines"}));
}

// The second argument of Add is the depth, with 1 for a top item, and it is written as depth minus
// one TABs. An empty text at depth 3 therefore becomes "\t\t\r\n".
TEST_F(SaveFileFormat, WritesDepthAsTabsAndReplacesTheWholeFile) {
  TOutline list;
  list.Add(Text("a"));
  list.Add(Big5("寶寶"), 2);
  list.Add(Text(""), 3);
  list.Add(Text("d"));
  const fs::path file = workDir / "out.lst";
  // The earlier content is longer than the 17 bytes written next, so a write that did not replace
  // the whole file would leave z's at the end.
  WriteBytes(file, std::string(100, 'z'));
  WriteLines(list, file.string());
  EXPECT_EQ(ReadBytes(file), "a\r\n\t" + Big5Bytes("寶寶") + "\r\n\t\t\r\nd\r\n");
  // A temporary file left by the write would carry the target's name inside its own.
  for (const std::string& name : FilesIn(workDir)) {
    EXPECT_TRUE(name == "out.lst" || name.find("out.lst") == std::string::npos) << name << " left behind";
  }

  TOutline readBack;
  LoadLines(readBack, file.string());
  EXPECT_EQ(LinesOf(readBack), LinesOf(list));
}

// Takes three ways for a write to fail: while writing the bytes, while replacing the target, and
// before a file can be made at all. In each the folder must look as it did before.
TEST_F(SaveFileFormat, AFailedWriteLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  const fs::path folder = dataHome / "TAVEN";
  fs::create_directories(folder);
  WriteBytes(SaveFile(), kDialogFile);
  TOutline bigger{"0123456789", "0123456789", "0123456789"};
  {
    // The three items need 36 bytes with their line ends, so a limit of 10 stops the write
    // partway. The limit object lives just for this block.
    FileSizeLimit limit(10);
    EXPECT_EQ(RaisedBy([&] { WriteLines(bigger, SaveFilePath()); }), "EWriteError: Stream write error");
  }
  EXPECT_EQ(ReadBytes(SaveFile()), kDialogFile);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Lumio.Lst"});

  // A folder in the file's place cannot be replaced.
  fs::remove(SaveFile());
  fs::create_directory(SaveFile());
  EXPECT_EQ(RaisedBy([&] { WriteLines(bigger, SaveFilePath()); }),
            "EFCreateError: Cannot create file " + SaveFilePath());
  EXPECT_TRUE(fs::is_directory(SaveFile()));
  // The one name left is the folder standing in the file's place, so the new text was removed
  // after the failed replacement.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Lumio.Lst"});

  // WriteLines does not create a missing folder. A caller that wants one has to make it first.
  fs::remove_all(folder);
  EXPECT_EQ(RaisedBy([&] { WriteLines(bigger, SaveFilePath()); }),
            "EFCreateError: Cannot create file " + SaveFilePath());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SaveFileFormat, TheSaveFileExistsOnlyAsAnOrdinaryFileOfExactlyItsName) {
  const fs::path folder = dataHome / "TAVEN";
  EXPECT_EQ(SaveFilePath(), SaveFile().string());
  EXPECT_FALSE(SaveFileExists());
  fs::create_directories(folder);
  // Differs from the save's name in letter case alone. The check relies on a file system that
  // tells the two apart.
  WriteBytes(folder / "lumio.lst", kDialogFile);
  EXPECT_FALSE(SaveFileExists()) << "the loader could not open it";
  fs::create_directory(SaveFile());
  EXPECT_FALSE(SaveFileExists());
  fs::remove(SaveFile());
  // Size does not matter: a file of zero bytes still counts as an existing save.
  WriteBytes(SaveFile(), "");
  EXPECT_TRUE(SaveFileExists());
}

// The text is read as a 32-bit number and its low 16 bits are kept. So 40000 becomes 40000 - 65536
// = -25536, 65536 becomes 0 and 2147483647 becomes -1, while 2147483648 is refused. Leading spaces
// are allowed, but not a TAB or a trailing space.
TEST_F(SaveFileFormat, ConvertsNumbersStrictly) {
  struct Case {
    std::string text;
    std::int16_t value;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"7", 7, true},
      {"+7", 7, true},
      {"-7", -7, true},
      {"  12", 12, true},
      {"$1F", 31, true},
      {"$1f", 31, true},
      {"-$10", -16, true},
      {"0", 0, true},
      {"40000", -25536, true},
      {"65536", 0, true},
      {"2147483647", -1, true},
      {"-2147483648", 0, true},
      {"", 0, false},
      {"   ", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {"$", 0, false},
      {"+-1", 0, false},
      {"\t1", 0, false},
      {"1 ", 0, false},
      {"1x", 0, false},
      {"$G", 0, false},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"99999999999999999999", 0, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("'" + test.text + "'");
    std::int16_t value = 0;
    const std::string raised = RaisedBy([&] { value = ReadInteger(Text(test.text)); });
    if (test.valid) {
      EXPECT_EQ(raised, "");
      EXPECT_EQ(value, test.value);
    } else {
      // The message quotes the refused text converted to UTF-8, though the text itself is held in
      // Big5. The last check below depends on that conversion.
      EXPECT_EQ(raised, "EConvertError: '" + Utf8FromBig5(test.text) + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(RaisedBy([] { ReadInteger(Big5("寶")); }), "EConvertError: '寶' is not a valid integer value");
}

using SaveLines = GameTest;

// Each line is cut before it is converted: the age to 5 characters, the other four numbers to 3,
// the name to 8 bytes and the speed to 6. So "-12345" is stored as -1234, "-100" as -10 and
// "Fastest" as "Fastes". Fields are stored one by one, and a failure keeps those already read.
TEST_F(SaveLines, StoreEachLineCutAndConverted) {
  struct Stored {
    std::int16_t age, health, food, comfort, satisfaction;
    std::string name, speed;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // The last line to read. With 6 the speed is neither read nor changed; with 7 a six-line file
    // fails.
    int lastLine;
    Stored stored;
    std::string raised;
  };
  // Replaces a name of fewer than two bytes, such as "" or "A". One Chinese character is two bytes
  // in Big5 and stays. The rule comes after the last line is read, so the six-line case still
  // shows "A".
  const std::string kDefaultName = Big5Bytes("寶寶");
  const std::vector<Case> cases = {
      {"the dialog's file",
       {"1", "55", "55", "55", "55", "Baby", "Normal"},
       7,
       {1, 55, 55, 55, 55, "Baby", "Normal"},
       ""},
      {"kept bytes",
       {"32767", "1234", "-100", "100", "-99", "ABCDEFGHI", "Fastest"},
       7,
       {32767, 123, -10, 100, -99, "ABCDEFGH", "Fastes"},
       ""},
      {"an age below -9999 loses a digit",
       {"-12345", "0", "0", "0", "0", "Bo", "Slow"},
       7,
       {-1234, 0, 0, 0, 0, "Bo", "Slow"},
       ""},
      {"plus sign and hex", {"$1F", "+7", "0", "0", "0", "Bo", "Slow"}, 7, {31, 7, 0, 0, 0, "Bo", "Slow"}, ""},
      {"a blank before line 1 is dropped",
       {" 7", "0", "0", "0", "0", "Bo", "Slow"},
       7,
       {7, 0, 0, 0, 0, "Bo", "Slow"},
       ""},
      {"a name cut after a lead byte",
       {"1", "1", "1", "1", "1", "ABCDEFG" + Big5Bytes("寶"), "Fast"},
       7,
       {1, 1, 1, 1, 1, "ABCDEFG\xC4", "Fast"},
       ""},
      {"an empty name", {"1", "1", "1", "1", "1", "", "Fast"}, 7, {1, 1, 1, 1, 1, kDefaultName, "Fast"}, ""},
      {"a one-letter name", {"1", "1", "1", "1", "1", "A", "Fast"}, 7, {1, 1, 1, 1, 1, kDefaultName, "Fast"}, ""},
      {"one Chinese character stays",
       {"1", "1", "1", "1", "1", Big5Bytes("寶"), "Fast"},
       7,
       {1, 1, 1, 1, 1, Big5Bytes("寶"), "Fast"},
       ""},
      {"lines 1 to 6 leave the speed", {"2", "3", "4", "5", "6", "Bo", "Fast"}, 6, {2, 3, 4, 5, 6, "Bo", "old"}, ""},
      {"four lines fail on line 5",
       {"5", "6", "7", "8"},
       6,
       {5, 6, 7, 8, 77, "old", "old"},
       "EOutlineError: Outline index not found"},
      {"six lines fail on line 7 before the name rule",
       {"5", "6", "7", "8", "9", "A"},
       7,
       {5, 6, 7, 8, 9, "A", "old"},
       "EOutlineError: Outline index not found"},
      {"a blank before line 2 nests it",
       {"1", " 55", "55", "55", "55", "Bo", "Fast"},
       7,
       {1, 22, 33, 44, 77, "old", "old"},
       "EConvertError: '\t55' is not a valid integer value"},
      {"an empty number line",
       {"1", "2", "", "4", "5", "Bo", "Fast"},
       7,
       {1, 2, 33, 44, 77, "old", "old"},
       "EConvertError: '' is not a valid integer value"},
  };
  // Form1, whose Outline1 receives the lines, has to exist before the loop uses it.
  StartProgram();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    BabyState.AgeTicks = 11;
    BabyState.Health = 22;
    BabyState.Food = 33;
    BabyState.Comfort = 44;
    BabyState.Satisfaction = 77;
    BabyState.BabyName = Text("old");
    BabyState.SpeedSetting = Text("old");
    WriteBytes(SaveFile(), CrLfLines(test.lines));
    EXPECT_EQ(RaisedBy([&] { ReadSaveLines(Form1->Outline1, BabyState, test.lastLine); }), test.raised);
    EXPECT_EQ(BabyState.AgeTicks, test.stored.age);
    EXPECT_EQ(BabyState.Health, test.stored.health);
    EXPECT_EQ(BabyState.Food, test.stored.food);
    EXPECT_EQ(BabyState.Comfort, test.stored.comfort);
    EXPECT_EQ(BabyState.Satisfaction, test.stored.satisfaction);
    EXPECT_EQ(BabyState.BabyName.Bytes(), test.stored.name);
    EXPECT_EQ(BabyState.SpeedSetting.Bytes(), test.stored.speed);
  }
}

// The error raised while opening the file passes through ReadSaveLines unchanged, so the caller
// sees the same kind and text as from LoadLines.
TEST_F(SaveLines, AMissingSaveFileIsAnOpenError) {
  StartProgram();
  EXPECT_EQ(RaisedBy([] { ReadSaveLines(Form1->Outline1, BabyState, 7); }),
            "EFOpenError: Cannot open file " + SaveFile().string());
}

using SaveButton = GameTest;

// A save pressed before there is a baby to write: in the start-up delay (with a saved baby and
// without), between the new-baby dialog and the first tick (named, or closed without OK over a
// declined save), and in the delay after a loss. The file keeps the baby on disk, byte for byte,
// and the first tick after goes on with that baby; the diary holds that one baby.
TEST_F(SaveButton, ASaveBeforeTheBabyIsThereKeepsTheBabyOnDisk) {
  const std::string saved = "5000\r\n70\r\n71\r\n72\r\n73\r\nOld\r\nSlow\r\n";
  const std::string named = "1\r\n55\r\n55\r\n55\r\n55\r\nMei\r\nSlow\r\n";
  const std::string kNoBabyYet = "還沒有寶寶可以存檔...   ";
  const std::string kAlreadySaved = "寶寶的資料已經存好了...   ";
  struct Case {
    const char* what;
    std::string before;    // the save file at start; empty: none
    bool resume;           // the answer to the question
    bool nameIt;           // the dialog: "Mei", slow, OK; otherwise closed by its close box
    bool afterALoss;       // the saved baby is resumed and lost first
    std::int64_t pressAt;  // ms after the start-up sequence (negative: before it)
    std::string banner;    // after the press
    std::string file;      // after the press: what the first tick then loads
    std::string name;      // after the first tick
    int age;
    int health;
  };
  // The expected age is the one in the file plus 1, for the first tick. Health goes from 55 to 53
  // for a new baby and from 70 to 68 for the declined save, but from 70 to 66 when the saved baby
  // is resumed.
  const Case cases[] = {
      {"start-up delay, a saved baby", saved, true, true, false, -2000, kNoBabyYet, saved, "Old", 5001, 66},
      {"start-up delay, no save file", "", false, true, false, -2000, kNoBabyYet, named, "Mei", 2, 53},
      {"before the first tick, named", "", false, true, false, 10000, kAlreadySaved, named, "Mei", 2, 53},
      {"before the first tick, declined save", saved, false, false, false, 10000, kAlreadySaved, saved, "Old", 5001,
       68},
      {"delay after a loss", saved, true, true, true, -2000, kNoBabyYet, saved, "Old", 5001, 66},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // The state, the diary recorder, the event draw and the data folder outlive a case. They are
    // reset after the previous program has ended and before the next one starts, so no case sees
    // the baby of the one before.
    EndProgram();
    BabyState = TBabyState{};
    diary::Recorder::Instance().Reset();
    DrawEventNumber = [] { return 0; };  // a smile: nothing changes
    fs::remove_all(dataHome / "TAVEN");
    if (!test.before.empty()) {
      fs::create_directories(SaveFile().parent_path());
      WriteBytes(SaveFile(), test.before);
    }
    // Copied so that the queued script carries its own value. With a resumed baby the dialog is
    // not needed, and the script may stay in the queue.
    const bool nameIt = test.nameIt;
    dialogs.modalScripts.push_back([nameIt](TForm& form) {
      form.show();
      Form2->Edit1->setText(QStringLiteral("Mei"));
      Form2->RadioButton3->click();
      // In the declined case "Mei" is typed and "slow" chosen as well, but closing the dialog does
      // not write over an existing save. That is why the old baby is still expected on disk.
      if (nameIt)
        Form2->Button1->click();
      else
        form.close();
    });
    StartProgram();
    if (test.afterALoss) {
      // Answers the question of the first start, so that the saved baby is resumed and can then be
      // lost. The answer for the question after the loss is queued further down.
      dialogs.answers.push_back([](const BoxRecord&) { return ModalResult::Ok; });
      Advance(4000);
      // With all four values at 1 the baby is lost within the next 15000 ms. Two boxes have then
      // been shown: the question at the start and the news of the loss.
      BabyState.Health = BabyState.Food = BabyState.Comfort = BabyState.Satisfaction = 1;
      Advance(15000);
      ASSERT_EQ(dialogs.boxes.size(), 2u);
      ASSERT_EQ(dialogs.boxes[1].text, "養育不當,被法院判決取消監護權...");
    }
    dialogs.answers.push_back([&](const BoxRecord&) { return test.resume ? ModalResult::Ok : ModalResult::Cancel; });
    if (test.pressAt < 0) {
      // The start-up sequence takes 4000 ms, so -2000 means a press at 2000 ms, halfway through.
      // The other 2000 ms run after the press has been checked.
      Advance(4000 + test.pressAt);
      Form1->BitBtn5->click();
      EXPECT_EQ(BannerText(), test.banner);
      // A missing file is compared as "", which is also what `before` holds when the case starts
      // without a save.
      EXPECT_EQ(fs::exists(SaveFile()) ? ReadBytes(SaveFile()) : "", test.before) << "the press wrote";
      Advance(-test.pressAt);
    } else {
      // The sequence is over and the dialog has been answered after 4000 ms. The press comes 10000
      // ms later, still before the first tick.
      Advance(4000 + test.pressAt);
      Form1->BitBtn5->click();
      EXPECT_EQ(BannerText(), test.banner);
    }
    // In the cases pressed during the delay, the rest of the sequence has run by now. A file that
    // was missing at the press may therefore hold the dialog's baby here.
    EXPECT_EQ(ReadBytes(SaveFile()), test.file);
    // Without a resumed baby the first tick is 30000 ms after the sequence, so a press at 10000
    // leaves 20000 to wait. A negative pressAt counts as 0, as the sequence has already been run
    // to its end. A resumed baby has had its first tick by then.
    if (!test.resume) Advance(30000 - std::max<std::int64_t>(test.pressAt, 0));
    EXPECT_TRUE(dialogs.ErrorTexts().empty());
    EXPECT_EQ(Utf8(BabyState.BabyName), test.name);
    EXPECT_EQ(BabyState.AgeTicks, test.age);
    EXPECT_EQ(BabyState.Health, test.health);

    // A save now writes the baby that is there, and the diary holds it as one baby.
    Form1->BitBtn5->click();
    EXPECT_EQ(BannerText(), "已將" + test.name + "目前資料存入...   ");
    // The last entry is the baby now being played, and it must still be open. No entry may carry a
    // third name, which would mean that start values were recorded as a baby.
    const diary::DiaryRead diary = diary::ReadDiary(ReadBytes(SaveFile().parent_path() / "Lumio.Diary"));
    ASSERT_FALSE(diary.babies.empty());
    EXPECT_EQ(diary.babies.back().beginning.name, test.name);
    EXPECT_FALSE(diary.babies.back().ended);
    for (const diary::Baby& baby : diary.babies)
      EXPECT_TRUE(baby.beginning.name == "Old" || baby.beginning.name == "Mei");
  }
}

// When the dialog could not write its baby (a full disk), a save before the first tick writes
// that baby, not the start values, so that the first tick has it to load.
TEST_F(SaveButton, BeforeTheFirstTickASaveWritesTheDialogsBabyWhenItsWriteFailed) {
  dialogs.modalScripts.push_back([](TForm& form) {
    form.show();
    Form2->Edit1->setText(QStringLiteral("Mei"));
    // The dialog's text for "Mei" is 32 bytes long, so a limit of 10 makes both the OK and the
    // close fail. That accounts for the two error boxes counted below.
    FileSizeLimit full(10);
    Form2->Button1->click();  // fails: the dialog stays
    form.close();             // fails again, and closes
  });
  StartProgram();
  Advance(4000);
  ASSERT_EQ(dialogs.ErrorTexts().size(), 2u);
  ASSERT_FALSE(fs::exists(SaveFile()));
  // Stops between the dialog and the first tick. The 20000 ms further down complete the 30000, so
  // the tick loads the file that the button wrote and raises the age from 1 to 2.
  Advance(10000);
  Form1->BitBtn5->click();
  EXPECT_EQ(ReadBytes(SaveFile()), "1\r\n55\r\n55\r\n55\r\n55\r\nMei\r\nNormal\r\n");
  EXPECT_EQ(BannerText(), "寶寶的資料已經存好了...   ");
  Advance(20000);
  EXPECT_EQ(dialogs.ErrorTexts().size(), 2u);
  EXPECT_EQ(BabyState.BabyName, Text("Mei"));
  EXPECT_EQ(BabyState.AgeTicks, 2);
}

// The button replaces items 1 to 6 of the loaded list and writes the whole list back. The speed
// and the extra eighth line survive because they are still in the list, not because BabyState
// holds them.
TEST_F(SaveButton, WritesTheStateAndKeepsTheSpeedAndLaterLines) {
  StartProgram();
  Form1->BabyChosen = true;  // as after the start-up sequence
  WriteBytes(SaveFile(), CrLfLines({"3", "50", "50", "50", "50", "Mei", "Slow", "extra"}));
  ReadSaveLines(Form1->Outline1, BabyState, 7);
  BabyState.AgeTicks = 32767;
  // Wider than the three characters a load keeps. The file gets "1234" and "-100" in full, and the
  // cut to 123 and -10 appears when the file is read again.
  BabyState.Health = 1234;
  BabyState.Food = -100;
  BabyState.Satisfaction = -99;
  BabyState.BabyName = Big5("小明");
  Form1->BitBtn5->click();
  EXPECT_EQ(BannerText(), "已將小明目前資料存入...   ");
  EXPECT_EQ(ReadBytes(SaveFile()),
            CrLfLines({"32767", "1234", "-100", "50", "-99", Big5Bytes("小明"), "Slow", "extra"}));

  ReadSaveLines(Form1->Outline1, BabyState, 7);
  EXPECT_EQ(BabyState.AgeTicks, 32767);
  EXPECT_EQ(BabyState.Health, 123);
  EXPECT_EQ(BabyState.Food, -10);
  EXPECT_EQ(BabyState.Satisfaction, -99);
  EXPECT_EQ(BabyState.BabyName, Big5("小明"));
  EXPECT_EQ(BabyState.SpeedSetting, Text("Slow"));
}

TEST_F(SaveButton, AFailedWriteIsReportedAfterTheTextAndTheItemsAreSet) {
  StartProgram();
  Form1->BabyChosen = true;  // as after the start-up sequence
  BabyState.BabyName = Text("Bo");
  // The button does not make the folder again, so the write fails, but by then the banner and the
  // list items have been set.
  fs::remove_all(dataHome / "TAVEN");
  Form1->BitBtn5->click();
  // The error box adds a full stop to the exception's message. RaisedBy returns the same message
  // without it.
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{"Cannot create file " + SaveFile().string() + "."});
  EXPECT_EQ(BannerText(), "已將Bo目前資料存入...   ");
  // The numbers are the start values in BabyState. The last item is what the list held before,
  // since the button does not set the speed.
  EXPECT_EQ(LinesOf(Form1->Outline1), (std::vector<std::string>{"0", "60", "60", "60", "60", "Bo", "****"}));
  EXPECT_FALSE(fs::exists(dataHome / "TAVEN"));
}

TEST_F(SaveButton, AfterAFourLineLoadFailsOnItemFiveBeforeWriting) {
  StartProgram();
  Form1->BabyChosen = true;  // as after the start-up sequence
  const std::string fourLines = CrLfLines({"5", "6", "7", "8"});
  WriteBytes(SaveFile(), fourLines);
  EXPECT_NE(RaisedBy([] { ReadSaveLines(Form1->Outline1, BabyState, 6); }), "");
  BabyState.AgeTicks = 9;
  BabyState.Health = 1;
  BabyState.Food = 2;
  BabyState.Comfort = 3;
  Form1->BitBtn5->click();
  EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{"Outline index not found."});
  EXPECT_EQ(LinesOf(Form1->Outline1), (std::vector<std::string>{"9", "1", "2", "3"}));
  EXPECT_EQ(ReadBytes(SaveFile()), fourLines);
}

// Starts the program first, because Form2 exists only from then on, and counts how often the
// dialog really closes. A close that is refused, or one on a hidden dialog, must not raise the
// count.
class NewBabyDialog : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartProgram();
    // The connection has no context object, so it lasts as long as Form2 does and keeps using this
    // fixture until then.
    QObject::connect(Form2, &TForm::Closed, [this] { ++closings; });
  }

  // Shows the dialog modally and runs the user's steps while it is open.
  void Show(std::function<void()> steps) {
    dialogs.modalScripts.push_back([steps](TForm& form) {
      form.show();
      steps();
    });
    // Returns when the steps have run, even if they leave the dialog open. After a failed OK a
    // test can therefore go on using the visible form.
    App().ShowModal(*Form2);
  }

  // Sends press and release directly to the widget, and both are handled before the call returns.
  // The release is needed because a Qt button clicks when the space key goes up.
  static void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }

  int closings = 0;
};

TEST_F(NewBabyDialog, IsBuiltHiddenWithItsControlsAndTemplate) {
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_EQ(Form2->windowTitle(), QString::fromUtf8("輸入寶寶的乳名"));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(Form2->minimumSize(), QSize(186, 169));
  EXPECT_EQ(Form2->maximumSize(), QSize(186, 169));
  EXPECT_FALSE(Form2->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(Form2->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(Form2->font().pixelSize(), 13);

  struct Control {
    QWidget* widget;
    QRect place;
    QString caption;
  };
  const std::vector<Control> controls = {
      {Form2->Edit1, {33, 15, 121, 24}, QStringLiteral("Baby")},
      {Form2->Button1, {49, 115, 89, 33}, QStringLiteral("OK")},
      {Form2->GroupBox1, {9, 48, 168, 57}, QString::fromUtf8("執行速度")},
      {Form2->RadioButton1, {12, 28, 45, 17}, QString::fromUtf8("快")},
      {Form2->RadioButton2, {68, 28, 45, 17}, QString::fromUtf8("中")},
      {Form2->RadioButton3, {124, 28, 37, 17}, QString::fromUtf8("慢")},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.caption.toStdString());
    EXPECT_EQ(control.widget->geometry(), control.place);
    // The caption comes from a different accessor for the edit field and the group box. What
    // remains in the table are buttons, so the cast holds; a new control of another type needs its
    // own branch.
    QString caption = control.widget == Form2->Edit1       ? Form2->Edit1->text()
                      : control.widget == Form2->GroupBox1 ? Form2->GroupBox1->title()
                                                           : static_cast<QAbstractButton*>(control.widget)->text();
    EXPECT_EQ(caption, control.caption);
  }
  // The places of the radio buttons in the table are relative to the group box, as it is their
  // parent.
  EXPECT_EQ(Form2->RadioButton1->parentWidget(), Form2->GroupBox1);
  EXPECT_TRUE(Form2->RadioButton2->isChecked());
  EXPECT_FALSE(Form2->RadioButton1->isChecked() || Form2->RadioButton3->isChecked());
  EXPECT_FALSE(Form2->Button1->isDefault() || Form2->Button1->autoDefault());
  EXPECT_EQ(LinesOf(Form2->Outline1), (std::vector<std::string>{"1", "55", "55", "55", "55", "Baby", "Normal"}));

  std::vector<QWidget*> tabOrder;
  // The focus chain is a ring, so the walk ends when it is back at Edit1. It also passes labels
  // and containers, which the Tab key skips, hence the test of the focus policy.
  for (QWidget* next = Form2->Edit1->nextInFocusChain(); next != Form2->Edit1; next = next->nextInFocusChain()) {
    if (next->focusPolicy() & Qt::TabFocus) tabOrder.push_back(next);
  }
  EXPECT_EQ(tabOrder,
            (std::vector<QWidget*>{Form2->Button1, Form2->RadioButton1, Form2->RadioButton2, Form2->RadioButton3}));
}

TEST_F(NewBabyDialog, IsCentredOnTheScreenWhenShown) {
  Form2->show();
  const QRect screen = Form2->screen()->geometry();
  // Includes the window frame, which geometry() leaves out, so it is the whole window that is
  // centred.
  const QRect outer = Form2->frameGeometry();
  EXPECT_EQ(outer.left() - screen.left(), (screen.width() - outer.width()) / 2);
  EXPECT_EQ(outer.top() - screen.top(), (screen.height() - outer.height()) / 2);
  Form2->close();
}

TEST_F(NewBabyDialog, OkAtOnceWritesTheTemplateAndCloses) {
  Show([] { Form2->Button1->click(); });
  EXPECT_EQ(ReadBytes(SaveFile()), kDialogFile);
  EXPECT_EQ(closings, 1);
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_TRUE(dialogs.ErrorTexts().empty());
}

TEST_F(NewBabyDialog, TheLastSpeedChosenByMouseOrKeyboardIsWritten) {
  struct Case {
    const char* what;
    std::function<void()> choose;
    std::string speed;
  };
  // The cases share one dialog, and the button checked by one is still checked when the next
  // begins. Each case therefore names the steps that lead to its own speed.
  const std::vector<Case> cases = {
      {"快 then 慢 by mouse",
       [] {
         Form2->RadioButton1->click();
         Form2->RadioButton3->click();
       },
       "Slow"},
      {"慢 then 中 by mouse",
       [] {
         Form2->RadioButton3->click();
         Form2->RadioButton2->click();
       },
       "Normal"},
      {"快 by the space key", [] { PressKey(Form2->RadioButton1, Qt::Key_Space); }, "Fast"},
      {"from 快 one step right by arrow key",
       [] {
         // Qt gives the keyboard focus to a widget only in the active window. The arrow key then
         // moves the choice to the next button of the group, from "Fast" to "Normal".
         QApplication::setActiveWindow(Form2);
         Form2->RadioButton1->setFocus();
         PressKey(Form2->RadioButton1, Qt::Key_Right);
       },
       "Normal"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Show([&] {
      test.choose();
      Form2->Button1->click();
    });
    EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"1", "55", "55", "55", "55", "Baby", test.speed}));
  }
}

TEST_F(NewBabyDialog, WritesTheTypedNameInBig5WithoutLeadingBlanks) {
  struct Case {
    const char* typed;
    std::string line6;
  };
  // Blanks and TABs are dropped at the front alone: "  \t Mei Mei " keeps its last space, and a
  // TAB inside a name stays. A character that Big5 lacks becomes one "?".
  const std::vector<Case> cases = {
      {"  \t Mei Mei ", "Mei Mei "}, {"A\tB", "A\tB"}, {"   ", ""}, {"", ""}, {"小寶", Big5Bytes("小寶")}, {"😀x", "?x"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.typed);
    Show([&] {
      Form2->Edit1->setText(QString::fromUtf8(test.typed));
      Form2->Button1->click();
    });
    EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"1", "55", "55", "55", "55", test.line6, "Normal"}));
    // A load takes leading blanks as depth, so a name stored with them would come back nested,
    // with a TAB in front. Reading the file again shows that the name survives unchanged.
    TOutline readBack;
    LoadLines(readBack, SaveFilePath());
    EXPECT_EQ(readBack.Line(6).Bytes(), test.line6);
  }
}

TEST_F(NewBabyDialog, ASecondShowingKeepsTheLastNameAndSpeed) {
  Show([] {
    Form2->Edit1->setText(QStringLiteral("Mei"));
    Form2->RadioButton3->click();
    Form2->Button1->click();
  });
  const std::string firstFile = ReadBytes(SaveFile());
  QString shownName;
  bool slowChecked = false;
  // Closing without OK writes nothing here, because the first showing has already left a save
  // file.
  Show([&] {
    shownName = Form2->Edit1->text();
    slowChecked = Form2->RadioButton3->isChecked();
    Form2->close();
  });
  EXPECT_EQ(shownName, QStringLiteral("Mei"));
  EXPECT_TRUE(slowChecked);
  EXPECT_EQ(ReadBytes(SaveFile()), firstFile);

  Show([] { Form2->Button1->click(); });
  EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"1", "55", "55", "55", "55", "Mei", "Slow"}));
  EXPECT_EQ(closings, 3);
}

TEST_F(NewBabyDialog, EnterDoesNotAnswerButClosingTheWindowWritesWhatItShowsWhenThereIsNoSave) {
  WriteBytes(SaveFile(), "earlier\r\n");
  Show([this] {
    Form2->Edit1->setText(QStringLiteral("Zed"));
    Form2->RadioButton1->click();
    // OK is not a default button, so neither Enter key may press it or close the dialog.
    PressKey(Form2->Edit1, Qt::Key_Return);
    PressKey(Form2->Edit1, Qt::Key_Enter);
    EXPECT_TRUE(Form2->isVisible()) << "Enter closed the dialog";
    EXPECT_EQ(ReadBytes(SaveFile()), "earlier\r\n") << "Enter wrote the file";
    Form2->close();  // the close box and Alt+F4 come as a close event
  });
  // An earlier save stays as it is.
  EXPECT_EQ(ReadBytes(SaveFile()), "earlier\r\n");
  EXPECT_EQ(closings, 1);
  EXPECT_TRUE(dialogs.ErrorTexts().empty());

  // With the save gone, closing counts as an answer. The dialog still shows "Zed" and "Fast" from
  // the first showing, and those are written.
  fs::remove(SaveFile());
  Show([] { Form2->close(); });
  EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"1", "55", "55", "55", "55", "Zed", "Fast"}));
  EXPECT_EQ(closings, 2);

  // With no data folder yet, closing makes it and writes the 33 bytes of an untouched dialog.
  fs::remove_all(dataHome / "TAVEN");
  Form2->Edit1->setText(QStringLiteral("Baby"));
  Form2->RadioButton2->click();
  Show([] { Form2->close(); });
  EXPECT_EQ(ReadBytes(SaveFile()), kDialogFile);
  EXPECT_EQ(closings, 3);
}

TEST_F(NewBabyDialog, OkWritesOnceAndAHiddenDialogClosedWritesNothing) {
  Show([this] {
    Form2->Button1->click();
    // Removed while the steps still run, right after OK has written and closed. If the close event
    // wrote too, the file would be back when Show returns.
    fs::remove(SaveFile());
  });
  EXPECT_FALSE(fs::exists(SaveFile())) << "the close after OK wrote the file a second time";
  Form2->close();  // not shown: not an answer
  EXPECT_FALSE(fs::exists(SaveFile()));
  EXPECT_EQ(closings, 1);
}

TEST_F(NewBabyDialog, AFailedWriteOnClosingIsReportedAndTheDialogClosesAnyway) {
  fs::remove_all(dataHome / "TAVEN");
  // A plain file under the folder's name makes it impossible to create the folder, which is the
  // first thing a write from the dialog needs.
  WriteBytes(dataHome / "TAVEN", "a file in the folder's place");
  Show([] { Form2->close(); });
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"File access denied: " + (dataHome / "TAVEN").string() + "."});
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_EQ(closings, 1);
}

// Walks one OK through its stages: the folder cannot be made, then the file cannot be replaced,
// then it succeeds. The dialog has to stay open and usable until the last.
TEST_F(NewBabyDialog, AFailedOkIsReportedAndTheDialogStaysOpen) {
  fs::remove_all(dataHome / "TAVEN");
  WriteBytes(dataHome / "TAVEN", "a file in the folder's place");
  Show([] {
    Form2->Edit1->setText(QStringLiteral("Mei"));
    Form2->Button1->click();
  });
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"File access denied: " + (dataHome / "TAVEN").string() + "."});
  EXPECT_EQ(Form2->Outline1.Line(6), Text("Baby")) << "the name is set only after the folder is there";
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_EQ(closings, 0);

  fs::remove(dataHome / "TAVEN");
  // Now the folder is there but the save's place is taken by a folder, so the failure comes one
  // step later. By then the list already holds the typed name.
  fs::create_directories(SaveFile());
  Form2->Button1->click();
  EXPECT_EQ(dialogs.ErrorTexts().back(), "Cannot create file " + SaveFile().string() + ".");
  EXPECT_EQ(Form2->Outline1.Line(6), Text("Mei"));
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_EQ(closings, 0);

  fs::remove(SaveFile());
  Form2->Button1->click();
  EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"1", "55", "55", "55", "55", "Mei", "Normal"}));
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(dialogs.ErrorTexts().size(), 2u);
}

// A failed OK is no answer: the close box then still writes the baby the dialog shows.
TEST_F(NewBabyDialog, TheCloseBoxAfterAFailedOkWritesTheFile) {
  // One failure for each stage of a write: making the data folder, and putting the save file in
  // its place.
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"no data folder",
       [this] {
         fs::remove_all(dataHome / "TAVEN");
         WriteBytes(dataHome / "TAVEN", "a file in the folder's place");
       }},
      {"no save file", [this] { fs::create_directories(SaveFile()); }},
  };
  for (const auto& [what, fail] : failures) {
    SCOPED_TRACE(what);
    // Undoes the previous case, including the boxes and the count, because the checks below expect
    // exactly one error and one closing.
    fs::remove_all(dataHome / "TAVEN");
    dialogs.boxes.clear();
    closings = 0;
    fail();
    Show([this] {
      Form2->Edit1->setText(QStringLiteral("Mei"));
      Form2->Button1->click();
      // A failed ASSERT inside the steps leaves just this lambda, and the checks after Show still
      // run.
      ASSERT_EQ(dialogs.ErrorTexts().size(), 1u);
      ASSERT_TRUE(Form2->isVisible());
      fs::remove_all(dataHome / "TAVEN");  // the player clears the way
      Form2->close();
    });
    EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"1", "55", "55", "55", "55", "Mei", "Normal"}));
    EXPECT_EQ(dialogs.ErrorTexts().size(), 1u);
    EXPECT_EQ(closings, 1);
  }
}

// ---- the calls with which a save reaches the disk

// Sees the calls of a save, naming each descriptor by what it is: the save's temporary file, or
// its folder. One kind of call can be made to fail.
class SeenFileCalls : public FileCalls {
 public:
  // Puts itself in place of the normal file calls for its whole lifetime, and the destructor takes
  // it out again. Two of these must not live at the same time, as the first to go would also
  // remove the other.
  explicit SeenFileCalls(fs::path folder) : folder_(std::move(folder)) { UseFileCalls(this); }
  ~SeenFileCalls() override { UseFileCalls(nullptr); }

  ssize_t Write(int fd, const void* bytes, std::size_t count) override {
    const std::string call = "write " + What(fd);
    // Writing a file may take several calls, so repeated writes to the same target are recorded as
    // one entry.
    if (seen.empty() || seen.back() != call) seen.push_back(call);
    // While the new text is being written, the folder holds it under a name of its own.
    for (const std::string& name : FilesIn(folder_)) {
      if (name != "Lumio.Lst") temporaryNames.push_back(name);
    }
    // Behaves like a system call that fails: errno is set first and -1 is returned, without the
    // real call being made.
    if (failing == call) return errno = EIO, -1;
    return FileCalls::Write(fd, bytes, count);
  }
  int Sync(int fd) override {
    const std::string call = "sync " + What(fd);
    seen.push_back(call);
    if (failing == call) return errno = EIO, -1;
    return FileCalls::Sync(fd);
  }
  int Rename(int folder, const char* from, const char* to) override {
    // The temporary name is replaced by the word "temporary", so a test can compare the whole
    // record without knowing the name. Both names are relative to the open folder.
    seen.push_back("rename " + What(folder) + " " + (IsTemporaryNameFor(from, to) ? "temporary" : from) + " to " + to);
    // Matched by the bare word, not by the recorded text, which also holds the names.
    if (failing == "rename") return errno = EIO, -1;
    return FileCalls::Rename(folder, from, to);
  }

  std::vector<std::string> seen;
  std::vector<std::string> temporaryNames;
  // Holds the text of a write or sync as recorded in `seen`, or "rename". Left empty, it matches
  // no call and nothing fails.
  std::string failing;

 private:
  // "the folder" for the save's folder, "the file" for a file in it that is not the save.
  std::string What(int fd) const {
    struct stat info {};
    struct stat folder {};
    // Descriptors carry no name, so the inode number is compared with that of the folder and of
    // the present save.
    if (fstat(fd, &info) != 0 || stat(folder_.c_str(), &folder) != 0) return "?";
    if (S_ISDIR(info.st_mode)) return info.st_ino == folder.st_ino ? "the folder" : "another folder";
    struct stat save {};
    if (stat((folder_ / "Lumio.Lst").c_str(), &save) == 0 && save.st_ino == info.st_ino) return "the old save";
    // One link means that the file has a name in a folder. A file without a name has a count of 0
    // and would show as "?".
    return info.st_nlink == 1 ? "the file" : "?";
  }
  fs::path folder_;
};

TEST_F(SaveFileFormat, ASaveIsSyncedBeforeItReplacesTheFileAndTheFolderAfter) {
  const fs::path folder = dataHome / "TAVEN";
  fs::create_directories(folder);
  WriteBytes(SaveFile(), kDialogFile);
  const TOutline list{"2", "50", "50", "50", "50", "Mei", "Slow"};
  SeenFileCalls calls(folder);
  WriteLines(list, SaveFilePath());
  // The order is what protects the save. The bytes have to be on disk before the rename, or a
  // power cut could leave the save's name on an incomplete file. The folder is synced last,
  // because the rename is a change to the folder.
  EXPECT_EQ(calls.seen, (std::vector<std::string>{"write the file", "sync the file",
                                                  "rename the folder temporary to Lumio.Lst", "sync the folder"}));
  EXPECT_EQ(ReadBytes(SaveFile()), CrLfLines({"2", "50", "50", "50", "50", "Mei", "Slow"}));
  ASSERT_FALSE(calls.temporaryNames.empty());
  // The names were gathered during the writes. They begin with a dot and contain the save's name,
  // and IsTemporaryNameFor has to recognise each as belonging to it.
  for (const std::string& name : calls.temporaryNames) {
    EXPECT_TRUE(name.starts_with(".Lumio.Lst.lumio-save-") && IsTemporaryNameFor(name, "Lumio.Lst")) << name;
  }
}

TEST_F(SaveFileFormat, EveryFailingCallOfASaveLeavesTheEarlierFileAndNothingBesideIt) {
  struct Case {
    const char* failing;
    std::string raised;
    bool saved;
  };
  const fs::path folder = dataHome / "TAVEN";
  const std::vector<Case> cases = {
      {"write the file", "EWriteError: Stream write error", false},
      {"sync the file", "EWriteError: Stream write error", false},
      {"rename", "EFCreateError: Cannot create file " + SaveFilePath(), false},
      // The new save is in place; only its lasting through a power cut is less sure.
      {"sync the folder", "", true},
  };
  const TOutline list{"2", "50", "50", "50", "50", "Mei", "Slow"};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.failing);
    fs::create_directories(folder);
    WriteBytes(SaveFile(), kDialogFile);
    // Made after the old save is in place, so that preparing the case is not recorded. It goes at
    // the end of each round, which gives the next one an empty record.
    SeenFileCalls calls(folder);
    calls.failing = test.failing;
    EXPECT_EQ(RaisedBy([&] { WriteLines(list, SaveFilePath()); }), test.raised);
    EXPECT_EQ(ReadBytes(SaveFile()), test.saved ? SaveBytes(list) : kDialogFile);
    // Holds for the failures and for the successful case alike: the temporary file has either been
    // removed or been renamed to the save.
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Lumio.Lst"});
  }
}

}  // namespace
