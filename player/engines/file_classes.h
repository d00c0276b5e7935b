// Which filters a file's graph is given before it is rendered, by the text
// from the path's last dot on (not only the file name's: a dot in a folder
// name yields an extension that matches nothing).
#pragma once

// FILE_CLASS_MPEG1, FILE_CLASS_MPEG2 or FILE_CLASS_NONE (no filters added).
int fileClassByExtension(const char* path);

// The path as UTF-16 in the ANSI code page into `size` characters; false
// when it does not fit whole (a cut path would open another file).
bool widePath(const char* path, wchar_t* out, int size);
