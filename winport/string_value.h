// The reference-counted string object that carries text across the
// boundary between the terminal, its host services and the plug-in. The
// wide side is UTF-16; the narrow side is code page 936.
#pragma once

#include "com_base.h"
#include "winport_export.h"

constexpr IID IID_IString = wp::MakeGuid("{BB546A3E-4AAD-4CD8-83AE-E91898FE16E4}");

// Slot order after IUnknown: SetString, SetWideString, GetString,
// GetWideString, then the deleting destructor.
struct IString : IUnknown {
  // Narrow text in code page 936; null empties the object. Returns 0.
  virtual HRESULT SetString(const char* text) = 0;
  virtual HRESULT SetWideString(const char16_t* text) = 0;
  // The narrow form, made on first request and kept until the text
  // changes; null when the object holds no text.
  virtual const char* GetString() = 0;
  // The stored wide string (a BSTR); null when none.
  virtual const char16_t* GetWideString() = 0;

 protected:
  virtual ~IString() = default;
};

// A new string object with one reference, holding the given 936 text, or
// no text for null. Throws wp::ComError(E_OUTOFMEMORY) when it cannot be made.
WINPORT_API IString* CreateStringValue(const char* text);
