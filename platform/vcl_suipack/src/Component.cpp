/*
 * Keeps the ownership tree. Each component adds itself to its owner's list when it is built. On
 * destruction it first destroys its own components, newest first, and then takes itself off its
 * owner's list.
 */
#include "vcl/Classes.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // Clearing owner_ stops the child's destructor from searching a list it has already been
        // popped from.
        last->owner_ = nullptr;
        delete last;
    }
}

}  // namespace vcl
