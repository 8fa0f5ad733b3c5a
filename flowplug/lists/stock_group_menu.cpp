/*
 * Shows a popup menu for adding stocks to the favourites or a plate, or taking them out of the
 * favourites, and carries out the chosen command. Track reads the plates anew and numbers them in
 * order; Run looks an id up in that same list, so it must follow the Track that showed the menu.
 */
#include "stock_group_menu.h"

#include "fund_flow_plugin.h"
#include "menu.h"
#include "session_services.h"
#include "text_codec.h"
#include "wnd.h"

namespace {
constexpr size_t kPlateName = 64;
constexpr int kPlatesPerBlock = 20;
}  // namespace

void CStockGroupMenu::ReadPlates() {
  plates_.clear();
  IStockGroups* groups = Flow().groups;
  if (!groups) return;
  char* names = nullptr;
  const int count = groups->GetPlateNames(&names);
  for (int i = 0; names && i < count && i < kMaxPlates; ++i) {
    const std::string_view slot = wp::FieldText(names + size_t(i) * kNameSlot, kNameSlot);
    // The name is cut to 63 bytes; Run passes this stored form back, not the converted text shown
    // in the menu.
    plates_.push_back({kFirstPlate + UINT(i), wp::TruncateBytes(slot, kPlateName - 1)});
  }
  if (names) groups->FreeBuffer(reinterpret_cast<void**>(&names));
}

void CStockGroupMenu::Track(CWnd* list, int x, int y) {
  ReadPlates();
  CMenu menu, plates;
  if (!menu.CreatePopupMenu() || !plates.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, kAddFavourites, "加入自选股");
  menu.AppendMenu(MF_STRING, kRemoveFavourites, "从自选股删除");
  plates.AppendMenu(MF_STRING, kNewPlate, "新建板块");
  if (!plates_.empty()) plates.AppendMenu(MF_SEPARATOR);
  for (size_t i = 0; i < plates_.size(); ++i) {
    if (i > 0 && i % kPlatesPerBlock == 0) plates.AppendMenu(MF_SEPARATOR);
    plates.AppendMenu(MF_STRING, plates_[i].id, wp::FromCodePage(plates_[i].name).c_str());
  }
  // Detach hands the submenu to the parent menu, which destroys it; otherwise both objects would.
  menu.AppendMenu(MF_POPUP, UINT_PTR(plates.Detach()), "加入自定义板块");
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, x, y, list);
}

bool CStockGroupMenu::Run(UINT id, CWnd* list, std::vector<IStockObject*> stocks) const {
  IStockGroups* groups = Flow().groups;
  // With no service or no stocks nothing is done, but the caller still learns whether the id is a
  // command.
  if (!groups || stocks.empty()) return IsCommand(id);
  const int n = int(stocks.size());
  switch (id) {
    case kAddFavourites: groups->AddStocksToFavourites(stocks.data(), n); return true;
    case kRemoveFavourites: groups->RemoveStocksFromFavourites(stocks.data(), n); return true;
    case kNewPlate: groups->SaveStocksAsPlate(list ? list->m_hWnd : HWND{}, stocks.data(), n); return true;
    default: break;
  }
  for (const Plate& p : plates_)
    if (p.id == id) {
      groups->AddStocksToPlate(p.name.c_str(), stocks.data(), n);
      return true;
    }
  return IsCommand(id);
}
