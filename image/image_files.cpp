// Image files: loading into the current image (the file opened by the
// picture loader, drawn through GDI+), saving it through GDI+ in one of five
// formats, the open and save dialogs, and the image window's load, save and
// drop actions. Runs on the worker thread.
#include "core/platform.h"

#include "core/scoped_gdi.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "image/pure/clip_rect.h"
#include "image/pure/image_file_names.h"
#include "image/pure/palette_match.h"
#include "picture/picture_loader.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <utility>

// Written by the dialogs (worker thread); the JPEG quality by callers.
int vnx_jpeg_quality = 100;
int vnx_open_filter_index = 2;
int vnx_save_filter_index = 2;

namespace {

// An ANSI path as a wide path of at most 259 characters. False when it does
// not fit: a cut path would name another file.
bool WidePath(const char* file, wchar_t* out) {
  if (!file || !*file) return false;
  return PathToWide(file, out, 260) > 0;
}

// A wide path into the caller's 260-byte ANSI buffer. False when the code
// page cannot hold it exactly (a lossy path would name another file).
bool AnsiPath(const wchar_t* path, char* out) {
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, out, 260, nullptr, &lossy);
  if (n <= 0 || lossy) {
    out[0] = 0;
    return false;
  }
  return true;
}

// The folder of a chosen file becomes the dialog's next initial folder.
void RememberFolder(const wchar_t* chosen, wchar_t* folder, char* folder_a) {
  wchar_t full[260];
  DWORD n = GetFullPathNameW(chosen, 260, full, nullptr);
  if (n == 0 || n >= 260) return;
  size_t length = FolderLength(full);
  full[length] = 0;
  char ansi[260];
  if (!AnsiPath(full, ansi)) return;
  wcscpy(folder, full);
  strcpy(folder_a, ansi);
}

// The common part of both dialogs. 0 with the path in `file`, 1 on cancel.
int ShowImageFileDialog(bool save, char* file) {
  wchar_t* folder = save ? vnx_save_folder : vnx_open_folder;
  char* folder_a = save ? vnx_save_folder_a : vnx_open_folder_a;
  int* filter_index = save ? &vnx_save_filter_index : &vnx_open_filter_index;
  PathToWide(folder_a, folder, 260);

  wchar_t filters[512];
  BuildFilterList(save ? kSaveFilterCount : kOpenFilterCount, filters, 512);
  wchar_t name[260];
  wcscpy(name, save ? L"noname" : FilterPattern(*filter_index));

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = filters;
  ofn.nFilterIndex = DWORD(*filter_index);
  ofn.lpstrFile = name;
  ofn.nMaxFile = 260;
  ofn.lpstrInitialDir = folder;
  if (save) {
    ofn.lpstrTitle = L"Save as";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  } else {
    ofn.lpstrTitle = L"Load image file";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  }
  BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) return 1;
  // A path the ANSI interface cannot carry is refused like a cancel.
  if (!AnsiPath(name, file)) return 1;
  *filter_index = int(ofn.nFilterIndex);
  RememberFolder(name, folder, folder_a);
  return 0;
}

// GDI+ may fill the top byte of the pixels it draws (as opaque alpha); the
// image's pixels are 0x00RRGGBB words.
void ClearTopBytes(unsigned n, int x, int y, int width, int height) {
  GdiFlush();
  const ImageRecord& r = vnx_images[n];
  const PixelRect clip = ClipToImage(x, y, width, height, r.width, r.height);
  for (int j = clip.y0; j < clip.y1; j++) {
    uint32_t* row = vnx_pixels32[n] + size_t(j) * size_t(r.width);
    for (int i = clip.x0; i < clip.x1; i++) row[i] &= 0x00FFFFFFu;
  }
}

