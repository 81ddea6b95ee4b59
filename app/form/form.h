#pragma once
// The main window: every control, the handlers that glue them to the core,
// and the working state they all share.

#include <QWidget>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui_seam.h"
#include "files/bmp_export.h"
#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "frames/view_math.h"
#include "photo/photo_file.h"
#include "search/depth_search.h"
#include "state/working_state.h"
#include "usecases/outputs.h"
#include "view/depth_view.h"

class QCheckBox;
class QMenu;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class ScrollBox;
class StretchImage;
class TCGauge;
class TCSpinEdit;

namespace zorn {
struct MatchPoint;
}

class TForm1 : public QWidget, public zorn::WorkingState {
  Q_OBJECT

 public:
  explicit TForm1(zorn::UiSeam& seam, QWidget* parent = nullptr);
  ~TForm1() override;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QLabel* Label1;
  QPushButton* Button1;
  QLabel* Label17;
  QLabel* Label18;
  // Beside each size label: the size a photograph had before it was scaled to fit.
  QLabel* Label24;
  QLabel* Label25;
  QPushButton* Button2;
  ScrollBox* ScrollBox1;
  StretchImage* Image1;
  QLabel* Image3;
  ScrollBox* ScrollBox2;
  StretchImage* Image2;
  QLabel* Image4;
  QLabel* Label2;
  QLineEdit* Edit2;
  QLabel* Label3;
  QLineEdit* Edit3;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLabel* Label4;
  QLineEdit* Edit6;
  QLabel* Label5;
  QLineEdit* Edit7;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;
  QLineEdit* Edit8;
  QLineEdit* Edit9;
  QGroupBox* GroupBox1;
  QFrame* Bevel1;
  QFrame* Bevel2;
  QPushButton* Button7;
  QLabel* Label6;
  TCSpinEdit* CSpinEdit9;
  QLabel* Label7;
  TCSpinEdit* CSpinEdit10;
  QPushButton* Button8;
  QPushButton* Button9;
  QLabel* Label8;
  TCSpinEdit* CSpinEdit11;
  QLabel* Label9;
  TCSpinEdit* CSpinEdit12;
  QPushButton* Button10;
  // Opt-in, below the offsets: the offsets found from the frames themselves,
  // the left frame aligned first when asked, and what was found.
  QPushButton* Button20;
  QCheckBox* CheckBox1;
  QLabel* Label26;
  QGroupBox* GroupBox5;
  QLabel* Label13;
  QLineEdit* Edit17;
  QLabel* Label14;
  QLineEdit* Edit18;
  QLabel* Label15;
  TCSpinEdit* CSpinEdit1;
  QGroupBox* GroupBox2;
  TCSpinEdit* CSpinEdit2;
  QLabel* Image7;
  QGroupBox* GroupBox3;
  QPushButton* Button17;
  QPushButton* Button3;
  // Opt-in: Start runs the refined search instead of the defined one.
  QCheckBox* CheckBox2;
  TCGauge* CGauge1;

  QWidget* TabSheet2;
  QPushButton* Button18;
  QPushButton* Button19;
  QLabel* Label16;
  QScrollBar* ScrollBar1;
  QLabel* Label21;
  QScrollBar* ScrollBar2;
  QGroupBox* GroupBox6;
  QLabel* Label10;
  QLineEdit* Edit10;
  QLabel* Label11;
  QLineEdit* Edit11;
  QLineEdit* Edit12;
  QLineEdit* Edit13;
  QPushButton* BitBtn6;
  QPushButton* BitBtn7;
  QLabel* Label12;
  QLineEdit* Edit14;
  QLabel* Label23;
  TCSpinEdit* CSpinEdit3;
  QLabel* Label22;
  QLineEdit* Edit15;
  QGroupBox* GroupBox9;
  QLabel* Label19;
  QLabel* Label20;
  TCSpinEdit* CSpinEdit6;
  QPushButton* Button14;
  QPushButton* Button13;
  // Opt-in views for people: the depth picture through the colour map, and
  // the depth map saved as a PNG for viewing.
  QCheckBox* CheckBox3;
  // Opt-in view of the refined search's confidence: the less sure depths
  // dimmer, those it did not measure in the no-depth colour.  Off while no
  // confidence is held.
  QCheckBox* CheckBox5;
  QPushButton* Button21;
  QMenu* ViewingMenu;
  TCGauge* CGauge2;
  ScrollBox* ScrollBox3;
  StretchImage* Image5;
  QLabel* Image6;

