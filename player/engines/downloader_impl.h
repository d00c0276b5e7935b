/*
 * start stores the URL pointer and callback; the thread it creates runs run, which fetches the URL
 * and reports through the callback.
 */
#pragma once

#include "../framework/component_kinds.h"
#include "downloader.h"

class DownloaderImpl final : public OwnedComponent<Downloader, DownloaderImpl> {
public:
    bool init() override { return true; }
    HANDLE start(const char* url, DownloadCallback callback) override;

private:
    static DWORD WINAPI worker(void* self);
    void run();

    const char* url_ = nullptr;
    DownloadCallback callback_ = nullptr;
};
