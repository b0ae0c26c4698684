/*
 * Runs the real windows inside a test with their surroundings replaced: boxes and modal forms are
 * answered from queues, sounds are recorded by file name, and time comes from a manual clock.
 * SetUp builds a temporary folder tree, moves into it and hands the three substitutes to App();
 * only then may StartProgram create the windows. The forms, BabyState, DrawEventNumber and the
 * current folder are shared by the whole process, so SetUp resets or saves them and TearDown puts
 * things back.
 */
#include "tests/Fixtures.h"

#include <unistd.h>

#include <QFile>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "files/Errors.h"

namespace fs = std::filesystem;

ModalResult ScriptedDialogs::MessageBox(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
  boxes.push_back({text.toStdString(), caption.toStdString(), buttons, icon});
  opened.push_back(text.toStdString());
  if (answers.empty()) return ModalResult::Ok;
  // Taken off the queue before it runs, so a box opened while this answer is running gets the next
  // script, not this one again.
  auto answer = std::move(answers.front());
  answers.pop_front();
  return answer(boxes.back());
}

void ScriptedDialogs::ShowModal(TForm& form) {
  ++modalShowings;
  opened.push_back("dialog: " + form.windowTitle().toStdString());
  if (modalScripts.empty()) return;
  auto script = std::move(modalScripts.front());
  modalScripts.pop_front();
  script(form);
}

std::vector<std::string> ScriptedDialogs::ErrorTexts() const {
  std::vector<std::string> texts;
  for (const BoxRecord& box : boxes) {
    if (box.icon == MsgIcon::Stop) texts.push_back(box.text);
  }
  return texts;
}

void RecordingAudio::Open(const std::string& path) {
  // Closing first means a failed open leaves no file open, and a later Play records nothing.
  Close();
  ++opens;
  if (!deviceError.empty()) throw ENoAudioDevice(deviceError);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw EMCIDeviceError("Couldn't open " + path);
  // Zero-filled so that a file shorter than 12 bytes fails the comparison below. Bytes 0 to 3 must
  // be RIFF and 8 to 11 WAVE; the size between them is ignored.
  char header[12] = {};
  file.read(header, sizeof header);
  if (std::string(header, 4) != "RIFF" || std::string(header + 8, 4) != "WAVE") {
    throw EMCIDeviceError("Unknown WAVE format");
  }
  open = fs::path(path).filename().string();
}

void RecordingAudio::Play() {
  if (!open.empty()) played.push_back(open);
}

void RecordingAudio::Close() { open.clear(); }

std::ostream& operator<<(std::ostream& out, const Needs& needs) {
  return out << "{health " << needs.health << ", food " << needs.food << ", comfort " << needs.comfort
             << ", satisfaction " << needs.satisfaction << "}";
}

Needs NeedsNow() { return {BabyState.Health, BabyState.Food, BabyState.Comfort, BabyState.Satisfaction}; }

std::string Utf8(const Text& text) { return Utf8FromBig5(text.Bytes()); }

// A missing file reads as an empty string, so a caller that cares must check for existence itself.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

fs::path GeneratedAssets() {
  const char* folder = std::getenv("LUMIO_ASSETS");
  return folder ? fs::path(folder) : fs::current_path();
}

void GameTest::SetUp() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/lumio-test-XXXXXX";
  root_ = mkdtemp(pattern);
  workDir = root_ / "work";
  dataHome = root_ / "data";
  fs::create_directories(workDir);
  fs::create_directories(dataHome);
  for (const auto& entry : fs::directory_iterator(GeneratedAssets())) {
    auto extension = entry.path().extension();
    if (extension == ".bmp" || extension == ".wav") fs::copy_file(entry.path(), workDir / entry.path().filename());
  }
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  // The player's remembered choices stay out of the tests, and each test starts with none.
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  previousDir_ = fs::current_path();
  fs::current_path(workDir);

  // The state is global and would otherwise carry over from the previous test.
  BabyState = TBabyState{};
  savedEventDraw_ = DrawEventNumber;
  App().SetScheduler(&clock);
  App().SetDialogs(&dialogs);
  App().SetAudio(&audio);
}

