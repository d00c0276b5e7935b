/*
 * Tracks a control's parent form, so that the form's list of controls always matches each
 * control's Parent.
 */
#include "vcl/Controls.h"

#include "vcl/Forms.h"

namespace vcl {

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TForm* parent) {
    // Returning early on the same parent keeps a control from being inserted twice.
    if (parent_ == parent) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) parent_->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

}  // namespace vcl