// An 8-bit image takes the picture through a 32-bit canvas and then the
// exact nearest entry of its colour table for each pixel: GDI's own mapping
// onto a colour table may settle for a neighbour of the exact entry.
int DrawIntoIndexedImage(unsigned n, const PictureFile& picture, int x, int y, int width, int height) {
  const ImageRecord& r = vnx_images[n];
  const PixelRect clip = ClipToImage(x, y, width, height, r.width, r.height);
  if (clip.Empty()) return 0;
  const int w = clip.Width(), h = clip.Height();
  uint32_t table[256];
  ReadImageColourWords(n, table);
  std::unique_ptr<uint32_t[]> canvas(new (std::nothrow) uint32_t[size_t(w) * size_t(h)]);
  if (!canvas) return 1;
  GdiFlush();
  const size_t stride = size_t(ImageStride8(r.width));
  // Start from the image's own colours, so transparent parts keep them.
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      canvas[size_t(j) * w + i] = table[vnx_pixels8[n][size_t(clip.y0 + j) * stride + size_t(clip.x0 + i)]];
  {
    Gdiplus::Bitmap rows(w, h, w * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(canvas.get()));
    if (rows.GetLastStatus() != Gdiplus::Ok) return 1;
    Gdiplus::Graphics surface(&rows);
    if (surface.GetLastStatus() != Gdiplus::Ok) return 1;
    surface.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    surface.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    picture.Draw(&surface, x - clip.x0, y - clip.y0);
    surface.Flush(Gdiplus::FlushIntentionSync);
  }
  for (int j = 0; j < h; j++)
    MapToIndexes(table, 256, canvas.get() + size_t(j) * w, size_t(w),
                 vnx_pixels8[n] + size_t(clip.y0 + j) * stride + size_t(clip.x0));
  return 0;
}

// A GDI+ bitmap that is really there, or null. GDI+'s own operator new may
// answer null, and a new-expression would then run the constructor on it:
// allocate first, construct only on success.
template <typename... Args>
std::unique_ptr<Gdiplus::Bitmap> MakeBitmap(Args&&... args) {
  void* memory = Gdiplus::DllExports::GdipAlloc(sizeof(Gdiplus::Bitmap));
  if (!memory) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(::new (memory) Gdiplus::Bitmap(std::forward<Args>(args)...));
  if (bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
  return bitmap;
}

// Takes a bitmap GDI+ made for us (Clone); null when it failed.
std::unique_ptr<Gdiplus::Bitmap> Checked(Gdiplus::Bitmap* made) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(made);
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
  return bitmap;
}

// Gives an indexed bitmap `count` opaque colours from 0x00RRGGBB words.
void SetOpaquePalette(Gdiplus::Bitmap* bitmap, const uint32_t* words, int count) {
  struct {
    UINT flags;
    UINT count;
    Gdiplus::ARGB entries[256];
  } palette{};
  palette.count = UINT(count);
  for (int i = 0; i < count; i++) palette.entries[i] = 0xFF000000u | words[i];
  bitmap->SetPalette(reinterpret_cast<const Gdiplus::ColorPalette*>(&palette));
}

// An indexed bitmap of packed 0x00RRGGBB rows for a format that holds no more
// than 256 colours: the picture's own colours when it has that few, else a
// fixed table. Null on failure.
std::unique_ptr<Gdiplus::Bitmap> IndexedBitmap(const uint32_t* pixels, int width, int height) {
  uint32_t table[256];
  int count = CollectPalette(pixels, size_t(width) * size_t(height), table);
  if (count == 0) count = UniformPalette(table);
  std::unique_ptr<Gdiplus::Bitmap> bitmap = MakeBitmap(width, height, PixelFormat8bppIndexed);
  Gdiplus::BitmapData data;
  Gdiplus::Rect all(0, 0, width, height);
  if (!bitmap || bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &data) != Gdiplus::Ok)
    return nullptr;
  for (int j = 0; j < height; j++)
    MapToIndexes(table, count, pixels + size_t(j) * width, size_t(width),
                 static_cast<uint8_t*>(data.Scan0) + ptrdiff_t(j) * data.Stride);
  bitmap->UnlockBits(&data);
  SetOpaquePalette(bitmap.get(), table, count);
  return bitmap;
}

// The picture to save of the top-left width x height pixels of the current
// 32-bit image: 24-bit RGB, or indexed for GIF (not every GDI+ GIF encoder
// reduces colours itself).
std::unique_ptr<Gdiplus::Bitmap> PictureOfColourWords(int width, int height, bool indexed) {
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
  if (!pixels) return nullptr;
  CopyImageRegion(pixels.get(), 0, 0, width, height);
  if (indexed) return IndexedBitmap(pixels.get(), width, height);
  Gdiplus::Bitmap rows(width, height, width * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(pixels.get()));
  if (rows.GetLastStatus() != Gdiplus::Ok) return nullptr;
  return Checked(rows.Clone(0, 0, width, height, PixelFormat24bppRGB));
}

