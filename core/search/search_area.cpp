/*
 * Computes the integer distance of an offset from the origin, squaring in 128 bits so the sum
 * cannot overflow.
 */
#include "search/search_area.h"

#include <cmath>

#include "state/sizes.h"

namespace zorn {

int Distance(std::int64_t dx, std::int64_t dy) {
  const unsigned __int128 sum = static_cast<unsigned __int128>(static_cast<__int128>(dx) * dx) +
                                static_cast<unsigned __int128>(static_cast<__int128>(dy) * dy);
  return TruncToInt(std::sqrt(static_cast<double>(sum)));
}

}  // namespace zorn
