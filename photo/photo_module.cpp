// The photograph decoders packed as a module for zorn-cli.

#include <QThread>
#include <cstring>

#include "photo/linked_photo_support.h"

extern "C" __attribute__((visibility("default"))) const zorn::PhotoSupport* zorn_photo_support(
    const char* version) {
  // Qt takes the first thread that asks for its thread data for its main
  // thread.  zorn-cli starts no QCoreApplication: it calls this from its
  // main thread, before any other thread decodes (cli/batch.cpp), and that
  // thread outlives them all.
  QThread::currentThread();
  return std::strcmp(version, ZORN_VERSION) == 0 ? &zorn::LinkedPhotoSupport() : nullptr;
}
