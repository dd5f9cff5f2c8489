/*
 * Implements the engine's value types in memory: ValueImpl holds one tagged Content, BinaryImpl a
 * byte vector, DictionaryImpl a key-sorted map and ListImpl a vector, and both containers store
 * each child as its own ValueImpl. Setters copy what they are given. Containers and binaries are
 * copied deeply through CopyContent. Getters hand back the stored child object, so changes made
 * through a gotten dictionary or list reach the container. Equality follows the same shape through
 * ContentEqual, which defers to each child's IsEqual. The Create factories at the end are the only
 * way to make these objects from outside this file.
 */
#include "platform/cef/cef_values.h"

#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

class ValueImpl;
class BinaryImpl;
class DictionaryImpl;
class ListImpl;

// The content of one value. Containers hold their children as CefValue objects, so getting a
// child list or dictionary hands out the stored object.
using Content = std::variant<std::monostate,  // null
                             bool, int, double, CefString, CefRefPtr<CefBinaryValue>,
                             CefRefPtr<CefDictionaryValue>, CefRefPtr<CefListValue>>;

// Maps the variant's alternative index to the engine type, so the cases must follow the order of
// Content's alternatives; for example a CefString sits at index 4 and reads as VTYPE_STRING.
// Reordering Content without this switch would misreport every type after the change.
CefValueType TypeOf(const Content& c) {
  switch (c.index()) {
    case 0: return VTYPE_NULL;
    case 1: return VTYPE_BOOL;
    case 2: return VTYPE_INT;
    case 3: return VTYPE_DOUBLE;
    case 4: return VTYPE_STRING;
    case 5: return VTYPE_BINARY;
    case 6: return VTYPE_DICTIONARY;
    case 7: return VTYPE_LIST;
  }
  return VTYPE_INVALID;
}

Content CopyContent(const Content& c);
bool ContentEqual(const Content& a, const Content& b);

class ValueImpl : public CefValue {
 public:
  ValueImpl() = default;
  explicit ValueImpl(Content content) : content_(std::move(content)) {}

  const Content& content() const { return content_; }

  // A value here never belongs to a parent and cannot be detached, so it always reports valid,
  // unowned and writable.
  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return false; }
  bool IsSame(CefRefPtr<CefValue> that) override { return that.get() == this; }
  // Compares content, not identity: two values holding equal strings, or dictionaries with equal
  // entries, are equal though IsSame is false. A null argument gives false.
  bool IsEqual(CefRefPtr<CefValue> that) override {
    auto* other = static_cast<ValueImpl*>(that.get());
    return other && ContentEqual(content_, other->content_);
  }
  // The copy is deep for binaries, dictionaries and lists, so changing it leaves this value alone.
  CefRefPtr<CefValue> Copy() override { return new ValueImpl(CopyContent(content_)); }

  CefValueType GetType() override { return TypeOf(content_); }
  bool GetBool() override { return Get<bool>(false); }
  int GetInt() override { return Get<int>(0); }
  // An int also reads as a double: after SetInt(3), GetDouble gives 3.0, while after
  // SetDouble(2.5) GetInt gives the fallback 0.
  double GetDouble() override {
    if (auto* i = std::get_if<int>(&content_)) return *i;
    return Get<double>(0.0);
  }
  CefString GetString() override { return Get<CefString>(CefString()); }
  CefRefPtr<CefBinaryValue> GetBinary() override { return Get<CefRefPtr<CefBinaryValue>>(nullptr); }
  CefRefPtr<CefDictionaryValue> GetDictionary() override {
    return Get<CefRefPtr<CefDictionaryValue>>(nullptr);
  }
  CefRefPtr<CefListValue> GetList() override { return Get<CefRefPtr<CefListValue>>(nullptr); }

  bool SetNull() override { return Set(std::monostate()); }
  bool SetBool(bool value) override { return Set(value); }
  bool SetInt(int value) override { return Set(value); }
  bool SetDouble(double value) override { return Set(value); }
  bool SetString(const CefString& value) override { return Set(value); }
  // A null argument is refused with false and leaves the content as it was; otherwise a copy is
  // stored, so later changes to the argument do not show here.
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override {
    return value && Set(CefRefPtr<CefBinaryValue>(value->Copy()));
  }
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override {
    return value && Set(CefRefPtr<CefDictionaryValue>(value->Copy(false)));
  }
  bool SetList(CefRefPtr<CefListValue> value) override {
    return value && Set(CefRefPtr<CefListValue>(value->Copy()));
  }

 private:
  // Returns the stored alternative only when it is exactly T; any other type, null included, gives
  // the fallback, so GetBool on a string gives false.
  template <class T>
  T Get(T fallback) {
    if (auto* v = std::get_if<T>(&content_)) return *v;
    return fallback;
  }
  // Replaces the whole content, releasing any previous child container reference; it cannot fail.
  bool Set(Content content) {
    content_ = std::move(content);
    return true;
  }

  Content content_;
  IMPLEMENT_REFCOUNTING(ValueImpl);
};

