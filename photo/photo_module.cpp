// The photograph decoders packed as a module for zorn-cli.

#include <cstring>

#include "photo/linked_photo_support.h"

extern "C" __attribute__((visibility("default"))) const zorn::PhotoSupport* zorn_photo_support(
    const char* version) {
  return std::strcmp(version, ZORN_VERSION) == 0 ? &zorn::LinkedPhotoSupport() : nullptr;
}
