// What the device knows about its entries beyond the host's files: the
// attributes that differ from the default and the order in which the
// entries of each folder were made. Kept in <deviceDir>/attributes.db, a text
// file that every change replaces atomically:
//
//   halyard-attributes 1
//   <seq> <attributes> <path>
//
// <seq> is the creation number (0: made on the host, order unknown);
// <attributes> is "-" for the default or 8 hex digits; <path> is the host
// path below files/, '/'-separated, UTF-8 with '%', control bytes and DEL
// written as %XX. Keys are exact host names, so two names that differ only
// in case keep records of their own.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <windows.h>

namespace files {

struct EntryMeta {
  uint64_t seq = 0;        // 0: order unknown (made on the host)
  bool hasAttrs = false;   // false: the default for its kind
  DWORD attrs = 0;
};
using MetaMap = std::map<std::string, EntryMeta>;

// Parses the file's text. Lines that do not parse are skipped and counted in
// *badLines; a missing or wrong first line counts as one. Never fails.
void ParseMetadata(std::string_view text, MetaMap* out, int* badLines);
std::string FormatMetadata(const MetaMap& map);

// "a/b" + "c" = "a/b/c"; the root is "".
std::string JoinRel(const std::string& parent, const std::string& name);

class MetaStore {
 public:
  enum class LoadResult { Loaded, Missing, Malformed, Unreadable };
  // Reads `file` (a missing file is an empty store). Malformed lines are
  // dropped; the caller keeps a copy of such a file before saving over it.
  LoadResult Load(const std::string& file, int* badLines);
  void Clear();

  const EntryMeta* Find(const std::string& rel) const;
  // A new entry: the next creation number, and its attributes.
  void Created(const std::string& rel, bool hasAttrs, DWORD attrs);
  // Attributes of an entry; its creation number stays.
  void SetAttributes(const std::string& rel, bool hasAttrs, DWORD attrs);
  // Forgets an entry and everything below it.
  void Removed(const std::string& rel);
  // Renames the records of an entry and everything below it. An entry that
  // lands in another folder is newest there; a rename in place keeps its
  // place.
  void Moved(const std::string& from, const std::string& to, bool keepPlace);
  // Drops the records whose entries are gone.
  void Prune(const std::function<bool(const std::string& rel)>& exists);

  // Writes a new file and renames it over the old one.
  bool Save();
  bool dirty() const { return dirty_; }
  const std::string& file() const { return file_; }

 private:
  void Put(const std::string& rel, const EntryMeta& m);

  std::string file_;
  MetaMap map_;
  uint64_t nextSeq_ = 1;
  bool dirty_ = false;
};

}  // namespace files
