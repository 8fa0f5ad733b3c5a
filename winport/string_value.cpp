/*
 * Implements IString as a reference-counted object whose text sits in a separately counted holder.
 * Setting text in either width builds a new UTF-16 holder and swaps it in; the code page 936 form
 * is derived from it when GetString first asks and is cached beside it. Pointers handed out by the
 * getters belong to the holder, so callers may use them only until the next set or the final
 * Release.
 */
#include "string_value.h"

#include <cstring>
#include <new>
#include <string>

#include "text_codec.h"

namespace {

// The text itself, shared by reference: the wide BSTR and, once asked for,
// its narrow copy.
struct TextHolder {
  BSTR wide = nullptr;
  char* narrow = nullptr;
  LONG shares = 1;

  ~TextHolder() {
    SysFreeString(wide);
    delete[] narrow;
  }
  void AddShare() { InterlockedIncrement(&shares); }
  void DropShare() {
    if (InterlockedDecrement(&shares) == 0) delete this;
  }
};

class CStringValue final : public IString {
 public:
  CStringValue() = default;
  CStringValue(const CStringValue&) = delete;
  CStringValue& operator=(const CStringValue&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IString || iid == IID_IUnknown) {
      *out = static_cast<IString*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override {
    ULONG n = refs_.Release();
    if (n == 0) delete this;
    return n;
  }

  HRESULT SetString(const char* text) override {
    if (!text) {
      Replace(nullptr);
      return S_OK;
    }
    std::u16string wide = wp::Utf16FromCodePage(text, CP_GBK);
    Replace(NewHolder(wide));
    return S_OK;
  }

  HRESULT SetWideString(const char16_t* text) override {
    if (!text) {
      Replace(nullptr);
      return S_OK;
    }
    // NewHolder copies the text before Replace drops the old holder, so passing this object's own
    // GetWideString result works, and a failed allocation leaves the old text in place.
    Replace(NewHolder(std::u16string_view(text)));
    return S_OK;
  }

  const char* GetString() override {
    if (!holder_ || !holder_->wide) return nullptr;
    if (!holder_->narrow) {
      std::string narrow =
          wp::CodePageFromUtf16(std::u16string_view(holder_->wide, SysStringLen(holder_->wide)), CP_GBK);
      char* copy = new (std::nothrow) char[narrow.size() + 1];
      if (!copy) throw wp::ComError(E_OUTOFMEMORY);
      std::memcpy(copy, narrow.c_str(), narrow.size() + 1);
      holder_->narrow = copy;
    }
    return holder_->narrow;
  }

  const char16_t* GetWideString() override { return holder_ ? holder_->wide : nullptr; }

 private:
  ~CStringValue() override { Replace(nullptr); }

  static TextHolder* NewHolder(std::u16string_view text) {
    auto* h = new (std::nothrow) TextHolder;
    if (!h) throw wp::ComError(E_OUTOFMEMORY);
    h->wide = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!h->wide) {
      delete h;
      throw wp::ComError(E_OUTOFMEMORY);
    }
    return h;
  }

  // Takes over the one share that next was created with, so no AddShare is needed; null leaves the
  // object without text.
  void Replace(TextHolder* next) {
    if (holder_) holder_->DropShare();
    holder_ = next;
  }

  wp::RefCount refs_;
  TextHolder* holder_ = nullptr;
};

}  // namespace

IString* CreateStringValue(const char* text) {
  auto* s = new (std::nothrow) CStringValue;
  if (!s) throw wp::ComError(E_OUTOFMEMORY);
  if (text) {
    try {
      s->SetString(text);
    } catch (...) {
      // The caller never receives the pointer when this throws, so the one reference is dropped
      // here to free the object.
      s->Release();
      throw;
    }
  }
  return s;
}
