// Scope guards for GDI resources: each releases what it holds when the scope
// ends, so an early return cannot leak a DC or an object, nor delete a memory
// DC with a bitmap still selected into it (declare the DC first, the
// selection after it: guards end in reverse order).
#pragma once

#include "core/platform.h"

// GetDC / ReleaseDC. A null window is the screen.
class ScopedGetDC {
 public:
  explicit ScopedGetDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedGetDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  ScopedGetDC(const ScopedGetDC&) = delete;
  ScopedGetDC& operator=(const ScopedGetDC&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// A DC of our own making (CreateCompatibleDC): DeleteDC.
class AutoDeleteDC {
 public:
  explicit AutoDeleteDC(HDC dc) : dc_(dc) {}
  ~AutoDeleteDC() {
    if (dc_) DeleteDC(dc_);
  }
  AutoDeleteDC(const AutoDeleteDC&) = delete;
  AutoDeleteDC& operator=(const AutoDeleteDC&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  // Hands the DC over to a longer-lived owner.
  HDC release() {
    HDC dc = dc_;
    dc_ = nullptr;
    return dc;
  }

 private:
  HDC dc_;
};

// A pen, brush, font, bitmap or region: DeleteObject.
template <typename T>
class ScopedGdiObj {
 public:
  explicit ScopedGdiObj(T object = nullptr) : object_(object) {}
  ~ScopedGdiObj() {
    if (object_) DeleteObject(object_);
  }
  ScopedGdiObj(const ScopedGdiObj&) = delete;
  ScopedGdiObj& operator=(const ScopedGdiObj&) = delete;
  T get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T release() {
    T object = object_;
    object_ = nullptr;
    return object;
  }
  void reset(T object = nullptr) {
    if (object_) DeleteObject(object_);
    object_ = object;
  }

 private:
  T object_;
};

// SelectObject for the scope; the previous object goes back at its end.
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelectObject() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
