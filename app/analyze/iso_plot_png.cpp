// The ISO picture as a PNG file: the plot's 0x00RRGGBB rows wrapped in a
// GDI+ bitmap, copied to 24-bit RGB (the encoder then writes no alpha
// channel) and saved with GDI+'s PNG encoder.
#include "core/platform.h"

#include "app/analyze/iso_plot_png.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <new>

namespace {

// GDI+'s PNG encoder; false when it has none.
bool FindPngEncoder(CLSID* encoder) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytes]);
  if (!memory) return false;
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(memory.get());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; i++) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *encoder = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

int WriteIsoPlotPng(const wchar_t* path, const IsoPlot& plot) {
  if (!path || !*path || plot.width <= 0 || plot.height <= 0 || plot.width > INT32_MAX / 4 ||
      plot.pixels.size() < size_t(plot.width) * size_t(plot.height))
    return 1;
  CLSID encoder;
  if (!FindPngEncoder(&encoder)) return 3;
  // GDI+ only reads the rows: Clone copies them before anything is written.
  Gdiplus::Bitmap rows(plot.width, plot.height, plot.width * 4, PixelFormat32bppRGB,
                       reinterpret_cast<BYTE*>(const_cast<uint32_t*>(plot.pixels.data())));
  if (rows.GetLastStatus() != Gdiplus::Ok) return 2;
  std::unique_ptr<Gdiplus::Bitmap> picture(rows.Clone(0, 0, plot.width, plot.height, PixelFormat24bppRGB));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return 2;
  return picture->Save(path, &encoder, nullptr) == Gdiplus::Ok ? 0 : 4;
}
