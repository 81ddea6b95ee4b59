// A long session: the real window driven through the seam by seeded random
// actions on every control a user can reach, searches (defined and refined)
// cancelled, scrolled, zoomed and probed while they run.  After every action
// the window is unlocked and every message it showed is Russian; a saved file
// loaded back and saved again is the same file; the session did what it
// counts (searches run and cancelled, offsets found with and without
// alignment, round trips of both files); resident memory after the first
// thousand actions stays within 2 MiB (a shorter session measures from its
// first third, with a loose bound).
// CI runs 300 actions; a long run:
//   ZORN_LONG_SESSION_ACTIONS=20000 build/tests/zorn_app_tests --gtest_filter='LongSession.*'

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/controls/cspin_edit.h"
#include "form_fixture.h"
#include "state/limits.h"

namespace zorn::test {
namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

std::vector<char> Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Russian(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x0410 && c.unicode() <= 0x044F) return true;
  return false;
}

constexpr int kCiActions = 300;
constexpr int kWidestSave = 1200;
constexpr int kSettledActions = 1000;

std::int32_t Int32At(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return static_cast<std::int32_t>(value);
}

// A 3Dbmp's trailer (after bfSize bytes) holds the maximum depth field as it
// was at the save and the frame's width over the saved width.  Loading the
// file sets that field to the largest depth and the frame to the saved width,
// so a second save may differ in those two bytes and nowhere else.
std::vector<char> WithoutTrailerFields(std::vector<char> bytes) {
  const auto trailer = static_cast<std::size_t>(Int32At(bytes, 2));
  for (const std::size_t at : {trailer + 8, trailer + 9})
    if (at < bytes.size()) bytes[at] = 0;
  return bytes;
}

int ActionCount() {
  const char* count = std::getenv("ZORN_LONG_SESSION_ACTIONS");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : kCiActions;
}

// AddressSanitizer keeps freed blocks in its quarantine, so there the
// resident size tells nothing about the window.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeaningful = false;
#else
constexpr bool kResidentSizeMeaningful = true;
#endif

class LongSession : public FormTest {
 protected:
  using Action = std::function<void()>;

