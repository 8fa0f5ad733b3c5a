// Three small services of the host: read-only views of the industry boards
// and the security list, the user's plates and favourites, and the stock
// navigator that remembers which stock list the user last opened a stock
// from. Names are code page 936 text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "session_services.h"
#include "sp_string.h"

// A buffer of fixed-width slots for the services' callers, freed with
// FreeSlots (the services' FreeBuffer, IHostServices::FreeBuffer).
char* MakeSlots(const std::vector<std::string>& texts, size_t slot);
void FreeSlots(void** buffer);

class CBoardData final : public IBoardData {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override { return refs_.Release(); }
  int GetBoardNames(char** out) override;
  void FreeBuffer(void** buffer) override { FreeSlots(buffer); }
  int GetBoardStocks(const char* board, char** out) override;
  void FreeBuffer2(void** buffer) override { FreeSlots(buffer); }
  BOOL GetBoardIndexByStockCode(const char* code, char out[kCodeSlot]) override;
  BOOL GetBoardIndexByBoardName(const char* name, char out[kCodeSlot]) override;
  int GetAShareCodes(char** out) override;
  int GetCodesOfTypes(char** out) override;
  BOOL GetTradeBoardByStockCode(const char* code, char out[256]) override;
  ~CBoardData() override = default;

 private:
  wp::RefCount refs_{0};
};

class CStockGroups final : public IStockGroups {
 public:
  // The board-changed notice to the main frame and its windows, with the
  // plate's name; the shell sets it once its frame exists.
  using Broadcaster = std::function<void(const char* name)>;
  // The save-as-plate dialog: true and the chosen name on OK.
  using PlateNameAsker = std::function<bool(HWND parent, std::string& name)>;

  static std::string FavouritesName();  // "自选股" in code page 936

  void SetBroadcaster(Broadcaster b) { broadcast_ = std::move(b); }
  void SetPlateNameAsker(PlateNameAsker a) { askName_ = std::move(a); }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override { return refs_.Release(); }
  BOOL PlateExists(const char* name) override;
  int AddPlate(const char* name) override;
  int RemovePlate(const char* name) override;
  int GetPlateNames(char** out) override;
  void FreeBuffer(void** buffer) override { FreeSlots(buffer); }
  int AddStocksToPlate(const char* name, IStockObject** stocks, int n) override;
  int RemoveStocksFromPlate(const char* name, IStockObject** stocks, int n) override;
  int AddStocksToFavourites(IStockObject** stocks, int n) override;
  int RemoveStocksFromFavourites(IStockObject** stocks, int n) override;
  int SaveStocksAsPlate(HWND parent, IStockObject** stocks, int n) override;
  int GetFavouriteStocks(char** out) override;
  void FreeBuffer2(void** buffer) override { FreeSlots(buffer); }
  int GetPlateStocks(const char* name, char** out) override;
  ~CStockGroups() override = default;

 private:
  void StorePlates();
  void StoreGroups();
  void Changed(const char* name);

  wp::RefCount refs_{0};
  Broadcaster broadcast_;
  PlateNameAsker askName_;
};

class CStockNavigator final : public IStockNavigator {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.AddRef(); }
  ULONG Release() override;
  void Remove(IStockSequence* sequence) override;
  void SetActive(IStockSequence* sequence) override;
  IStockSequence* GetActive() override;
  ~CStockNavigator() override = default;
  void AddFront(IStockSequence* sequence) override;

  size_t Count() const { return list_.size(); }

 private:
  wp::RefCount refs_{1};
  std::vector<IStockSequence*> list_;  // most recent first, no references held
};
