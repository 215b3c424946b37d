/*
 * Turns a TrueType font into a TXF texture font, and moves TXF fonts to and from disk.
 * renderTxfFont drives the pipeline. renderGlyphs rasterises each character of txfCharacterSet
 * with FreeType into its own top-down bitmap, packGlyphs gives each bitmap a place on shelves in a
 * texture whose height is a power of two, and renderTxfFont copies the bitmaps in, flipped to
 * bottom-up order. writeTxfFont serialises the header, the glyph table and a one-byte-per-texel
 * texture in host byte order; readTxfFont parses the same layout and refuses a file whose
 * byte-order marker does not match.
 */
#include "tools/txfgen/txf_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Texels left empty around each glyph so that PLIB's mipmaps do not bleed
// one glyph into its neighbour.
const int kGutter = 2;

// Smallest power of two not below v: 300 gives 512, 256 stays 256, and 0 gives 1.
uint32_t nextPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

bool fileExists(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good();
}

// Appends the value's bytes in host byte order; readTxfFont copies them back with memcpy, and the
// header's byte-order marker tells it whether the orders match.
void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }

// A glyph between rendering and packing: renderGlyphs fills box's metrics, packGlyphs sets its
// texture x and y, and rows holds width*height coverage bytes.
struct RenderedGlyph {
  TxfGlyph box;
  std::vector<uint8_t> rows;  // top row first, as FreeType gives it
};

}  // namespace

// Printable ASCII 32..126 and the upper Latin-1 range 160..255, 191 codes in ascending order,
// which becomes the order of the glyph table.
std::vector<uint32_t> txfCharacterSet() {
  std::vector<uint32_t> set;
  for (uint32_t c = 32; c <= 126; ++c) set.push_back(c);
  for (uint32_t c = 160; c <= 255; ++c) set.push_back(c);
  return set;
}

// Returns the first of these paths that opens; when none opens it still returns the first, so
// renderTxfFont's error names that path.
std::string defaultTtfPath() {
  const char* candidates[] = {
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  for (const char* c : candidates)
    if (fileExists(c)) return c;
  return candidates[0];
}

namespace {

// Every character of the set the face has, rendered at the face's size, with
// the largest ascent and descent seen (at least the face's own).
std::vector<RenderedGlyph> renderGlyphs(FT_Face face, int* ascent, int* descent) {
  // FreeType's size metrics are 26.6 fixed point, so >> 6 gives whole pixels; the descender is
  // negative below the baseline and is negated into a positive depth.
  std::vector<RenderedGlyph> glyphs;
  *ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  *descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  for (uint32_t c : txfCharacterSet()) {
    FT_UInt index = FT_Get_Char_Index(face, c);
    // Index 0 means the face has no glyph for the code; such codes, and any that fail to load or
    // render, are absent from the result.
    if (index == 0) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    long advance = slot->advance.x >> 6;
    // What the format's byte-sized fields can hold.
    if (bm.width > 255 || bm.rows > 255 || advance > 127 || slot->bitmap_left < -128 ||
        slot->bitmap_left > 127)
      continue;
    RenderedGlyph g{};
    g.box.character = static_cast<uint16_t>(c);
    g.box.width = static_cast<uint8_t>(bm.width);
    g.box.height = static_cast<uint8_t>(bm.rows);
    g.box.xOffset = static_cast<int8_t>(slot->bitmap_left);
    // yOffset is the bitmap's bottom edge relative to the baseline: bitmap_top 12 with 15 rows
    // gives -3, three rows below it, which also raises descent to 3 if it was smaller.
    g.box.yOffset = static_cast<int8_t>(slot->bitmap_top - static_cast<int>(bm.rows));
    g.box.advance = static_cast<int8_t>(advance);
    // Rows are copied width bytes at a time because a FreeType row spans pitch bytes, which can be
    // more than the width.
    g.rows.resize(static_cast<size_t>(bm.width) * bm.rows);
    for (unsigned r = 0; r < bm.rows; ++r)
      std::memcpy(&g.rows[r * bm.width], bm.buffer + static_cast<long>(r) * bm.pitch, bm.width);
    *ascent = std::max(*ascent, slot->bitmap_top);
    *descent = std::max(*descent, static_cast<int>(bm.rows) - slot->bitmap_top);
    glyphs.push_back(std::move(g));
  }
  return glyphs;
}

// Shelf packing, tallest glyphs first, into a texture as narrow as the glyphs
// allow; the texture's height, a power of two.
uint32_t packGlyphs(std::vector<RenderedGlyph>* glyphs, uint32_t texWidth) {
  // Sorting an index list leaves the glyph vector in character order for the table; stable_sort
  // keeps character order among glyphs of equal height.
  std::vector<size_t> order(glyphs->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return (*glyphs)[a].box.height > (*glyphs)[b].box.height; });
  int penX = kGutter, penY = kGutter, shelf = 0;
  for (size_t i : order) {
    TxfGlyph& b = (*glyphs)[i].box;
    // A glyph that would not fit with its right gutter opens a new shelf below the tallest glyph
    // of the current one: at width 256, a 20-wide glyph at penX 240 needs 262 and moves to penX 2.
    if (penX + b.width + kGutter > static_cast<int>(texWidth)) {
      penX = kGutter;
      penY += shelf + kGutter;
      shelf = 0;
    }
    b.x = static_cast<int16_t>(penX);
    b.y = static_cast<int16_t>(penY);
    penX += b.width + kGutter;
    shelf = std::max(shelf, static_cast<int>(b.height));
  }
  // The texture reaches the last shelf's bottom plus a gutter; 300 texels round up to 512.
  return nextPowerOfTwo(static_cast<uint32_t>(penY + shelf + kGutter));
}

}  // namespace