  LongSession() : random_(20261216) {
    const Picture left = NoisePicture(64, 48, 5);
    frames_ = {Put("левый.bmp", left), Put("правый.bmp", Shifted(left, 4, 1, 6)),
               Put("другой.bmp", NoisePicture(56, 40, 7)), Put("узкий.bmp", Shifted(left, -3, 0, 8))};
    bad_ = {Put("не картинка.bmp", std::vector<std::uint8_t>{'B', 'M', 1, 2, 3}), dir.File("нет такого.bmp")};
    form->show();
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool OneIn(int n) { return Below(n) == 0; }

  void Touch(QWidget* control) { touched_.insert(control); }
  void Click(QAbstractButton* button) {
    Touch(button);
    button->click();
  }
  void Check(QCheckBox* box, bool on) {
    if (box->isChecked() != on) Click(box);
  }
  void Spin(TCSpinEdit* spin, int low, int high) {
    Touch(spin);
    spin->SetValue(low + Below(high - low + 1));
  }
  void Slide(QScrollBar* bar) {
    Touch(bar);
    bar->setValue(bar->minimum() + Below(bar->maximum() - bar->minimum() + 1));
  }
  void ClickPicture(StretchImage* image) {
    Touch(image);
    ClickAt(image, QPointF(Below(image->width()), Below(image->height())));
  }
  void Open(QAbstractButton* button) {
    const int pick = Below(10);
    if (pick < 7)
      seam.ChooseNextOpen(QString::fromStdString(frames_[static_cast<std::size_t>(Below(4))]));
    else if (pick < 9)
      seam.ChooseNextOpen(QString::fromStdString(bad_[static_cast<std::size_t>(Below(2))]));
    // otherwise the dialog is cancelled
    Click(button);
  }
  void LoadPair() {
    seam.ChooseNextOpen(QString::fromStdString(frames_[0]));
    Click(form->Button1);
    seam.ChooseNextOpen(QString::fromStdString(frames_[OneIn(2) ? 1 : 3]));
    Click(form->Button2);
  }
  // What may happen while a search runs, from the event loop at its pumps.
  // Only every other search is cancelled, so that the rest run to their end.
  void DuringSearch() {
    if (mayCancel_ && OneIn(6)) {
      Click(form->Button3);
      cancelClicked_ = true;
      return;
    }
    switch (Below(6)) {
      case 0:
        return Slide(form->ScrollBar1);
      case 1:
        return Slide(form->ScrollBar2);
      case 2:
        return ClickPicture(form->Image5);  // probe
      case 3:
        return Click(OneIn(2) ? form->BitBtn6 : form->BitBtn7);
      case 4:
        return Click(form->Button1);  // locked: no dialog may open
      default:
        return Click(form->Button20);  // locked too
    }
  }
  void Search() {
    form->TickCount = [this] {
      if (OneIn(3)) QTimer::singleShot(0, form.get(), [this] { DuringSearch(); });
      return now += 400;
    };
    const bool refined = form->CheckBox2->isChecked();
    const std::size_t messages = seam.messages.size();
    mayCancel_ = OneIn(2);
    cancelClicked_ = false;
    ++tally_.searches;
    Click(form->Button17);
    form->TickCount = [this] { return now; };
    EXPECT_TRUE(seam.openNamesOffered.empty()) << "a dialog opened during a search";
    if (seam.messages.size() != messages) return;  // refused: said why
    ++tally_.searchesRun;
    tally_.refinedRun += refined;
    if (!cancelClicked_) {
      ++tally_.searchesEnded;
      return;
    }
    ++tally_.cancelled;
    EXPECT_TRUE(form->CancelRequested) << "Cancel clicked during a search was not taken";
  }
  void Auto() {
    const bool align = form->CheckBox1->isChecked();
    const std::size_t messages = seam.messages.size();
    Click(form->Button20);
    if (seam.messages.size() == messages) ++tally_.offsetsFound[align];
  }
  // Saves, loads back and saves again: the same bytes.  The names end in
  // .bmp, so that the window saves under them as they stand.
  void RoundTrip(QAbstractButton* save, QAbstractButton* load, const char* name) {
    const std::string first = dir.File(std::string(name) + " 1.bmp");
    const std::string second = dir.File(std::string(name) + " 2.bmp");
    std::remove(first.c_str());
    std::remove(second.c_str());
    const std::size_t messages = seam.messages.size();
    seam.ChooseNextSave(QString::fromStdString(first));
    Click(save);
    if (seam.messages.size() != messages) return;  // refused (nothing to save): said why
    const std::vector<char> saved = Bytes(first);
    ASSERT_GE(saved.size(), 54u) << name << ": the save said nothing and wrote no whole file";
    seam.ChooseNextOpen(QString::fromStdString(first));
    Click(load);
    // A width of a few pixels gives a picture without rows, or a wide one
    // more rows than a frame may have: such a file is written, and its load
    // is refused with the reason.
    const int width = Int32At(saved, 18), height = Int32At(saved, 22);
    if (height < 1 || width > kMaxWidth || height > kMaxHeight) {
      EXPECT_EQ(seam.messages.size(), messages + 1)
          << name << " of " << width << " × " << height << " was loaded";
      return;
    }
    ASSERT_EQ(seam.messages.size(), messages)
        << name << " saved could not be loaded back: " << seam.messages.back().text.toStdString();
    seam.ChooseNextSave(QString::fromStdString(second));
    Click(save);
    EXPECT_TRUE(WithoutTrailerFields(saved) == WithoutTrailerFields(Bytes(second)))
        << name << " saved, loaded back and saved again differs";
    ++tally_.roundTrips[name];
  }
  // The window's arrays are made for the largest frames at its start, and
  // their pages become resident as larger pictures fill them.  The largest
  // picture the session can make (its widest save, loaded back both ways)
  // fills them first, so that the resident size measures what the window
  // keeps, not how far into its arrays the session has got.
  void FillArraysAsFarAsTheSessionReaches() {
    const std::string largest = dir.File("самая широкая.bmp");
    form->CSpinEdit6->SetValue(kWidestSave);
    seam.ChooseNextSave(QString::fromStdString(largest));
    form->Button14->click();
    for (QAbstractButton* load : {form->Button18, form->Button19}) {
      seam.ChooseNextOpen(QString::fromStdString(largest));
      load->click();
    }
    ASSERT_TRUE(seam.messages.empty()) << seam.messages.front().text.toStdString();
  }
  // The fake dialogs log what they were asked; a session of many thousand
  // actions must not measure that log instead of the window.  Answers no
  // dialog asked for go too, so that each action starts afresh.
  void ForgetSeamLog() {
    tally_.messages += seam.messages.size();
    seam.messages.clear();
    seam.openNamesOffered.clear();
    seam.openFiltersOffered.clear();
    seam.saveNamesOffered.clear();
    seam.opens.clear();
    seam.saves.clear();
  }

  std::vector<std::pair<const char*, Action>> Actions() {
    return {
        {"load left", [this] { Open(form->Button1); }},
        {"load right", [this] { Open(form->Button2); }},
        // A pair of one size, as a user loads it, so that searches and
        // «Авто» have something to work on between the mismatched loads and
        // the round trips, which leave frames of other sizes: two entries.
        {"load pair", [this] { LoadPair(); }},
        {"load a pair again", [this] { LoadPair(); }},
        {"aim left", [this] { ClickPicture(form->Image1); }},
        {"aim right", [this] { ClickPicture(form->Image2); }},
        {"zoom in left", [this] { Click(form->BitBtn2); }},
        {"zoom out left", [this] { Click(form->BitBtn3); }},
        {"zoom in right", [this] { Click(form->BitBtn4); }},
        {"zoom out right", [this] { Click(form->BitBtn5); }},
        {"take far", [this] { Click(form->Button7); }},
        {"take near", [this] { Click(form->Button9); }},
        {"reset far", [this] { Click(form->Button8); }},
        {"reset near", [this] { Click(form->Button10); }},
        {"far and near",
         [this] {
           Spin(form->CSpinEdit9, -12, 12);
           Spin(form->CSpinEdit10, -3, 3);
           Spin(form->CSpinEdit11, -12, 12);
           Spin(form->CSpinEdit12, -3, 3);
         }},
        {"radius", [this] { Spin(form->CSpinEdit2, kMinRadius, 6); }},
        {"auto", [this] { Auto(); }},
        {"aligned auto",
         [this] {
           Check(form->CheckBox1, true);
           Auto();
         }},
        {"align", [this] { Click(form->CheckBox1); }},
        {"refined", [this] { Click(form->CheckBox2); }},
        // Searches are what the session is mostly about: three entries.
        {"search", [this] { Search(); }},
        {"defined search",
         [this] {
           Check(form->CheckBox2, false);
           Search();
         }},
        {"refined search",
         [this] {
           Check(form->CheckBox2, true);
           Search();
         }},
        {"cancel idle", [this] { Click(form->Button3); }},
        {"brightness", [this] { Slide(form->ScrollBar1); }},
        {"contrast", [this] { Slide(form->ScrollBar2); }},
        {"zoom in depth", [this] { Click(form->BitBtn6); }},
        {"zoom out depth", [this] { Click(form->BitBtn7); }},
        {"colour map", [this] { Click(form->CheckBox3); }},
        {"probe", [this] { ClickPicture(form->Image5); }},
        {"max depth",
         [this] {
           Touch(form->Edit15);
           form->Edit15->setText(QString::number(Below(40)));
         }},
        {"width", [this] { Spin(form->CSpinEdit6, 1, kWidestSave); }},
        {"depth map round trip", [this] { RoundTrip(form->Button13, form->Button19, "карта"); }},
        {"3dbmp round trip", [this] { RoundTrip(form->Button14, form->Button18, "картинка"); }},
        {"load depth map", [this] { Open(form->Button19); }},
        {"load 3dbmp", [this] { Open(form->Button18); }},
        {"tab",
         [this] {
           Touch(form->PageControl1);
           form->PageControl1->setCurrentIndex(Below(form->PageControl1->count()));
         }},
    };
  }

  std::mt19937 random_;
  std::vector<std::string> frames_;
  std::vector<std::string> bad_;
  std::set<QWidget*> touched_;
  bool mayCancel_ = false;
  bool cancelClicked_ = false;
  struct {
    int searches = 0;
    int searchesRun = 0;  // not refused
    int refinedRun = 0;
    int searchesEnded = 0;     // not cancelled
    int cancelled = 0;         // Cancel clicked while the search ran
    int offsetsFound[2] = {};  // by «Авто», without and with alignment
    std::map<std::string, int> roundTrips;
    std::size_t messages = 0;
  } tally_;
};

TEST_F(LongSession, SeededRandomActionsLeaveTheWindowWorking) {
  const auto actions = Actions();
  const int count = ActionCount();
  std::map<std::string, int> done;
  const int settled = std::min(kSettledActions, count / 3);
  long residentSettled = 0;
  FillArraysAsFarAsTheSessionReaches();
  for (int i = 0; i < count; ++i) {
    // Every action once in the table's order first, then at random.
    const std::size_t pick = i < static_cast<int>(actions.size())
                                 ? static_cast<std::size_t>(i)
                                 : static_cast<std::size_t>(Below(static_cast<int>(actions.size())));
    const auto& [name, action] = actions[pick];
    action();
    ++done[name];
    ASSERT_TRUE(form->Button1->isEnabled() && form->Button17->isEnabled())
        << "action " << i << " (" << name << ") left the window locked";
    for (const FakeSeam::Message& message : seam.messages)
      EXPECT_TRUE(Russian(message.text))
          << "action " << i << " (" << name << "): " << message.text.toStdString();
    ForgetSeamLog();
    if (i + 1 == settled) residentSettled = ResidentKiB();
  }
  const long residentAtEnd = ResidentKiB();
  std::printf(
      "long session: %d actions, %d searches (%d run, %d of them refined, %d to their end, "
      "%d cancelled mid-search), offsets found %d times without and %d with alignment, %zu messages, "
      "round trips: %d of the depth map, %d of the 3dbmp; "
      "resident %ld KiB after %d actions, %ld KiB at the end\n",
      count, tally_.searches, tally_.searchesRun, tally_.refinedRun, tally_.searchesEnded, tally_.cancelled,
      tally_.offsetsFound[0], tally_.offsetsFound[1], tally_.messages, tally_.roundTrips["карта"],
      tally_.roundTrips["картинка"], residentSettled, settled, residentAtEnd);
  // Every action ran, and every control the table means to reach was used.
  for (const auto& [name, action] : actions) {
    EXPECT_GT(done[name], 0) << name << " never ran";
  }
  const QWidget* const controls[] = {
      form->Button1,     form->Button2,    form->Image1,     form->Image2,       form->BitBtn2,
      form->BitBtn3,     form->BitBtn4,    form->BitBtn5,    form->Button7,      form->Button8,
      form->Button9,     form->Button10,   form->CSpinEdit9, form->CSpinEdit10,  form->CSpinEdit11,
      form->CSpinEdit12, form->CSpinEdit2, form->Button20,   form->CheckBox1,    form->CheckBox2,
      form->Button17,    form->Button3,    form->ScrollBar1, form->ScrollBar2,   form->BitBtn6,
      form->BitBtn7,     form->Image5,     form->Edit15,     form->CSpinEdit6,   form->Button13,
      form->Button14,    form->Button18,   form->Button19,   form->PageControl1, form->CheckBox3};
  if (count >= static_cast<int>(actions.size())) {
    for (std::size_t c = 0; c < std::size(controls); ++c) {
      EXPECT_TRUE(touched_.count(const_cast<QWidget*>(controls[c])))
          << "control " << c << " of the table, a " << controls[c]->metaObject()->className()
          << ", never used";
    }
  }
  // A session as long as CI's did what it is there for, not only refusals.
  if (count >= kCiActions) {
    EXPECT_GT(tally_.refinedRun, 0) << "no refined search ran";
    EXPECT_GT(tally_.searchesRun - tally_.refinedRun, 0) << "no defined search ran";
    EXPECT_GT(tally_.cancelled, 0) << "no search was cancelled while it ran";
    EXPECT_GT(tally_.searchesEnded, 0) << "no search ran to its end";
    EXPECT_GT(tally_.offsetsFound[0], 0) << "«Авто» never found offsets without alignment";
    EXPECT_GT(tally_.offsetsFound[1], 0) << "«Авто» never found offsets with alignment";
    for (const char* kind : {"карта", "картинка"})
      EXPECT_GT(tally_.roundTrips[kind], 0) << "every round trip of " << kind << " was refused";
  }
  // The first searches, loads and saves of each kind set up what the window
  // then keeps for the next (the engines' buffers, Qt's caches); what the
  // session adds after its first thousand actions is what it would keep
  // without end.  A shorter session may still be setting up: a loose bound.
  if (kResidentSizeMeaningful && residentSettled > 0) {
    const long allowedKiB = settled == kSettledActions ? 2 * 1024 : 64 * 1024;
    EXPECT_LT(residentAtEnd - residentSettled, allowedKiB) << "resident memory keeps growing";
  }
}

}  // namespace
}  // namespace zorn::test
