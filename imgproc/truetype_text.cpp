// TrueType text on images: any installed font, drawn into the current image's
// memory context at the text cursor shared with the bitmap font.
#include "core/platform.h"
#include "core/vornix_core.h"

#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"

// The image-text font: made at start-up, replaced by every size or face change.
HFONT vnx_image_text_font = nullptr;

// The start-up font's description; also used when there is no font to copy from.
LOGFONTW DefaultImageTextFont() {
  LOGFONTW lf{};
  lf.lfHeight = vnx_font_height;
  lf.lfWidth = vnx_font_width;
  lf.lfWeight = FW_DONTCARE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  wcscpy(lf.lfFaceName, L"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
  return lf;
}

namespace {

LOGFONTW CurrentImageTextFont() {
  LOGFONTW lf;
  if (vnx_image_text_font && GetObjectW(vnx_image_text_font, sizeof lf, &lf) == sizeof lf) return lf;
  return DefaultImageTextFont();
}

// Every style or size change replaces the font: read it back, delete it,
// change one thing, create it anew.
template <typename Change>
int ReplaceImageTextFont(Change change) {
  LOGFONTW lf = CurrentImageTextFont();
  if (vnx_image_text_font) DeleteObject(vnx_image_text_font);
  change(lf);
  vnx_image_text_font = CreateFontIndirectW(&lf);
  return vnx_image_text_font ? 0 : 1;
}

}  // namespace

void VNX_TTPutChar(int code) {
  if (code < 32) {
    switch (code) {
      case 1: ReplaceImageTextFont([](LOGFONTW& lf) { lf.lfItalic = TRUE; }); break;
      case 2: ReplaceImageTextFont([](LOGFONTW& lf) { lf.lfItalic = FALSE; }); break;
      case 3: ReplaceImageTextFont([](LOGFONTW& lf) { lf.lfWeight = 700; }); break;
      case 4: ReplaceImageTextFont([](LOGFONTW& lf) { lf.lfWeight = 400; }); break;
      case 5: ReplaceImageTextFont([](LOGFONTW& lf) { lf.lfUnderline = TRUE; }); break;
      case 6: ReplaceImageTextFont([](LOGFONTW& lf) { lf.lfUnderline = FALSE; }); break;
      case 10:
        vnx_ty += vnx_font_height;
        vnx_tx = vnx_tx0;
        break;
      default: break;
    }
    return;
  }
  if (!CurrentImageInUse()) return;
  char bytes[2];
  int count;
  UINT code_page = CP_ACP;
  if (code < 256) {
    bytes[0] = char(code);
    count = 1;
  } else {
    bytes[0] = char((code >> 8) & 0xFF);
    bytes[1] = char(code & 0xFF);
    count = 2;
    // Two-byte codes are paired by the Shift-JIS lead-byte ranges, so they are
    // read as Shift-JIS whatever the system's code page.
    code_page = 932;
  }
  wchar_t wide[2] = {0, 0};
  if (MultiByteToWideChar(code_page, 0, bytes, count, wide, 2) <= 0) return;

  HDC dc = vnx_images[vnx_current_image].memory_dc;
  SetTextColor(dc, RgbWordToColorref(vnx_tttc));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previous = vnx_image_text_font ? SelectObject(dc, vnx_image_text_font) : nullptr;
  TextOutW(dc, vnx_tx, vnx_ty - vnx_font_height + 1, wide, 1);
  ABC abc;
  if (GetCharABCWidthsW(dc, wide[0], wide[0], &abc)) {
    vnx_tx += abc.abcA + int(abc.abcB) + abc.abcC;
  } else {
    INT w = 0;
    if (GetCharWidth32W(dc, wide[0], wide[0], &w)) vnx_tx += w;
  }
  if (previous) SelectObject(dc, previous);
}

void VNX_TTPutString(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned c = *p++;
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (lead) {
      if (!*p) return;  // a lead byte without its trail ends the string
      c = c * 256 + *p++;
    }
    VNX_TTPutChar(int(c));
  }
}

int VNX_TTFontSize(int width, int height) {
  vnx_font_width = width / 2;
  vnx_font_height = height;
  return ReplaceImageTextFont([](LOGFONTW& lf) {
    lf.lfHeight = vnx_font_height;
    lf.lfWidth = vnx_font_width;
  });
}

void TrueTypeDrawAt(int x0, int y0, int x1, int y1, const char* line) {
  vnx_ty = y1;
  vnx_tx = x0;
  vnx_tx0 = x0;
  VNX_TTFontSize(x1 - x0 + 1, y1 - y0 + 1);
  VNX_TTPutString(line);
  InvalidateImageWindow(vnx_current_image);
}

void TrueTypeDrawCommand(HWND window) {
  int n = SelectImageByWindow(window);
  if (n < 0) return;
  int x0, y0, x1, y1;
  if (VNX_PickRect(unsigned(n), &x0, &y0, &x1, &y1) != 0) return;
  EnsureTextWindow();
  VNX_Printf("Text>");
  char line[256] = "";  // stays empty when no console can take the line
  VNX_Input(line);
  TrueTypeDrawAt(x0, y0, x1, y1, line);
}

void TrueTypeFontChangeCommand(HWND window) {
  LOGFONTW lf = CurrentImageTextFont();
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = window;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_SCRIPTSONLY;
  cf.nFontType = SCREEN_FONTTYPE;
  // The dialog is modal but pumps: a Draw from another image window may use,
  // and replace, the font meanwhile. So the old font lives until the new one
  // exists, and the one deleted is whichever is current then.
  ChooseFontW(&cf);  // on cancel the description stays as it was
  HFONT font = CreateFontIndirectW(&lf);
  HFONT old = vnx_image_text_font;
  vnx_image_text_font = font;
  if (old) DeleteObject(old);
}
