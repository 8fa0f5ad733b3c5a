// Typed arrays of plain values in the manner of the framework's arrays
// (GetSize, Add, ElementAt, SetSize with a grow step), on the shared
// growable array. CSPDWordArray carries indicator ids and list columns.
#pragma once

#include <algorithm>

#include "grow_array.h"
#include "sp_types.h"

template <class T>
class CSPArray : public quill::CGrowArray<T> {
  using Base = quill::CGrowArray<T>;

 public:
  using Base::Base;

  T& ElementAt(int i) { return (*this)[i]; }
  const T& ElementAt(int i) const { return (*this)[i]; }
  void SetAtGrow(int i, T v) {
    if (i >= this->GetSize()) this->SetSize(i + 1);
    (*this)[i] = v;
  }
  void InsertAt(int i, T v, int count = 1) {
    for (int k = 0; k < count; ++k) Base::InsertAt(i, v);
  }
  int Append(const CSPArray& o) {
    int first = this->GetSize();
    for (const T& v : o) this->Add(v);
    return first;
  }
  void Copy(const CSPArray& o) { Base::Copy(o); }
  // Index of the first element equal to v, or -1.
  int Find(T v) const {
    for (int i = 0; i < this->GetSize(); ++i)
      if ((*this)[i] == v) return i;
    return -1;
  }
  // Adds v unless present; returns its index.
  int AddUnique(T v) {
    int i = Find(v);
    return i >= 0 ? i : this->Add(v);
  }
  void Sort() { std::sort(this->begin(), this->end()); }
};

using CSPDWordArray = CSPArray<DWORD>;
using CSPWordArray = CSPArray<WORD>;
using CSPByteArray = CSPArray<BYTE>;
using CSPIntArray = CSPArray<int>;
using CSPFloatArray = CSPArray<float>;
using CSPDoubleArray = CSPArray<double>;
using CSPPtrArray = CSPArray<void*>;
