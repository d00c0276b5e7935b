// The operations of the player's components and of the package-supplied
// main user interface, in their fixed slot order after the four of
// Component. Packages call them through these tables.
#pragma once

#include <windows.h>

#include "component.h"

constexpr UINT WM_PLAYER_ACTIVATE = WM_USER + 321;

constexpr unsigned char SETTINGS_MODE_INI = 0;
constexpr unsigned char SETTINGS_MODE_REGISTRY = 1;
constexpr size_t SETTINGS_FIELD_SIZE = 260;

class SettingsStore : public Component {
public:
    // value holds the default on entry and the value on return.
    virtual bool readInt(const char* key, int32_t* value) = 0;
    // out: at least SETTINGS_FIELD_SIZE bytes; always zero-terminated.
    virtual bool readString(const char* key, char* out) = 0;
    virtual int32_t writeInt(const char* key, int32_t value) = 0;
    // INI mode: 0 and nothing written for a text holding CR or LF, or one
    // that with its two quotes does not fit 4096 bytes.
    virtual int32_t writeString(const char* key, const char* text) = 0;
    virtual void open(unsigned char mode, const char* path) = 0;
    virtual void setSection(const char* section) = 0;

protected:
    ~SettingsStore() = default;
};

// A package object told each time a language is applied. Layout: the table,
// the store (written by addListener), the link (null when added).
class LanguageListener {
public:
    virtual void onLanguageChanged() = 0;

    SettingsStore* store = nullptr;
    LanguageListener* next = nullptr;

protected:
    ~LanguageListener() = default;
};

class MultiLanguageEngine : public Component {
public:
    virtual void setLanguageFile(const char* path) = 0;
    virtual void applyLanguage() = 0;
    virtual void addListener(LanguageListener* listener) = 0;
    virtual void removeListener(LanguageListener* listener) = 0;

protected:
    ~MultiLanguageEngine() = default;
};

class AppInstanceEngine : public Component {
public:
    virtual bool tryBecomeFirst() = 0;
    virtual void setMainWindow(HWND window) = 0;
    virtual HWND waitForMainWindow() = 0;
    virtual void startupHook() = 0;
    virtual void shutdown() = 0;
    virtual void releaseNext() = 0;

protected:
    ~AppInstanceEngine() = default;
};

// Supplied by a package library.
class MainUi : public Component {
public:
    virtual HWND createMainWindow(HICON icon) = 0;
    virtual int run() = 0;

protected:
    ~MainUi() = default;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(LanguageListener) == 12, "table, store, next");
#endif
