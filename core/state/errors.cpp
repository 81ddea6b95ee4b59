/*
 * Turns text into integers, throwing ConvertError with the text quoted, and system error numbers
 * into Russian messages.
 */
#include "state/errors.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace zorn {

int ParseInt(const std::string& text) {
  int value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // A leading plus is skipped, since from_chars takes only a minus; "+5" gives 5, while "+" alone
  // leaves no digits and fails.
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Rejects empty text, values out of int range and trailing characters, as in "12a".
  if (text.empty() || ec != std::errc() || end != last)
    throw ConvertError("\"" + text + "\" не является целым числом");
  return value;
}

std::string SystemReason(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return "нет такого файла или папки";
    case EACCES:
    case EPERM:
      return "нет прав доступа";
    case EROFS:
      return "файловая система только для чтения";
    case ENOSPC:
      return "на диске нет места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EISDIR:
      return "это папка, а не файл";
    case ENOTDIR:
      return "часть пути не является папкой";
    case ELOOP:
      return "слишком много символических ссылок подряд";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EIO:
      return "ошибка ввода-вывода";
    // Unlisted codes fall back to the number with strerror's own text.
    default:
      return std::string("системная ошибка ") + std::to_string(errnoValue) + " (" +
             std::strerror(errnoValue) + ")";
  }
}

}  // namespace zorn
