/*
 * Checks the library's JPEG reading and writing through MetaData items, using djpeg, cjpeg,
 * ImageMagick convert and exiftool as references. The fixture makes an odd-sized base picture in a
 * temporary folder. Decode reads the ItemFrame bitmap from a file, and Encode writes a bitmap with
 * quality and optional EXIF and IPTC into memory bytes. The tests cover exact decoding against
 * djpeg, CMYK channel order, resolution sources, where metadata segments are found, ICC profiles
 * split over markers, truncated and damaged input, and encoder settings and refusals.
 * FailingStream makes reads and writes fail past a byte limit, so errors raised inside libjpeg can
 * be checked as the library's exceptions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pixova/Common/ColorProfile.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/jpeg/JpegMetaData.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace Pixova {
namespace {

using pixova_test::Netpbm;
using pixova_test::Quote;
using pixova_test::ReadFileBytes;
using pixova_test::ReadNetpbm;
using pixova_test::RunCommand;
using pixova_test::WriteFileBytes;
using testsupport::TempFolder;

// Returns the command's exit status, 0 on success.
int Shell(const std::string& command) {
  return pixova_test::Run(command);
}

class JpegCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.File("base.ppm");
    // Odd sizes leave partial blocks at the right and bottom edges.
    ASSERT_EQ(Shell("convert rose: -resize 203x131! " + Quote(base_)), 0);
  }

  // The returned object decodes items on demand when GetItem is called.
  std::unique_ptr<MetaData> Open(const std::string& path) {
    return MetaData::CreateRead(path.c_str());
  }
  // Asking for ItemFrame decodes the image; the bitmap comes out of the item as a shared pointer.
  std::shared_ptr<BitmapData> Decode(const std::string& path) {
    const auto metaData = Open(path);
    MetaDataItem frame(ItemFrame);
    EXPECT_TRUE(metaData->GetItem(frame));
    return frame.Get<std::shared_ptr<BitmapData>>();
  }
  // Writes into a memory stream so tests can inspect the bytes or read them back; settings go in
  // before the frame, and the writer lives in its own block so it is destroyed before Data() takes
  // the bytes.
  std::vector<std::uint8_t> Encode(const BitmapData& bitmap, int quality,
                                   const ExifDataStorage* exif = nullptr,
                                   const IptcDataStorage* iptc = nullptr) {
    auto stream = com::MakeObject<com::MemoryStream>();
    {
      auto writer = MetaData::CreateWrite(FileFormatJpeg, stream.Get());
      MetaDataItem q(ItemQuality);
      q.Set(quality);
      writer->SetItem(q);
      if (exif) {
        MetaDataItem e(ItemExif);
        e.Set(*exif);
        writer->SetItem(e);
      }
      if (iptc) {
        MetaDataItem i(ItemIptc);
        i.Set(*iptc);
        writer->SetItem(i);
      }
      MetaDataItem frame(ItemFrame);
      // The item holds a shared copy of the bitmap, leaving the caller's bitmap untouched.
      frame.Set(std::make_shared<BitmapData>(bitmap));
      writer->SetItem(frame);
    }
    return stream->Data();
  }

  // Keeps the library set up for the whole test.
  LibraryScope library_;
  TempFolder dir_;
  std::string base_;
};

TEST_F(JpegCodecTest, DecodesExactlyAsDjpegDoes) {
  struct Case {
    const char* name;
    std::string make;  // %s is the output file
  };
  const std::string in = Quote(base_);
  const Case cases[] = {
      {"cjpeg 4:2:0", "cjpeg -quality 85 " + in + " > %s"},
      {"cjpeg 4:4:4", "cjpeg -sample 1x1 " + in + " > %s"},
      {"cjpeg 4:2:2", "cjpeg -sample 2x1 " + in + " > %s"},
      {"cjpeg grayscale", "cjpeg -grayscale " + in + " > %s"},
      {"cjpeg progressive", "cjpeg -progressive " + in + " > %s"},
      {"cjpeg restart markers", "cjpeg -restart 1 " + in + " > %s"},
      {"cjpeg arithmetic", "cjpeg -arithmetic " + in + " > %s"},
      {"convert 4:2:0", "convert " + in + " -sampling-factor 2x2 -quality 90 %s"},
      {"convert 4:4:4 progressive", "convert " + in + " -sampling-factor 1x1 -interlace JPEG %s"},
      {"convert grayscale", "convert " + in + " -colorspace Gray %s"},
      // Rows narrower than the vector conversion's block, and one pixel past a block.
      {"1 pixel wide", "convert " + in + " -resize 1x9! ppm:- | cjpeg -sample 1x1 > %s"},
      {"5 pixels wide", "convert " + in + " -resize 5x9! ppm:- | cjpeg -sample 1x1 > %s"},
      {"7 pixels wide", "convert " + in + " -resize 7x9! ppm:- | cjpeg > %s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = dir_.File("case.jpg");
    std::string make = c.make;
    // Puts the quoted output path where %s stands; each command has exactly one.
    make.replace(make.find("%s"), 2, Quote(jpeg));
    ASSERT_EQ(Shell(make), 0);
    ASSERT_EQ(Shell("djpeg -pnm " + Quote(jpeg) + " > " + Quote(dir_.File("ref.pnm"))), 0);
    // decode writes a four-channel PAM, so the reference's RGB or gray fills the first three
    // channels and the fourth must be 255.
    ASSERT_EQ(Shell(Quote(pixova_test::PixovaProgram()) + " decode " + Quote(jpeg) + " " +
                    Quote(dir_.File("out.pam"))),
              0);
    const Netpbm ref = ReadNetpbm(dir_.File("ref.pnm"));
    const Netpbm out = ReadNetpbm(dir_.File("out.pam"));
    ASSERT_EQ(out.width, ref.width);
    ASSERT_EQ(out.height, ref.height);
    ASSERT_EQ(out.depth, 4u);
    std::size_t differences = 0;
    // Counts mismatching samples instead of stopping at the first; for a grayscale reference
    // (depth 1) its one sample is expected in all three colour channels.
    for (std::size_t i = 0, n = std::size_t{ref.width} * ref.height; i < n; ++i) {
      for (std::uint32_t channel = 0; channel < 3; ++channel) {
        const std::uint8_t expected = ref.pixels[i * ref.depth + (ref.depth == 1 ? 0 : channel)];
        differences += out.pixels[i * 4 + channel] != expected;
      }
      differences += out.pixels[i * 4 + 3] != 255;
    }
    EXPECT_EQ(differences, 0u);
    const auto bitmap = Decode(jpeg);
    // The library's own decode must also report gray for one-component files and 24-bit RGB
    // otherwise.
    EXPECT_EQ(bitmap->GetPixelFormat(), ref.depth == 1 ? Format8bppGrayscale : Format24bppRgb);
  }
}

TEST_F(JpegCodecTest, AdobeCmykDecodesToInkValuesInReversedOrder) {
  const std::string jpeg = dir_.File("cmyk.jpg");
  ASSERT_EQ(Shell("convert " + Quote(base_) + " -colorspace CMYK -quality 95 " + Quote(jpeg)), 0);
  const std::string raw = dir_.File("cmyk.raw");
  // convert's raw cmyk output gives C, M, Y, K for each pixel, the reference for the bitmap's
  // bytes.
  ASSERT_EQ(Shell("convert " + Quote(jpeg) + " -depth 8 cmyk:" + Quote(raw)), 0);
  const std::vector<std::uint8_t> ink = ReadFileBytes(raw);
  const auto bitmap = Decode(jpeg);
  ASSERT_EQ(bitmap->GetPixelFormat(), Format32bppCmyk);
  ASSERT_EQ(ink.size(), std::size_t{bitmap->GetWidth()} * bitmap->GetHeight() * 4);
  std::size_t differences = 0;
  for (std::uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const std::uint8_t* row = bitmap->GetScanlineRef(y);
    for (std::uint32_t x = 0; x < bitmap->GetWidth(); ++x) {
      const std::uint8_t* c = &ink[(std::size_t{y} * bitmap->GetWidth() + x) * 4];
      const std::uint8_t* p = row + std::size_t{x} * 4;
      // The bitmap stores the four inks reversed: byte 0 is K and byte 3 is C.
      differences += p[0] != c[3] || p[1] != c[2] || p[2] != c[1] || p[3] != c[0];
    }
  }
  EXPECT_EQ(differences, 0u);

  // Written back as CMYK and read again, the inks survive within JPEG's loss.
  const auto again =
      MetaData::CreateRead(com::MakeObject<com::MemoryStream>(Encode(*bitmap, 100)).Get());
  MetaDataItem frame(ItemFrame);
  again->GetItem(frame);
  const auto decoded = frame.Get<std::shared_ptr<BitmapData>>();
  // The copy, encoded at quality 100 in memory and read back, must still be CMYK, so a CMYK bitmap
  // is written as CMYK.
  ASSERT_EQ(decoded->GetPixelFormat(), Format32bppCmyk);
  int worst = 0;
  // Only row 60 is compared, over all four channels of each pixel, allowing up to 8 for JPEG loss.
  for (std::uint32_t x = 0; x < decoded->GetWidth() * 4; ++x) {
    worst =
        std::max(worst, std::abs(decoded->GetScanlineRef(60)[x] - bitmap->GetScanlineRef(60)[x]));
  }
  EXPECT_LE(worst, 8);
}

TEST_F(JpegCodecTest, ResolutionFromJfifUnitsAndExif) {
  const std::string jpeg = dir_.File("r.jpg");
  // Reads both resolution items so x and y compare as one pair.
  const auto dpi = [&](const std::string& path) {
    const auto metaData = Open(path);
    MetaDataItem x(ItemHorizontalResolution), y(ItemVerticalResolution);
    metaData->GetItem(x);
    metaData->GetItem(y);
    return std::pair(x.Get<double>(), y.Get<double>());
  };
  ASSERT_EQ(Shell("convert " + Quote(base_) + " -units PixelsPerInch -density 300 " + Quote(jpeg)),
            0);
  EXPECT_EQ(dpi(jpeg), std::pair(300.0, 300.0));
  ASSERT_EQ(
      Shell("convert " + Quote(base_) + " -units PixelsPerCentimeter -density 118 " + Quote(jpeg)),
      0);
  // 118 pixels per centimetre times 2.54 gives 299.72 dots per inch.
  EXPECT_NEAR(dpi(jpeg).first, 299.72, 1e-9);

  // cjpeg writes unit 0 at 1:1, which means "no resolution": 72 unless EXIF says more.
  ASSERT_EQ(Shell("cjpeg " + Quote(base_) + " > " + Quote(jpeg)), 0);
  std::vector<std::uint8_t> bytes = ReadFileBytes(jpeg);
  // Byte 13 is the JFIF density unit, after SOI, the APP0 marker, its length, "JFIF" with its zero
  // and the version.
  ASSERT_EQ(bytes[13], 0);
  EXPECT_EQ(dpi(jpeg), std::pair(72.0, 72.0));
  // Byte 15 is the low byte of the horizontal density, raising it from 1 to 2.
  bytes[15] = 2;  // unit 0 at 2:1: both numbers are taken as they are
  WriteFileBytes(jpeg, bytes);
  EXPECT_EQ(dpi(jpeg), std::pair(2.0, 1.0));
  ASSERT_EQ(Shell("cjpeg " + Quote(base_) + " > " + Quote(jpeg)), 0);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -EXIF:XResolution=240 -EXIF:YResolution=180 " +
                  Quote(jpeg)),
            0);
  // EXIF XResolution and YResolution are used when the JFIF header gives no unit.
  EXPECT_EQ(dpi(jpeg), std::pair(240.0, 180.0));
  // The decoded bitmap carries the resolution.
  EXPECT_EQ(Decode(jpeg)->GetVerticalResolution(), 180.0);
}

TEST_F(JpegCodecTest, ExifIptcAndProfileAreFoundWhereTheyAre) {
  const std::string plain = dir_.File("plain.jpg");
  ASSERT_EQ(Shell("cjpeg " + Quote(base_) + " > " + Quote(plain)), 0);
  const std::string tagged = dir_.File("tagged.jpg");
  std::filesystem::copy_file(plain, tagged);
  ASSERT_EQ(Shell("exiftool -q -overwrite_original -EXIF:Artist=Tester -IPTC:Keywords=alpha "
                  "-IPTC:Keywords=beta -IPTC:City=Paris " +
                  Quote(tagged)),
            0);

  const auto none = Open(plain);
  // A file without these blocks still answers GetItem with true and leaves the items empty, so
  // callers test IsEmpty rather than the return value.
  MetaDataItem noExif(ItemExif), noIptc(ItemIptc), noRaw(ItemRawIptc);
  EXPECT_TRUE(none->GetItem(noExif));
  EXPECT_TRUE(noExif.IsEmpty());
  EXPECT_TRUE(none->GetItem(noIptc));
  EXPECT_TRUE(noIptc.IsEmpty());
  EXPECT_TRUE(none->GetItem(noRaw));
  EXPECT_TRUE(noRaw.IsEmpty());

  const auto some = Open(tagged);
  MetaDataItem exif(ItemExif), iptc(ItemIptc), raw(ItemRawIptc);
  ASSERT_TRUE(some->GetItem(exif));
  ASSERT_TRUE(some->GetItem(iptc));
  ASSERT_TRUE(some->GetItem(raw));
  std::u16string artist;
  // Entry 315 must give back the Artist text exiftool wrote.
  EXPECT_TRUE(exif.Get<ExifDataStorage>().GetEntryAsString(315, artist));
  EXPECT_EQ(artist, u"Tester");
  // The two Keywords values set above must come back as two entries under 0x0219.
  EXPECT_EQ(iptc.Get<IptcDataStorage>().GetEntries(0x0219).size(), 2u);
  // The IPTC block is also available as undecoded bytes.
  EXPECT_FALSE(raw.Get<std::vector<std::uint8_t>>().empty());

  // Written back with the image, both come out once, readable by exiftool.
  const auto bitmap = Decode(tagged);
  const ExifDataStorage exifData = exif.Get<ExifDataStorage>();
  const IptcDataStorage iptcData = iptc.Get<IptcDataStorage>();
  const std::string copy = dir_.File("copy.jpg");
  WriteFileBytes(copy, Encode(*bitmap, 80, &exifData, &iptcData));
  // exiftool joins the repeated Keywords with ", "; each tag appears once in the copy.
  EXPECT_EQ(RunCommand("exiftool -s3 -Artist -Keywords -City " + Quote(copy)),
            "Tester\nalpha, beta\nParis\n");

  // A first APP1 that is XMP hides a later EXIF block.
  std::vector<std::uint8_t> bytes = ReadFileBytes(tagged);
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  // The length field counts its own 2 bytes, the namespace with its zero byte and the 5 payload
  // bytes.
  std::vector<std::uint8_t> marker = {0xFF, 0xE1, 0,
                                      static_cast<std::uint8_t>(xmp.size() + 1 + 2 + 5)};
  marker.insert(marker.end(), xmp.begin(), xmp.end());
  marker.insert(marker.end(), {0, '<', 'x', '/', '>', ' '});
  // Inserted right after the two-byte SOI, so this APP1 precedes every segment the file already
  // had.
  bytes.insert(bytes.begin() + 2, marker.begin(), marker.end());
  const std::string hidden = dir_.File("hidden.jpg");
  WriteFileBytes(hidden, bytes);
  MetaDataItem hiddenExif(ItemExif);
  Open(hidden)->GetItem(hiddenExif);
  EXPECT_TRUE(hiddenExif.IsEmpty());
}

TEST_F(JpegCodecTest, ADamagedPhotoshopBlockLosesOnlyTheIptc) {
  const std::string jpeg = dir_.File("app13.jpg");
  ASSERT_EQ(Shell("cjpeg " + Quote(base_) + " > " + Quote(jpeg)), 0);
  std::vector<std::uint8_t> bytes = ReadFileBytes(jpeg);
  const std::string header("Photoshop 3.0\0", 14);
  // The length counts its own 2 bytes, the 14-byte "Photoshop 3.0" header with its zero, and 8
  // bytes of one resource: its signature, id 0x0404 and a name cut short.
  std::vector<std::uint8_t> marker = {0xFF, 0xED, 0, static_cast<std::uint8_t>(2 + 14 + 8)};
  marker.insert(marker.end(), header.begin(), header.end());
  marker.insert(marker.end(), {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0});  // cut after the name
  bytes.insert(bytes.begin() + 2, marker.begin(), marker.end());
  WriteFileBytes(jpeg, bytes);
  const auto metaData = Open(jpeg);
  MetaDataItem iptc(ItemIptc), raw(ItemRawIptc);
  EXPECT_TRUE(metaData->GetItem(iptc));
  EXPECT_TRUE(iptc.IsEmpty());
  EXPECT_TRUE(metaData->GetItem(raw));
  EXPECT_TRUE(raw.IsEmpty());
  // Only the IPTC is lost; the picture still decodes at full width.
  EXPECT_EQ(Decode(jpeg)->GetWidth(), 203u);
}

TEST_F(JpegCodecTest, LargeProfilesSpanSeveralMarkersBothWays) {
  BitmapData bitmap(40, 30, Format24bppRgb);
  // A byte pattern, not a real profile; the test expects it stored and read back byte for byte.
  std::vector<std::uint8_t> profile(100000);
  for (std::size_t i = 0; i < profile.size(); ++i)
    profile[i] = static_cast<std::uint8_t>(i * 31 + 7);
  bitmap.SetProfile(profile.data(), profile.size());
  const std::vector<std::uint8_t> jpeg = Encode(bitmap, 75);

  // Walk the markers: JFIF, then two APP2 pieces of 65,519 and 34,481 profile bytes.
  std::vector<std::pair<int, std::size_t>> markers;
  // Marker lengths are big-endian and count their own two bytes, so the next marker starts 2 +
  // length on; the walk stops at start of scan (0xDA) or at a byte that is not a marker prefix.
  for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA;) {
    const std::size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    markers.emplace_back(jpeg[at + 1], length);
    at += 2 + length;
  }
  ASSERT_GE(markers.size(), 3u);
  EXPECT_EQ(markers[0], std::pair(0xE0, std::size_t{16}));
  // A segment's length field tops out at 65535: 2 for the length and 14 for the ICC header leave
  // 65519 profile bytes, and the remaining 100000 - 65519 = 34481 go in the second piece.
  EXPECT_EQ(markers[1], std::pair(0xE2, std::size_t{65519 + 14 + 2}));
  EXPECT_EQ(markers[2], std::pair(0xE2, std::size_t{34481 + 14 + 2}));

  const auto metaData = MetaData::CreateRead(com::MakeObject<com::MemoryStream>(jpeg).Get());
  // The decoder joins the pieces back into one profile.
  const auto* decoder = static_cast<JpegMetaData&>(*metaData).GetJpegDecoder();
  ASSERT_NE(decoder->GetColorProfileData(), nullptr);
  EXPECT_EQ(*decoder->GetColorProfileData(), profile);
  MetaDataItem frame(ItemFrame);
  metaData->GetItem(frame);
  // The decoded bitmap refers to its profile by name; GetProfileData looks up the bytes under that
  // name.
  EXPECT_EQ(GetProfileData(frame.Get<std::shared_ptr<BitmapData>>()->GetProfileName()), profile);
}

TEST_F(JpegCodecTest, TruncatedFilesDecodeUnlessStrict) {
  const std::string jpeg = dir_.File("t.jpg");
  ASSERT_EQ(Shell("cjpeg -quality 90 " + Quote(base_) + " > " + Quote(jpeg)), 0);
  std::vector<std::uint8_t> bytes = ReadFileBytes(jpeg);
  // Half of the file ends inside the scan data, well after the header.
  bytes.resize(bytes.size() / 2);
  WriteFileBytes(jpeg, bytes);
  // By default the truncated file still decodes to a bitmap of the header's full size.
  const auto bitmap = Decode(jpeg);
  EXPECT_EQ(bitmap->GetWidth(), 203u);
  EXPECT_EQ(bitmap->GetHeight(), 131u);

  const auto metaData = Open(jpeg);
  // Strict mode turns the same truncation into a MediaCorruptedException.
  static_cast<JpegMetaData&>(*metaData).GetJpegDecoder()->SetStrict(true);
  MetaDataItem frame(ItemFrame);
  EXPECT_THROW(metaData->GetItem(frame), MediaCorruptedException);
}

TEST_F(JpegCodecTest, DamagedFilesFailCleanlyWhereverTheyAreCut) {
  const std::string jpeg = dir_.File("small.jpg");
  ASSERT_EQ(Shell("convert rose: -resize 24x16! -quality 70 " + Quote(jpeg)), 0);
  const std::vector<std::uint8_t> whole = ReadFileBytes(jpeg);
  int decoded = 0, refused = 0;
  // Every fifth position from byte 3: flip 0 keeps only the bytes before the cut, flip 1 keeps the
  // whole file with the byte at the cut XORed.
  for (std::size_t cut = 3; cut < whole.size(); cut += 5) {
    for (int flip = 0; flip < 2; ++flip) {
      std::vector<std::uint8_t> bytes(whole.begin(),
                                      whole.begin() + static_cast<std::ptrdiff_t>(cut));
      if (flip)
        bytes.insert(bytes.end(), whole.begin() + static_cast<std::ptrdiff_t>(cut), whole.end());
      if (flip) bytes[cut] ^= 0x5A;  // one damaged byte instead of a cut
      // Damage may decode or be refused as corrupt, but any other library exception fails the
      // test; both outcomes must occur at least once, so the loop reaches each path.
      try {
        const auto metaData = MetaData::CreateRead(com::MakeObject<com::MemoryStream>(bytes).Get());
        MetaDataItem frame(ItemFrame);
        metaData->GetItem(frame);
        ++decoded;
      } catch (const MediaCorruptedException&) {
        ++refused;
      } catch (const Exception& e) {
        ADD_FAILURE() << "cut " << cut << ": " << e.Describe();
      }
    }
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(JpegCodecTest, EncoderSettingsAndRefusals) {
  BitmapData rgb(64, 32, Format24bppRgb);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 64 * 3; ++x)
      rgb.GetScanlineRef(y)[x] = static_cast<std::uint8_t>(x * 3 + y * 5);
  }
  // Quality outside 0 to 100 is clamped: 150 codes as 100 and -5 as 0, while quality inside the
  // range changes the output and a lower one gives fewer bytes.
  EXPECT_EQ(Encode(rgb, 150), Encode(rgb, 100));
  EXPECT_EQ(Encode(rgb, -5), Encode(rgb, 0));
  EXPECT_NE(Encode(rgb, 50), Encode(rgb, 100));
  EXPECT_LT(Encode(rgb, 10).size(), Encode(rgb, 95).size());

  try {
    // A 32-bit ARGB bitmap is refused, and the exception names the encoder method that refused it.
    Encode(BitmapData(8, 8, Format32bppArgb), 75);
    FAIL();
  } catch (const UnsupportedPixelFormatException& e) {
    EXPECT_EQ(e.Method(), u"Pixova::JpegFrameEncoder::EncodeFrameInternal");
  }
  IptcDataStorage huge;
  // Three 30000-byte entries make 90000 bytes of IPTC, more than one 65535-byte marker segment can
  // hold, so writing fails with that message.
  huge.SetEntries(0x0278,
                  {std::vector<std::uint8_t>(30000, 'a'), std::vector<std::uint8_t>(30000, 'b'),
                   std::vector<std::uint8_t>(30000, 'c')});
  try {
    Encode(rgb, 75, nullptr, &huge);
    FAIL();
  } catch (const JpegMarkerException& e) {
    EXPECT_NE(e.Message().find(u"IPTC data object is too big"), std::u16string::npos);
  }
  // A grayscale bitmap is written as a one-component JPEG and read back as one.
  BitmapData gray(16, 16, Format8bppGrayscale);
  const auto metaData =
      MetaData::CreateRead(com::MakeObject<com::MemoryStream>(Encode(gray, 75)).Get());
  MetaDataItem format(ItemPixelFormat);
  metaData->GetItem(format);
  // The pixel format is read as its own item, without asking for the frame.
  EXPECT_EQ(format.Get<PixelFormat>(), Format8bppGrayscale);
}

}  // namespace
}  // namespace Pixova

namespace Pixova {
namespace {

// A stream over bytes in memory whose reads and writes fail past `limit` bytes, as a file on
// a failing disk or a dropped network share would.
class FailingStream final : public com::Object<com::IStream> {
 public:
  // limit is a byte offset: any single call whose range would end past it fails as a whole and
  // moves nothing.
  FailingStream(std::vector<std::uint8_t> data, std::size_t limit)
      : data_(std::move(data)), limit_(limit) {}
  com::HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override {
    if (done) *done = 0;
    // The check is on the requested range, not on the data left, so a read ending within the limit
    // succeeds and returns fewer bytes at the end of the data.
    if (position_ + count > limit_) return com::STG_E_READFAULT;
    // After a seek, position_ may lie past the end of the data; clamping to data_.size() makes n
    // zero there.
    const std::size_t n = std::min(count, data_.size() - std::min(position_, data_.size()));
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), n,
                static_cast<std::uint8_t*>(buffer));
    position_ += n;
    if (done) *done = n;
    return com::S_OK;
  }
  com::HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) override {
    if (done) *done = 0;
    if (position_ + count > limit_) return com::STG_E_MEDIUMFULL;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Writing past the end grows data_, filling any gap left by a seek with zeros.
    data_.resize(std::max(data_.size(), position_ + count));
    std::copy_n(bytes, count, data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += count;
    if (done) *done = count;
    return com::S_OK;
  }
  // The new position is relative to the start, the current position or the end of data_, and is
  // reported through at.
  com::HRESULT Seek(std::int64_t offset, com::SeekOrigin origin, std::uint64_t* at) override {
    const std::int64_t base = origin == com::SeekOrigin::Begin     ? 0
                              : origin == com::SeekOrigin::Current ? std::int64_t(position_)
                                                                   : std::int64_t(data_.size());
    position_ = static_cast<std::size_t>(base + offset);
    if (at) *at = position_;
    return com::S_OK;
  }
  // Changes the data length only; position_ is left where it was.
  com::HRESULT SetSize(std::uint64_t size) override {
    data_.resize(size);
    return com::S_OK;
  }
  // Fills only the size; the flags argument is ignored.
  com::HRESULT Stat(com::StreamStat* stat, std::uint32_t) override {
    stat->size = data_.size();
    return com::S_OK;
  }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t limit_;
  std::size_t position_ = 0;
};

// A stream that fails inside libjpeg's own calls (its source and destination managers) and
// libjpeg's own errors both come out as the library's exceptions: libjpeg is left by its
// long jump and the exception is raised again in C++.
TEST_F(JpegCodecTest, FailuresInsideLibjpegComeOutAsTheLibraryExceptions) {
  const std::string photo = dir_.File("noise.jpg");
  // Random noise at quality 95 compresses poorly, so the file exceeds 1.5 MB and its midpoint lies
  // deep inside the scan.
  ASSERT_EQ(Shell("convert -size 1200x900 xc: +noise Random -quality 95 " + Quote(photo)), 0);
  const std::vector<std::uint8_t> bytes = pixova_test::ReadFileBytes(photo);
  ASSERT_GT(bytes.size(), 1500000u);

  // Reading fails half-way through the scan.
  const auto reading = com::MakeObject<FailingStream>(bytes, bytes.size() / 2);
  // Opening reads only the header, within the limit; the failure comes from GetItem decoding the
  // scan.
  const auto metaData = MetaData::CreateRead(reading.Get());
  MetaDataItem frame(ItemFrame);
  EXPECT_THROW(metaData->GetItem(frame), StreamReadException);

  // Writing fails once the first 512 KiB block is handed over.
  const auto picture = Decode(photo);
  // Starts empty; a write whose range ends past 300000 bytes gets STG_E_MEDIUMFULL, which must
  // come out as StreamWriteException.
  const auto writing = com::MakeObject<FailingStream>(std::vector<std::uint8_t>(), 300000);
  EXPECT_THROW(
      {
        auto writer = MetaData::CreateWrite(FileFormatJpeg, writing.Get());
        MetaDataItem item(ItemFrame);
        item.Set(picture);
        writer->SetItem(item);
      },
      StreamWriteException);

  // libjpeg's own error (a precision it does not decode) is damage, recorded for the thread.
  std::vector<std::uint8_t> damaged = bytes;
  constexpr std::uint8_t kBaselineFrame[] = {0xFF, 0xC0};
  // Finds the first baseline frame header; offset 4 from FF C0 is past the two-byte length, at the
  // sample precision byte.
  const auto header = std::search(damaged.begin(), damaged.end(), std::begin(kBaselineFrame),
                                  std::end(kBaselineFrame));
  ASSERT_NE(header, damaged.end());
  header[4] = 13;  // bits per sample
  const auto stream = com::MakeObject<com::MemoryStream>(damaged);
  // This damage is caught while opening, since the frame header is read then.
  EXPECT_THROW(MetaData::CreateRead(stream.Get()), MediaCorruptedException);
  // Besides being thrown, the exception is recorded against the current thread, and its code must
  // be the corruption code.
  const auto recorded = ExceptionManager::RecordedException(CurrentThreadId());
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->Code(), MediaCorruptedException().Code());
}

}  // namespace
}  // namespace Pixova
