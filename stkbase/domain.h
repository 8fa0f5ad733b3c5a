// Named lists of securities: the boards of the static data (行业, 概念,
// 地域 and index boards, each with the market code of its index stock), the
// user's plates and the favourites group "自选股". A container keeps its
// domains in order, finds them by name and stores them in a file of its
// own, written whole and renamed into place.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "sp_string.h"
#include "sp_types.h"
#include "stkbase_export.h"

class STKBASE_API CDomain {
 public:
  // Domain types: the board kinds of the static data, and 0 for the
  // user's own lists.
  enum Types { typeUser = 0, typeTrade = 4, typeAddr = 33, typeIndex = 34, typeNotion = 35 };

  CDomain() = default;
  explicit CDomain(const char* name, int type = typeUser);
  CDomain(DWORD boardStkID, const char* boardMarketCode, const char* name, int type);

  const CSPString& GetName() const { return m_strName; }
  void SetName(const char* name) { m_strName = name; }
  int GetType() const { return m_nType; }
  DWORD GetStkID() const { return m_dwStkID; }
  const CSPString& GetMarketCode() const { return m_strMarketCode; }

  // Member market codes, in the order they were added, whatever their
  // letters' case; adding one that is there already changes nothing.
  // Boards of thousands of members are built at every sign-on, so a
  // member is found by its key, not by walking the list.
  BOOL AddStock(const char* marketCode);
  BOOL RemoveStock(const char* marketCode);
  BOOL HasStock(const char* marketCode) const;
  int GetSize() const { return m_astrStocks.GetSize(); }
  const CSPStringArray& GetStocks() const { return m_astrStocks; }

  CSPString m_strName;
  CSPString m_strMarketCode;  // the board's index stock
  DWORD m_dwStkID = 0;
  int m_nType = typeUser;

 private:
  CSPStringArray m_astrStocks;
  std::unordered_set<std::string> members_;  // the codes in capitals
};

class STKBASE_API CDomainContainer {
 public:
  int GetSize() const { return int(domains_.size()); }
  CDomain& ElementAt(int i) { return domains_[size_t(i)]; }
  const CDomain& ElementAt(int i) const { return domains_[size_t(i)]; }
  CDomain GetAt(int i) const { return domains_[size_t(i)]; }
  void RemoveAll() { domains_.clear(); }

  // The index of the new domain, or -1 when a domain of that name exists or
  // the name is empty.
  int AddDomain(const CDomain& domain);
  int AddDomain(const char* name) { return AddDomain(CDomain(name)); }
  BOOL RemoveDomain(const char* name);
  int IndexOf(const char* name) const;
  BOOL IfExistName(const char* name) const { return IndexOf(name) >= 0; }

  // Adds member codes to the named domain (made first when create is set);
  // returns how many were added, -1 when there is no such domain.
  int AddDomainStock(const char* name, const char* marketCode, BOOL create);
  int AddDomainStock(const char* name, const CSPStringArray& marketCodes, BOOL create);
  BOOL RemoveDomainStock(const char* name, const char* marketCode);

  int GetDomains(CSPStringArray& names) const;
  // The member codes of the named domain; 0 when the name is unknown.
  int GetDomainStocks(const char* name, CSPStringArray& marketCodes) const;
  // The first domain that holds the stock: its index stock's code, or its
  // name; FALSE when no domain holds it.
  BOOL GetBoardIndexByStockCode(const char* marketCode, CSPString& boardCode) const;
  BOOL GetBoardIndexByBoardName(const char* name, CSPString& boardCode) const;
  BOOL GetTradeBoardByStockCode(const char* marketCode, CSPString& boardName) const;

  // Files. Load replaces the contents (FALSE, leaving them unchanged, for a
  // file that is missing or not of this format); Store writes atomically.
  BOOL Load(const char* path);
  BOOL Store(const char* path) const;
  // The same for the board files, with the type the loaded boards take.
  BOOL LoadDomainFile(const char* path, int type);
  BOOL StoreDomainFile(const char* path) const { return Store(path); }
  // Store through the file writer's thread (stkfile::WriteFileSoon).
  void StoreSoon(const char* path) const;

 private:
  std::string FileText() const;

  std::vector<CDomain> domains_;
};

STKBASE_API CDomainContainer& AfxGetTradeDomainContainer();
STKBASE_API CDomainContainer& AfxGetNotionDomainContainer();
STKBASE_API CDomainContainer& AfxGetAddrDomainContainer();
STKBASE_API CDomainContainer& AfxGetIndexDomainContainer();
// The favourites ("自选股") and the user's groups.
STKBASE_API CDomainContainer& AfxGetGroupContainer();
// The user's plates (自定义板块).
STKBASE_API CDomainContainer& AfxGetPlateStockContainer();
