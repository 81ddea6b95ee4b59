#pragma once
// Long loops report each row before its work; the window turns that into a
// gauge position and, now and then, a round of pending events.

#include <functional>

namespace zorn {

using RowPump = std::function<void(int row)>;

}  // namespace zorn
