// The registry's data: a tree of keys per root, each with its values, both
// kept in the order they were made (enumeration and the file follow it).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace registry {

// Win32's limits on names, in characters.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
// Levels of keys below a root, as Windows allows (the writer recurses).
constexpr size_t kMaxDepth = 512;

struct Value {
  std::u16string name;  // empty: the key's default value
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

struct Key {
  std::u16string name;  // empty for a root
  int root = 0;         // index of the root it lies under
  Key* parent = nullptr;
  // Set when the key is deleted (or its registry replaced); an open handle
  // keeps the record alive and then fails with ERROR_KEY_DELETED.
  bool deleted = false;
  // In creation order. Change them only through the calls below, which keep
  // the name indexes that make a lookup cost the same in a key of 100,000
  // values as in one of ten (the file of such a key loads in linear time).
  std::vector<std::shared_ptr<Key>> subkeys;
  std::vector<Value> values;

  std::shared_ptr<Key> FindSubkey(std::u16string_view name) const;
  Value* FindValue(std::u16string_view name);
  void AddSubkey(std::shared_ptr<Key> key);  // the name must not be taken
  Value* AddValue(Value value);              // the name must not be taken
  void EraseSubkey(const Key* key);
  void EraseValue(const Value* value);
  // Marks this key and everything below it deleted and lets go of them.
  void MarkDeleted();
  // Levels below its root (a root is 0).
  size_t Depth() const;

 private:
  // Upper-cased name -> position; rebuilt on the next lookup after an erase.
  mutable std::unordered_map<std::u16string, size_t> subkeyIndex_, valueIndex_;
  mutable bool subkeyIndexStale_ = false, valueIndexStale_ = false;
  void RebuildSubkeyIndex() const;
  void RebuildValueIndex() const;
};

// The predefined roots, in the order the file and the dump list them.
constexpr int kRootCount = 4;
HKEY RootHandle(int root);
const char16_t* RootName(int root);
int RootOfHandle(HKEY key);                // -1 when not a predefined key
int RootIndexByName(std::u16string_view name);  // full or short (HKLM) name; -1 if unknown

struct Tree {
  std::shared_ptr<Key> roots[kRootCount];
  Tree();
  // Marks every key deleted (the tree is being replaced).
  void MarkAllDeleted();
};

// Splits a key path into its names. One leading and one trailing backslash
// are ignored; an empty name inside, or one longer than kMaxKeyName, makes
// the path invalid. An empty path has no names (the key itself).
bool SplitPath(std::u16string_view path, std::vector<std::u16string_view>* names);
// The path of a key below its root, names joined by backslashes.
std::u16string PathOf(const Key* key);

}  // namespace registry
