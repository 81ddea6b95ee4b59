// Every control of the window with its place, text, hint and settings.

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/glyphs.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "search/search_area.h"
#include "view/depth_render.h"

using zorn::HintShown;

namespace {

// kMoneyGreen is the background of the two frame views and kSkyBlue that of the depth view. It
// shows wherever the picture is smaller than its box.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
// kSmallReadoutSize is the narrower size used for the readouts inside GroupBox6 on the depth tab.
constexpr QSize kReadoutSize(57, 21);
constexpr QSize kSmallReadoutSize(41, 21);

// Every control made here has a parent, and Qt deletes it together with that parent.
QPushButton* MakeButton(QWidget* parent, const QRect& place, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(place);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Button17 passes HintShown::No. Button3 uses the first overload and gets no hint at all.
QPushButton* MakeButton(QWidget* parent, const QRect& place, const QString& caption, const QString& hint,
                        HintShown shown = HintShown::Yes) {
  QPushButton* button = MakeButton(parent, place, caption);
  zorn::SetHint(button, hint, shown);
  return button;
}

// The icon size is the glyph's own size, so the glyph is not scaled.
QPushButton* MakeBitBtn(QWidget* parent, const QRect& place, const QPixmap& glyph) {
  QPushButton* button = MakeButton(parent, place, QString());
  button->setIcon(QIcon(glyph));
  button->setIconSize(glyph.size());
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QRect& place, const QString& caption, const QString& hint) {
  auto* box = new QCheckBox(caption, parent);
  box->setGeometry(place);
  box->setCursor(Qt::PointingHandCursor);
  zorn::SetHint(box, hint, HintShown::Yes);
  return box;
}

// The label is sized to its caption. A label made with an empty caption must call adjustSize again
// after setText, as ShowScaling does.
QLabel* MakeLabel(QWidget* parent, QPoint at, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->move(at);
  label->adjustSize();
  return label;
}

// ReadOnly text can still be selected and copied. Disabled text is greyed out and takes no input.
enum class EditMode { Editable, ReadOnly, Disabled };

QLineEdit* MakeEdit(QWidget* parent, const QRect& place, const QString& text, EditMode mode) {
  auto* edit = new QLineEdit(text, parent);
  edit->setGeometry(place);
  edit->setReadOnly(mode == EditMode::ReadOnly);
  edit->setEnabled(mode != EditMode::Disabled);
  return edit;
}

QLineEdit* MakeReadout(QWidget* parent, QPoint at, QSize size = kReadoutSize) {
  return MakeEdit(parent, QRect(at, size), QStringLiteral("0"), EditMode::ReadOnly);
}

TCSpinEdit* MakeSpinEdit(QWidget* parent, const QRect& place, int value) {
  auto* spin = new TCSpinEdit(parent);
  spin->setGeometry(place);
  spin->SetValue(value);
  return spin;
}

QGroupBox* MakeGroupBox(QWidget* parent, const QRect& place, const QString& caption) {
  auto* box = new QGroupBox(caption, parent);
  box->setGeometry(place);
  return box;
}

// The bevel is only a drawn box: mouse events pass through it to whatever lies beneath.
QFrame* MakeBevel(QWidget* parent, const QRect& place) {
  auto* bevel = new QFrame(parent);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(place);
  bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
  return bevel;
}

QScrollBar* MakeScrollBar(QWidget* parent, const QRect& place, int minimum, int maximum, int position) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setGeometry(place);
  // The range is set before the value so that the value is not clamped to Qt's default 0 to 99
  // range. Set the other way round, ScrollBar1's starting 100 would become 99.
  bar->setRange(minimum, maximum);
  // A click beside the thumb moves one step, and the thumb stays at its
  // smallest, as a bar without a page size does.
  bar->setPageStep(1);
  bar->setValue(position);
  return bar;
}

// The colour is put on the scroll box's client widget, which lies behind the picture.
ScrollBox* MakeScrollBox(QWidget* parent, const QRect& place, const QColor& colour) {
  auto* box = new ScrollBox(parent);
  box->setGeometry(place);
  QPalette palette = box->Client()->palette();
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Window, colour);
  box->Client()->setPalette(palette);
  return box;
}

