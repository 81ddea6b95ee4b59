#pragma once
// Root may write anywhere, and CI runs as root: a test of permissions then
// runs with the effective user id of nobody, so that the kernel checks them
// as it does for any user.

#include <unistd.h>

#include <cstdlib>

namespace zorn::test {

constexpr uid_t kNobody = 65534;

class AsNobody {
 public:
  AsNobody() : switched_(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
  ~AsNobody() {
    if (switched_ && ::seteuid(0) != 0) std::abort();
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  static bool Unprivileged() { return ::geteuid() != 0; }

 private:
  bool switched_;
};

}  // namespace zorn::test
