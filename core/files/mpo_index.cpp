/*
 * Reads the Multi-Picture index of an MPO and, when its second entry holds another view, gives the
 * byte ranges of the two images. ScanMpo finds the APP2 segment starting "MPF\0" and takes the
 * byte order from the header. ReadIndex checks the directory and table against the segment's size
 * before EntryAt reads anything. PlaceImages then checks both images against the whole file. Any
 * failure gives Broken with a reason.
 */
#include "files/mpo_index.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>

namespace zorn {
namespace {

constexpr char kMpfSignature[] = {'M', 'P', 'F', '\0'};
constexpr std::size_t kTiffHeader = 8;
// An IFD field is tag (2), type (2), count (4) and value (4); an MP entry takes 16 bytes, of which
// EntryAt reads the first twelve.
constexpr std::size_t kIfdEntry = 12;
constexpr std::size_t kMpEntry = 16;
constexpr std::uint16_t kTagNumberOfImages = 0xB001;
constexpr std::uint16_t kTagMpEntry = 0xB002;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeUndefined = 7;
// Image types of the MP entry's attribute word (its low 24 bits) that hold
// another view of the same scene; previews and thumbnails have others.
constexpr std::uint32_t kTypeDisparity = 0x020002;
constexpr std::uint32_t kTypeMultiAngle = 0x020003;

std::string Number(std::size_t n) { return std::to_string(n); }

MpoScan Broken(const std::string& reason) {
  return {MpoScan::Kind::Broken, {}, {}, "индекс MPO испорчен: " + reason};
}

// The MP header and everything after it, read in the header's byte order.
class MpHeader {
 public:
  MpHeader(Bytes bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
  std::size_t size() const { return bytes_.size(); }
  // Assembles `width` bytes from `at` in the header's order; it checks no bounds, so each caller
  // keeps at + width within size().
  std::uint32_t Read(std::size_t at, int width) const {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
      const int shift = bigEndian_ ? 8 * (width - 1 - i) : 8 * i;
      value |= static_cast<std::uint32_t>(bytes_[at + i]) << shift;
    }
    return value;
  }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Read(at, 2)); }
  std::uint32_t U32(std::size_t at) const { return Read(at, 4); }

 private:
  Bytes bytes_;
  bool bigEndian_;
};

struct MpEntry {
  std::uint32_t attribute;
  std::uint32_t size;
  std::uint32_t offset;  // from the MP header; 0 for the first image
};

struct MpTable {
  std::uint32_t images = 0;
  std::size_t entries = 0;  // offset of the first MP entry in the MP header
};

std::optional<JpegSegment> FindMpfSegment(Bytes file) {
  const auto segments = JpegHeaderSegments(file);
  if (!segments) return std::nullopt;
  for (const JpegSegment& s : *segments)
    if (s.marker == kMarkerApp2 && s.size >= sizeof kMpfSignature &&
        std::memcmp(file.data() + s.payload, kMpfSignature, sizeof kMpfSignature) == 0)
      return s;
  return std::nullopt;
}

// Reads the MP index directory; on failure returns the reason.
std::variant<MpTable, std::string> ReadIndex(const MpHeader& mp) {
  const std::uint32_t first = mp.U32(4);
  // The directory offset counts from the MP header's start and may not point into its 8-byte TIFF
  // header; two bytes must remain for the field count.
  if (first < kTiffHeader || first > mp.size() || mp.size() - first < 2)
    return "каталог индекса (смещение " + Number(first) + ") вне сегмента MPF (" + Number(mp.size()) +
           " байт)";
  const std::size_t count = mp.U16(first);
  // Every field, and the offset of the next directory after them.
  if ((mp.size() - first - 2) / kIfdEntry < count || mp.size() - first - 2 - count * kIfdEntry < 4)
    return "каталог индекса из " + Number(count) + " полей не помещается в сегмент MPF";
  MpTable table;
  std::optional<std::uint32_t> tableBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = first + 2 + i * kIfdEntry;
    const std::uint16_t tag = mp.U16(at);
    const std::uint16_t type = mp.U16(at + 2);
    const std::uint32_t items = mp.U32(at + 4);
    if (tag == kTagNumberOfImages) {
      // The image count must be a single LONG whose value sits in the field itself.
      if (type != kTypeLong || items != 1) return std::string("поле числа снимков неверного вида");
      table.images = mp.U32(at + 8);
    } else if (tag == kTagMpEntry) {
      if (type != kTypeUndefined) return std::string("поле таблицы снимков неверного вида");
      tableBytes = items;
      table.entries = mp.U32(at + 8);
    }
  }
  if (table.images < 2) return "в индексе " + Number(table.images) + " снимков, а для стереопары нужно два";
  if (!tableBytes) return std::string("в индексе нет таблицы снимков");
  // Two images need exactly 32 bytes of table; the product is taken in 64 bits so a huge image
  // count cannot wrap.
  if (*tableBytes != std::uint64_t{table.images} * kMpEntry)
    return "таблица снимков занимает " + Number(*tableBytes) + " байт, а для " + Number(table.images) +
           " снимков нужно " + Number(std::size_t{table.images} * kMpEntry);
  // The entries must fit: table.entries plus images × 16 may not pass the header's end, tested by
  // division to avoid overflow.
  if (table.entries > mp.size() || (mp.size() - table.entries) / kMpEntry < table.images)
    return "таблица " + Number(table.images) + " снимков не помещается в сегмент MPF (" + Number(mp.size()) +
           " байт)";
  return table;
}

