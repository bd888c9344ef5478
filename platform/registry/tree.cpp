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

}  // namespace

std::shared_ptr<Key> Key::FindSubkey(std::u16string_view n) const {
  for (const auto& k : subkeys)
    if (crt::EqualNoCase(k->name, n)) return k;
  return nullptr;
}

Value* Key::FindValue(std::u16string_view n) {
  for (Value& v : values)
    if (crt::EqualNoCase(v.name, n)) return &v;
  return nullptr;
}

void Key::MarkDeleted() {
  deleted = true;
  parent = nullptr;
  for (auto& k : subkeys) k->MarkDeleted();
  subkeys.clear();
  values.clear();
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