  QLineEdit* Edit1;
  std::unique_ptr<zorn::FileDialog> OpenDialog1;
  std::unique_ptr<zorn::FileDialog> SaveDialog1;
  QTimer* Timer1;

  // Long operations.  Prefer the LongOperation guard to calling these pairs
  // by hand: it switches the controls on again when an error ends the
  // operation early.
  void LockControls();
  void UnlockControls();
  void StartProgressTiming();
  // How often a long loop lets the window process its messages: searches,
  // frame loads and saves every 300 ms.  The two loaders of depth maps every
  // 100 ms: their rows are cheap, so the window answers its scroll bars and
  // Cancel sooner at no cost to the load.
  static constexpr int kPumpIntervalMs = 300;
  static constexpr int kLoaderPumpIntervalMs = 100;
  // Sets the gauge, and processes pending events when strictly more than
  // intervalMs has passed since the last time.
  // beforeEvents, when given, runs just before pending events are processed.
  void PumpProgress(TCGauge* gauge, int position, int intervalMs,
                    const std::function<void()>& beforeEvents = {});
  std::uint32_t LastPump = 0;
  // Milliseconds, wrapping at 2^32; tests put a fake clock here.
  std::function<std::uint32_t()> TickCount;

  // The depth picture as an image over DepthPixels (no copy), and drawing it
  // at (0, 0) onto Image5's picture.
  QImage DepthImage() const;
  void ShowDepthPicture();
  // The border radius of the search that made the depth map, whose rows
  // are left without depth; nothing when every row holds one (a refined
  // search, a map loaded from a file).
  std::optional<int> SearchBorder;
  // The refined search's confidence of every pixel (DepthRange says what
  // its values mean); empty after any other search, a load or a cancel.
  std::vector<std::uint16_t> SearchConfidence;
  void KeepConfidence(std::vector<std::uint16_t> confidence);
  // The depth map through `map`, spread over Edit15's length (may throw ConvertError).
  zorn::RgbPicture DepthViewPicture(zorn::Colormap map) const;
  zorn::RgbPicture DepthViewPicture(zorn::Colormap map, int length) const;
  zorn::RgbPicture GreyShown() const;
  // The confidence that «Достоверность» asks to show, or none.
  const std::vector<std::uint16_t>* ShownConfidence() const;

  zorn::UiSeam& Seam() { return seam_; }

  // Wraps a handler for connect(): an exception ends the handler, its message
  // is shown in a message box, and the event loop goes on.  handler is a
  // member function or any callable taking TForm1* and the signal's arguments.
  // Version 14 of clang-format cannot lay out a requires clause on a lambda.
  // clang-format off
  template <typename Handler>
  auto Guarded(Handler handler) {
    return [this, handler](auto... args)
             requires std::invocable<const Handler&, TForm1*, decltype(args)...>
    { RunGuarded([&] { std::invoke(handler, this, args...); }); };
  }
  // clang-format on
  void RunGuarded(const std::function<void()>& body) noexcept;
  void ShowException(std::exception_ptr error) noexcept;

  // The engine Start uses; tests may pick the literal one.
  zorn::Engine SearchEngine = zorn::Engine::Fast;

  // Frames: loading, the picture views and aiming.
  void Button1Click();
  void Button2Click();
  // Loads the named frame; a file holding a pair fills both, and with no
  // frame named (a drop beside the views) only a pair is taken.
  void LoadFrame(std::optional<zorn::Side> which);
  // A file dropped on a frame's view, or elsewhere on the window.
  void ScrollBox1DragDrop(const QString& path);
  void ScrollBox2DragDrop(const QString& path);
  void FormDragDrop(const QString& path);
  void Image1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void Image2MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void Image1Click();
  void Image2Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void Timer1Timer();

  // Search area and depth search.
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void CSpinEdit9Change();
  void CSpinEdit10Change();
  void CSpinEdit11Change();
  void CSpinEdit12Change();
  void Button20Click();
  void Button17Click();
  void Button3Click();

