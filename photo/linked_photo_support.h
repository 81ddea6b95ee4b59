#pragma once
// The photograph decoders and encoders behind PhotoSupport, for a program
// that links zorn_photo (the window, the Python module) and for the module
// zorn-cli loads: one implementation of the interface.

#include "photo/photo_support.h"

namespace zorn {

const PhotoSupport& LinkedPhotoSupport();

}  // namespace zorn