void GameTest::EndProgram() {
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  // Assigned in place, so the address given to App() stays valid. The data folder is kept, and a
  // restarted program finds its save there.
  dialogs = ScriptedDialogs{};
}

void GameTest::TearDown() {
  DrawEventNumber = savedEventDraw_;
  // The windows go while the scheduler, dialogs and audio are still set, in case their destructors
  // use them.
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
  App().SetScheduler(nullptr);
  App().SetDialogs(nullptr);
  App().SetAudio(nullptr);
  // Leaves the work folder before the tree that holds it is deleted.
  fs::current_path(previousDir_);
  fs::remove_all(root_);
}

void GameTest::StartProgram() {
  Form1 = new TForm1;
  Form2 = new TForm2;
  Form1->show();
}

std::string GameTest::BannerText() const { return Utf8(Form1->Banner1->ScrollText()); }

Picture GameTest::ShownStrip() const {
  // Loaded once per process. Both sides are converted to RGB32 because QImage equality also
  // depends on the format.
  static std::map<Picture, QImage> strips;
  if (strips.empty()) {
    for (Picture picture : kPictures) {
      QImage strip(QString::fromStdString((GeneratedAssets() / FileName(picture)).string()));
      strips[picture] = strip.convertToFormat(QImage::Format_RGB32);
    }
  }
  const QImage shown = Form1->Animated1->BitMap().convertToFormat(QImage::Format_RGB32);
  for (const auto& [picture, strip] : strips) {
    if (strip == shown) return picture;
  }
  return Picture{};
}

fs::path GameTest::SaveFile() const { return dataHome / "TAVEN" / "Lumio.Lst"; }

void GameTest::WriteSave(const std::vector<std::string>& utf8Lines) {
  fs::create_directories(SaveFile().parent_path());
  std::string bytes;
  for (const std::string& line : utf8Lines) bytes += Big5FromUtf8(line) + "\r\n";
  WriteBytes(SaveFile(), bytes);
}

void GameTest::ResumeBaby(Needs saved, const std::string& name, const std::string& age) {
  WriteSave({age, std::to_string(saved.health), std::to_string(saved.food), std::to_string(saved.comfort),
             std::to_string(saved.satisfaction), name, "Normal"});
  StartProgram();
  Advance(4000);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  ASSERT_EQ(dialogs.boxes[0].text, kResumeQuestion);
}

TBanner::Strip MarkedStrip(const TBanner::StripLook& look) {
  // Rounded up to whole pixels: at ratio 1.5 the 7 becomes 10.5 and then 11. The returned strip
  // still states 7.
  QImage green(qCeil(7 * look.ratio), qCeil(look.height * look.ratio), QImage::Format_RGB32);
  green.setDevicePixelRatio(look.ratio);
  green.fill(Qt::green);
  return {look, green, 7};
}

StripDrawnLater::StripDrawnLater(const TBanner::StripLook& look) {
  // Offered before the thread starts, so the strip can be asked for while it is still undrawn.
  TBanner::OfferStrip(look, strip_.get_future().share());
  drawer_ = std::thread([this, look] {
    gaveUp_ = go_.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    strip_.set_value(MarkedStrip(look));
    TBanner::StripDrawn();
  });
}

StripDrawnLater::~StripDrawnLater() {
  // Destroying a joinable std::thread ends the process. Without Go() this join can take the full
  // 10 s.
  if (drawer_.joinable()) drawer_.join();
}

void StripDrawnLater::Go() { go_.set_value(); }

bool StripDrawnLater::GaveUpWaiting() {
  // The join also makes reading gaveUp_ sound, since the thread writes it.
  if (drawer_.joinable()) drawer_.join();
  return gaveUp_;
}
