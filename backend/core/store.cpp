/*
 * Holds the in-memory Store and the field encoding shared by stored records. MemoryStore keeps
 * each record's data in a std::map keyed by the numeric kind and the key. Because of that key,
 * load and range walk records in kind order, then key order. write applies a list of additions and
 * erasures to the same map. encodeFields and decodeFields turn a field list into one
 * '|'-terminated text and back, and paddedNumber makes zero-padded numeric keys.
 */
#include "backend/core/store.h"

#include <cstdio>

namespace backend {

void MemoryStore::load(const std::function<void(const StoredRecord&)>& each) {
  for (const auto& [key, data] : records_) {
    StoredRecord r;
    r.kind = static_cast<RecordKind>(key.first);
    r.key = key.second;
    r.data = data;
    each(r);
  }
}

// Records apply in list order, so a later record with the same key wins. Erasing an absent key
// does nothing. The error text is left untouched, and every call returns true and counts as a
// write, even with an empty list.
bool MemoryStore::write(const std::vector<StoredRecord>& records, std::string*) {
  for (const StoredRecord& r : records) {
    const auto key = std::make_pair(static_cast<int>(r.kind), r.key);
    if (r.erase) {
      records_.erase(key);
    } else {
      records_[key] = r.data;
    }
  }
  ++writes_;
  return true;
}

std::vector<StoredRecord> MemoryStore::range(RecordKind kind, const std::string& from,
                                             const std::string& to, int limit) {
  std::vector<StoredRecord> out;
  const int k = static_cast<int>(kind);
  // Starts at the first key of this kind not below from. It stops at the next kind, at a key not
  // below to, or at limit results. A limit of zero or less returns nothing.
  for (auto it = records_.lower_bound({k, from});
       it != records_.end() && it->first.first == k && it->first.second < to &&
       static_cast<int>(out.size()) < limit;
       ++it) {
    out.push_back({kind, it->first.second, it->second, false});
  }
  return out;
}

// Every field is followed by '|', so {"a|b", ""} encodes as a\pb||. The backslash is escaped
// first, so escapes cannot be confused with text.
std::string encodeFields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) {
    for (char c : f) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '|': out += "\\p"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
      }
    }
    out += '|';
  }
  return out;
}

std::vector<std::string> decodeFields(const std::string& text) {
  std::vector<std::string> fields;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') {
      fields.push_back(std::move(current));
      current.clear();
    } else if (c == '\\' && i + 1 < text.size()) {
      const char e = text[++i];
      current += e == 'p' ? '|' : e == 'n' ? '\n' : e == '0' ? '\0' : e;
    } else {
      current += c;
    }
  }
  // Text after the last '|' is kept only when non-empty. Since encodeFields always ends in '|', an
  // empty last field still round-trips.
  if (!current.empty()) fields.push_back(std::move(current));
  return fields;
}

std::string paddedNumber(int64_t n, int width) {
  char text[32];
  // Zero-pads to width, for example (42, 8) gives 00000042. A longer number prints in full.
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(n));
  return text;
}

}  // namespace backend
