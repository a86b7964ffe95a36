// The picture loader: image files (BMP, PNG, JPEG, GIF, TIFF, ICO; WMF and
// EMF for drawing) opened and decoded through GDI+, for every part of the
// program that reads pictures. Each caller sets its own size limits; the
// statuses are PictureStatus (picture/pure/picture_pixels.h), the caller's
// words for them are its own. GDI+ must be started.
#pragma once

#include "picture/pure/picture_pixels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
class Image;
}  // namespace Gdiplus

// A whole decoded picture: width x height words 0x00RRGGBB, rows top-down,
// packed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Decodes the file at `path` straight into out->pixels (no second copy).
// kOk, or: kFileNotFound, kNotAnImage (also a folder, or a metafile where
// GDI+ gives no pixels for it), kEmpty, kTooLarge (checked before the pixels'
// memory is taken), kOutOfMemory. On failure `out` is left empty.
PictureStatus LoadPicture(const wchar_t* path, const PictureLimits& limits, Picture* out);

// How a picture file is opened: for its pixels (GDI+ makes a bitmap of it),
// or for drawing (a metafile stays records that play when it is drawn).
enum class PictureUse { kPixels, kDrawing };

// An opened picture file, for callers that choose where its pixels go or
// draw it. Holds GDI+'s decoded picture until it goes.
class PictureFile {
 public:
  PictureFile() = default;
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Opens `path` (closing what was open) and checks its size against
  // `limits`: kOk, with Width and Height the picture's, or kFileNotFound,
  // kNotAnImage, kEmpty, kTooLarge or kOutOfMemory, with nothing open.
  PictureStatus Open(const wchar_t* path, const PictureLimits& limits, PictureUse use);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The file's colour table (0xAARRGGBB words, at most 256) into `entries`;
  // the number of entries, 0 when it has none.
  int Palette(uint32_t entries[256]) const;

  // Opened for pixels: decodes the whole picture into `out` as 0x00RRGGBB
  // words, rows `stride` words apart (at least Width()). kOk, kOutOfMemory,
  // or kNotAnImage when GDI+ cannot give the pixels (or nothing is open for
  // pixels); kTooLarge when the rows are too long for GDI+ to be told.
  PictureStatus Decode(uint32_t* out, size_t stride) const;

  // Draws the picture unscaled with its top-left corner at (x, y), as the
  // surface's settings say: GDI+ blends transparent pixels over what is there
  // and plays a metafile's records. False when GDI+ did not draw it.
  bool Draw(Gdiplus::Graphics* surface, int x, int y) const;

 private:
  void Close();
  Gdiplus::Image* image_ = nullptr;    // what GDI+ opened
  Gdiplus::Bitmap* bitmap_ = nullptr;  // the same, when opened for pixels
  int width_ = 0, height_ = 0;
};
