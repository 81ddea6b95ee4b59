// Files dropped on the window: a frame dropped on a view loads into that
// frame; a file holding a pair, dropped anywhere, fills both.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <optional>

#include <QTabWidget>
#include "app/form/form.h"

#include "app/controls/scroll_box.h"

namespace {

// One local file, or nothing: several files or a web address are not taken.
std::optional<QString> DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
    return std::nullopt;
  return data->urls().front().toLocalFile();
}

bool Under(const QWidget* widget, const QWidget* window, QPoint at) {
  return widget->rect().contains(widget->mapFrom(window, at));
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (longOperations_ == 0 && DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const auto path = DroppedFile(event->mimeData());
  // A drop while a long operation pumps events would start a load inside it.
  if (!path || longOperations_ > 0) return;
  event->acceptProposedAction();
  const QPoint at = event->position().toPoint();
  // The frame views are there only on the first tab.
  const bool views = PageControl1->currentWidget() == TabSheet1;
  RunGuarded([&] {
    if (views && Under(ScrollBox1, this, at))
      ScrollBox1DragDrop(*path);
    else if (views && Under(ScrollBox2, this, at))
      ScrollBox2DragDrop(*path);
    else
      FormDragDrop(*path);
  });
}

// The dropped file takes the open dialog's place: Edit1 shows it, and the
// next dialog starts from it.
void TForm1::ScrollBox1DragDrop(const QString& path) {
  OpenDialog1->FileName = path;
  LoadFrame(zorn::Side::Left);
}

void TForm1::ScrollBox2DragDrop(const QString& path) {
  OpenDialog1->FileName = path;
  LoadFrame(zorn::Side::Right);
}

void TForm1::FormDragDrop(const QString& path) {
  OpenDialog1->FileName = path;
  LoadFrame(std::nullopt);
}
