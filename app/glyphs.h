#pragma once
// Pictures drawn in code: the zoom glyphs of the bitmap buttons, the radius
// picture of the matching window, and the crosshair marker.

#include <QImage>
#include <QPixmap>

namespace zorn {

// 24 x 24 magnifiers, with a plus and with a minus.
QPixmap ZoomInGlyph();
QPixmap ZoomOutGlyph();
// 141 x 141: seven by seven cells, each numbered with its square ring around
// the centre cell, 0 to 3.
QImage RadiusPicture();
// 17 x 17, the see-through black turned into alpha 0.
QImage CrosshairImage();

}  // namespace zorn