// The picture starts at the client's top-left corner and is registered with its box through
// SetPictureControl.
StretchImage* MakePicture(ScrollBox* box, QSize size, const QString& hint, HintShown shown) {
  auto* image = new StretchImage(box->Client());
  image->setGeometry(QRect(QPoint(0, 0), size));
  image->setCursor(Qt::CrossCursor);
  zorn::SetHint(image, hint, shown);
  box->SetPictureControl(image);
  return image;
}

// Pointer events pass through the marker to the picture under it, so the
// readouts and clicks keep working while the pointer rests on the crosshair.
QLabel* MakeCrosshair(ScrollBox* box, QPoint at) {
  // The function-local static is built on the first call, which comes after the application
  // exists, as QPixmap needs. All three crosshairs share this one pixmap.
  static const QPixmap picture = QPixmap::fromImage(zorn::CrosshairImage());
  auto* marker = new QLabel(box->Client());
  marker->setPixmap(picture);
  marker->setGeometry(QRect(at, picture.size()));
  marker->setAttribute(Qt::WA_TransparentForMouseEvents);
  return marker;
}

TCGauge* MakeGauge(QWidget* parent, const QRect& place) {
  auto* gauge = new TCGauge(parent);
  gauge->setGeometry(place);
  return gauge;
}

}  // namespace

