// A long session: the real window driven through the seam by seeded random
// actions on every control a user can reach, searches cancelled, scrolled,
// zoomed and probed while they run.  After every action the window is
// unlocked and every message it showed is Russian; a saved file loaded back
// and saved again is the same file; resident memory after the first hundred
// actions must not keep growing.  CI runs 300 actions; a long run:
//   ZORN_LONG_SESSION_ACTIONS=5000 build/tests/zorn_app_tests --gtest_filter='LongSession.*'

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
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

int ActionCount() {
  const char* count = std::getenv("ZORN_LONG_SESSION_ACTIONS");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 300;
}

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
  // What may happen while a search runs, from the event loop at its pumps.
  void DuringSearch() {
    switch (Below(7)) {
      case 0:
        Click(form->Button3);  // Cancel
        ++cancels_;
        break;
      case 1:
        Slide(form->ScrollBar1);
        break;
      case 2:
        Slide(form->ScrollBar2);
        break;
      case 3:
        ClickPicture(form->Image5);  // probe
        break;
      case 4:
        Click(OneIn(2) ? form->BitBtn6 : form->BitBtn7);
        break;
      case 5:
        Click(form->Button1);  // locked: no dialog may open
        break;
      default:
        break;
    }
  }
  void Search() {
    form->TickCount = [this] {
      if (OneIn(3)) QTimer::singleShot(0, form.get(), [this] { DuringSearch(); });
      return now += 400;
    };
    const std::size_t offered = seam.openNamesOffered.size();
    ++searches_;
    Click(form->Button17);
    form->TickCount = [this] { return now; };
    EXPECT_EQ(seam.openNamesOffered.size(), offered) << "a dialog opened during a search";
  }
  // Saves, loads back and saves again: the same bytes.
  void RoundTrip(QAbstractButton* save, QAbstractButton* load, const char* name) {
    const std::string first = dir.File(std::string(name) + " 1");
    const std::string second = dir.File(std::string(name) + " 2");
    std::remove(first.c_str());
    std::remove(second.c_str());
    const std::size_t messages = seam.messages.size();
    seam.ChooseNextSave(QString::fromStdString(first));
    Click(save);
    if (seam.messages.size() != messages) return;  // refused (nothing to save): said why
    seam.ChooseNextOpen(QString::fromStdString(first));
    Click(load);
    seam.ChooseNextSave(QString::fromStdString(second));
    Click(save);
    EXPECT_EQ(Bytes(first), Bytes(second)) << name << " saved, loaded back and saved again differs";
    ++roundTrips_;
  }

  std::vector<std::pair<const char*, Action>> Actions() {
    return {
        {"load left", [this] { Open(form->Button1); }},
        {"load right", [this] { Open(form->Button2); }},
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
        {"auto", [this] { Click(form->Button20); }},
        {"align", [this] { Click(form->CheckBox1); }},
        {"refined", [this] { Click(form->CheckBox2); }},
        // Searches are what the session is mostly about: three entries.
        {"search", [this] { Search(); }},
        {"search again", [this] { Search(); }},
        {"search once more", [this] { Search(); }},
        {"cancel idle", [this] { Click(form->Button3); }},
        {"brightness", [this] { Slide(form->ScrollBar1); }},
        {"contrast", [this] { Slide(form->ScrollBar2); }},
        {"zoom in depth", [this] { Click(form->BitBtn6); }},
        {"zoom out depth", [this] { Click(form->BitBtn7); }},
        {"probe", [this] { ClickPicture(form->Image5); }},
        {"max depth",
         [this] {
           Touch(form->Edit15);
           form->Edit15->setText(QString::number(Below(40)));
         }},
        {"width", [this] { Spin(form->CSpinEdit6, 1, 1200); }},
        {"depth map round trip", [this] { RoundTrip(form->Button13, form->Button19, "карта.bmp"); }},
        {"3dbmp round trip", [this] { RoundTrip(form->Button14, form->Button18, "картинка.3d"); }},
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
  int roundTrips_ = 0;
  int searches_ = 0;
  int cancels_ = 0;
};

TEST_F(LongSession, SeededRandomActionsLeaveTheWindowWorking) {
  const auto actions = Actions();
  const int count = ActionCount();
  std::map<std::string, int> done;
  long residentAfterHundred = 0;
  for (int i = 0; i < count; ++i) {
    // Every action once in the table's order first, then at random.
    const std::size_t pick = i < static_cast<int>(actions.size())
                                 ? static_cast<std::size_t>(i)
                                 : static_cast<std::size_t>(Below(static_cast<int>(actions.size())));
    const auto& [name, action] = actions[pick];
    const std::size_t messages = seam.messages.size();
    action();
    ++done[name];
    ASSERT_TRUE(form->Button1->isEnabled() && form->Button17->isEnabled())
        << "action " << i << " (" << name << ") left the window locked";
    for (std::size_t m = messages; m < seam.messages.size(); ++m)
      EXPECT_TRUE(Russian(seam.messages[m].text))
          << "action " << i << " (" << name << "): " << seam.messages[m].text.toStdString();
    if (i == 99) residentAfterHundred = ResidentKiB();
  }
  const long residentAtEnd = ResidentKiB();
  std::printf(
      "long session: %d actions, %d searches, %d cancelled mid-search, %zu messages, %d round trips; "
      "resident %ld KiB after 100 actions, "
      "%ld KiB at the end\n",
      count, searches_, cancels_, seam.messages.size(), roundTrips_, residentAfterHundred, residentAtEnd);
  // Every action ran, and every control the table means to reach was used.
  for (const auto& [name, action] : actions) {
    EXPECT_GT(done[name], 0) << name << " never ran";
  }
  const QWidget* const controls[] = {
      form->Button1,     form->Button2,    form->Image1,     form->Image2,      form->BitBtn2,
      form->BitBtn3,     form->BitBtn4,    form->BitBtn5,    form->Button7,     form->Button8,
      form->Button9,     form->Button10,   form->CSpinEdit9, form->CSpinEdit10, form->CSpinEdit11,
      form->CSpinEdit12, form->CSpinEdit2, form->Button20,   form->CheckBox1,   form->CheckBox2,
      form->Button17,    form->Button3,    form->ScrollBar1, form->ScrollBar2,  form->BitBtn6,
      form->BitBtn7,     form->Image5,     form->Edit15,     form->CSpinEdit6,  form->Button13,
      form->Button14,    form->Button18,   form->Button19,   form->PageControl1};
  if (count >= static_cast<int>(actions.size())) {
    for (std::size_t c = 0; c < std::size(controls); ++c) {
      EXPECT_TRUE(touched_.count(const_cast<QWidget*>(controls[c])))
          << "control " << c << " of the table, a " << controls[c]->metaObject()->className()
          << ", never used";
    }
  }
  if (residentAfterHundred > 0) {
    EXPECT_LT(residentAtEnd - residentAfterHundred, 64 * 1024) << "resident memory keeps growing";
  }
}

}  // namespace
}  // namespace zorn::test
