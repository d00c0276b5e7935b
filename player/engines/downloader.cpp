#include "downloader_impl.h"

#include <wininet.h>

#include <cstdlib>

namespace {

// An HTTP answer outside 2xx is an error page, not the resource. Other
// schemes have no status and pass.
bool answerIsResource(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return true;
    return status >= 200 && status <= 299;
}

// The declared body length, or -1 when the server declares none.
long long declaredLength(HINTERNET request) {
    char text[32];
    DWORD size = sizeof text;
    if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
    char* end = nullptr;
    long long length = std::strtoll(text, &end, 10);
    return end != text && length >= 0 ? length : -1;
}

}  // namespace

HANDLE DownloaderImpl::start(const char* url, DownloadCallback callback) {
    url_ = url;
    callback_ = callback;
    return CreateThread(nullptr, 0, worker, this, 0, nullptr);
}

DWORD WINAPI DownloaderImpl::worker(void* self) {
    static_cast<DownloaderImpl*>(self)->run();
    return 0;
}

void DownloaderImpl::run() {
    HINTERNET internet = InternetOpenA("Nx_DownloadFile", INTERNET_OPEN_TYPE_PRECONFIG, "", nullptr, 0);
    if (!internet) {
        callback_(DOWNLOAD_FAILED, nullptr, 0);
        return;
    }
    HINTERNET request = InternetOpenUrlA(internet, url_, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!request || !answerIsResource(request)) {
        if (request) InternetCloseHandle(request);
        callback_(DOWNLOAD_FAILED, nullptr, 0);
        InternetCloseHandle(internet);
        return;
    }
    callback_(DOWNLOAD_OPENED, nullptr, 0);
    // A cut connection reads as a clean end: only the declared length tells.
    long long expected = declaredLength(request);
    long long received = 0;
    char buffer[DOWNLOAD_PIECE_SIZE];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, buffer, sizeof buffer, &read)) {
            callback_(DOWNLOAD_FAILED, nullptr, 0);
            break;
        }
        if (read == 0) {
            callback_(expected >= 0 && received != expected ? DOWNLOAD_FAILED : DOWNLOAD_DONE, nullptr, 0);
            break;
        }
        received += read;
        callback_(DOWNLOAD_DATA, buffer, read);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(internet);
}
