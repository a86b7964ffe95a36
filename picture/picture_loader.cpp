// The picture loader on GDI+: files opened as bitmaps for their pixels (or as
// images for drawing), sizes checked against the caller's limits before any
// pixel memory is taken, and the pixels decoded straight into the caller's
// buffer.
#include "core/platform.h"

#include "picture/picture_loader.h"

#include <climits>
#include <new>
#include <stdexcept>

namespace {

// GDI+'s operator new may answer null, and a new-expression would then run
// the constructor on it: allocate first, construct only on success.
template <typename T>
T* OpenWith(const wchar_t* path) {
  void* memory = Gdiplus::DllExports::GdipAlloc(sizeof(T));
  return memory ? ::new (memory) T(path) : nullptr;
}

PictureStatus StatusOf(Gdiplus::Status failed) {
  // Out of memory is a picture too large for this process, not a bad file.
  return failed == Gdiplus::OutOfMemory ? PictureStatus::kOutOfMemory : PictureStatus::kNotAnImage;
}

}  // namespace

PictureFile::~PictureFile() { Close(); }

void PictureFile::Close() {
  delete image_;  // GDI+'s own operator delete
  image_ = nullptr;
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

PictureStatus PictureFile::Open(const wchar_t* path, const PictureLimits& limits, PictureUse use) {
  Close();
  const DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) return PictureStatus::kFileNotFound;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PictureStatus::kNotAnImage;
  // A bitmap for the pixels; an image for drawing, which keeps a metafile's records.
  Gdiplus::Bitmap* bitmap = nullptr;
  Gdiplus::Image* image = nullptr;
  if (use == PictureUse::kPixels)
    image = bitmap = OpenWith<Gdiplus::Bitmap>(path);
  else
    image = OpenWith<Gdiplus::Image>(path);
  if (!image) return PictureStatus::kOutOfMemory;
  const Gdiplus::Status opened = image->GetLastStatus();
  if (opened != Gdiplus::Ok) {
    delete image;
    return StatusOf(opened);
  }
  const UINT width = image->GetWidth(), height = image->GetHeight();
  const PictureStatus size = CheckPictureSize(width, height, limits);
  if (size != PictureStatus::kOk) {
    delete image;
    return size;
  }
  image_ = image;
  bitmap_ = bitmap;
  width_ = int(width);
  height_ = int(height);
  return PictureStatus::kOk;
}

int PictureFile::Palette(uint32_t entries[256]) const {
  if (!image_) return 0;
  // A ColorPalette is two words (flags, count) and then the entries.
  const INT bytes = image_->GetPaletteSize();
  if (bytes <= 8) return 0;
  auto* palette = static_cast<Gdiplus::ColorPalette*>(operator new(size_t(bytes), std::nothrow));
  UINT count = 0;
  if (palette && image_->GetPalette(palette, bytes) == Gdiplus::Ok) {
    count = UINT(bytes - 8) / 4;
    if (palette->Count < count) count = palette->Count;
    if (count > 256) count = 256;
    for (UINT i = 0; i < count; i++) entries[i] = palette->Entries[i];
  }
  operator delete(palette);
  return int(count);
}

PictureStatus PictureFile::Decode(uint32_t* out, size_t stride) const {
  if (!bitmap_ || !out || stride < size_t(width_)) return PictureStatus::kNotAnImage;
  if (stride > size_t(INT_MAX) / 4) return PictureStatus::kTooLarge;
  // The decoder writes into the caller's rows: no buffer of GDI+'s to copy from.
  Gdiplus::BitmapData data;
  data.Width = UINT(width_);
  data.Height = UINT(height_);
  data.Stride = INT(stride * 4);
  data.PixelFormat = PixelFormat32bppRGB;
  data.Scan0 = out;
  data.Reserved = 0;
  Gdiplus::Rect all(0, 0, width_, height_);
  const Gdiplus::Status locked = bitmap_->LockBits(
      &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppRGB, &data);
  if (locked != Gdiplus::Ok) return StatusOf(locked);
  bitmap_->UnlockBits(&data);
  KeepColourWords(out, width_, height_, stride);
  return PictureStatus::kOk;
}

bool PictureFile::Draw(Gdiplus::Graphics* surface, int x, int y) const {
  if (!image_ || !surface) return false;
  return surface->DrawImage(image_, Gdiplus::Rect(x, y, width_, height_)) == Gdiplus::Ok;
}

PictureStatus LoadPicture(const wchar_t* path, const PictureLimits& limits, Picture* out) {
  *out = Picture();
  PictureFile file;
  const PictureStatus opened = file.Open(path, limits, PictureUse::kPixels);
  if (opened != PictureStatus::kOk) return opened;
  std::vector<uint32_t> pixels;
  const uint64_t count = uint64_t(file.Width()) * uint64_t(file.Height());
  if (count > pixels.max_size()) return PictureStatus::kOutOfMemory;
  try {
    pixels.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return PictureStatus::kOutOfMemory;
  } catch (const std::length_error&) {
    return PictureStatus::kOutOfMemory;
  }
  const PictureStatus decoded = file.Decode(pixels.data(), size_t(file.Width()));
  if (decoded != PictureStatus::kOk) return decoded;
  out->width = file.Width();
  out->height = file.Height();
  out->pixels.swap(pixels);
  return PictureStatus::kOk;
}
