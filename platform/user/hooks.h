// The lists behind user.h's Add.../Remove... pairs: hooks other components
// add and take away again by id. They are called newest first, each from a
// copy of the list, so a hook may add or remove hooks while it runs. Ids
// are never used twice, not even after Init has forgotten every hook, so
// a component that removes a hook of an earlier boot removes nothing else.
#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace user {

template <class Signature>
class HookList {
 public:
  using Hook = std::function<Signature>;

  int Add(Hook hook) {
    int id = NextId()++;
    hooks_.insert(hooks_.begin(), {id, std::move(hook)});
    return id;
  }
  void Remove(int id) {
    std::erase_if(hooks_, [id](const auto& entry) { return entry.first == id; });
  }
  void Clear() { hooks_.clear(); }

  // Calls every hook, newest first.
  template <class... Args>
  void CallAll(Args&&... args) const {
    for (const Hook& hook : Snapshot()) hook(args...);
  }
  // Asks the hooks newest first until one answers true.
  template <class... Args>
  bool AskUntilTaken(Args&&... args) const {
    for (const Hook& hook : Snapshot())
      if (hook(args...)) return true;
    return false;
  }

 private:
  std::vector<Hook> Snapshot() const {
    std::vector<Hook> copy;
    copy.reserve(hooks_.size());
    for (const auto& entry : hooks_) copy.push_back(entry.second);
    return copy;
  }
  static int& NextId() {
    static int next = 1;
    return next;
  }

  std::vector<std::pair<int, Hook>> hooks_;  // newest first
};

}  // namespace user
