/*
 * Keeps one record for each entry path and turns the whole set to and from a line-based text. Load
 * reads the file and hands it to ParseMetadata, which fills a map sorted by path; Save sends that
 * map through FormatMetadata and swaps the result in by rename. Between the two, Created,
 * SetAttributes and Moved change records through Put, while Removed and Prune erase from the map
 * directly. All of them set dirty_, which Save clears on success. A record with number 0 and no
 * attributes equals no record, and both the parser and Put refuse to store one.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "files/metadata.h"

namespace files {
namespace {

constexpr std::string_view kHeader = "halyard-attributes 1";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(std::string_view in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '%') {
      // A raw control byte or DEL is refused, so what Escape writes is the one accepted form for
      // them.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
      out->push_back(c);
      continue;
    }
    // The '%' needs two more characters: "%4" at the end fails, while "%0A" gives 0 * 16 + 10, a
    // newline. The loop's own ++i steps over the third character.
    if (in.size() - i < 3) return false;
    int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

void Escape(const std::string& in, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : in) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
    // count as below 0x20 and index kHex out of range.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '%') {
      out->push_back('%');
      out->push_back(kHex[u >> 4]);
      out->push_back(kHex[u & 15]);
    } else {
      out->push_back(c);
    }
  }
}

// A key is a relative path of non-empty components other than "." and "..".
bool ValidKey(const std::string& key) {
  if (key.empty()) return false;
  size_t start = 0;
  // Runs one step past the last character so that the end closes a component as '/' does. "a/"
  // therefore fails on the empty part after the slash, as "/a" and "a//b" do on theirs.
  for (size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && key[i] != '/') {
      if (key[i] == '\0') return false;
      continue;
    }
    std::string_view part(key.data() + start, i - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = i + 1;
  }
  return true;
}

bool ParseLine(std::string_view line, std::string* key, EntryMeta* m) {
  size_t sp1 = line.find(' ');
  // The largest 64-bit number has 20 digits; the loop below catches the 20-digit values that are
  // still too big.
  if (sp1 == std::string_view::npos || sp1 == 0 || sp1 > 20) return false;
  uint64_t seq = 0;
  for (size_t i = 0; i < sp1; ++i) {
    char c = line[i];
    if (c < '0' || c > '9') return false;
    uint64_t next = seq * 10 + static_cast<uint64_t>(c - '0');
    // A wrapped product no longer divides back: 1844674407370955161 followed by 6 is 2^64, which
    // wraps to 0, and 0 / 10 is not the old value.
    if (next / 10 != seq) return false;  // overflow
    seq = next;
  }
  // Only the first two spaces split the line, so the path may hold spaces of its own.
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return false;
  std::string_view attrs = line.substr(sp1 + 1, sp2 - sp1 - 1);
  m->seq = seq;
  if (attrs == "-") {
    m->hasAttrs = false;
    m->attrs = 0;
  } else {
    if (attrs.size() != 8) return false;
    DWORD v = 0;
    for (char c : attrs) {
      int d = HexDigit(c);
      if (d < 0) return false;
      v = (v << 4) | static_cast<DWORD>(d);
    }
    m->hasAttrs = true;
    m->attrs = v;
  }
  if (!Unescape(line.substr(sp2 + 1), key)) return false;
  return ValidKey(*key);
}

// The '/' test keeps "ab" from counting as below "a". The size test comes first so that the index
// stays in range.
bool IsBelow(const std::string& key, const std::string& rel) {
  return key.size() > rel.size() && key[rel.size()] == '/' && key.compare(0, rel.size(), rel) == 0;
}

}  // namespace

std::string JoinRel(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

void ParseMetadata(std::string_view text, MetaMap* out, int* badLines) {
  out->clear();
  *badLines = 0;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      // A first line that is not the header is counted and then still tried as a record, so a file
      // that lost only its header keeps its first entry.
      if (line != kHeader) ++*badLines;
      if (line == kHeader) continue;
    }
    if (line.empty()) continue;
    std::string key;
    EntryMeta m;
    if (!ParseLine(line, &key, &m)) {
      ++*badLines;
      continue;
    }
    // When a path occurs twice, the later stored record replaces the earlier one.
    if (m.seq == 0 && !m.hasAttrs) continue;  // says nothing
    (*out)[key] = m;
  }
}

std::string FormatMetadata(const MetaMap& map) {
  std::string out(kHeader);
  out.push_back('\n');
  // The longest prefix is 20 digits, 8 hex digits, two spaces and the terminator, 31 bytes; the
  // path goes through Escape and not through this buffer.
  char buf[48];
  for (const auto& [key, m] : map) {
    if (m.hasAttrs)
      std::snprintf(buf, sizeof buf, "%llu %08X ", static_cast<unsigned long long>(m.seq),
                    static_cast<unsigned>(m.attrs));
    else
      std::snprintf(buf, sizeof buf, "%llu - ", static_cast<unsigned long long>(m.seq));
    out += buf;
    Escape(key, &out);
    out.push_back('\n');
  }
  return out;
}

// ---------------------------------------------------------------- store

MetaStore::LoadResult MetaStore::Load(const std::string& file, int* badLines) {
  // Clearing first means that a failed load leaves an empty store, and file_ is set before the
  // open so that Save can create a missing file.
  Clear();
  file_ = file;
  *badLines = 0;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return LoadResult::Unreadable;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  ParseMetadata(text, &map_, badLines);
  // New numbers must sort after the stored ones: with 3 and 7 on file the next entry gets 8.
  for (const auto& [key, m] : map_)
    if (m.seq >= nextSeq_) nextSeq_ = m.seq + 1;
  return *badLines ? LoadResult::Malformed : LoadResult::Loaded;
}

void MetaStore::Clear() {
  map_.clear();
  nextSeq_ = 1;
  dirty_ = false;
}

// The pointer leads into the map and holds until that record is erased.
const EntryMeta* MetaStore::Find(const std::string& rel) const {
  auto it = map_.find(rel);
  return it == map_.end() ? nullptr : &it->second;
}

void MetaStore::Put(const std::string& rel, const EntryMeta& m) {
  if (m.seq == 0 && !m.hasAttrs)
    map_.erase(rel);
  else
    map_[rel] = m;
  dirty_ = true;
}

void MetaStore::Created(const std::string& rel, bool hasAttrs, DWORD attrs) {
  EntryMeta m;
  m.seq = nextSeq_++;
  m.hasAttrs = hasAttrs;
  m.attrs = hasAttrs ? attrs : 0;
  Put(rel, m);
}

void MetaStore::SetAttributes(const std::string& rel, bool hasAttrs, DWORD attrs) {
  EntryMeta m;
  // Starts from a copy of the old record to keep its number. An entry without one has number 0, so
  // giving it default attributes stores nothing.
  if (const EntryMeta* old = Find(rel)) m = *old;
  m.hasAttrs = hasAttrs;
  m.attrs = hasAttrs ? attrs : 0;
  Put(rel, m);
}

void MetaStore::Removed(const std::string& rel) {
  map_.erase(rel);
  // The search starts at "a/" and not after "a", because "a.txt" sorts between "a" and "a/b" and
  // would end the loop too early.
  auto it = map_.lower_bound(rel + "/");
  while (it != map_.end() && IsBelow(it->first, rel)) it = map_.erase(it);
  dirty_ = true;
}

void MetaStore::Moved(const std::string& from, const std::string& to, bool keepPlace) {
  if (from == to) return;
  // The records are copied out under their new names first, since Removed erases them. Moving "a"
  // to "b/c" turns "a/x" into "b/c/x".
  std::vector<std::pair<std::string, EntryMeta>> moved;
  if (const EntryMeta* m = Find(from)) moved.emplace_back(to, *m);
  for (auto it = map_.lower_bound(from + "/"); it != map_.end() && IsBelow(it->first, from); ++it)
    moved.emplace_back(to + it->first.substr(from.size()), it->second);
  Removed(from);
  // Whatever stood at the new name before is gone on the host.
  Removed(to);
  EntryMeta top;
  bool haveTop = false;
  for (auto& [key, m] : moved) {
    if (key == to) {
      top = m;
      haveTop = true;
    } else {
      map_[key] = m;
    }
  }
  if (!haveTop) top = EntryMeta{};
  // Only the moved entry gets a new number; those below it keep theirs, as their order within
  // their own folder has not changed.
  if (!keepPlace) top.seq = nextSeq_++;
  Put(to, top);
}

void MetaStore::Prune(const std::function<bool(const std::string&)>& exists) {
  for (auto it = map_.begin(); it != map_.end();) {
    if (exists(it->first)) {
      ++it;
    } else {
      it = map_.erase(it);
      dirty_ = true;
    }
  }
}

bool MetaStore::Save() {
  // Nothing has named a file until Load has run.
  if (file_.empty()) return false;
  std::string text = FormatMetadata(map_);
  std::string tmp = file_ + ".new";
  // Never through a link planted at the temporary name: removed first, then
  // made exclusively.
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  // A write may take only part of the text, so the loop goes on from what was done.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The close is checked before the rename because it can report a late write error; the old file
  // then stays in place. On failure dirty_ keeps its value, so a later save tries again.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), file_.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace files
