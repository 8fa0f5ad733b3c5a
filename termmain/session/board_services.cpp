/*
 * Serves callers across the host's interfaces from the global domain, plate, group and security
 * containers. Lists are gathered as strings and handed out as one buffer of fixed-width slots,
 * with the count as return value; the caller gives the buffer back through the service's
 * FreeBuffer. Changes to plates and favourites are made in the container first and then stored to
 * its file; where stocks were added or removed, the broadcaster is told last. The navigator stands
 * apart and keeps only a list of recent stock sequences.
 */
#include "board_services.h"

#include <algorithm>
#include <cstring>

#include "domain.h"
#include "profile.h"
#include "stock_container.h"
#include "text_codec.h"

namespace {

// Answers only the service's own interface and IUnknown. Success adds a reference that the caller
// must release; an unknown id sets the output to null.
template <class Iface>
HRESULT QueryOwn(Iface* self, REFIID own, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != own && iid != IID_IUnknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = self;
  self->AddRef();
  return S_OK;
}

std::vector<std::string> Texts(const CSPStringArray& a) {
  std::vector<std::string> out;
  out.reserve(size_t(a.GetSize()));
  for (const CSPString& s : a) out.push_back(s.str());
  return out;
}

// Returns the number of slots. An empty list and a failed allocation both give 0 with a null
// buffer, so a caller can rely on the count alone.
int GiveSlots(const std::vector<std::string>& texts, size_t slot, char** out) {
  if (!out) return 0;
  *out = nullptr;
  if (texts.empty()) return 0;
  *out = MakeSlots(texts, slot);
  return *out ? int(texts.size()) : 0;
}

void CopyOut(const CSPString& text, char* out, size_t size) {
  if (out) wp::CopyToField(out, size, text.view());
}

// Skips null entries and stocks without a code, so the result can be shorter than n; a null array
// gives an empty list.
CSPStringArray MarketCodes(IStockObject** stocks, int n) {
  CSPStringArray codes;
  for (int i = 0; stocks && i < n; ++i)
    if (stocks[i] && stocks[i]->GetStockMarketCode()) codes.Add(stocks[i]->GetStockMarketCode());
  return codes;
}

int CodesOfTypes(std::initializer_list<LONG> types, char** out) {
  CStockContainer& list = AfxGetStockContainer();
  std::vector<std::string> codes;
  // The list stays locked for the whole scan, because info refers to an element inside it. The
  // codes are copied into strings, so the buffer can be built after unlocking.
  list.Lock();
  for (int i = 0; i < list.GetSize(); ++i) {
    const CStockInfo& info = list.ElementAt(i);
    // Funds are left out even when their type is one of those asked for.
    if (std::find(types.begin(), types.end(), info.GetType()) == types.end() || info.IsFund()) continue;
    codes.push_back(info.GetStockMarketCode());
  }
  list.UnLock();
  return GiveSlots(codes, kCodeSlot, out);
}

}  // namespace

// Text i starts at byte i * slot: with slots of 16 the third text begins at 32. The buffer comes
// from new[], so it must be freed by FreeSlots and not by free.
char* MakeSlots(const std::vector<std::string>& texts, size_t slot) {
  char* buffer = new (std::nothrow) char[texts.size() * slot];
  if (!buffer) return nullptr;
  std::memset(buffer, 0, texts.size() * slot);
  for (size_t i = 0; i < texts.size(); ++i) wp::CopyToField(buffer + i * slot, slot, texts[i]);
  return buffer;
}

// Clears the caller's pointer as well, so a second call with the same variable does nothing.
void FreeSlots(void** buffer) {
  if (!buffer) return;
  delete[] static_cast<char*>(*buffer);
  *buffer = nullptr;
}

HRESULT CBoardData::QueryInterface(REFIID iid, void** out) {
  return QueryOwn<IBoardData>(this, IID_IBoardData, iid, out);
}

int CBoardData::GetBoardNames(char** out) {
  CSPStringArray names;
  AfxGetTradeDomainContainer().GetDomains(names);
  return GiveSlots(Texts(names), kNameSlot, out);
}

int CBoardData::GetBoardStocks(const char* board, char** out) {
  CSPStringArray codes;
  AfxGetTradeDomainContainer().GetDomainStocks(board, codes);
  return GiveSlots(Texts(codes), kCodeSlot, out);
}

BOOL CBoardData::GetBoardIndexByStockCode(const char* code, char out[kCodeSlot]) {
  CSPString board;
  // When no board is found the caller's buffer is left untouched, so the result must be checked
  // before reading it.
  if (!AfxGetTradeDomainContainer().GetBoardIndexByStockCode(code, board)) return FALSE;
  CopyOut(board, out, kCodeSlot);
  return TRUE;
}

BOOL CBoardData::GetBoardIndexByBoardName(const char* name, char out[kCodeSlot]) {
  CSPString board;
  if (!AfxGetTradeDomainContainer().GetBoardIndexByBoardName(name, board)) return FALSE;
  CopyOut(board, out, kCodeSlot);
  return TRUE;
}

int CBoardData::GetAShareCodes(char** out) { return CodesOfTypes({CStockInfo::typeshA}, out); }

int CBoardData::GetCodesOfTypes(char** out) {
  return CodesOfTypes(
      {CStockInfo::typeshA, CStockInfo::typeszA, CStockInfo::typeszChiNext, CStockInfo::typeszSME}, out);
}

BOOL CBoardData::GetTradeBoardByStockCode(const char* code, char out[256]) {
  CSPString board;
  if (!AfxGetTradeDomainContainer().GetTradeBoardByStockCode(code, board)) return FALSE;
  CopyOut(board, out, 256);
  return TRUE;
}

