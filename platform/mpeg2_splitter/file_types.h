// The registry entries through which the File Source (Async) types a file:
// by extension (Media Type\Extensions) and by its first bytes (Media
// Type\{MEDIATYPE_Stream}\{subtype}).
#pragma once

#include <windows.h>

// Writes (true) or removes (false) the entries for ".vob", ".m2v" and the
// program stream's check bytes. Removal leaves entries that name another
// subtype alone.
HRESULT registerFileTypes(bool doRegister);
