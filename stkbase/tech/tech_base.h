// The base of the technical indicators: a K-line series to compute on, the
// parameters, and the per-bar calculations and value ranges the charts ask
// for. An indicator computes all its lines for every bar in one O(n) pass
// the first time a value is asked for and keeps them until the bars or the
// parameters change, so a painter that asks bar by bar costs one pass.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kdata.h"
#include "sp_array.h"
#include "sp_types.h"
#include "stkbase_export.h"
#include "tech_kernels.h"

// Largest day count an indicator accepts as a parameter.
inline constexpr int kTechMaxDays = 1000;

// The parameter fields of an indicator or parameter record, visited in the
// order the class declares them: the order of the stored parameter blocks.
class STKBASE_API CTechParamVisitor {
 public:
  virtual ~CTechParamVisitor();
  virtual void Int(int& value) = 0;
  virtual void Double(double& value) = 0;
  virtual void Float(float& value) = 0;
  virtual void UInt(UINT& value) = 0;
  virtual void Days(CSPDWordArray& days) = 0;
};

// The bars of a K-line series as columns of doubles, the kernels' input.
struct STKBASE_API TechBars {
  std::vector<DWORD> date;
  quill::tech::Series open, high, low, close, volume, amount;
  // Tradable shares at each bar (0 when unknown).
  quill::tech::Series shares;
  int Size() const { return int(close.size()); }
  void Resize(int n);
};

// Fills bars from a K-line series; values that are not finite become
// missing values, so a damaged bar costs the bars around it their values
// and nothing else. The shares are looked up only when asked for.
STKBASE_API void FillTechBars(const CKData& kdata, TechBars& bars, bool withShares = true);

class STKBASE_API CTechnique {
 public:
  explicit CTechnique(CKData* pKData = nullptr);
  CTechnique(const CTechnique& other);
  CTechnique& operator=(const CTechnique& other);
  virtual ~CTechnique();

  // The K-line series the indicator computes on. With bKeepCopy the
  // indicator computes on its own copy of the bars as they are now.
  void SetKData(CKData* pKData, BOOL bKeepCopy = FALSE);
  CKData* GetKData() const { return m_pKData; }
  // Forgets the K-line series and every computed value.
  void Clear();

  virtual void SetDefaultParameters() = 0;
  virtual BOOL IsValidParameters() const = 0;
  virtual void VisitParameters(CTechParamVisitor& visitor) = 0;
  // Copies the parameters of another object with the same parameter
  // fields (its own class, or CMACD for CVMACD); FALSE when they differ.
  BOOL AttachParameters(const CTechnique& source);

  // Lines of the indicator, in the order of the per-bar calculations.
  int GetLineCount() const;
  // The per-bar calculations: the first one to four lines at bar nIndex.
  // bUseLast says that the previous bar was asked for in the same sweep;
  // the indicator then trusts its computed lines without checking the
  // bars again. FALSE when the bar has no value (warm-up, no data).
  BOOL Calculate(double* pValue, int nIndex, BOOL bUseLast);
  BOOL Calculate(double* pValue1, double* pValue2, int nIndex, BOOL bUseLast);
  BOOL Calculate(double* pValue1, double* pValue2, double* pValue3, int nIndex, BOOL bUseLast);
  BOOL Calculate(double* pValue1, double* pValue2, double* pValue3, double* pValue4, int nIndex,
                 BOOL bUseLast);
  // The range of the indicator's lines over the bars nStart..nEnd; FALSE
  // when the range is empty or holds no value.
  virtual BOOL GetMinMaxInfo(int nStart, int nEnd, double* pdMin, double* pdMax);

  // Value of line `line` at bar nIndex, NaN when there is none.
  double GetValue(int line, int nIndex);

  // Computes every line over plain columns, without K-data or caching.
  void ComputeLinesOf(const TechBars& bars, std::vector<quill::tech::Series>& lines) const {
    ComputeLines(bars, lines);
  }

 protected:
  using Series = quill::tech::Series;
  using Lines = std::vector<Series>;

  // Computes every line for every bar.
  virtual void ComputeLines(const TechBars& bars, Lines& lines) const = 0;
  // Lines that a range covers; and whether the range takes in 0 (sticks
  // drawn from the zero line).
  virtual bool IsRangeLine(int line) const { return true; }
  virtual bool RangeHasZero() const { return false; }
  // Whether the lines use the tradable shares of the bars.
  virtual bool NeedsShares() const { return false; }
  // Lines of other periods for the classes with a period list (moving
  // averages of any day count); `kind` tells the series apart.
  virtual Series ComputePeriodLine(const TechBars& bars, int kind, int days) const;

  // Moves the computed lines into place (a braced list would copy them).
  template <class... S>
  static void SetLines(Lines& lines, S&&... series) {
    lines.clear();
    lines.reserve(sizeof...(series));
    (lines.push_back(std::forward<S>(series)), ...);
  }

  // Forgets what was computed (a setting outside the parameters changed).
  void Invalidate();
  // Brings the computed lines up to date; null without bars.
  const Lines* Prepare(BOOL bUseLast);
  const Series* PeriodLine(int kind, int days, BOOL bUseLast);
  // The value of a period line at nIndex; FALSE when it has none.
  BOOL PeriodValue(double* pValue, int nIndex, int kind, int days, BOOL bUseLast);
  const TechBars* Bars(BOOL bUseLast);
  BOOL RangeOf(const Series* const* lines, int count, int nStart, int nEnd, bool withZero,
               double* pdMin, double* pdMax);

 private:
  struct Cache;
  bool IsFresh() const;
  std::vector<double> ParameterKey();

  CKData* m_pKData = nullptr;
  std::shared_ptr<CKData> m_ownKData;
  std::unique_ptr<Cache> m_cache;
};

// The price range of the bars (low to high), the K-line chart's own scale.
class STKBASE_API CKLine : public CTechnique {
 public:
  explicit CKLine(CKData* pKData = nullptr);
  void SetDefaultParameters() override {}
  BOOL IsValidParameters() const override { return TRUE; }
  void VisitParameters(CTechParamVisitor&) override {}

 protected:
  void ComputeLines(const TechBars& bars, Lines& lines) const override;
};

// Shared checks of the parameter rules.
inline bool IsValidTechDays(int days, int least = 1) { return days >= least && days <= kTechMaxDays; }
STKBASE_API bool IsValidTechDayList(const CSPDWordArray& days, int least = 1);

// Declares what every indicator class overrides.
#define QUILL_TECH_CLASS(Name)                                         \
 public:                                                               \
  explicit Name(CKData* pKData = nullptr);                             \
  void SetDefaultParameters() override;                                \
  BOOL IsValidParameters() const override;                             \
  void VisitParameters(CTechParamVisitor& visitor) override;           \
                                                                       \
 protected:                                                            \
  void ComputeLines(const TechBars& bars, Lines& lines) const override; \
                                                                       \
 public:
