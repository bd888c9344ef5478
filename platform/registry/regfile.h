// The registry file: the .reg text of the Windows registry editor.
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//
//   [HKEY_LOCAL_MACHINE\Software\Halyard]
//   @="default value"
//   "Text"="with \\ and \" escaped"
//   "Number"=dword:0000001f
//   "Bytes"=hex:01,02,ff
//   "List"=hex(7):61,00,00,00,00,00       (REG_MULTI_SZ as UTF-16LE bytes)
//   "Path"=hex(2):25,00,00,00             (REG_EXPAND_SZ)
//
// Lines starting with ';' are comments; a line ending in '\' goes on in the
// next one. Text is UTF-8 (a UTF-8 or UTF-16LE byte-order mark is honoured).
//
// Every value round-trips byte for byte: a REG_SZ is written as "text" only
// when its bytes are exactly that text and one terminator, without control
// characters; anything else (no terminator, odd sizes, line breaks) is
// written as hex(1). A REG_DWORD of other than 4 bytes is hex(4).
//
// Names with characters a line cannot hold, an extension of the format:
//  - In a value name (always quoted), '\' and '"' are escaped as \\ and \",
//    and control characters (U+0000..U+001F, U+007F) and unpaired
//    surrogates as \uXXXX (four hex digits). A '\' before anything else is
//    read as itself, as the registry editor does.
//  - A key name cannot hold '\' (it separates names). One that starts with
//    '"' or holds a control character or an unpaired surrogate is written
//    quoted, "name", with \" and \uXXXX as above; nothing else is escaped
//    in a header. The header ends at the last ']' of its line, so ']' and
//    '[' need no escape.
// Key and value deletions ([-key], "name"=-) are not part of a registry
// file and are refused.
#pragma once
#include <string>
#include <string_view>

#include "registry/tree.h"

namespace registry {

// Reads a whole file into `tree` (which should be empty). On failure returns
// false with *error "line N: reason"; the tree is then partly filled.
bool ParseRegFile(std::string_view bytes, Tree* tree, std::string* error);
// The file text of a tree: roots, keys and values in their order.
std::string WriteRegFile(const Tree& tree);

}  // namespace registry
