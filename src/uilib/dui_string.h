// The UI library's wide string type, its string-keyed pointer map and the
// text-or-resource-id argument type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A value type over std::wstring. Positions and lengths are counted in wide
// characters; an index or count out of range gives an empty or -1 result
// instead of failing. There is deliberately no implicit conversion to
// const wchar_t*: use GetData(), whose pointer lives as long as the string is
// not changed.
class CDuiString {
 public:
  CDuiString() = default;
  // Implicit, so texts and literals pass wherever a CDuiString is taken; a
  // null text gives the empty string.
  CDuiString(const wchar_t* text);
  CDuiString(const std::wstring& text) : text_(text) {}
  explicit CDuiString(wchar_t ch) : text_(1, ch) {}
  // The first `length` characters of `text` (all of it when length < 0).
  CDuiString(const wchar_t* text, int length);

  const wchar_t* GetData() const { return text_.c_str(); }
  std::wstring str() const { return text_; }
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }

  void Assign(const wchar_t* text, int length = -1);
  void Append(const wchar_t* text);

  // Out of range: GetAt and operator[] give 0, SetAt changes nothing.
  wchar_t GetAt(int index) const;
  wchar_t operator[](int index) const { return GetAt(index); }
  void SetAt(int index, wchar_t ch);

  CDuiString& operator+=(const CDuiString& other);
  CDuiString& operator+=(const wchar_t* text);
  CDuiString& operator+=(wchar_t ch);

  // <0, 0 or >0 like wcscmp. CompareNoCase folds case with FoldToLower.
  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;

  CDuiString& MakeUpper();
  CDuiString& MakeLower();

  CDuiString Left(int count) const;
  CDuiString Right(int count) const;
  // `count` < 0 takes the rest of the text.
  CDuiString Mid(int pos, int count = -1) const;

  // Index of the first occurrence at or after `start`, -1 when absent.
  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;
  // Index of the last occurrence, -1 when absent.
  int ReverseFind(wchar_t ch) const;
  // Replaces every occurrence of `from`; returns how many were replaced.
  int Replace(const wchar_t* from, const wchar_t* to);

  // Formats with the library's wide printf rules (see the source for the
  // translation to this platform's rules); returns the new length, or -1
  // with the string left empty when formatting fails.
  int Format(const wchar_t* format, ...);

  friend bool operator==(const CDuiString& a, const CDuiString& b) { return a.text_ == b.text_; }
  friend bool operator!=(const CDuiString& a, const CDuiString& b) { return a.text_ != b.text_; }
  friend bool operator<(const CDuiString& a, const CDuiString& b) { return a.text_ < b.text_; }

 private:
  std::wstring text_;
};

CDuiString operator+(const CDuiString& a, const CDuiString& b);

// Case folding used by CDuiString, independent of any locale: ASCII letters,
// the letters of Latin-1 and those of Latin Extended-A (except the dotted and
// dotless i, whose mapping is language dependent). Other characters are kept.
wchar_t FoldToLower(wchar_t ch);
wchar_t FoldToUpper(wchar_t ch);

// Maps string keys (case-sensitive) to pointers it does not own, keeping the
// keys in insertion order for GetAt.
class CStdStringPtrMap {
 public:
  // The data for `key`, nullptr when absent.
  void* Find(const CDuiString& key) const;
  // Adds the key; false (and no change) when it is already present.
  bool Insert(const CDuiString& key, void* data);
  // Sets the key's data, adding the key when absent; returns the old data
  // (nullptr when the key was new).
  void* Set(const CDuiString& key, void* data);
  // False when the key was absent.
  bool Remove(const CDuiString& key);
  void RemoveAll();
  int GetSize() const { return static_cast<int>(order_.size()); }
  // The key at `index` in insertion order, nullptr out of range. The pointer
  // stays valid until that key is removed.
  const wchar_t* GetAt(int index) const;

 private:
  std::map<CDuiString, void*> data_;
  // The keys of data_ in insertion order; map nodes never move, so these
  // pointers stay valid until their key is removed.
  std::vector<const CDuiString*> order_;
};

// A resource named by text or by an integer id. An id is kept in the pointer
// itself, as the system's integer-resource convention does: only its low 16
// bits are kept, so any pointer value up to 0xFFFF is an id.
class STRINGorID {
 public:
  STRINGorID(const wchar_t* text) : m_lpstr(text) {}
  STRINGorID(int id)
      : m_lpstr(reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(id) & 0xFFFFu)) {}

  bool IsId() const { return reinterpret_cast<std::uintptr_t>(m_lpstr) <= 0xFFFFu; }

  // Not owned: the text must outlive this object.
  const wchar_t* m_lpstr;
};