// The same for a current 8-bit image: its indexes and colour table in a DIB
// section, which the picture reads until it is saved (the caller keeps it).
std::unique_ptr<Gdiplus::Bitmap> PictureOfIndexes(int width, int height, ScopedGdiObj<HBITMAP>* section) {
  BitmapInfo256 info{};
  info.header.biSize = 40;
  info.header.biWidth = width;
  info.header.biHeight = -height;  // top-down, like the image
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  info.header.biXPelsPerMeter = 2834;
  info.header.biYPelsPerMeter = 2834;
  GetDIBColorTable(vnx_images[vnx_current_image].memory_dc, 0, 256, info.colours);
  void* bits = nullptr;
  section->reset(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!*section || !bits) return nullptr;
  // Row by row at the section's padded row length; outside the image is 0.
  const size_t stride = size_t(ImageStride8(width));
  auto* row = static_cast<uint8_t*>(bits);
  for (int j = 0; j < height; j++, row += stride) {
    memset(row, 0, stride);
    CopyImageRegion(row, 0, j, width, 1);
  }
  std::unique_ptr<Gdiplus::Bitmap> picture = MakeBitmap(reinterpret_cast<BITMAPINFO*>(&info), bits);
  if (!picture) return nullptr;
  // Not every GDI+ takes the colour table from the header; give it explicitly.
  uint32_t words[256];
  for (int i = 0; i < 256; i++) words[i] = ColourWordOf(info.colours[i]);
  SetOpaquePalette(picture.get(), words, 256);
  return picture;
}

// 0 when the encoder wrote the file; JPEG at vnx_jpeg_quality.
int EncodePicture(Gdiplus::Bitmap& picture, const wchar_t* path, const CLSID& encoder, int type) {
  if (type != 1) return picture.Save(path, &encoder, nullptr) == Gdiplus::Ok ? 0 : 1;
  ULONG quality = ULONG(vnx_jpeg_quality);
  Gdiplus::EncoderParameters parameters;
  parameters.Count = 1;
  parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
  parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Value = &quality;
  return picture.Save(path, &encoder, &parameters) == Gdiplus::Ok ? 0 : 1;
}

}  // namespace

void FindImageEncoder(const wchar_t* mime_type, CLSID* class_id) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return;
  auto* codecs = static_cast<Gdiplus::ImageCodecInfo*>(operator new(bytes, std::nothrow));
  if (!codecs) return;
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) == Gdiplus::Ok) {
    for (UINT i = 0; i < count; i++) {
      if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mime_type) == 0) {
        *class_id = codecs[i].Clsid;
        break;
      }
    }
  }
  operator delete(codecs);
}

int EnsureExtension(wchar_t* file, const wchar_t* extension) {
  return EnsureExtensionWithin(file, 260, extension);
}

void CopyImageRegion(void* buffer, int x, int y, int width, int height) {
  if (!CurrentImageInUse() || !buffer || width <= 0 || height <= 0) return;
  GdiFlush();  // GDI may still hold drawing for the DIB section
  const ImageRecord& r = vnx_images[vnx_current_image];
  if (r.bits == 32) {
    auto* out = static_cast<uint32_t*>(buffer);
    const uint32_t* pixels = vnx_pixels32[vnx_current_image];
    for (int j = 0; j < height; j++) {
      int sy = y + j;
      for (int i = 0; i < width; i++) {
        int sx = x + i;
        bool inside = sx >= 0 && sx < r.width && sy >= 0 && sy < r.height;
        *out++ = inside ? pixels[size_t(sy) * size_t(r.width) + size_t(sx)] : 0;
      }
    }
  } else {
    auto* out = static_cast<uint8_t*>(buffer);
    const uint8_t* pixels = vnx_pixels8[vnx_current_image];
    const size_t stride = size_t(ImageStride8(r.width));
    for (int j = 0; j < height; j++) {
      int sy = y + j;
      for (int i = 0; i < width; i++) {
        int sx = x + i;
        bool inside = sx >= 0 && sx < r.width && sy >= 0 && sy < r.height;
        *out++ = inside ? pixels[size_t(sy) * stride + size_t(sx)] : 0;
      }
    }
  }
}

