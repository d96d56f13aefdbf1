// The least work any PNG or TIFF thumbnailer must do: every row of the file decoded by
// libpng or libtiff alone, in the file's own sample layout, and thrown away. The
// thumbnail benchmark uses it as the floor.
//
//   bare_decode png|tiff FILE
#include <png.h>
#include <tiffio.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_decode png|tiff FILE\n");
    return 2;
  }
  if (std::strcmp(argv[1], "png") == 0) return DecodePng(argv[2]);
  if (std::strcmp(argv[1], "tiff") == 0) return DecodeTiff(argv[2]);
  std::fprintf(stderr, "bare_decode: unknown format %s\n", argv[1]);
  return 2;
}
