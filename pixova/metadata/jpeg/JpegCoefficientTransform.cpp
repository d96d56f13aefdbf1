/*
 * Rearranges the quantised DCT blocks of a libjpeg decompression object without decoding them. For
 * a flip-and-rotate code or a crop, it fills per-component workspace arrays that the destination
 * is then written from. For a paste, it writes another file's blocks over the source arrays in
 * place. Positions are counted in sample-grid cells (8 pixels times the largest sampling factor,
 * or 8 for a single component), each holding h by v blocks of a component. RequestWorkspace and
 * Execute compute the same output block counts, so Execute's loops stay inside the arrays that
 * were requested.
 */
#include "pixova/metadata/jpeg/JpegCoefficientTransform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/jpeg/JpegErrors.h"

namespace Pixova {
namespace {

// Divides in 64 bits so that a width times a sampling factor cannot overflow, then narrows the
// result to 32 bits.
std::uint32_t DivRoundUp(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint32_t>((a + b - 1) / b);
}

// Rounds up to a multiple of b, so RoundUp(13, 2) gives 14; used to pad block counts to whole
// cells.
std::uint32_t RoundUp(std::uint32_t a, std::uint32_t b) {
  return DivRoundUp(a, b) * b;
}

// One row of blocks of a coefficient array, through libjpeg's memory manager.
JBLOCKROW AccessRow(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION row, boolean writable) {
  // Fetches one row per call; writable must be TRUE for rows that get written, so the memory
  // manager keeps the changes.
  return JpegCall(info,
                  [&] { return *info->mem->access_virt_barray(info, array, row, 1, writable); });
}

// Where a destination block comes from, and how its coefficients change.
struct BlockSource {
  // x and y index blocks in the source component's array; the flags act in output orientation,
  // after any transpose.
  std::uint32_t x, y;
  bool transpose;
  // Negating the coefficients of odd vertical frequency (odd rows) mirrors a block top to bottom;
  // odd columns do the same left to right.
  bool negateOddRows;     // vertical mirror
  bool negateOddColumns;  // horizontal mirror
};

}  // namespace

JpegCoefficientTransform::JpegCoefficientTransform(jpeg_decompress_struct& source,
                                                   std::int32_t code)
    : source_(source), code_(code) {
  // Transposing codes swap width and height, so a 100 x 60 source gives a 60 x 100 output.
  output_width_ = Transposes() ? source.image_height : source.image_width;
  output_height_ = Transposes() ? source.image_width : source.image_height;
}

JpegCoefficientTransform::JpegCoefficientTransform(jpeg_decompress_struct& source, const Crop& crop)
    : source_(source), cropping_(true), crop_(crop) {
  // code_ stays 0, so Execute takes the plain shifted-copy branch with crop_ as the offset.
  output_width_ = crop.width;
  output_height_ = crop.height;
}

JpegCoefficientTransform::JpegCoefficientTransform(jpeg_decompress_struct& source,
                                                   const Paste& paste)
    : source_(source), pasting_(true), paste_(paste) {
  // A paste keeps the source size and leaves code_ at 0 without cropping, so MovesNothing holds
  // and the blocks land in the source arrays themselves.
  output_width_ = source.image_width;
  output_height_ = source.image_height;
  const jpeg_decompress_struct& patch = *paste.patch;
  // Blocks can be copied one for one only when both files have the same component count and
  // sampling factors and the corner lies on a source cell boundary.
  bool same = patch.num_components == source.num_components;
  for (int c = 0; same && c < source.num_components; ++c) {
    same = patch.comp_info[c].h_samp_factor == source.comp_info[c].h_samp_factor &&
           patch.comp_info[c].v_samp_factor == source.comp_info[c].v_samp_factor;
  }
  if (!same || paste.x % CellWidth(source) != 0 || paste.y % CellHeight(source) != 0) {
    Raise(UnexpectedException(u"The replacement is not coded like the source."));
  }
}

std::uint32_t JpegCoefficientTransform::CellWidth(const jpeg_decompress_struct& source) {
  // For 4:2:0 YCbCr the largest factors are 2, giving 16 x 16 cells; a single component always
  // uses 8 x 8, whatever its factors.
  return source.num_components == 1
             ? DCTSIZE
             : static_cast<std::uint32_t>(source.max_h_samp_factor) * DCTSIZE;
}

std::uint32_t JpegCoefficientTransform::CellHeight(const jpeg_decompress_struct& source) {
  return source.num_components == 1
             ? DCTSIZE
             : static_cast<std::uint32_t>(source.max_v_samp_factor) * DCTSIZE;
}

void JpegCoefficientTransform::RequestWorkspace() {
  // No workspace is needed when blocks stay in place, because OutputArrays then returns the source
  // arrays.
  if (MovesNothing()) return;
  const bool transpose = Transposes();
  // Factors are swapped when transposing, because the output's horizontal sampling is the source's
  // vertical one.
  const int maxH = transpose ? source_.max_v_samp_factor : source_.max_h_samp_factor;
  const int maxV = transpose ? source_.max_h_samp_factor : source_.max_v_samp_factor;
  for (int c = 0; c < source_.num_components; ++c) {
    const jpeg_component_info& component = source_.comp_info[c];
    const int h = transpose ? component.v_samp_factor : component.h_samp_factor;
    const int v = transpose ? component.h_samp_factor : component.v_samp_factor;
    // This component's pixels across the output, then blocks: a 60-pixel-wide 4:2:0 output gives
    // luma 60 pixels, 8 blocks, and chroma 30 pixels, 4 blocks.
    const std::uint32_t widthInBlocks =
        DivRoundUp(DivRoundUp(std::uint64_t{output_width_} * h, maxH), DCTSIZE);
    const std::uint32_t heightInBlocks =
        DivRoundUp(DivRoundUp(std::uint64_t{output_height_} * v, maxV), DCTSIZE);
    // The arrays are padded to whole cells and zeroed beforehand (TRUE). They must be requested
    // before jpeg_read_coefficients realizes the virtual arrays, and they live in the image pool
    // of the source.
    workspace_[c] = JpegCall(source_, [&] {
      return source_.mem->request_virt_barray(
          reinterpret_cast<j_common_ptr>(&source_), JPOOL_IMAGE, TRUE, RoundUp(widthInBlocks, h),
          RoundUp(heightInBlocks, v), static_cast<JDIMENSION>(v));
    });
  }
}

void JpegCoefficientTransform::AdjustDestination(jpeg_compress_struct& destination) const {
  // Runs after the critical parameters were copied, so these sizes, factors and tables replace the
  // copied ones.
  destination.image_width = output_width_;
  destination.image_height = output_height_;
  if (!Transposes()) return;
  for (int c = 0; c < destination.num_components; ++c) {
    jpeg_component_info& component = destination.comp_info[c];
    // A component sampled 2 x 1 becomes 1 x 2 after transposing.
    std::swap(component.h_samp_factor, component.v_samp_factor);
  }
  // Transposed blocks need transposed quantisation tables.
  for (JQUANT_TBL* table : destination.quant_tbl_ptrs) {
    if (table == nullptr) continue;
    for (int row = 0; row < DCTSIZE; ++row) {
      for (int column = row + 1; column < DCTSIZE; ++column) {
        // Swapping only the entries above the diagonal transposes each table once; walking both
        // halves would swap every pair back.
        std::swap(table->quantval[row * DCTSIZE + column], table->quantval[column * DCTSIZE + row]);
      }
    }
  }
}

jvirt_barray_ptr* JpegCoefficientTransform::OutputArrays(jvirt_barray_ptr* sourceArrays) const {
  return MovesNothing() ? sourceArrays : const_cast<jvirt_barray_ptr*>(workspace_);
}

void JpegCoefficientTransform::PasteBlocks(jvirt_barray_ptr* sourceArrays) {
  const auto common = reinterpret_cast<j_common_ptr>(&source_);
  jpeg_decompress_struct& patch = *paste_.patch;
  const auto patchCommon = reinterpret_cast<j_common_ptr>(&patch);
  const std::uint32_t cellWidth = CellWidth(source_);
  const std::uint32_t cellHeight = CellHeight(source_);
  // Rounds up so that a partial cell at the patch's right or bottom edge is included: a
  // 40-pixel-wide patch with 16-pixel cells covers 3 cells.
  const std::uint32_t cellsX = DivRoundUp(patch.image_width, cellWidth);
  const std::uint32_t cellsY = DivRoundUp(patch.image_height, cellHeight);
  for (int c = 0; c < source_.num_components; ++c) {
    const jpeg_component_info& component = source_.comp_info[c];
    const jpeg_component_info& patchComponent = patch.comp_info[c];
    const std::uint32_t h = source_.num_components == 1 ? 1 : component.h_samp_factor;
    const std::uint32_t v = source_.num_components == 1 ? 1 : component.v_samp_factor;
    // Cell index times blocks per cell: with 16-pixel cells, x = 32 gives luma column 4 and chroma
    // column 2.
    const std::uint32_t x0 = paste_.x / cellWidth * h;
    const std::uint32_t y0 = paste_.y / cellHeight * v;
    // Both sides' arrays hold whole cells; copy what both have.
    const std::uint32_t sourceColumns = RoundUp(component.width_in_blocks, component.h_samp_factor);
    const std::uint32_t sourceRows = RoundUp(component.height_in_blocks, component.v_samp_factor);
    if (x0 >= sourceColumns || y0 >= sourceRows) continue;
    // The smallest of the patch's cells, the patch's own padded array, and what is left of the
    // source from x0.
    const std::uint32_t columns =
        std::min({cellsX * h, RoundUp(patchComponent.width_in_blocks, patchComponent.h_samp_factor),
                  sourceColumns - x0});
    const std::uint32_t rows = std::min(
        {cellsY * v, RoundUp(patchComponent.height_in_blocks, patchComponent.v_samp_factor),
         sourceRows - y0});
    for (std::uint32_t y = 0; y < rows; ++y) {
      const JBLOCKROW from = AccessRow(patchCommon, paste_.arrays[c], y, FALSE);
      const JBLOCKROW to = AccessRow(common, sourceArrays[c], y0 + y, TRUE);
      // Blocks of a row lie side by side, so one memcpy per block row copies the whole span.
      std::memcpy(to + x0, from, std::size_t{columns} * sizeof(JBLOCK));
    }
  }
}

void JpegCoefficientTransform::Execute(jvirt_barray_ptr* sourceArrays) {
  // Checked before MovesNothing, which a paste also satisfies but which must still copy.
  if (pasting_) {
    PasteBlocks(sourceArrays);
    return;
  }
  if (MovesNothing()) return;
  const auto common = reinterpret_cast<j_common_ptr>(&source_);
  const bool transpose = Transposes();
  // Full sample-grid cells of the output, in blocks of each component; mirrors stop there.
  const std::uint32_t outCellWidth = transpose ? CellHeight(source_) : CellWidth(source_);
  const std::uint32_t outCellHeight = transpose ? CellWidth(source_) : CellHeight(source_);

  for (int c = 0; c < source_.num_components; ++c) {
    const jpeg_component_info& component = source_.comp_info[c];
    const int h = source_.num_components == 1 ? 1 : component.h_samp_factor;
    const int v = source_.num_components == 1 ? 1 : component.v_samp_factor;
    const std::uint32_t outH = transpose ? v : h;
    const std::uint32_t outV = transpose ? h : v;
    // Block columns covered by whole output cells: a 100-pixel-wide 4:2:0 output has 6 whole
    // 16-pixel cells, so luma mirrors columns 0-11 and columns 12 and 13 keep their place.
    const std::uint32_t mirrorWidth = output_width_ / outCellWidth * outH;
    const std::uint32_t mirrorHeight = output_height_ / outCellHeight * outV;
    const std::uint32_t sourceColumns = RoundUp(component.width_in_blocks, component.h_samp_factor);
    const std::uint32_t sourceRows = RoundUp(component.height_in_blocks, component.v_samp_factor);
    // Crop corner in blocks: crop.y 48 with 16-pixel cells is luma row 6 and chroma row 3.
    const std::uint32_t offsetX = cropping_ ? crop_.x / CellWidth(source_) * h : 0;
    const std::uint32_t offsetY = cropping_ ? crop_.y / CellHeight(source_) * v : 0;

    const int outSampH = transpose ? component.v_samp_factor : component.h_samp_factor;
    const int outSampV = transpose ? component.h_samp_factor : component.v_samp_factor;
    const int outMaxH = transpose ? source_.max_v_samp_factor : source_.max_h_samp_factor;
    const int outMaxV = transpose ? source_.max_h_samp_factor : source_.max_v_samp_factor;
    // Uses the same formula as RequestWorkspace, so the loop fills exactly the workspace that was
    // requested.
    const std::uint32_t outColumns =
        RoundUp(DivRoundUp(DivRoundUp(std::uint64_t{output_width_} * outSampH, outMaxH), DCTSIZE),
                outSampH);
    const std::uint32_t outRows =
        RoundUp(DivRoundUp(DivRoundUp(std::uint64_t{output_height_} * outSampV, outMaxV), DCTSIZE),
                outSampV);

    auto locate = [&](std::uint32_t x, std::uint32_t y) -> BlockSource {
      const bool inX = x < mirrorWidth;
      const bool inY = y < mirrorHeight;
      // Only indices inside whole cells are mirrored; with mirrorWidth 12, x = 0 reads 11, while x
      // = 12 stays 12.
      const std::uint32_t mx = inX ? mirrorWidth - 1 - x : x;
      const std::uint32_t my = inY ? mirrorHeight - 1 - y : y;
      switch (code_) {
        case 1:  // rotate 90: mirror after transposing
          // Output column x reads source row mx and output row y reads source column y; the
          // horizontal mirror applies to the already transposed block.
          return {y, mx, true, false, inX};
        case 2:
          // Mirrors both axes without transposing.
          return {mx, my, false, inY, inX};
        case 3:
          return {my, x, true, inY, false};
        case 4:
          return {mx, y, false, false, inX};
        case 5:
          // Transpose only, with no index mirrored.
          return {y, x, true, false, false};
        case 6:
          return {x, my, false, inY, false};
        case 7:
          return {my, mx, true, inY, inX};
        default:
          // Code 0 with a crop: a straight copy shifted by the crop corner.
          return {x + offsetX, y + offsetY, false, false, false};
      }
    };

    for (std::uint32_t y = 0; y < outRows; ++y) {
      JBLOCKROW out = AccessRow(common, workspace_[c], y, TRUE);
      for (std::uint32_t x = 0; x < outColumns; ++x) {
        const BlockSource from = locate(x, y);
        JCOEF* target = out[x];
        // An output block whose source lies outside the padded source array is filled with zero
        // coefficients.
        if (from.x >= sourceColumns || from.y >= sourceRows) {
          std::fill(target, target + DCTSIZE2, JCOEF{0});
          continue;
        }
        const JCOEF* block = AccessRow(common, sourceArrays[c], from.y, FALSE)[from.x];
        for (int row = 0; row < DCTSIZE; ++row) {
          for (int column = 0; column < DCTSIZE; ++column) {
            // With transpose, target (row, column) reads source (column, row).
            JCOEF value =
                from.transpose ? block[column * DCTSIZE + row] : block[row * DCTSIZE + column];
            // The two mirror tests are combined by XOR: with both mirrors, row 1 column 2 is
            // negated, while row 1 column 1 is negated twice and keeps its sign.
            if ((from.negateOddRows && (row & 1)) != (from.negateOddColumns && (column & 1))) {
              value = static_cast<JCOEF>(-value);
            }
            target[row * DCTSIZE + column] = value;
          }
        }
      }
    }
  }
}

}  // namespace Pixova