// The tabs are created first and then filled. The window opens on the depth tab, while drops onto
// the frame views work only on the first tab.
void TForm1::BuildWindow() {
  setWindowIcon(QIcon(QStringLiteral(":/icons/zorn-depth.svg")));
  setWindowTitle(QStringLiteral("Получение карты глубины с помощью алгоритма \"Зорн\"") + QString(20, ' ') +
                 QStringLiteral("(сайт https://zorn-depth.example.org)"));
  QFont font;
  // Narrow faces first: the places of the controls were laid out for a
  // narrow 8-point face.
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  // The window background takes the button colour, and auto-fill makes Qt paint it.
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  PageControl1 = new QTabWidget(this);
  // Down to the window's bottom edge: the search area's extra row needs the
  // few pixels the tabs left unused.
  PageControl1->setGeometry(0, 0, 1016, 538);
  // The tab pages are created without a parent; addTab gives them one.
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("Стереопара"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Карта глубины"));
  BuildStereoTab();
  BuildDepthTab();
  BuildHiddenParts();
  PageControl1->setCurrentWidget(TabSheet2);
}

void TForm1::BuildStereoTab() {
  QWidget* tab = TabSheet1;
  Label1 = new QLabel(QStringLiteral("Загрузите до"), tab);
  Label1->setGeometry(8, 8, 177, 13);
  Button1 = MakeButton(tab, QRect(208, 1, 89, 25), QStringLiteral("Загрузить"),
                       QStringLiteral("Загрузите левый кадр"));
  // Label17 and Label18 show the sizes of the left and right frames. Label24 and Label25 stay
  // empty until ShowScaling fills them.
  Label17 = MakeLabel(tab, QPoint(331, 8), QString());
  Label18 = MakeLabel(tab, QPoint(587, 8), QString());
  Label24 = MakeLabel(tab, QPoint(420, 8), QString());
  Label25 = MakeLabel(tab, QPoint(800, 8), QString());
  Button2 = MakeButton(tab, QRect(704, 1, 89, 25), QStringLiteral("Загрузить"),
                       QStringLiteral("Загрузите правый кадр"));
  BuildFrameViews();
  BuildFrameReadouts();
  // Taller than its neighbours by the row of the automatic offsets, down to
  // the tab's bottom edge in the classic look.
  GroupBox1 = MakeGroupBox(tab, QRect(0, 392, 249, 120), QStringLiteral("Область поиска"));
  GroupBox5 = MakeGroupBox(tab, QRect(256, 392, 161, 105), QStringLiteral("Параметры прицелов"));
  GroupBox2 = MakeGroupBox(tab, QRect(424, 392, 209, 105), QStringLiteral("Размер точки"));
  GroupBox3 = MakeGroupBox(tab, QRect(640, 392, 361, 105), QStringLiteral("Инструменты со всем экраном"));
  BuildSearchArea();
  BuildAutoOffsets();
  BuildAimOffset();
  BuildRadius();
  BuildDepthSearch();
}

void TForm1::BuildFrameViews() {
  const QString aimHint = QStringLiteral("Щёлкните для прицеливания");
  // The two 500-pixel-wide views sit side by side, at x 0 and x 504. The pictures start at 490 by
  // 321 pixels.
  ScrollBox1 = MakeScrollBox(TabSheet1, QRect(0, 30, 500, 329), kMoneyGreen);
  Image1 = MakePicture(ScrollBox1, QSize(490, 321), aimHint, HintShown::Yes);
  // These are only the starting places of the crosshairs; loading a frame resets them.
  Image3 = MakeCrosshair(ScrollBox1, QPoint(232, 144));
  ScrollBox2 = MakeScrollBox(TabSheet1, QRect(504, 30, 500, 329), kMoneyGreen);
  Image2 = MakePicture(ScrollBox2, QSize(490, 321), aimHint, HintShown::Yes);
  Image4 = MakeCrosshair(ScrollBox2, QPoint(240, 144));
}

// Edit4 and Edit5 are the left aim, reset with Image3. Edit8 and Edit9 are the right aim.
// ShowOffset subtracts the right pair from the left pair.
void TForm1::BuildFrameReadouts() {
  QWidget* tab = TabSheet1;
  Label2 = MakeLabel(tab, QPoint(8, 368), QStringLiteral("X"));
  Edit2 = MakeReadout(tab, QPoint(24, 360));
  Label3 = MakeLabel(tab, QPoint(96, 368), QStringLiteral("Y"));
  Edit3 = MakeReadout(tab, QPoint(112, 360));
  BitBtn2 = MakeBitBtn(tab, QRect(176, 360, 81, 33), zorn::ZoomInGlyph());
  BitBtn3 = MakeBitBtn(tab, QRect(264, 360, 83, 33), zorn::ZoomOutGlyph());
  Edit4 = MakeReadout(tab, QPoint(360, 360));
  Edit5 = MakeReadout(tab, QPoint(432, 360));
  Label4 = MakeLabel(tab, QPoint(520, 368), QStringLiteral("X"));
  Edit6 = MakeReadout(tab, QPoint(536, 360));
  Label5 = MakeLabel(tab, QPoint(608, 368), QStringLiteral("Y"));
  Edit7 = MakeReadout(tab, QPoint(624, 360));
  BitBtn4 = MakeBitBtn(tab, QRect(688, 360, 81, 33), zorn::ZoomInGlyph());
  BitBtn5 = MakeBitBtn(tab, QRect(776, 360, 81, 33), zorn::ZoomOutGlyph());
  Edit8 = MakeReadout(tab, QPoint(864, 360));
  Edit9 = MakeReadout(tab, QPoint(936, 360));
}

// The left bevel holds the far offset (CSpinEdit9 and CSpinEdit10) and the right bevel the near
// one (CSpinEdit11 and CSpinEdit12). LoadFrame sets all four to zero.
void TForm1::BuildSearchArea() {
  QWidget* box = GroupBox1;
  Bevel1 = MakeBevel(box, QRect(16, 13, 105, 87));
  Bevel2 = MakeBevel(box, QRect(136, 13, 105, 87));
  const QString take = QStringLiteral("Определить");
  const QString reset = QStringLiteral("Обнулить");
  const QString resetHint = QStringLiteral("Очистить координаты");
  Button7 = MakeButton(box, QRect(24, 16, 89, 17), take, QStringLiteral("Смещение прицелов в самой дали"));
  Label6 = MakeLabel(box, QPoint(24, 40), QStringLiteral("X дал"));
  CSpinEdit9 = MakeSpinEdit(box, QRect(56, 32, 57, 22), 0);
  Label7 = MakeLabel(box, QPoint(24, 64), QStringLiteral("Y дал"));
  CSpinEdit10 = MakeSpinEdit(box, QRect(56, 56, 57, 22), 0);
  Button8 = MakeButton(box, QRect(24, 80, 89, 17), reset, resetHint);
  Button9 = MakeButton(box, QRect(144, 16, 89, 17), take, QStringLiteral("Смещение прицелов в самой близи"));
  Label8 = MakeLabel(box, QPoint(144, 40), QStringLiteral("X бли"));
  CSpinEdit11 = MakeSpinEdit(box, QRect(176, 32, 57, 22), 0);
  Label9 = MakeLabel(box, QPoint(144, 64), QStringLiteral("Y бли"));
  CSpinEdit12 = MakeSpinEdit(box, QRect(176, 56, 57, 22), 0);
  Button10 = MakeButton(box, QRect(144, 80, 89, 17), reset, resetHint);
}

// Under the two bevels, each control in its bevel's column; what was found
// is told on the same row, under the groups to the right.
void TForm1::BuildAutoOffsets() {
  QWidget* box = GroupBox1;
  Button20 = MakeButton(box, QRect(24, 100, 89, 17), QStringLiteral("Авто"),
                        QStringLiteral("Найти дальнее и ближнее смещения по самим кадрам "
                                       "и навести прицелы на самую дальнюю найденную точку"));
  CheckBox1 = MakeCheckBox(box, QRect(144, 100, 97, 17), QStringLiteral("Выравнивать"),
                           QStringLiteral("Перед поиском смещений повернуть и масштабировать левый кадр, "
                                          "чтобы его строки совпали со строками правого"));
  // Label26 belongs to the tab, not to GroupBox1. It starts at y 497, where the three groups to
  // the right end (392 + 105), and runs across their 745-pixel width.
  Label26 = new QLabel(TabSheet1);
  Label26->setGeometry(256, 497, 745, 15);
  Label26->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TForm1::BuildAimOffset() {
  QWidget* box = GroupBox5;
  Label13 = MakeLabel(box, QPoint(8, 20), QStringLiteral("Смещение Х"));  // Cyrillic Ha
  // These two fields are disabled because only ShowOffset writes them.
  Edit17 = MakeEdit(box, QRect(96, 16, 57, 21), QStringLiteral("0"), EditMode::Disabled);
  Label14 = MakeLabel(box, QPoint(8, 44), QStringLiteral("Смещение Y"));  // Latin Y
  Edit18 = MakeEdit(box, QRect(96, 40, 57, 21), QStringLiteral("0"), EditMode::Disabled);
  Label15 = MakeLabel(box, QPoint(8, 76), QStringLiteral("Глубина"));
  CSpinEdit1 = MakeSpinEdit(box, QRect(88, 72, 65, 22), 0);
  CSpinEdit1->setEnabled(false);
}

void TForm1::BuildRadius() {
  // FinishFrameLoad sets the radius back to kDefaultRadius after every frame load.
  CSpinEdit2 = MakeSpinEdit(GroupBox2, QRect(8, 40, 41, 22), zorn::kDefaultRadius);
  CSpinEdit2->SetMinValue(zorn::kMinRadius);
  CSpinEdit2->SetMaxValue(zorn::kMaxRadius);
  Image7 = new QLabel(GroupBox2);
  Image7->setGeometry(56, 16, 145, 81);
  Image7->setAlignment(Qt::AlignCenter);
  // Drawn to fit: the control is lower than the picture was first drawn, and
  // a picture scaled down would blur its numbers.
  Image7->setPixmap(QPixmap::fromImage(zorn::RadiusPicture(Image7->height())));
}

void TForm1::BuildDepthSearch() {
  QWidget* box = GroupBox3;
  Button17 = MakeButton(box, QRect(16, 24, 97, 33), QStringLiteral("Пуск"), QStringLiteral("Не нажимайте"),
                        HintShown::No);
  Button3 = MakeButton(box, QRect(248, 24, 97, 33), QStringLiteral("Отмена"));
  CheckBox2 =
      MakeCheckBox(box, QRect(122, 30, 120, 21), QStringLiteral("Уточнённая карта"),
                   QStringLiteral("Пуск ищет глубину уточнённым способом: ровнее на однотонных местах "
                                  "и у краёв предметов, с долями точки, но дольше"));
  // CGauge1 shows the progress of frame loading and of clearing the depth map.
  CGauge1 = MakeGauge(box, QRect(8, 64, 345, 28));
}

void TForm1::BuildDepthTab() {
  QWidget* tab = TabSheet2;
  Button18 = MakeButton(tab, QRect(8, 24, 89, 25), QStringLiteral("Загрузить 3Dbmp"));
  // The caption is a few pixels wider than the button in the fonts found on
  // Linux desktops; a slightly tighter spacing lets it fit whole.
  QFont tight = Button18->font();
  // The letter spacing is set to 92 percent of normal.
  tight.setLetterSpacing(QFont::PercentageSpacing, 92);
  Button18->setFont(tight);
  Button19 = MakeButton(tab, QRect(112, 24, 137, 25), QStringLiteral("Загрузить карту глубины"));
  CheckBox3 =
      MakeCheckBox(tab, QRect(8, 52, 117, 17), QStringLiteral("Цветная карта"),
                   QStringLiteral("Показать карту глубины в цвете (шкала turbo): от синего (дальше) до "
                                  "красного (ближе); точки без глубины чёрные"));
  CheckBox5 = MakeCheckBox(
      tab, QRect(128, 52, 113, 17), QStringLiteral("Достоверность"),
      QStringLiteral("После уточнённого поиска: чем менее надёжна глубина точки, тем она темнее; точки, "
                     "глубина которых не измерена, а заполнена по соседям, показаны как точки без "
                     "глубины (и так же сохраняются «Для просмотра»)"));
  // The box stays disabled until KeepConfidence receives confidence values that are not empty.
  CheckBox5->setEnabled(false);
  Label16 = MakeLabel(tab, QPoint(40, 72), QStringLiteral("Яркость"));
  // Brightness runs from 0 to 100 and starts at 100. Contrast starts at 1.
  ScrollBar1 = MakeScrollBar(tab, QRect(8, 88, 105, 17), 0, 100, 100);
  Label21 = MakeLabel(tab, QPoint(168, 72), QStringLiteral("Контраст"));
  ScrollBar2 = MakeScrollBar(tab, QRect(144, 88, 97, 17), zorn::kMinContrast, zorn::kMaxContrast, 1);
  GroupBox6 = MakeGroupBox(tab, QRect(8, 112, 233, 217), QStringLiteral("Отображение"));
  GroupBox9 = MakeGroupBox(tab, QRect(8, 336, 233, 137), QStringLiteral("Настройки записи"));
  // CGauge2 shows the progress of saving and of loading depth.
  CGauge2 = MakeGauge(tab, QRect(0, 480, 241, 17));
  ScrollBox3 = MakeScrollBox(tab, QRect(256, 8, 742, 486), kSkyBlue);
  Image5 = MakePicture(ScrollBox3, QSize(737, 480), QStringLiteral("Ближе - светлее, Дальше - темнее"),
                       HintShown::No);
  Image6 = MakeCrosshair(ScrollBox3, QPoint(464, 208));
  BuildDepthReadouts();
  BuildSaving();
}

void TForm1::BuildDepthReadouts() {
  QWidget* box = GroupBox6;
  Label10 = MakeLabel(box, QPoint(32, 20), QStringLiteral("X"));
  Edit10 = MakeReadout(box, QPoint(48, 16), kSmallReadoutSize);
  Label11 = MakeLabel(box, QPoint(144, 20), QStringLiteral("Y"));
  Edit11 = MakeReadout(box, QPoint(160, 16), kSmallReadoutSize);
  Edit12 = MakeReadout(box, QPoint(48, 40), kSmallReadoutSize);
  Edit13 = MakeReadout(box, QPoint(160, 40), kSmallReadoutSize);
  BitBtn6 = MakeBitBtn(box, QRect(24, 72, 75, 41), zorn::ZoomInGlyph());
  BitBtn7 = MakeBitBtn(box, QRect(128, 72, 75, 41), zorn::ZoomOutGlyph());
  Label12 = MakeLabel(box, QPoint(8, 136), QStringLiteral("Глубина точки"));
  Edit14 = MakeReadout(box, QPoint(144, 132), kSmallReadoutSize);
  Label23 = MakeLabel(box, QPoint(8, 164), QStringLiteral("Глубина прицела"));
  // The field is read-only; the user cannot edit it.
  CSpinEdit3 = MakeSpinEdit(box, QRect(144, 160, 57, 22), 0);
  CSpinEdit3->setReadOnly(true);
  Label22 = MakeLabel(box, QPoint(8, 188), QStringLiteral("Максимальная глубина"));
  // Edit15 is editable. A depth load writes the largest depth into it. The saves read it, and a
  // ConvertError during a save is reported as a fault in this field.
  Edit15 = MakeEdit(box, QRect(144, 184, 41, 21), QStringLiteral("0"), EditMode::Editable);
}

void TForm1::BuildSaving() {
  QWidget* box = GroupBox9;
  Label19 = MakeLabel(box, QPoint(8, 28), QStringLiteral("Изменить размер"));
  Label20 = MakeLabel(box, QPoint(120, 28), QStringLiteral("X"));
  // CSpinEdit6 is the width of the saved output. It starts at 640 and is set to the frame width on
  // each load.
  CSpinEdit6 = MakeSpinEdit(box, QRect(136, 24, 73, 22), 640);
  Button14 = MakeButton(box, QRect(112, 64, 97, 25), QStringLiteral("Сохранить 3Dbmp"));
  Button13 = MakeButton(box, QRect(72, 104, 137, 25), QStringLiteral("Сохранить карту глубины"));
  // The full caption does not fit the box's free corner; the hint gives it.
  Button21 = MakeButton(box, QRect(8, 64, 97, 25), QStringLiteral("Для просмотра"),
                        QStringLiteral("Сохранить для просмотра или для других программ: PNG, JPEG, "
                                       "облако точек"));
  // Clicking Button21 opens this menu. ConnectFileEvents fills it with one entry for each output
  // that has a caption.
  ViewingMenu = new QMenu(Button21);
  Button21->setMenu(ViewingMenu);
}

void TForm1::BuildHiddenParts() {
  // Edit1 has zero width, so it is never seen. It holds the last path, which the load and save
  // messages read.
  Edit1 = MakeEdit(this, QRect(184, 0, 0, 21), QStringLiteral("Edit1"), EditMode::Editable);
  OpenDialog1 = std::make_unique<zorn::FileDialog>(seam_, this, zorn::FileDialog::Kind::Open);
  OpenDialog1->Filter =
      QStringLiteral("Изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff *.webp *.mpo *.jps);;Все файлы (*)");
  SaveDialog1 = std::make_unique<zorn::FileDialog>(seam_, this, zorn::FileDialog::Kind::Save);
  Timer1 = new QTimer(this);
  Timer1->setInterval(800);
  // The timer fires every 800 ms, but only while the event loop runs.
  Timer1->start();
}