// Nothing here writes to bytes_ after construction, so the size and data stay as they were
// created.
class BinaryImpl : public CefBinaryValue {
 public:
  explicit BinaryImpl(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsSame(CefRefPtr<CefBinaryValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override {
    auto* other = static_cast<BinaryImpl*>(that.get());
    return other && other->bytes_ == bytes_;
  }
  CefRefPtr<CefBinaryValue> Copy() override { return new BinaryImpl(bytes_); }
  // Points into the vector, so the pointer is usable only while this object lives.
  const void* GetRawData() override { return bytes_.data(); }
  size_t GetSize() override { return bytes_.size(); }
  // Copies at most buffer_size bytes from data_offset on and returns the count: with 10 bytes,
  // offset 8 and a 5-byte buffer, n = min(5, 10 - 8) = 2. A null buffer or an offset at or past
  // the end copies nothing and returns 0.
  size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) override {
    if (!buffer || data_offset >= bytes_.size()) return 0;
    size_t n = std::min(buffer_size, bytes_.size() - data_offset);
    std::memcpy(buffer, bytes_.data() + data_offset, n);
    return n;
  }

 private:
  std::vector<unsigned char> bytes_;
  IMPLEMENT_REFCOUNTING(BinaryImpl);
};

// Wraps content in a fresh ValueImpl, so each child a container stores is a new object of its own.
CefRefPtr<CefValue> NewValue(Content content) { return new ValueImpl(std::move(content)); }

// Deep copies used when a binary, dictionary or list is handed to a setter; the argument must not
// be null, which the setters check first. The dictionary copy keeps empty children.
Content BinaryContent(CefRefPtr<CefBinaryValue> v) { return CefRefPtr<CefBinaryValue>(v->Copy()); }
Content DictionaryContent(CefRefPtr<CefDictionaryValue> v) {
  return CefRefPtr<CefDictionaryValue>(v->Copy(false));
}
Content ListContent(CefRefPtr<CefListValue> v) { return CefRefPtr<CefListValue>(v->Copy()); }

// A null pointer reads as null content through a static, so comparisons treat a missing child like
// a stored null.
const Content& ContentOf(const CefRefPtr<CefValue>& v) {
  static const Content kNull;
  return v ? static_cast<ValueImpl*>(v.get())->content() : kNull;
}

// Shared getters of the two containers, over a child value (null when missing).
struct ChildReader {
  CefRefPtr<CefValue> child;
  // A missing child reads as VTYPE_INVALID, unlike a stored null, whose GetType gives VTYPE_NULL;
  // the other getters give false, 0, 0.0, an empty string or nullptr.
  CefValueType Type() const { return child ? child->GetType() : VTYPE_INVALID; }
  bool Bool() const { return child && child->GetBool(); }
  int Int() const { return child ? child->GetInt() : 0; }
  double Double() const { return child ? child->GetDouble() : 0.0; }
  CefString String() const { return child ? child->GetString() : CefString(); }
  CefRefPtr<CefBinaryValue> Binary() const { return child ? child->GetBinary() : nullptr; }
  CefRefPtr<CefDictionaryValue> Dictionary() const {
    return child ? child->GetDictionary() : nullptr;
  }
  CefRefPtr<CefListValue> List() const { return child ? child->GetList() : nullptr; }
};

// Entries are keyed by the key's std::string form in a std::map, so keys come out sorted and
// setting an existing key replaces its value.
class DictionaryImpl : public CefDictionaryValue {
 public:
  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return false; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override { return that.get() == this; }
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override {
    auto* other = static_cast<DictionaryImpl*>(that.get());
    if (!other || other->map_.size() != map_.size()) return false;
    // Both maps are sorted by key and have the same size, so walking them in step pairs entries at
    // the same position: {a:1, b:2} against {a:1, c:2} fails at the second pair on the key.
    for (auto a = map_.begin(), b = other->map_.begin(); a != map_.end(); ++a, ++b) {
      if (a->first != b->first || !ContentEqual(ContentOf(a->second), ContentOf(b->second)))
        return false;
    }
    return true;
  }
  // Deep copy of every entry. With exclude_empty_children only the direct children are tested: an
  // empty dictionary or list right under this one is skipped, while deeper children are copied
  // whole through their own Copy.
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override {
    CefRefPtr<DictionaryImpl> copy(new DictionaryImpl());
    for (const auto& [key, value] : map_) {
      if (exclude_empty_children) {
        auto d = value->GetDictionary();
        auto l = value->GetList();
        if ((d && d->GetSize() == 0) || (l && l->GetSize() == 0)) continue;
      }
      copy->map_[key] = value->Copy();
    }
    return copy.get();
  }