bool renderTxfFont(const std::string& ttfPath, int pixelSize, TxfFont* out, std::string* error) {
  if (pixelSize < 8 || pixelSize > 96) {
    *error = "pixel size must be between 8 and 96";
    return false;
  }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "cannot start FreeType";
    return false;
  }
  FT_Face face;
  if (FT_New_Face(library, ttfPath.c_str(), 0, &face) != 0) {
    *error = "cannot read font " + ttfPath;
    FT_Done_FreeType(library);
    return false;
  }
  // Must come before rendering, since renderGlyphs reads the size metrics and bitmaps at this
  // size.
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  int ascent = 0, descent = 0;
  std::vector<RenderedGlyph> glyphs = renderGlyphs(face, &ascent, &descent);
  // The bitmaps are already copied into RenderedGlyph rows, so the face and library can be
  // released before packing.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (glyphs.empty()) {
    *error = "font " + ttfPath + " has none of the characters";
    return false;
  }

  // 24 px gives 256, 30 gives 512, 60 gives 1024; packing then decides the height.
  const uint32_t texWidth = pixelSize <= 24 ? 256 : (pixelSize <= 48 ? 512 : 1024);
  const uint32_t texHeight = packGlyphs(&glyphs, texWidth);
  out->format = 0;
  out->textureWidth = texWidth;
  out->textureHeight = texHeight;
  out->maxAscent = static_cast<uint32_t>(ascent);
  out->maxDescent = static_cast<uint32_t>(descent);
  out->texels.assign(static_cast<size_t>(texWidth) * texHeight, 0);
  out->glyphs.clear();
  for (const RenderedGlyph& g : glyphs) {
    // FreeType's first row is the top; the texture's first row is the bottom.
    for (int r = 0; r < g.box.height; ++r) {
      // FreeType row r lands on texture row y + height - 1 - r: a glyph at y 10 with height 5 puts
      // its top row on row 14.
      size_t dst = static_cast<size_t>(g.box.y + (g.box.height - 1 - r)) * texWidth + g.box.x;
      std::memcpy(&out->texels[dst], &g.rows[static_cast<size_t>(r) * g.box.width], g.box.width);
    }
    out->glyphs.push_back(g.box);
  }
  return true;
}

bool writeTxfFont(const std::string& path, const TxfFont& font, std::string* error) {
  std::string s;
  // Layout: four magic bytes, the byte-order marker, then six words ending in the glyph count, 32
  // bytes in all; then a 12-byte record per glyph; then width*height texels, bottom row first.
  s.append("\xfftxf", 4);
  put32(s, 0x12345678u);
  put32(s, font.format);
  put32(s, font.textureWidth);
  put32(s, font.textureHeight);
  put32(s, font.maxAscent);
  put32(s, font.maxDescent);
  put32(s, static_cast<uint32_t>(font.glyphs.size()));
  for (const TxfGlyph& g : font.glyphs) {
    put16(s, g.character);
    s.push_back(static_cast<char>(g.width));
    s.push_back(static_cast<char>(g.height));
    s.push_back(static_cast<char>(g.xOffset));
    s.push_back(static_cast<char>(g.yOffset));
    s.push_back(static_cast<char>(g.advance));
    // The zero pad keeps x and y at offsets 8 and 10 of the record; readTxfFont reads and drops
    // it.
    s.push_back(0);
    put16(s, static_cast<uint16_t>(g.x));
    put16(s, static_cast<uint16_t>(g.y));
  }
  s.append(reinterpret_cast<const char*>(font.texels.data()), font.texels.size());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  f.write(s.data(), static_cast<std::streamsize>(s.size()));
  // Checking after close also catches a failure to flush the buffered data.
  f.close();
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool readTxfFont(const std::string& path, TxfFont* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot open " + path;
    return false;
  }
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  auto take = [&](void* dst, size_t n) {
    // A read past the end copies nothing and returns false; fields already taken stay in out.
    if (pos + n > s.size()) return false;
    std::memcpy(dst, s.data() + pos, n);
    pos += n;
    return true;
  };
  char magic[4];
  uint32_t endian = 0, count = 0;
  if (!take(magic, 4) || std::memcmp(magic, "\xfftxf", 4) != 0) {
    *error = "not a TXF file";
    return false;
  }
  // The marker was written in the writer's byte order, so a file from a machine with the other
  // order reads as a different value and is refused, not swapped.
  if (!take(&endian, 4) || endian != 0x12345678u || !take(&out->format, 4) ||
      !take(&out->textureWidth, 4) || !take(&out->textureHeight, 4) ||
      !take(&out->maxAscent, 4) || !take(&out->maxDescent, 4) || !take(&count, 4)) {
    *error = "short or foreign-endian header";
    return false;
  }
  // These limits bound the allocations below to 4096*4096 texels and 65536 glyph records.
  if (out->format != 0 || out->textureWidth == 0 || out->textureHeight == 0 ||
      out->textureWidth > 4096 || out->textureHeight > 4096 || count > 65536) {
    *error = "unsupported header values";
    return false;
  }
  out->glyphs.resize(count);
  for (TxfGlyph& g : out->glyphs) {
    uint8_t pad;
    if (!take(&g.character, 2) || !take(&g.width, 1) || !take(&g.height, 1) ||
        !take(&g.xOffset, 1) || !take(&g.yOffset, 1) || !take(&g.advance, 1) || !take(&pad, 1) ||
        !take(&g.x, 2) || !take(&g.y, 2)) {
      *error = "short glyph table";
      return false;
    }
  }
  out->texels.resize(static_cast<size_t>(out->textureWidth) * out->textureHeight);
  if (!take(out->texels.data(), out->texels.size())) {
    *error = "short texture";
    return false;
  }
  return true;
}
