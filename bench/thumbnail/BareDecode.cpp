// The least work any PNG, TIFF, HEIF, AVIF or WebP thumbnailer must do: the file decoded by its
// library alone and thrown away. PNG and TIFF rows in the file's own sample layout; HEIF
// (HEIC, and AVIF too) by libheif to interleaved RGB with its own threads, as a program that
// shows the picture asks for it; AVIF by libavif (dav1d) to 8-bit RGB at full size, with both
// cores; WebP by libwebp to RGB at full size. The thumbnail benchmarks use it as the floor.
//
//   bare_decode png|tiff|heif|avif|webp FILE
#include <avif/avif.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

int DecodePng(const char* path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return 1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 1;
  }
  // libpng reports errors by long jump; nothing with a destructor lives below this point.
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));
  const png_uint_32 height = png_get_image_height(png, info);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

// Row by row, as a decoder that holds one row reads it (a whole strip can be the picture).
int DecodeTiff(const char* path) {
  // "m": read, not map, the file, as a decoder reading from a stream does.
  const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path, "rm"));
  if (!tiff || TIFFIsTiled(tiff.get())) return 1;
  std::uint32_t height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  std::vector<std::uint8_t> row(TIFFScanlineSize(tiff.get()));
  for (std::uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) return 1;
  }
  return 0;
}

int DecodeHeif(const char* path) {
  heif_init(nullptr);
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                 heif_context_free);
  if (heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok) return 1;
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return 1;
  heif_image* image = nullptr;
  const heif_error error =
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
  heif_image_handle_release(handle);
  if (error.code != heif_error_Ok) return 1;
  heif_image_release(image);
  return 0;
}

int DecodeAvif(const char* path) {
  const std::unique_ptr<avifDecoder, void (*)(avifDecoder*)> decoder(avifDecoderCreate(),
                                                                     avifDecoderDestroy);
  const std::unique_ptr<avifImage, void (*)(avifImage*)> image(avifImageCreateEmpty(),
                                                               avifImageDestroy);
  if (!decoder || !image) return 1;
  decoder->maxThreads = 2;
  if (avifDecoderReadFile(decoder.get(), image.get(), path) != AVIF_RESULT_OK) return 1;
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = AVIF_RGB_FORMAT_RGB;
  rgb.depth = 8;
  avifRGBImageAllocatePixels(&rgb);
  const avifResult converted = avifImageYUVToRGB(image.get(), &rgb);
  avifRGBImageFreePixels(&rgb);
  return converted == AVIF_RESULT_OK ? 0 : 1;
}

int DecodeWebp(const char* path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return 1;
  std::vector<std::uint8_t> data;
  std::uint8_t block[1 << 16];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) {
    data.insert(data.end(), block, block + n);
  }
  int width = 0, height = 0;
  std::uint8_t* pixels = WebPDecodeRGB(data.data(), data.size(), &width, &height);
  if (!pixels) return 1;
  WebPFree(pixels);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_decode png|tiff|heif|avif|webp FILE\n");
    return 2;
  }
  if (std::strcmp(argv[1], "png") == 0) return DecodePng(argv[2]);
  if (std::strcmp(argv[1], "tiff") == 0) return DecodeTiff(argv[2]);
  if (std::strcmp(argv[1], "heif") == 0) return DecodeHeif(argv[2]);
  if (std::strcmp(argv[1], "avif") == 0) return DecodeAvif(argv[2]);
  if (std::strcmp(argv[1], "webp") == 0) return DecodeWebp(argv[2]);
  std::fprintf(stderr, "bare_decode: unknown format %s\n", argv[1]);
  return 2;
}