  size_t GetSize() override { return map_.size(); }
  bool Clear() override {
    map_.clear();
    return true;
  }
  bool HasKey(const CefString& key) override { return map_.count(key.ToString()) > 0; }
  // The list is emptied first, so it ends up holding exactly this dictionary's keys, in sorted
  // order.
  bool GetKeys(KeyList& keys) override {
    keys.clear();
    for (const auto& entry : map_) keys.emplace_back(entry.first);
    return true;
  }
  // False when the key was absent.
  bool Remove(const CefString& key) override { return map_.erase(key.ToString()) > 0; }

  CefValueType GetType(const CefString& key) override { return At(key).Type(); }
  // Hands out the stored child itself, not a copy, or null when the key is missing.
  CefRefPtr<CefValue> GetValue(const CefString& key) override { return At(key).child; }
  bool GetBool(const CefString& key) override { return At(key).Bool(); }
  int GetInt(const CefString& key) override { return At(key).Int(); }
  double GetDouble(const CefString& key) override { return At(key).Double(); }
  CefString GetString(const CefString& key) override { return At(key).String(); }
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override { return At(key).Binary(); }
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override {
    return At(key).Dictionary();
  }
  CefRefPtr<CefListValue> GetList(const CefString& key) override { return At(key).List(); }

  // Stores a fresh value holding a copy of the argument's content, so the dictionary never shares
  // the caller's object; a null argument is refused.
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override {
    return value && Put(key, CopyContent(ContentOf(value)));
  }
  bool SetNull(const CefString& key) override { return Put(key, std::monostate()); }
  bool SetBool(const CefString& key, bool value) override { return Put(key, value); }
  bool SetInt(const CefString& key, int value) override { return Put(key, value); }
  bool SetDouble(const CefString& key, double value) override { return Put(key, value); }
  bool SetString(const CefString& key, const CefString& value) override { return Put(key, value); }
  bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value) override {
    return value && Put(key, BinaryContent(value));
  }
  bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value) override {
    return value && Put(key, DictionaryContent(value));
  }
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override {
    return value && Put(key, ListContent(value));
  }

 private:
  // A missing key gives a reader over null, which the getters turn into their defaults.
  ChildReader At(const CefString& key) {
    auto it = map_.find(key.ToString());
    return {it == map_.end() ? nullptr : it->second};
  }
  // Inserts or overwrites. The old child is released by this map but stays alive for anyone still
  // holding a reference to it.
  bool Put(const CefString& key, Content content) {
    map_[key.ToString()] = NewValue(std::move(content));
    return true;
  }

  std::map<std::string, CefRefPtr<CefValue>> map_;
  IMPLEMENT_REFCOUNTING(DictionaryImpl);
};

