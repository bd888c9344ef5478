// A set of pixels kept as disjoint rectangles: update regions and the
// visible parts of windows. Small on purpose; the window manager never
// holds more than a few dozen rectangles per window.
#pragma once
#include <vector>

#include <windows.h>

namespace user {

inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

inline RECT Offset(RECT r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) { Add(r); }

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  void Clear() { rects_.clear(); }

  RECT Bounds() const {
    if (rects_.empty()) return RECT{0, 0, 0, 0};
    RECT b = rects_[0];
    for (const RECT& r : rects_) {
      if (r.left < b.left) b.left = r.left;
      if (r.top < b.top) b.top = r.top;
      if (r.right > b.right) b.right = r.right;
      if (r.bottom > b.bottom) b.bottom = r.bottom;
    }
    return b;
  }

  void Add(const RECT& r) {
    if (RectEmpty(r)) return;
    std::vector<RECT> pieces{r};
    for (const RECT& have : rects_) {
      std::vector<RECT> next;
      for (const RECT& p : pieces) Cut(p, have, &next);
      pieces.swap(next);
      if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
  }
  void Add(const Region& other) {
    for (const RECT& r : other.rects_) Add(r);
  }

  void Subtract(const RECT& r) {
    if (RectEmpty(r) || rects_.empty()) return;
    std::vector<RECT> next;
    for (const RECT& have : rects_) Cut(have, r, &next);
    rects_.swap(next);
  }
  void Subtract(const Region& other) {
    for (const RECT& r : other.rects_) Subtract(r);
  }

  void Intersect(const RECT& clip) {
    std::vector<RECT> next;
    for (const RECT& have : rects_) {
      RECT i = Intersection(have, clip);
      if (!RectEmpty(i)) next.push_back(i);
    }
    rects_.swap(next);
  }
  void Intersect(const Region& other) {
    Region out;
    for (const RECT& a : rects_)
      for (const RECT& b : other.rects_) {
        RECT i = Intersection(a, b);
        if (!RectEmpty(i)) out.rects_.push_back(i);  // pieces of disjoint sets stay disjoint
      }
    rects_.swap(out.rects_);
  }

  void Move(LONG dx, LONG dy) {
    for (RECT& r : rects_) r = Offset(r, dx, dy);
  }

  // An update region may be coarsened: painting a little more is harmless,
  // an unbounded list of slivers is not.
  void Coarsen(size_t limit) {
    if (rects_.size() > limit) {
      RECT b = Bounds();
      rects_.assign(1, b);
    }
  }

 private:
  // Appends the parts of a that lie outside b.
  static void Cut(const RECT& a, const RECT& b, std::vector<RECT>* out) {
    RECT i = Intersection(a, b);
    if (RectEmpty(i)) {
      out->push_back(a);
      return;
    }
    if (a.top < i.top) out->push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out->push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out->push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out->push_back(RECT{i.right, i.top, a.right, i.bottom});
  }

  std::vector<RECT> rects_;
};

}  // namespace user
