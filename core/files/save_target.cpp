#include "files/save_target.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

namespace zorn {
namespace {

namespace fs = std::filesystem;

// As many links in a row as the kernel itself follows.
constexpr int kMaxLinks = 40;

// The path a link names, taken from the link's own folder when relative.
std::string LinkTarget(const std::string& link, const std::string& given) {
  std::vector<char> text(PATH_MAX);
  const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
  if (n < 0) throw SaveFailed(given, errno);
  if (static_cast<std::size_t>(n) == text.size()) throw SaveFailed(given, ENAMETOOLONG);
  const fs::path target(std::string(text.data(), static_cast<std::size_t>(n)));
  return target.is_absolute() ? target.string() : (fs::path(link).parent_path() / target).string();
}

SaveTarget SplitPath(const std::string& path, std::optional<struct stat> existing, const std::string& given) {
  const fs::path p(path);
  if (!p.has_filename()) throw SaveFailed(given, EISDIR);
  const fs::path folder = p.parent_path();
  return {folder.empty() ? "." : folder.string(), p.filename().string(), existing};
}

}  // namespace

SaveError SaveFailed(const std::string& given, const std::string& reason) {
  return SaveError("Не удалось сохранить «" + given + "»: " + reason);
}

SaveError SaveFailed(const std::string& given, int errnoValue) {
  return SaveFailed(given, SystemReason(errnoValue));
}

SaveTarget ResolveSaveTarget(const std::string& given) {
  std::string path = given;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      // A new file, or a link that names a file not there yet: it is created.
      if (errno == ENOENT) return SplitPath(path, std::nullopt, given);
      throw SaveFailed(given, errno);
    }
    if (S_ISDIR(st.st_mode)) throw SaveFailed(given, EISDIR);
    if (S_ISREG(st.st_mode)) return SplitPath(path, st, given);
    if (!S_ISLNK(st.st_mode)) throw SaveFailed(given, "это не обычный файл");
    if (links == kMaxLinks) throw SaveFailed(given, ELOOP);
    path = LinkTarget(path, given);
  }
}

}  // namespace zorn
