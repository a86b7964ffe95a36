// Shared between the runtime core's files; not part of the library's interface.
#pragma once

#include "core/platform.h"

// The main window's console dialogues (commands Image Window, Input Box and
// Button Box): main thread, application idle.
void ImageWindowDialogue();
void InputBoxDialogue();
void ButtonBoxDialogue();