MpEntry EntryAt(const MpHeader& mp, const MpTable& table, std::size_t index) {
  const std::size_t at = table.entries + index * kMpEntry;
  return {mp.U32(at), mp.U32(at + 4), mp.U32(at + 8)};
}

bool HoldsView(const MpEntry& entry) {
  // Only the low 24 bits name the type; the bits above are read separately by IsJpegData.
  const std::uint32_t type = entry.attribute & 0xFFFFFF;
  return type == kTypeDisparity || type == kTypeMultiAngle;
}

bool IsJpegData(const MpEntry& entry) { return (entry.attribute >> 24 & 7) == 0; }

// Checks where the two images lie; mpStart is the MP header's file offset.
MpoScan PlaceImages(Bytes file, std::size_t mpStart, const MpEntry& left, const MpEntry& right) {
  if (!IsJpegData(left) || !IsJpegData(right)) return Broken("снимки записаны не в формате JPEG");
  // The first image is the file's own JPEG, so its entry must start at 0.
  if (left.offset != 0) return Broken("первый снимок должен начинаться с начала файла");
  if (left.size < 4 || left.size > file.size())
    return Broken("первый снимок (" + Number(left.size) + " байт) не помещается в файл (" +
                  Number(file.size()) + " байт)");
  if (right.offset == 0) return Broken("у второго снимка нет смещения");
  // Offsets of later images count from the MP header, not from the file start: an MP header at
  // byte 40 and an offset of 5000 put the second image at 5040.
  const std::size_t start = mpStart + right.offset;
  if (start < left.size)
    return Broken("второй снимок (с байта " + Number(start) + ") налегает на первый (" + Number(left.size) +
                  " байт)");
  if (start > file.size() || file.size() - start < right.size)
    return Broken("второй снимок (с байта " + Number(start) + ", " + Number(right.size) +
                  " байт) выходит за конец файла (" + Number(file.size()) + " байт): файл обрезан?");
  if (!LooksLikeJpeg(file.subspan(start, right.size)))
    return Broken("второй снимок (с байта " + Number(start) + ") не JPEG");
  return {MpoScan::Kind::Pair, {0, left.size}, {start, right.size}, {}};
}

}  // namespace

MpoScan ScanMpo(Bytes file) {
  const auto segment = FindMpfSegment(file);
  if (!segment) return {};
  const std::size_t mpStart = segment->payload + sizeof kMpfSignature;
  const Bytes header = file.subspan(mpStart, segment->size - sizeof kMpfSignature);
  if (header.size() < kTiffHeader) return Broken("сегмент MPF короче заголовка");
  const bool bigEndian = header[0] == 'M' && header[1] == 'M';
  if (!bigEndian && !(header[0] == 'I' && header[1] == 'I')) return Broken("неизвестный порядок байтов");
  const MpHeader mp(header, bigEndian);
  if (mp.U16(2) != 42) return Broken("нет метки 42 в заголовке");
  auto index = ReadIndex(mp);
  if (auto* reason = std::get_if<std::string>(&index)) return Broken(*reason);
  const MpTable& table = std::get<MpTable>(index);
  const MpEntry left = EntryAt(mp, table, 0);
  const MpEntry right = EntryAt(mp, table, 1);
  // Only the second entry is examined; when it is not a disparity or multi-angle image the result
  // is NoPair rather than Broken.
  if (!HoldsView(right)) return {};
  return PlaceImages(file, mpStart, left, right);
}

}  // namespace zorn
