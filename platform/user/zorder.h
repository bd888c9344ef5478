// The stacking order of the top-level windows: three bands, each listed
// from the top. Popup menus stand above everything, the topmost band above
// the normal one. Only the order lives here; the window record knows the rest.
#pragma once
#include <algorithm>
#include <array>
#include <vector>

#include <windows.h>

namespace user {

enum class Band : int { Menu = 0, Topmost = 1, Normal = 2 };

class ZOrder {
 public:
  void Clear() {
    for (auto& b : bands_) b.clear();
  }

  bool Contains(HWND w) const { return Find(w, nullptr, nullptr); }

  Band BandOf(HWND w) const {
    int band = 2;
    Find(w, &band, nullptr);
    return static_cast<Band>(band);
  }

  void Remove(HWND w) {
    for (auto& b : bands_) b.erase(std::remove(b.begin(), b.end(), w), b.end());
  }

  void InsertTop(HWND w, Band band) {
    Remove(w);
    auto& b = bands_[Index(band)];
    b.insert(b.begin(), w);
  }
  void InsertBottom(HWND w, Band band) {
    Remove(w);
    bands_[Index(band)].push_back(w);
  }
  // Directly below `after`, in after's band.
  void InsertBelow(HWND w, HWND after) {
    if (w == after) return;
    Remove(w);
    int band = 2;
    size_t pos = 0;
    if (!Find(after, &band, &pos)) {
      bands_[2].insert(bands_[2].begin(), w);
      return;
    }
    auto& b = bands_[band];
    b.insert(b.begin() + static_cast<long>(pos) + 1, w);
  }
  // Puts a group at the top of a band, first element highest.
  void InsertGroupTop(const std::vector<HWND>& group, Band band) {
    for (HWND w : group) Remove(w);
    auto& b = bands_[Index(band)];
    b.insert(b.begin(), group.begin(), group.end());
  }

  // Every window, highest first.
  std::vector<HWND> TopToBottom() const {
    std::vector<HWND> out;
    for (const auto& b : bands_) out.insert(out.end(), b.begin(), b.end());
    return out;
  }
  const std::vector<HWND>& InBand(Band band) const { return bands_[Index(band)]; }

 private:
  static int Index(Band b) { return static_cast<int>(b); }
  bool Find(HWND w, int* band, size_t* pos) const {
    for (int i = 0; i < 3; ++i) {
      auto it = std::find(bands_[i].begin(), bands_[i].end(), w);
      if (it != bands_[i].end()) {
        if (band) *band = i;
        if (pos) *pos = static_cast<size_t>(it - bands_[i].begin());
        return true;
      }
    }
    return false;
  }

  std::array<std::vector<HWND>, 3> bands_;
};

}  // namespace user
