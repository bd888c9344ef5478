// The live registry behind the Win32 calls and the host-side helpers: the
// tree, its file, and the operations that change it (each is written out
// and announced to the change hooks).
#pragma once
#include <memory>
#include <string_view>

#include "registry/tree.h"

namespace registry {

Tree& Live();
// A predefined root's key, else null.
std::shared_ptr<Key> RootKey(HKEY key);

// Walks a path from `base`: ERROR_FILE_NOT_FOUND when a key is missing,
// ERROR_INVALID_PARAMETER for a malformed path.
LONG Open(const std::shared_ptr<Key>& base, std::u16string_view path, std::shared_ptr<Key>* out);
LONG Create(const std::shared_ptr<Key>& base, std::u16string_view path, std::shared_ptr<Key>* out,
            bool* created);
LONG Set(Key* key, std::u16string_view name, DWORD type, const uint8_t* data, size_t size);
LONG Unset(Key* key, std::u16string_view name);
// Deletes the key at `path` below `base` (an empty path: `base` itself)
// with everything under it. A root cannot be deleted.
LONG Remove(const std::shared_ptr<Key>& base, std::u16string_view path);
// Writes pending changes now (RegFlushKey).
LONG Flush();

// Closes every key handle (Reset); api.cpp owns them.
void CloseAllKeys();

}  // namespace registry