std::string CStockGroups::FavouritesName() { return wp::ToCodePage("自选股"); }

HRESULT CStockGroups::QueryInterface(REFIID iid, void** out) {
  return QueryOwn<IStockGroups>(this, IID_IStockGroups, iid, out);
}

void CStockGroups::StorePlates() { AfxGetPlateStockContainer().Store(AfxGetProfile().GetStkPlateFile()); }
void CStockGroups::StoreGroups() { AfxGetGroupContainer().Store(AfxGetProfile().GetGroupFile()); }
// Does nothing until the shell has set a broadcaster.
void CStockGroups::Changed(const char* name) {
  if (broadcast_) broadcast_(name);
}

BOOL CStockGroups::PlateExists(const char* name) { return AfxGetPlateStockContainer().IfExistName(name); }

int CStockGroups::AddPlate(const char* name) {
  CDomainContainer& plates = AfxGetPlateStockContainer();
  // A null or already used name gives -1 without touching the file. Adding a plate sends no
  // notice; only changes to its stocks do.
  if (!name || plates.IfExistName(name)) return -1;
  if (plates.AddDomain(name) < 0) return -1;
  StorePlates();
  return 0;
}

int CStockGroups::RemovePlate(const char* name) {
  AfxGetPlateStockContainer().RemoveDomain(name);
  StorePlates();
  return 0;
}

int CStockGroups::GetPlateNames(char** out) {
  CSPStringArray names;
  AfxGetPlateStockContainer().GetDomains(names);
  return GiveSlots(Texts(names), kNameSlot, out);
}

int CStockGroups::AddStocksToPlate(const char* name, IStockObject** stocks, int n) {
  AfxGetPlateStockContainer().AddDomainStock(name, MarketCodes(stocks, n), FALSE);
  StorePlates();
  // The notice goes out after the store, so a listener that looks at the container or the file
  // finds the new contents.
  Changed(name);
  return 0;
}

int CStockGroups::RemoveStocksFromPlate(const char* name, IStockObject** stocks, int n) {
  for (const CSPString& code : MarketCodes(stocks, n)) AfxGetPlateStockContainer().RemoveDomainStock(name, code);
  StorePlates();
  Changed(name);
  return 0;
}

int CStockGroups::AddStocksToFavourites(IStockObject** stocks, int n) {
  const std::string fav = FavouritesName();
  CDomainContainer& groups = AfxGetGroupContainer();
  // The favourites group is created on first use, so adding works in a fresh profile as well.
  if (!groups.IfExistName(fav.c_str())) groups.AddDomain(fav.c_str());
  groups.AddDomainStock(fav.c_str(), MarketCodes(stocks, n), TRUE);
  StoreGroups();
  Changed(fav.c_str());
  return 0;
}

int CStockGroups::RemoveStocksFromFavourites(IStockObject** stocks, int n) {
  const std::string fav = FavouritesName();
  for (const CSPString& code : MarketCodes(stocks, n)) AfxGetGroupContainer().RemoveDomainStock(fav.c_str(), code);
  StoreGroups();
  Changed(fav.c_str());
  return 0;
}

int CStockGroups::SaveStocksAsPlate(HWND parent, IStockObject** stocks, int n) {
  std::string name;
  // Without a dialog set, on cancel or with an empty name nothing has been changed yet, and -1 is
  // returned.
  if (!askName_ || !askName_(parent, name) || name.empty()) return -1;
  AfxGetProfile().SetPlateName(name.c_str());
  AfxGetPlateStockContainer().AddDomain(name.c_str());
  // This call also stores the plate file and sends the notice, so neither is repeated here.
  AddStocksToPlate(name.c_str(), stocks, n);
  return 0;
}

int CStockGroups::GetFavouriteStocks(char** out) {
  CSPStringArray codes;
  AfxGetGroupContainer().GetDomainStocks(FavouritesName().c_str(), codes);
  return GiveSlots(Texts(codes), kCodeSlot, out);
}

int CStockGroups::GetPlateStocks(const char* name, char** out) {
  CSPStringArray codes;
  AfxGetPlateStockContainer().GetDomainStocks(name, codes);
  return GiveSlots(Texts(codes), kCodeSlot, out);
}

HRESULT CStockNavigator::QueryInterface(REFIID iid, void** out) {
  return QueryOwn<IStockNavigator>(this, IID_IStockNavigator, iid, out);
}

// The count starts at 1 for the creator, and the last release deletes the navigator. The other two
// services start at 0 and only count, so their release does not end their life.
ULONG CStockNavigator::Release() {
  const ULONG n = refs_.Release();
  if (n == 0) delete this;
  return n;
}

// Compares pointers only. The list holds no references, so a sequence must be removed before it is
// destroyed, or GetActive could return a dead pointer.
void CStockNavigator::Remove(IStockSequence* s) { list_.erase(std::remove(list_.begin(), list_.end(), s), list_.end()); }

// Null forgets the whole history, not just the active entry.
void CStockNavigator::SetActive(IStockSequence* s) {
  if (!s) {
    list_.clear();
    return;
  }
  AddFront(s);
}

// Removing first keeps each sequence in the list once: with A, B, C, adding C gives C, A, B.
void CStockNavigator::AddFront(IStockSequence* s) {
  if (!s) return;
  Remove(s);
  list_.insert(list_.begin(), s);
}

IStockSequence* CStockNavigator::GetActive() {
  while (!list_.empty() && !list_.front()) list_.erase(list_.begin());
  return list_.empty() ? nullptr : list_.front();
}
