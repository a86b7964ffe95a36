// The registration of the whole library: every window module's kind with the
// core, in the order their classes are registered, then the commands that
// span the modules, handed to the windows that offer them.
#include "core/platform.h"
#include "workbench/workbench.h"

#include "boxes/boxes.h"
#include "core/vornix_core.h"
#include "image/image.h"
#include "imgproc/imgproc.h"
#include "text/text_window.h"

namespace {

VnxWindowKind MakeWorkbenchKind() {
  VnxWindowKind k{};
  k.name = "workbench";
  k.mainWindowCommand = RunMainWindowCommand;
  k.dropFiles = OpenFilesDroppedOnMainWindow;
  return k;
}

}  // namespace

void VnxRegisterWorkbench() {
  RegisterImageWindows();
  RegisterTextWindows();
  RegisterBoxWindows();
  RegisterDrawingState();
  static const VnxWindowKind workbench = MakeWorkbenchKind();
  VnxRegisterWindowKind(&workbench);
  vnx_image_window_hooks.buildToolMenu = BuildImageToolMenu;
  vnx_image_window_hooks.runCommand = RunImageToolCommand;
  vnx_text_window_hooks.windowReport = PrintWindowReport;
  vnx_text_window_hooks.commandPrompt = VNX_CommandPrompt;
}
