// The registry's tree on its own: names found without regard to case
// (also after erasing, when the name index is rebuilt), key paths, the
// predefined roots, and deleting a key with everything below it.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "registry/tree.h"

namespace {

using registry::Key;
using registry::Value;

// Links both ways: parent is a plain pointer set here, while AddSubkey makes the parent an owner.
// The shared_ptr returned is a second owner, so a test can still look at a key after the tree has
// dropped it.
std::shared_ptr<Key> Child(Key* parent, const std::u16string& name) {
  auto key = std::make_shared<Key>();
  key->name = name;
  key->parent = parent;
  parent->AddSubkey(key);
  return key;
}

// The data stays empty, since these tests tell values apart by name and type.
Value Named(const std::u16string& name, DWORD type = REG_DWORD) {
  Value v;
  v.name = name;
  v.type = type;
  return v;
}

TEST(RegistryTree, SubkeysAreFoundWithoutRegardToCaseAlsoAfterAnErase) {
  Key root;
  auto a = Child(&root, u"Alpha");
  auto b = Child(&root, u"Beta");
  auto c = Child(&root, u"Gamma");
  // These lookups also matter for what follows: they give the name index a state that the erase
  // then makes out of date.
  EXPECT_EQ(root.FindSubkey(u"ALPHA"), a);
  EXPECT_EQ(root.FindSubkey(u"beta"), b);
  EXPECT_EQ(root.FindSubkey(u"Delta"), nullptr);

  // An erase and a new key before the next lookup: the keys after the
  // erased one moved up, and each is still found as itself.
  root.EraseSubkey(a.get());
  auto d = Child(&root, u"Delta");
  EXPECT_EQ(root.FindSubkey(u"GAMMA"), c);
  EXPECT_EQ(root.FindSubkey(u"Beta"), b);
  EXPECT_EQ(root.FindSubkey(u"delta"), d);
  EXPECT_EQ(root.FindSubkey(u"alpha"), nullptr);
  // Alpha is gone and Delta was appended, which leaves Beta, Gamma, Delta. Looking by position
  // shows that the new key did not fill the erased slot.
  ASSERT_EQ(root.subkeys.size(), 3u);
  EXPECT_EQ(root.subkeys[0]->name, u"Beta");  // creation order kept
  EXPECT_EQ(root.subkeys[2]->name, u"Delta");
}

TEST(RegistryTree, ValuesAreFoundWithoutRegardToCaseAlsoAfterAnErase) {
  Key key;
  key.AddValue(Named(u""));  // the default value
  key.AddValue(Named(u"Count"));
  key.AddValue(Named(u"Name", REG_SZ));
  ASSERT_NE(key.FindValue(u""), nullptr);
  EXPECT_EQ(key.FindValue(u"COUNT")->name, u"Count");

  // EraseValue takes the address of a stored value, so it is looked up first. Each check
  // afterwards looks up again, as erasing and adding can move the values.
  key.EraseValue(key.FindValue(u"count"));
  key.AddValue(Named(u"Size"));
  ASSERT_NE(key.FindValue(u"size"), nullptr);
  EXPECT_EQ(key.FindValue(u"size")->name, u"Size");
  EXPECT_EQ(key.FindValue(u"Count"), nullptr);
  ASSERT_NE(key.FindValue(u"name"), nullptr);
  EXPECT_EQ(key.FindValue(u"name")->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(key.FindValue(u"")->name, u"");

  // A pointer that is no value of this key erases nothing.
  Value elsewhere = Named(u"Name");
  // It has the same name as a stored value, so erasing by name would take that one. The address
  // decides, and the default value, Name and Size remain.
  key.EraseValue(&elsewhere);
  EXPECT_EQ(key.values.size(), 3u);
}

// One backslash at the start and one at the end are allowed and dropped, so a lone backslash gives
// no names, like the empty path. Two in a row mean an empty name and make the path invalid
// wherever they stand.
TEST(RegistryTree, PathsSplitIntoNamesWithinTheLimits) {
  // Exactly the longest name allowed; the last case adds one k, for 256, and must fail.
  const std::u16string longest(255, u'k');
  struct Case {
    std::u16string path;
    bool valid;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"", true, {}},
      {u"\\", true, {}},
      {u"Software", true, {u"Software"}},
      {u"Software\\Microsoft", true, {u"Software", u"Microsoft"}},
      {u"\\Software\\Microsoft\\", true, {u"Software", u"Microsoft"}},
      {u"Software\\\\Microsoft", false, {}},
      {u"\\\\Software", false, {}},
      {u"Software\\\\", false, {}},
      {longest, true, {longest}},
      {longest + u"k", false, {}},
  };
  for (const Case& c : cases) {
    // The views own no text, so they are compared while the case's path is still there.
    std::vector<std::u16string_view> names;
    bool ok = registry::SplitPath(c.path, &names);
    EXPECT_EQ(ok, c.valid) << "path of " << c.path.size() << " characters";
    // On a refused path nothing is asked of what names holds.
    if (!ok || !c.valid) continue;
    ASSERT_EQ(names.size(), c.names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(std::u16string(names[i]), c.names[i]);
  }
}

// The path leaves out the root's own name, so the root's path is empty. Depth counts the steps up
// to the root: Shell, Microsoft, Software make 3.
TEST(RegistryTree, AKeyKnowsItsPathAndDepth) {
  registry::Tree tree;
  Key* root = tree.roots[1].get();
  auto a = Child(root, u"Software");
  auto b = Child(a.get(), u"Microsoft");
  auto c = Child(b.get(), u"Shell");
  EXPECT_EQ(registry::PathOf(root), u"");
  EXPECT_EQ(registry::PathOf(c.get()), u"Software\\Microsoft\\Shell");
  EXPECT_EQ(root->Depth(), 0u);
  EXPECT_EQ(c->Depth(), 3u);
}

// Handles, long names and short names must lead to the same index, since it selects the entry in
// Tree::roots. Unknown ones give -1, which callers have to test before indexing.
TEST(RegistryTree, ThePredefinedRootsByHandleAndByName) {
  EXPECT_EQ(registry::RootOfHandle(HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(registry::RootOfHandle(HKEY_CURRENT_USER), 1);
  EXPECT_EQ(registry::RootOfHandle(HKEY_CLASSES_ROOT), 2);
  EXPECT_EQ(registry::RootOfHandle(HKEY_USERS), 3);
  EXPECT_EQ(registry::RootOfHandle(nullptr), -1);
  EXPECT_EQ(registry::RootIndexByName(u"HKEY_LOCAL_MACHINE"), 0);
  EXPECT_EQ(registry::RootIndexByName(u"hkcu"), 1);
  EXPECT_EQ(registry::RootIndexByName(u"HKCR"), 2);
  EXPECT_EQ(registry::RootIndexByName(u"hkey_users"), 3);
  EXPECT_EQ(registry::RootIndexByName(u"HKU"), 3);
  EXPECT_EQ(registry::RootIndexByName(u"HKEY_CURRENT_CONFIG"), -1);
  EXPECT_EQ(registry::RootIndexByName(u""), -1);
  // Goes from index to handle and name and back, so a root added to one table but not to another
  // shows up here.
  for (int i = 0; i < registry::kRootCount; ++i) {
    EXPECT_EQ(registry::RootOfHandle(registry::RootHandle(i)), i);
    EXPECT_EQ(registry::RootIndexByName(registry::RootName(i)), i);
  }
}

TEST(RegistryTree, DeletingAKeyMarksEverythingBelowItAndLetsGo) {
  registry::Tree tree;
  auto soft = Child(tree.roots[0].get(), u"Software");
  auto app = Child(soft.get(), u"App");
  auto deep = Child(app.get(), u"Deep");
  app->AddValue(Named(u"Setting"));
  // An open handle keeps a record alive: it must see the deletion.
  std::weak_ptr<Key> appSeen = app;
  app.reset();

  // Works downward from soft: every key below is marked and unlinked, but the root above stays as
  // it was.
  soft->MarkDeleted();
  EXPECT_TRUE(soft->deleted);
  EXPECT_TRUE(deep->deleted);
  // App is destroyed while Deep lives on, so a parent pointer left in Deep would dangle.
  EXPECT_EQ(deep->parent, nullptr);
  EXPECT_TRUE(soft->subkeys.empty());
  EXPECT_EQ(soft->FindSubkey(u"App"), nullptr);
  EXPECT_TRUE(appSeen.expired()) << "the deleted key lets go of what was below it";
  EXPECT_FALSE(tree.roots[0]->deleted);

  tree.MarkAllDeleted();
  for (const auto& root : tree.roots) EXPECT_TRUE(root->deleted);
}

}  // namespace
