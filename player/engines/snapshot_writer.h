// SnapshotWriterImpl: the snapshot writer component. The picture comes from
// the own decoder's frame when its control interface is given (converted
// here), else from the renderer's current image (written as delivered).
#pragma once

#include "../framework/component_kinds.h"
#include "../framework/playback_components.h"

class SnapshotWriterImpl final : public SingletonComponent<SnapshotWriter, SnapshotWriterImpl> {
public:
    bool init() override { return true; }
    // False when the renderer or the path is missing, when the picture cannot
    // be had or converted, or when the file cannot be written whole (then no
    // file is left behind).
    bool saveSnapshot(IBasicVideo* renderer, const char* path, IVideoDecoderControl* decoder) override;
};
