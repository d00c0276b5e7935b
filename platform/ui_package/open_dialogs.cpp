/*
 * Wraps the shell's open-file and folder-browse dialogs and finds the per-user folders the player
 * writes to. Each function returns a path as a narrow string, and an empty string stands for
 * cancel, absence or failure, so callers need only test for empty. The two folder functions create
 * any missing level one at a time and count a folder that already exists as success.
 */
#include "open_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include "core/media_paths.h"
#include "ui_strings.h"

std::string chooseMediaFile(HWND owner, const std::string& folder) {
    // Two filters, each "name\0pattern\0", the list ending in a second zero.
    std::string filters = std::string(uiStrFilterMedia.getText()) + '\0' +
                          "*.mpg;*.mpeg;*.m1v;*.dat;*.vob;*.m2v;*.avi;*.mp3;*.wav;*.ifo" + '\0' +
                          uiStrFilterAll.getText() + '\0' + "*.*" + '\0';
    // The dialog writes the chosen path here; for the A version nMaxFile counts characters, which
    // here equals the buffer's bytes.
    char path[MAX_PATH] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filters.c_str();
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    // An empty folder leaves the starting folder to the dialog.
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return GetOpenFileNameA(&dialog) ? std::string(path) : std::string();
}

std::string chooseDvdFolder(HWND owner) {
    char display[MAX_PATH] = {};
    BROWSEINFOA browse{};
    browse.hwndOwner = owner;
    browse.pszDisplayName = display;
    browse.lpszTitle = uiStrChooseDvdFolder.getText();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST item = SHBrowseForFolderA(&browse);
    if (!item) return {};
    char path[MAX_PATH] = {};
    bool ok = SHGetPathFromIDListA(item, path);
    // The item list is freed whether or not its path could be read.
    CoTaskMemFree(item);
    return ok ? std::string(path) : std::string();
}

std::string discFolderIn(const std::string& folder) {
    // When dvdFolderOf already finds a disc folder in the path, that result is returned unchanged
    // and no subfolder is tried.
    if (!dvdFolderOf(folder).empty()) return dvdFolderOf(folder);
    std::string inside = folder;
    // A separator is added only when missing, so "D:\" becomes "D:\VIDEO_TS" rather than
    // "D:\\VIDEO_TS".
    if (!inside.empty() && inside.back() != '\\' && inside.back() != '/') inside += '\\';
    inside += "VIDEO_TS";
    // Only the presence of VIDEO_TS.IFO is tested; any attributes count.
    if (GetFileAttributesA((inside + "\\VIDEO_TS.IFO").c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    return inside;
}

std::string snapshotFolder() {
    char pictures[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, pictures)))
        return {};
    std::string folder = std::string(pictures) + "\\Quintaro";
    // ERROR_ALREADY_EXISTS is the usual case on every run after the first.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    return folder;
}

std::string bookmarkFolder() {
    char data[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, data)))
        return {};
    std::string folder = std::string(data) + "\\Quintaro";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    // The parent is made first because CreateDirectoryA creates only the last level of a path.
    folder += "\\Bookmarks";
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    return folder;
}
