#pragma once
// The few operations the handlers need of a control, in the terms they use:
// left and top in the parent's client coordinates (inside a ScrollBox that is
// the content position minus the scroll position), and hints.

#include <QString>
#include <QWidget>

namespace zorn {

inline int Left(const QWidget* control) { return control->x(); }
inline int Top(const QWidget* control) { return control->y(); }
inline int Width(const QWidget* control) { return control->width(); }
inline int Height(const QWidget* control) { return control->height(); }
inline void SetLeft(QWidget* control, int left) { control->move(left, control->y()); }
inline void SetTop(QWidget* control, int top) { control->move(control->x(), top); }
inline void SetWidth(QWidget* control, int width) { control->resize(width, control->height()); }
inline void SetHeight(QWidget* control, int height) { control->resize(control->width(), height); }

// Every hint is kept with its control; only a shown one becomes a tooltip.
enum class HintShown { Yes, No };
void SetHint(QWidget* control, const QString& hint, HintShown shown);
QString Hint(const QWidget* control);

// The framework's integer conversion: a text that is not a whole 32-bit
// decimal integer raises ConvertError, naming the text.
int StrToInt(const QString& text);

}  // namespace zorn
