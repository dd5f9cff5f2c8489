/*
 * Turns a CefListValue tree into a flat byte string and back. Each value is one type byte followed
 * by its payload: a byte for a boolean, four bytes for an int, the raw bytes of a double, and a
 * four-byte length plus the bytes for strings and binaries. Lists and dictionaries are a four-byte
 * count followed by their elements, and each dictionary entry starts with a length-prefixed key.
 * Numbers are copied in host byte order, so both ends must share it. Reader walks the same layout,
 * checks every read against the bytes left, and rejects the whole input at the first mismatch, at
 * too deep nesting, or at trailing bytes.
 */
#include "platform/cef/sim/value_serializer.h"

#include <cstdint>
#include <cstring>

#include "platform/cef/cef_logging.h"

namespace cef_sim {

namespace {

// Value, List and Dictionary share this limit. Each nested list or dictionary raises depth by one,
// and any depth above 64 fails the read instead of recursing further.
constexpr int kMaxDepth = 64;

void PutU32(std::string& out, uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

void PutBytes(std::string& out, const void* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  out.append(static_cast<const char*>(data), size);
}

void PutList(std::string& out, CefRefPtr<CefListValue> list);
void PutDictionary(std::string& out, CefRefPtr<CefDictionaryValue> dict);

void PutValue(std::string& out, CefRefPtr<CefValue> value) {
  // A null CefValue is written as a VTYPE_NULL byte with no payload.
  const CefValueType type = value ? value->GetType() : VTYPE_NULL;
  // The type is stored in a single byte.
  out += static_cast<char>(type);
  switch (type) {
    case VTYPE_BOOL: out += value->GetBool() ? '\1' : '\0'; break;
    // Ints are written as their uint32 bits, and Reader casts them back, so -1 round-trips.
    case VTYPE_INT: PutU32(out, static_cast<uint32_t>(value->GetInt())); break;
    case VTYPE_DOUBLE: {
      double d = value->GetDouble();
      out.append(reinterpret_cast<const char*>(&d), sizeof(d));
      break;
    }
    case VTYPE_STRING: {
      const std::string s = value->GetString().ToString();
      PutBytes(out, s.data(), s.size());
      break;
    }
    case VTYPE_BINARY: {
      auto binary = value->GetBinary();
      PutBytes(out, binary->GetRawData(), binary->GetSize());
      break;
    }
    case VTYPE_DICTIONARY: PutDictionary(out, value->GetDictionary()); break;
    case VTYPE_LIST: PutList(out, value->GetList()); break;
    // Other types write only their type byte. Reader has no case for them and rejects the input,
    // except VTYPE_NULL.
    default: break;
  }
}

void PutList(std::string& out, CefRefPtr<CefListValue> list) {
  const size_t size = list->GetSize();
  PutU32(out, static_cast<uint32_t>(size));
  for (size_t i = 0; i < size; ++i) PutValue(out, list->GetValue(i));
}

void PutDictionary(std::string& out, CefRefPtr<CefDictionaryValue> dict) {
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  PutU32(out, static_cast<uint32_t>(keys.size()));
  for (const auto& key : keys) {
    const std::string k = key.ToString();
    PutBytes(out, k.data(), k.size());
    PutValue(out, dict->GetValue(key));
  }
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  bool U32(uint32_t& v) {
    // Subtracting before comparing keeps the check from overflowing. pos_ never passes size, so
    // the difference is always the number of bytes left.
    if (bytes_.size() - pos_ < 4) return false;
    std::memcpy(&v, bytes_.data() + pos_, 4);
    pos_ += 4;
    return true;
  }
  bool Bytes(std::string& s) {
    uint32_t n;
    // The length is checked against the bytes left before any copy, so an oversized length cannot
    // make assign read past the end.
    if (!U32(n) || bytes_.size() - pos_ < n) return false;
    s.assign(bytes_, pos_, n);
    pos_ += n;
    return true;
  }
  bool Byte(unsigned char& c) {
    if (pos_ >= bytes_.size()) return false;
    c = static_cast<unsigned char>(bytes_[pos_++]);
    return true;
  }
  bool Double(double& d) {
    if (bytes_.size() - pos_ < sizeof(d)) return false;
    std::memcpy(&d, bytes_.data() + pos_, sizeof(d));
    pos_ += sizeof(d);
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  CefRefPtr<CefValue> Value(int depth) {
    unsigned char type;
    if (depth > kMaxDepth || !Byte(type)) return nullptr;
    CefRefPtr<CefValue> value = CefValue::Create();
    switch (type) {
      case VTYPE_NULL: return value;
      case VTYPE_BOOL: {
        unsigned char b;
        // Only 0 and 1 are accepted for a boolean.
        if (!Byte(b) || b > 1) return nullptr;
        value->SetBool(b == 1);
        return value;
      }
      case VTYPE_INT: {
        uint32_t v;
        if (!U32(v)) return nullptr;
        value->SetInt(static_cast<int>(v));
        return value;
      }
      case VTYPE_DOUBLE: {
        double d;
        if (!Double(d)) return nullptr;
        value->SetDouble(d);
        return value;
      }
      case VTYPE_STRING: {
        std::string s;
        if (!Bytes(s)) return nullptr;
        value->SetString(s);
        return value;
      }
      case VTYPE_BINARY: {
        std::string s;
        // A zero-length binary payload is refused.
        if (!Bytes(s) || s.empty()) return nullptr;
        value->SetBinary(CefBinaryValue::Create(s.data(), s.size()));
        return value;
      }
      case VTYPE_DICTIONARY: {
        auto dict = Dictionary(depth + 1);
        if (!dict) return nullptr;
        value->SetDictionary(dict);
        return value;
      }
      case VTYPE_LIST: {
        auto list = List(depth + 1);
        if (!list) return nullptr;
        value->SetList(list);
        return value;
      }
    }
    // An unknown type byte fails the read.
    return nullptr;
  }

  CefRefPtr<CefListValue> List(int depth) {
    uint32_t n;
    // Each element takes at least one byte, so a count larger than the bytes left cannot be valid.
    // Rejecting it here avoids looping over a count such as 4 billion.
    if (depth > kMaxDepth || !U32(n) || n > bytes_.size() - pos_) return nullptr;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    for (uint32_t i = 0; i < n; ++i) {
      auto v = Value(depth);
      if (!v) return nullptr;
      list->SetValue(i, v);
    }
    return list;
  }

  CefRefPtr<CefDictionaryValue> Dictionary(int depth) {
    uint32_t n;
    if (depth > kMaxDepth || !U32(n) || n > bytes_.size() - pos_) return nullptr;
    CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
    for (uint32_t i = 0; i < n; ++i) {
      std::string key;
      if (!Bytes(key)) return nullptr;
      auto v = Value(depth);
      if (!v) return nullptr;
      dict->SetValue(key, v);
    }
    return dict;
  }

 private:
  // A reference, so the Reader must not outlive the string it was given.
  const std::string& bytes_;
  size_t pos_ = 0;
};

}  // namespace

std::string SerializeList(CefRefPtr<CefListValue> list) {
  std::string out;
  // A null list is written as a count of 0, which DeserializeList reads back as an empty, non-null
  // list.
  if (list) PutList(out, list);
  else PutU32(out, 0);
  return out;
}

CefRefPtr<CefListValue> DeserializeList(const std::string& bytes) {
  Reader reader(bytes);
  CefRefPtr<CefListValue> list = reader.List(0);
  // Trailing bytes after a complete list also count as malformed.
  if (!list || !reader.AtEnd()) {
    LOG(ERROR) << "Malformed serialized value list of " << bytes.size() << " bytes";
    return nullptr;
  }
  return list;
}

}  // namespace cef_sim