  // The depth picture.
  void RenderDepthMap();
  void ScrollBar1Change();
  void ScrollBar2Change();
  void Image5MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void Image5Click();
  void BitBtn6Click();
  void BitBtn7Click();

  // Files.
  void Button13Click();
  void Button14Click();
  void SaveBmp(zorn::ExportMode mode);
  void CheckBox3Click();
  void CheckBox5Click();
  // «Для просмотра» and its menu: the depth map as a PNG for viewing, and
  // the files other programs read (the outputs with a menu entry in
  // usecases/outputs.h), each through the save dialog.
  void Button21Click();
  void SaveViewingClick(zorn::OutputKind kind);
  void SaveViewing(zorn::OutputKind kind, const QString& path);
  static std::string ViewingName(zorn::OutputKind kind, const QString& path);
  zorn::GDepthRange GDepthValues(const std::string& file) const;
  void Button18Click();
  void Button19Click();

  // One of the three picture views, and the steps they share.
  struct View {
    ScrollBox* box;
    StretchImage* picture;
    QLabel* crosshair;
    float TForm1::*scale;
    QLineEdit* pointerX;
    QLineEdit* pointerY;
    QLineEdit* aimX;
    QLineEdit* aimY;
    zorn::ViewCentre centre;
  };
  enum class Zoom { In, Out };
  View LeftView();
  View RightView();
  View DepthView();
  void ShowPointer(const View& view, int x, int y);
  void CentreOnAim(const View& view);
  void PlaceCrosshair(const View& view);
  // The aim takes frame pixel (x, y), in the readouts' numbers.
  void AimAt(const View& view, int x, int y);
  // A click: the aim takes the pixel the pointer readout names.
  void AimAtPointer(const View& view);
  void AimLike(const View& view, const View& source);
  void ZoomView(const View& view, Zoom direction);
  void ShowOffset();
  void ShowAimDepth();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class LongOperation;

  void BuildWindow();
  void BuildStereoTab();
  void BuildFrameViews();
  void BuildFrameReadouts();
  void BuildSearchArea();
  void BuildAutoOffsets();
  void BuildAimOffset();
  void BuildRadius();
  void BuildDepthSearch();
  void BuildDepthTab();
  void BuildDepthReadouts();
  void BuildSaving();
  void BuildHiddenParts();
  void ConnectEvents();
  void ConnectFrameEvents();
  void ConnectSearchEvents();
  void ConnectDepthEvents();
  void ConnectFileEvents();
  void OnClick(QPushButton* button, void (TForm1::*handler)());
  void OnChange(TCSpinEdit* spin, void (TForm1::*handler)());
  void OnPicture(StretchImage* image, void (TForm1::*click)(),
                 void (TForm1::*move)(Qt::KeyboardModifiers, int, int));
  void ResetCrosshair(QLabel* crosshair, QLineEdit* aimX, QLineEdit* aimY);

  class DepthLoadGlue;
  void ReadIntoFrame(zorn::Side which, zorn::FrameSource& source);
  void FinishFrameLoad(zorn::Side which, zorn::FrameFile& file, zorn::FrameFile::Status status);
  void ShowScaling(zorn::Side which, const std::optional<zorn::Scaling>& scaling);
  void ShowLeftFrame();
  void ShowRightFrame();
  void ResetRightAim();
  void FitPicture(const View& view);
  void ShowFrameSize(QLabel* label);
  zorn::BmpReader::Status OpenChosenFile(zorn::BmpReader& reader);
  void ShowLoadRefusal(const QString& path, const std::string& reason);
  void ShowDepthRefusal(const QString& path, const std::string& reason);
  int BrightnessOffset() const;
  QImage FrameImage(zorn::Side which) const;
  void ShowOffsetDepth();
  bool InsideFrame(int x, int y) const;
  void ShowSearchRefusal(const std::string& text);
  void ShowOffsetsNotice(const std::string& text);
  // Both crosshairs on one feature, as if the user had aimed at it.
  void AimAtMatch(const zorn::MatchPoint& match);
  void ShowSaveRefusal(const QString& text);
  void ShowNewDepthSize(const QImage& picture);

  zorn::UiSeam& seam_;
  int longOperations_ = 0;
  bool closeWhenIdle_ = false;
};

extern TForm1* Form1;
