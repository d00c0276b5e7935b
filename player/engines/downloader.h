// One download on a worker thread of its own, handed piece by piece to the
// owner's callback on that thread (COMPONENT_ID_DOWNLOADER, one object per
// request). The object and the URL must live until DONE or FAILED arrives.
#pragma once

#include <windows.h>

#include "../framework/component.h"

constexpr uint32_t DOWNLOAD_FAILED = 1;
constexpr uint32_t DOWNLOAD_OPENED = 2;
constexpr uint32_t DOWNLOAD_DATA = 3;  // data valid only during the call
constexpr uint32_t DOWNLOAD_DONE = 4;

constexpr uint32_t DOWNLOAD_PIECE_SIZE = 32768;

using DownloadCallback = void (*)(uint32_t status, const void* data, uint32_t length);

class Downloader : public Component {
public:
    // The worker thread's handle, for the caller to wait on and close; null
    // when no thread could be made.
    virtual HANDLE start(const char* url, DownloadCallback callback) = 0;

protected:
    ~Downloader() = default;
};
