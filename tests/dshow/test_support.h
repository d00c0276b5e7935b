// Helpers shared by the DirectShow tests: COM set-up, the test filter
// library, corpus files and graph plumbing.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dshow/media_type.h"
#include "test_transform/pass_through_transform.h"

// Holds a COM interface pointer and releases it.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : p_(p) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }
    void reset(T* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM initialised for the test thread (apartment-threaded, as a player's
// user-interface thread is).
class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

// The test filter library beside the test program.
std::wstring testTransformPath();

// The library loaded by hand, with its two class-factory exports.
struct TestTransformLibrary {
    HMODULE module = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;

    bool load();
    ~TestTransformLibrary();
    // A new pass-through filter from the library's class factory.
    HRESULT create(IUnknown* outer, REFIID riid, void** object);
};

// Whether a corpus folder is configured (QUINTARO_MEDIA).
bool corpusConfigured();
// A corpus file; false when it cannot be read.
bool readCorpusFile(const char* name, std::vector<uint8_t>& bytes);

// Skips only when no corpus folder is configured; a missing file fails.
#define READ_CORPUS_OR_SKIP(name, bytes)                                  \
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set"; \
    ASSERT_TRUE(readCorpusFile(name, bytes)) << "corpus file missing: " << name

// Waits for EC_COMPLETE (pumping messages); false on time-out or on an
// error event.
bool waitForCompletion(IGraphBuilder* graph, DWORD timeoutMs);

// Media types used by the tests.
CMediaType mpeg2VideoType();
CMediaType rgb32VideoType(int width, int height, REFERENCE_TIME frameDuration);
CMediaType pcmAudioType(int rate, int channels);
