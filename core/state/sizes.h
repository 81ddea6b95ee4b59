#pragma once
// Sizes as every message writes them, and the one truncation that turns a
// scaled size or a distance into a whole number of pixels.

#include <string>

namespace zorn {

// Truncates toward zero, holding values beyond 32 bits at the nearest limit.
int TruncToInt(double value);

// "W × H", as every message about a picture's size writes it.
std::string SizeText(long long width, long long height);

// "размер W × H больше наибольшего принимаемого 2048 × 1536"
std::string TooLargeReason(long long width, long long height);

// A photograph scaled down to fit: its size in the file and in the frames.
struct Scaling {
  int fromWidth, fromHeight;
  int toWidth, toHeight;
};
// "уменьшен с 4000 × 3000 до 2048 × 1536 ..."; the same words in the window and on the CLI.
std::string ScalingNotice(const Scaling& scaling);

}  // namespace zorn
