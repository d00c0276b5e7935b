// Where the file engine's own operations and the components it calls sit in
// their tables: packages built on their own call them by position, so a
// moved method breaks them without a compile error anywhere.
#include <windows.h>

#include <gtest/gtest.h>

#include "player/framework/playback_components.h"
#include "../vtable_slot.h"

namespace {
struct Slot {
    long slot;
    long actual;
    const char* name;
};
}  // namespace

TEST(FileEngineTable, SixOperationsBehindTheSharedOnesInTheirOrder) {
    using E = FilePlaybackEngine;
    const Slot cases[] = {
        {3, slotOf(&E::init), "init (last of Component)"},
        {4, slotOf(&E::open), "open (first shared)"},
        {32, slotOf(&E::applyDecoderExtension), "applyDecoderExtension (last shared)"},
        {33, slotOf(&E::getFileClass), "getFileClass"},
        {34, slotOf(&E::hasStreamSelect), "hasStreamSelect"},
        {35, slotOf(&E::getCurrentStream), "getCurrentStream"},
        {36, slotOf(&E::selectStream), "selectStream"},
        {37, slotOf(&E::getStreamLanguage), "getStreamLanguage"},
        {38, slotOf(&E::getStreamCount), "getStreamCount (39 operations in all)"},
    };
    for (const Slot& c : cases) EXPECT_EQ(c.actual, c.slot) << c.name;
}

TEST(FileEngineTable, HostExtensionAndSnapshotWriterSlots) {
    using H = VideoWindowHost;
    const Slot cases[] = {
        {0, slotOf(&H::destroy), "host destroy"},
        {2, slotOf(&H::release), "host release"},
        {4, slotOf(&H::attachVideoWindow), "host attachVideoWindow"},
        {7, slotOf(&H::getNotifyWindow), "host getNotifyWindow"},
        {8, slotOf(&H::setMessageCallback), "host setMessageCallback"},
        {14, slotOf(&H::postCommand), "host postCommand (after five the engines do not call)"},
        {4, slotOf(&DecoderExtension::applyToDecoder), "DecoderExtension applyToDecoder"},
        {4, slotOf(&SnapshotWriter::saveSnapshot), "SnapshotWriter saveSnapshot"},
    };
    for (const Slot& c : cases) EXPECT_EQ(c.actual, c.slot) << c.name;
}
