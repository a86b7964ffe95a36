#include "text/pure/line_editor.h"

#include "text/pure/console_layout.h"

void LineEditor::PushWrap(int x) {
  if (wrap_count_ < int(sizeof wraps_ / sizeof wraps_[0])) wraps_[wrap_count_++] = x;
}

bool LineEditor::Type(char16_t unit) {
  if (length_ >= kMaxLength) return false;
  const int cw = *cursor_.cell_width;
  const int width = *cursor_.width;
  const int cells = CellsOf(unit);
  if (cells == 2 && *cursor_.x > width - 2 * cw) {
    // It would straddle the edge: move it down whole, remembering where we left.
    host_->DrawCell(*cursor_.x, *cursor_.y, u' ', 1);
    PushWrap(*cursor_.x + 2 * cw);
    host_->NextLine();
  }
  host_->DrawCell(*cursor_.x, *cursor_.y, unit, cells);
  // A typed line moves down as soon as its last whole cell is filled, so the
  // cursor mark never sits beyond the edge.
  if (*cursor_.x + cells * cw > width - cw) {
    PushWrap(*cursor_.x);
    host_->NextLine();
  } else {
    *cursor_.x += cells * cw;
  }
  line_[length_++] = unit;
  line_[length_] = 0;
  return true;
}

bool LineEditor::Backspace() {
  if (length_ == 0) return false;
  const int cw = *cursor_.cell_width;
  const int lh = *cursor_.line_height;
  host_->DrawCell(*cursor_.x, *cursor_.y, u' ', 1);
  const int cells = CellsOf(line_[--length_]);
  line_[length_] = 0;
  if (*cursor_.x == 0 && wrap_count_ > 0) {
    *cursor_.y -= lh;
    *cursor_.x = wraps_[--wrap_count_];
  } else {
    *cursor_.x -= cells * cw;
  }
  if (cells == 2) {
    host_->DrawCell(*cursor_.x, *cursor_.y, u'\u3000', 2);
    // A wrap position at or beyond the edge marks a character that had moved
    // down whole: the cursor goes back to where that line had stopped.
    if (*cursor_.x == 0 && wrap_count_ > 0 && wraps_[wrap_count_ - 1] >= *cursor_.width) {
      *cursor_.y -= lh;
      *cursor_.x = wraps_[--wrap_count_] - 2 * cw;
    }
  }
  return true;
}

void LineEditor::DrawMark(bool visible) {
  host_->DrawCell(*cursor_.x, *cursor_.y, visible ? u'_' : u' ', 1);
}

void LineEditor::Finish() {
  host_->DrawCell(*cursor_.x, *cursor_.y, u' ', 1);
  host_->NextLine();
}