// Children are kept in index order; writing past the end first grows the list with null values.
class ListImpl : public CefListValue {
 public:
  bool IsValid() override { return true; }
  bool IsOwned() override { return false; }
  bool IsReadOnly() override { return false; }
  bool IsSame(CefRefPtr<CefListValue> that) override { return that.get() == this; }
  // Compares item by item at the same index after matching sizes; order matters, so [1, 2] and [2,
  // 1] differ.
  bool IsEqual(CefRefPtr<CefListValue> that) override {
    auto* other = static_cast<ListImpl*>(that.get());
    if (!other || other->items_.size() != items_.size()) return false;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (!ContentEqual(ContentOf(items_[i]), ContentOf(other->items_[i]))) return false;
    }
    return true;
  }
  CefRefPtr<CefListValue> Copy() override {
    CefRefPtr<ListImpl> copy(new ListImpl());
    for (const auto& item : items_) copy->items_.push_back(item->Copy());
    return copy.get();
  }

  // Grows by appending null values and shrinks by dropping the tail; the resize after the loop
  // only ever shrinks. From size 2, SetSize(4) adds two nulls, and a later SetSize(1) keeps only
  // the first item.
  bool SetSize(size_t size) override {
    while (items_.size() < size) items_.push_back(NewValue(std::monostate()));
    items_.resize(size);
    return true;
  }
  size_t GetSize() override { return items_.size(); }
  bool Clear() override {
    items_.clear();
    return true;
  }
  // Later items shift down one index; an index at or past the end gives false.
  bool Remove(size_t index) override {
    if (index >= items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }

  CefValueType GetType(size_t index) override { return At(index).Type(); }
  CefRefPtr<CefValue> GetValue(size_t index) override { return At(index).child; }
  bool GetBool(size_t index) override { return At(index).Bool(); }
  int GetInt(size_t index) override { return At(index).Int(); }
  double GetDouble(size_t index) override { return At(index).Double(); }
  CefString GetString(size_t index) override { return At(index).String(); }
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override { return At(index).Binary(); }
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override {
    return At(index).Dictionary();
  }
  CefRefPtr<CefListValue> GetList(size_t index) override { return At(index).List(); }

  bool SetValue(size_t index, CefRefPtr<CefValue> value) override {
    return value && Put(index, CopyContent(ContentOf(value)));
  }
  bool SetNull(size_t index) override { return Put(index, std::monostate()); }
  bool SetBool(size_t index, bool value) override { return Put(index, value); }
  bool SetInt(size_t index, int value) override { return Put(index, value); }
  bool SetDouble(size_t index, double value) override { return Put(index, value); }
  bool SetString(size_t index, const CefString& value) override { return Put(index, value); }
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override {
    return value && Put(index, BinaryContent(value));
  }
  bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) override {
    return value && Put(index, DictionaryContent(value));
  }
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override {
    return value && Put(index, ListContent(value));
  }

 private:
  // An out-of-range index reads as a missing child.
  ChildReader At(size_t index) { return {index < items_.size() ? items_[index] : nullptr}; }
  // With one item, SetInt(3, 7) first grows the list to size 4, leaving indexes 1 and 2 null, then
  // stores 7 at index 3.
  bool Put(size_t index, Content content) {
    if (index >= items_.size()) SetSize(index + 1);
    items_[index] = NewValue(std::move(content));
    return true;
  }

  std::vector<CefRefPtr<CefValue>> items_;
  IMPLEMENT_REFCOUNTING(ListImpl);
};

// Containers and binaries get new objects, copied deeply all the way down because their Copy
// copies each child; null, bool, int, double and string are copied by value.
Content CopyContent(const Content& c) {
  if (auto* b = std::get_if<CefRefPtr<CefBinaryValue>>(&c)) return BinaryContent(*b);
  if (auto* d = std::get_if<CefRefPtr<CefDictionaryValue>>(&c)) return DictionaryContent(*d);
  if (auto* l = std::get_if<CefRefPtr<CefListValue>>(&c)) return ListContent(*l);
  return c;
}

// Different alternatives are never equal, so int 1 and double 1.0 differ even though GetDouble
// reads both as 1.0. Containers and binaries compare through their IsEqual, the rest through the
// variant's own ==.
bool ContentEqual(const Content& a, const Content& b) {
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<CefRefPtr<CefBinaryValue>>(&a))
    return (*x)->IsEqual(std::get<CefRefPtr<CefBinaryValue>>(b));
  if (auto* x = std::get_if<CefRefPtr<CefDictionaryValue>>(&a))
    return (*x)->IsEqual(std::get<CefRefPtr<CefDictionaryValue>>(b));
  if (auto* x = std::get_if<CefRefPtr<CefListValue>>(&a))
    return (*x)->IsEqual(std::get<CefRefPtr<CefListValue>>(b));
  return a == b;
}

}  // namespace

// A new value starts as null.
CefRefPtr<CefValue> CefValue::Create() { return new ValueImpl(); }

// Null data or zero size gives nullptr rather than an empty binary; otherwise the bytes are
// copied, so the caller's buffer need not outlive the result.
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t data_size) {
  if (!data || data_size == 0) return nullptr;
  auto* bytes = static_cast<const unsigned char*>(data);
  return new BinaryImpl(std::vector<unsigned char>(bytes, bytes + data_size));
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() { return new DictionaryImpl(); }

CefRefPtr<CefListValue> CefListValue::Create() { return new ListImpl(); }
