#include "huge_page_mats.h"

#include <opencv2/core.hpp>

#include <cstdlib>

#include "state/working_state.h"

namespace zorn {
namespace {

// Below this an array is left to OpenCV's own allocator: a huge page is
// 2 MiB, and small arrays are reused from the heap anyway.
constexpr std::size_t kLeastBytes = std::size_t{1} << 20;

class HugePageMats final : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    std::size_t bytes = CV_ELEM_SIZE(type);
    for (int i = 0; i < dims; ++i) bytes *= static_cast<std::size_t>(sizes[i]);
    if (data != nullptr || bytes < kLeastBytes)
      return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    // Rows packed as OpenCV packs its own.
    if (step != nullptr) {
      std::size_t stride = CV_ELEM_SIZE(type);
      for (int i = dims - 1; i >= 0; --i) {
        step[i] = stride;
        stride *= static_cast<std::size_t>(sizes[i]);
      }
    }
    const ZeroedBlock block = AllocateZeroedBytes(bytes);
    auto* u = new cv::UMatData(this);
    u->data = u->origdata = static_cast<uchar*>(block.array);
    u->size = bytes;
    u->userdata = block.block;
    return u;
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }
  void deallocate(cv::UMatData* u) const override {
    if (u == nullptr) return;
    std::free(u->userdata);
    delete u;
  }
};

}  // namespace

void CutLargeMatsFromHugePages() {
  static HugePageMats allocator;
  static const bool set = (cv::Mat::setDefaultAllocator(&allocator), true);
  (void)set;
}

}  // namespace zorn
