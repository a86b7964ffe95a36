// The pictures of a replay: image files decoded by the picture loader and
// resampled to the camera's frame size, played in turn by the simulated
// camera's streaming thread in place of its own picture.
#include "core/platform.h"
#include "capture/capture_private.h"

#include "capture/pure/area_resample.h"
#include "capture/pure/replay_files.h"
#include "picture/picture_loader.h"

#include <cstring>
#include <new>

std::wstring vgr_replay_path;
std::atomic<double> vgr_replay_fps{kReplayDefaultFps};

void vgr_SetReplay(const wchar_t* path, double fps) {
  vgr_replay_path = path ? path : L"";
  vgr_replay_fps.store(fps);
}

int vgr_Replaying() { return vgr_replay_path.empty() ? 0 : 1; }

namespace {

// Pictures held decoded at once; a folder's further files are decoded as their
// turn comes (about 1.2 MB each at 640 x 480).
constexpr size_t kHeldPictures = 64;
// The whole picture is decoded to 32 bits before it is resampled: larger ones
// are refused.
constexpr PictureLimits kReplayLimits{kResampleMaxSide, uint64_t(1) << 26};

// The files of `path`: the path itself when it names a file; a folder's
// image files in play order; none when it names nothing.
std::vector<std::wstring> ReplayFiles(const std::wstring& path) {
  std::vector<std::wstring> files;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return files;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    files.push_back(path);
    return files;
  }
  std::wstring folder = path;
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsReplayImageName(found.cFileName))
      files.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  SortReplayNames(&files);
  for (std::wstring& f : files) f = folder + f;
  return files;
}

}  // namespace

bool ReplayPictures::Decode(const std::wstring& file, std::vector<uint32_t>* out) const {
  Picture picture;
  if (LoadPicture(file.c_str(), kReplayLimits, &picture) != PictureStatus::kOk) return false;
  out->resize(size_t(width_) * size_t(height_));
  return ResampleByArea(picture.pixels.data(), picture.width, picture.height, size_t(picture.width), out->data(),
                        width_, height_, size_t(width_)) == 0;
}

int ReplayPictures::Open(const std::wstring& path, int width, int height) {
  width_ = width;
  height_ = height;
  held_.clear();
  later_.clear();
  next_ = 0;
  if (path.empty()) return 30;
  for (const std::wstring& file : ReplayFiles(path)) {
    if (held_.size() >= kHeldPictures) {
      later_.push_back(file);
      continue;
    }
    std::vector<uint32_t> picture;
    // An unreadable file is left out; the others play.
    if (Decode(file, &picture)) held_.push_back(std::move(picture));
  }
  return held_.empty() ? 30 : 0;
}

void ReplayPictures::Next(uint8_t* top, long stride) {
  const size_t count = held_.size() + later_.size();
  const std::vector<uint32_t>* picture = nullptr;
  // A later file that cannot be read now is passed over; the held pictures
  // always can be, so this ends within one round.
  while (!picture) {
    const size_t turn = next_;
    next_ = (next_ + 1) % count;
    if (turn < held_.size()) picture = &held_[turn];
    else if (Decode(later_[turn - held_.size()], &scratch_)) picture = &scratch_;
  }
  const size_t rowBytes = size_t(width_) * 4;
  for (int y = 0; y < height_; y++) std::memcpy(top + y * stride, picture->data() + size_t(y) * width_, rowBytes);
}
