/*
 * Formats sizes for the Russian messages and clamps doubles into the int range.
 */
#include "state/sizes.h"

#include <climits>

#include "state/limits.h"

namespace zorn {

int TruncToInt(double value) {
  // NaN fails every comparison, so the negated test sends it to INT_MIN along with every value at
  // or below it.
  if (!(value > INT_MIN)) return INT_MIN;  // also catches NaN
  // INT_MAX is exact as a double, so e.g. 3e9 returns INT_MAX instead of reaching an out-of-range
  // cast.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

std::string SizeText(long long width, long long height) {
  return std::to_string(width) + " × " + std::to_string(height);
}

std::string TooLargeReason(long long width, long long height) {
  return "размер " + SizeText(width, height) + " больше наибольшего принимаемого " +
         SizeText(kMaxWidth, kMaxHeight);
}

std::string ScalingNotice(const Scaling& s) {
  return "уменьшен с " + SizeText(s.fromWidth, s.fromHeight) + " до " + SizeText(s.toWidth, s.toHeight) +
         ", чтобы поместиться в " + SizeText(kMaxWidth, kMaxHeight);
}

}  // namespace zorn
