#include "ui_strings.h"

StringChain& uiStringChain() {
    static constinit StringChain chain{nullptr};
    return chain;
}

LocalizedString uiStrStartedWith(uiStringChain(), "Started with:");
LocalizedString uiStrHandedOver(uiStringChain(), "Handed over by a later start:");
LocalizedString uiStrNoCommandLine(uiStringChain(), "(no command line)");
LocalizedString uiStrNothingPlayed(uiStringChain(),
                                   "Nothing is played yet: this version only shows what it was given.");
