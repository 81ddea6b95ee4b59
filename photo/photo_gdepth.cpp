/*
 * Saves a colour photograph as a JPEG that carries its depth map in GDepth XMP metadata. The depth
 * is encoded as a grey PNG, turned into base64 and placed in APP1 segments inserted after the
 * JPEG's opening. When the packet is too big for one segment, the data moves to extended XMP
 * chunks linked by the MD5 of their packet. The finished bytes go out through an atomic file.
 */
#include "photo/photo_gdepth.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/atomic_file.h"
#include "photo/photo_outputs.h"
#include "state/errors.h"

namespace zorn {
namespace {

constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";              // with its terminating zero
constexpr char kExtensionHeader[] = "http://ns.adobe.com/xmp/extension/";  // likewise
constexpr std::size_t kSegmentLimit = 65533;  // payload bytes of one marker segment
// With its 35-byte header, the 32-character MD5 and two 4-byte numbers, a full chunk makes a
// payload of 65475 bytes, under kSegmentLimit.
constexpr std::size_t kExtensionChunk = 65400;

const char kEnvelopeStart[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:GDepth=\"http://ns.google.com/photos/1.0/depthmap/\"";
const char kEnvelopeEnd[] = "/></rdf:RDF></x:xmpmeta>";

// Numbers in XMP are written with a dot whatever the user's locale.
std::string Number(double value) { return QLocale::c().toString(value, 'g', 9).toStdString(); }

// An APP1 segment holds the marker, then a big-endian length that counts its own two bytes plus
// the payload, then the header with a terminating zero, then the body; a payload of 100 bytes
// gives length bytes 0x00 0x66.
std::vector<std::uint8_t> Segment(const std::string& header, const std::string& body) {
  const std::size_t payload = header.size() + 1 + body.size();
  std::string bytes = "\xFF\xE1";
  bytes.push_back(static_cast<char>((payload + 2) >> 8));
  bytes.push_back(static_cast<char>((payload + 2) & 0xFF));
  bytes += header;
  bytes.push_back('\0');
  bytes += body;
  return {bytes.begin(), bytes.end()};
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The main packet in the wrapper XMP readers look for.
std::string Wrapped(const std::string& packet) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" + packet +
         "<?xpacket end=\"w\"?>";
}

// The APP1 segments: the main packet, and the extended ones when the data
// does not fit it, each chunk naming the MD5 of the whole extended packet.
std::vector<std::uint8_t> XmpSegments(const std::string& properties, const std::string& data) {
  const std::string inlined = kEnvelopeStart + properties + " GDepth:Data=\"" + data + "\"" + kEnvelopeEnd;
  // sizeof kXmpHeader counts the terminating zero, the same byte Segment adds after the header.
  if (sizeof kXmpHeader + Wrapped(inlined).size() <= kSegmentLimit)
    return Segment(kXmpHeader, Wrapped(inlined));
  // The extended packet holds only GDepth:Data; the properties stay in the main packet, which
  // names the extended one by its MD5.
  const std::string extended = std::string(kEnvelopeStart) + " GDepth:Data=\"" + data + "\"" + kEnvelopeEnd;
  const std::string guid =
      QCryptographicHash::hash(QByteArray::fromStdString(extended), QCryptographicHash::Md5)
          .toHex()
          .toUpper()
          .toStdString();
  const std::string xmlnsNote = " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" xmpNote:HasExtendedXMP=\"";
  std::vector<std::uint8_t> out =
      Segment(kXmpHeader, Wrapped(kEnvelopeStart + properties + xmlnsNote + guid + "\"" + kEnvelopeEnd));
  // Each chunk body holds the MD5 as upper-case hex, the whole extended size, the chunk's offset
  // within it, then up to kExtensionChunk bytes.
  for (std::size_t offset = 0; offset < extended.size(); offset += kExtensionChunk) {
    std::string body = guid;
    PutBigEndian(body, static_cast<std::uint32_t>(extended.size()));
    PutBigEndian(body, static_cast<std::uint32_t>(offset));
    body += extended.substr(offset, kExtensionChunk);
    const auto segment = Segment(kExtensionHeader, body);
    out.insert(out.end(), segment.begin(), segment.end());
  }
  return out;
}

// Where the segments go: after SOI and the JFIF segment that must follow it.
std::size_t InsertionPoint(const std::vector<std::uint8_t>& jpeg) {
  std::size_t at = 2;
  // A leading APP0 is skipped by its length, which counts its own two bytes, so a length of 16
  // puts the insertion at 4 + 16 = 20; the minimum keeps the point within a short file's bytes.
  if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
  return std::min(at, jpeg.size());
}

}  // namespace

void WriteGDepthJpeg(const RgbPicture& picture, const RgbPicture& depth, const GDepthRange& values,
                     const std::string& path) {
  std::vector<std::uint8_t> jpeg = EncodeJpeg(picture, path);
  const std::vector<std::uint8_t> png = EncodeGreyPng(depth, path);
  // The depth PNG is stored as base64 text in the GDepth:Data attribute.
  const std::string data =
      QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()))
          .toBase64()
          .toStdString();
  const std::string properties = " GDepth:Format=\"RangeInverse\" GDepth:Near=\"" + Number(values.nearValue) +
                                 "\" GDepth:Far=\"" + Number(values.farValue) +
                                 "\" GDepth:Mime=\"image/png\"";
  const std::vector<std::uint8_t> segments = XmpSegments(properties, data);
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(jpeg)), segments.begin(),
              segments.end());
  // Written through an atomic file, so an earlier file of that name is replaced only by a complete
  // one.
  AtomicFile file(path);
  file.Write(jpeg.data(), jpeg.size());
  file.Commit();
}

}  // namespace zorn