int VNX_LoadImage(const char* file, int x, int y) {
  if (!CurrentImageInUse()) return 2;
  wchar_t path[260];
  if (!WidePath(file, path)) return 1;
  // Any size GDI+ opens: only the part that lands on the image is drawn.
  PictureFile picture;
  if (picture.Open(path, PictureLimits{}, PictureUse::kDrawing) != PictureStatus::kOk) return 1;
  const int width = picture.Width();
  const int height = picture.Height();
  ImageRecord& r = vnx_images[vnx_current_image];

  if (r.bits == 8) {
    // The picture's palette becomes the image's colour table before drawing,
    // so GDI maps the drawn colours onto it.
    uint32_t palette[256];
    const int count = picture.Palette(palette);
    if (count) {
      RGBQUAD colours[256];
      for (int i = 0; i < count; i++) colours[i] = QuadOf(palette[i]);
      VNX_SetColorTable(colours, count);
    }
    return DrawIntoIndexedImage(vnx_current_image, picture, x, y, width, height);
  }

  Gdiplus::Graphics surface(r.memory_dc);
  if (surface.GetLastStatus() != Gdiplus::Ok) return 1;
  // Unscaled: the picture's pixels land on the image's pixels one to one.
  surface.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
  surface.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  picture.Draw(&surface, x, y);
  surface.Flush(Gdiplus::FlushIntentionSync);
  ClearTopBytes(vnx_current_image, x, y, width, height);
  return 0;
}

int VNX_SaveImage(int height, int width, int type, const char* file) {
  if (!CurrentImageInUse()) return 3;
  if (width <= 0 || height <= 0) return 2;
  const wchar_t* mime = SaveTypeMime(type);
  if (!mime) return 1;
  // Refuse sizes whose buffer size overflows before anything is allocated.
  if (uint64_t(width) * uint64_t(height) * 4 > 0x7FFFFFFFu) return 1;

  wchar_t path[260];
  if (!WidePath(file, path)) return 1;
  if (EnsureExtension(path, SaveTypeExtension(type)) != 0) return 1;
  CLSID encoder = CLSID_NULL;
  FindImageEncoder(mime, &encoder);
  if (encoder == CLSID_NULL) return 1;

  ScopedGdiObj<HBITMAP> section;  // declared first: the picture reads it to the end
  std::unique_ptr<Gdiplus::Bitmap> picture = vnx_images[vnx_current_image].bits == 32
                                                 ? PictureOfColourWords(width, height, type == 2)
                                                 : PictureOfIndexes(width, height, &section);
  if (!picture) return 1;
  return EncodePicture(*picture, path, encoder, type);
}

int ShowOpenImageDialog(char* file) { return ShowImageFileDialog(false, file); }
int ShowSaveImageDialog(char* file) { return ShowImageFileDialog(true, file); }

void LoadImageByMenu(HWND window) {
  if (SelectImageByWindow(window) < 0) return;
  char file[260];
  if (ShowOpenImageDialog(file) != 0) return;
  VNX_LoadImage(file, 0, 0);
  InvalidateImageWindow(vnx_current_image);
}

void SaveImageByMenu(HWND window) {
  if (SelectImageByWindow(window) < 0) return;
  char file[260];
  if (ShowSaveImageDialog(file) != 0) return;
  if (!CurrentImageInUse()) return;
  int type = SaveTypeForFilter(vnx_save_filter_index);
  const ImageRecord& r = vnx_images[vnx_current_image];
  int quality = vnx_jpeg_quality;
  if (type == 1) vnx_jpeg_quality = 100;
  VNX_SaveImage(r.height, r.width, type, file);
  vnx_jpeg_quality = quality;
}

void LoadDroppedFile(HWND window, HDROP drop) {
  wchar_t name[260];
  UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  // Longer paths are not cut: a cut path would name another file.
  bool usable = length > 0 && length <= 256 && DragQueryFileW(drop, 0, name, 260) == length;
  int n = FindImageByWindow(window);
  if (usable && n >= 0) {
    char path[260];
    if (AnsiPath(name, path) && SelectImageByWindow(window) >= 0) {
      VNX_LoadImage(path, 0, 0);
      InvalidateImageWindow(vnx_current_image);
      VNX_PreviousImage();
    }
  }
  DragFinish(drop);
  SetForegroundWindow(window);
}
