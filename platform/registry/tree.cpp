/*
 * Keeps keys and values in vectors in the order they were made, with a hash map from upper-cased
 * name to vector position beside each. Lookups go through the map and rebuild it first when an
 * erase has shifted positions or the sizes differ; appends extend it in place. Parents hold their
 * subkeys by shared pointer while a child's link upward is a raw pointer, so deletion has to cut
 * that link. Paths are split into names for walking down and rebuilt by climbing the parents.
 */
#include "registry/tree.h"

#include "crt/case.h"

namespace registry {
namespace {

struct RootInfo {
  HKEY handle;
  const char16_t* name;
  const char16_t* shortName;
};

const RootInfo kRoots[kRootCount] = {
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE", u"HKLM"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER", u"HKCU"},
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT", u"HKCR"},
    {HKEY_USERS, u"HKEY_USERS", u"HKU"},
};

// Both sides of a lookup are folded, so "Software" and "SOFTWARE" meet at one entry while the
// stored name keeps its case.
std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = crt::ToUpper(c);
  return out;
}

}  // namespace

void Key::RebuildSubkeyIndex() const {
  subkeyIndex_.clear();
  for (size_t i = 0; i < subkeys.size(); ++i) subkeyIndex_.emplace(Folded(subkeys[i]->name), i);
  subkeyIndexStale_ = false;
}

void Key::RebuildValueIndex() const {
  valueIndex_.clear();
  for (size_t i = 0; i < values.size(); ++i) valueIndex_.emplace(Folded(values[i].name), i);
  valueIndexStale_ = false;
}

std::shared_ptr<Key> Key::FindSubkey(std::u16string_view n) const {
  if (subkeyIndexStale_ || subkeyIndex_.size() != subkeys.size()) RebuildSubkeyIndex();
  auto it = subkeyIndex_.find(Folded(n));
  return it == subkeyIndex_.end() ? nullptr : subkeys[it->second];
}

// The pointer aims into the values vector, so a later AddValue or EraseValue can invalidate it.
Value* Key::FindValue(std::u16string_view n) {
  if (valueIndexStale_ || valueIndex_.size() != values.size()) RebuildValueIndex();
  auto it = valueIndex_.find(Folded(n));
  return it == valueIndex_.end() ? nullptr : &values[it->second];
}

// The old size is the new key's position, so indexing comes before the push. A stale index is left
// for the next lookup to rebuild. Parent and root are not set here.
void Key::AddSubkey(std::shared_ptr<Key> key) {
  if (!subkeyIndexStale_ && subkeyIndex_.size() == subkeys.size())
    subkeyIndex_.emplace(Folded(key->name), subkeys.size());
  subkeys.push_back(std::move(key));
}

Value* Key::AddValue(Value value) {
  if (!valueIndexStale_ && valueIndex_.size() == values.size())
    valueIndex_.emplace(Folded(value.name), values.size());
  values.push_back(std::move(value));
  return &values.back();
}

void Key::EraseSubkey(const Key* key) {
  for (size_t i = 0; i < subkeys.size(); ++i) {
    if (subkeys[i].get() == key) {
      subkeys.erase(subkeys.begin() + static_cast<long>(i));
      subkeyIndexStale_ = true;
      return;
    }
  }
}

// Compares addresses, not names: null or a pointer from outside this vector is ignored.
void Key::EraseValue(const Value* value) {
  if (value < values.data() || value >= values.data() + values.size()) return;
  values.erase(values.begin() + (value - values.data()));
  valueIndexStale_ = true;
}

// Children are marked before being released, since an open handle may keep one alive after its
// parent is gone. With the parent link cut, PathOf gives "", so take the path beforehand.
void Key::MarkDeleted() {
  deleted = true;
  parent = nullptr;
  for (auto& k : subkeys) k->MarkDeleted();
  subkeys.clear();
  values.clear();
  subkeyIndex_.clear();
  valueIndex_.clear();
  subkeyIndexStale_ = valueIndexStale_ = false;
}

size_t Key::Depth() const {
  size_t d = 0;
  for (const Key* k = parent; k; k = k->parent) ++d;
  return d;
}

HKEY RootHandle(int root) { return kRoots[root].handle; }
const char16_t* RootName(int root) { return kRoots[root].name; }

int RootOfHandle(HKEY key) {
  for (int i = 0; i < kRootCount; ++i)
    if (kRoots[i].handle == key) return i;
  return -1;
}

int RootIndexByName(std::u16string_view name) {
  for (int i = 0; i < kRootCount; ++i)
    if (crt::EqualNoCase(name, kRoots[i].name) || crt::EqualNoCase(name, kRoots[i].shortName))
      return i;
  return -1;
}

Tree::Tree() {
  for (int i = 0; i < kRootCount; ++i) {
    roots[i] = std::make_shared<Key>();
    roots[i]->root = i;
  }
}

void Tree::MarkAllDeleted() {
  for (auto& r : roots) r->MarkDeleted();
}

// The names are views into the caller's text and must not outlive it. "\Software\X\" gives
// "Software" and "X"; on failure the names found so far remain.
bool SplitPath(std::u16string_view path, std::vector<std::u16string_view>* names) {
  names->clear();
  if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return true;
  for (;;) {
    size_t cut = path.find(u'\\');
    std::u16string_view name = path.substr(0, cut);
    if (name.empty() || name.size() > kMaxKeyName) return false;
    names->push_back(name);
    if (cut == std::u16string_view::npos) return true;
    path.remove_prefix(cut + 1);
  }
}

std::u16string PathOf(const Key* key) {
  std::vector<const Key*> chain;
  for (const Key* k = key; k && k->parent; k = k->parent) chain.push_back(k);
  std::u16string out;
  for (size_t i = chain.size(); i > 0; --i) {
    if (!out.empty()) out.push_back(u'\\');
    out += chain[i - 1]->name;
  }
  return out;
}

}  // namespace registry
