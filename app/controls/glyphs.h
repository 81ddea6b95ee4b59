#pragma once
// Pictures drawn in code: the zoom glyphs of the bitmap buttons, the radius
// picture of the matching window, and the crosshair marker.

#include <QImage>
#include <QPixmap>

namespace zorn {

// 24 x 24 magnifiers, with a plus and with a minus.
QPixmap ZoomInGlyph();
QPixmap ZoomOutGlyph();
// Seven by seven cells, each numbered with its square ring around the centre
// cell, 0 to 3; square, and as large as fits in `height` pixels.
QImage RadiusPicture(int height);
// 17 x 17, the see-through black turned into alpha 0.
QImage CrosshairImage();

}  // namespace zorn
