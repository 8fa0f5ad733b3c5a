// The context menu of the leader and fund-speed lists: add the chosen
// stocks to the favourites or remove them, save them as a new plate, or
// add them to one of the user's plates. Command ids 1000 to 2000 go to the
// list, which runs them here.
#pragma once

#include <string>
#include <vector>

#include "win_types.h"

class CWnd;
struct IStockObject;

class CStockGroupMenu {
 public:
  static constexpr UINT kAddFavourites = 1000;
  static constexpr UINT kRemoveFavourites = 1001;
  static constexpr UINT kNewPlate = 1002;
  static constexpr UINT kFirstPlate = 1005;
  static constexpr UINT kLastCommand = 2000;
  // The plates that fit below the last command id.
  static constexpr int kMaxPlates = int(kLastCommand - kFirstPlate + 1);

  struct Plate {
    UINT id;
    std::string name;  // code page 936, at most 63 bytes
  };

  // Reads the user's plates anew and tracks the menu at a screen point;
  // the choice is posted to the list as WM_COMMAND.
  void Track(CWnd* list, int x, int y);
  // Runs a command of the menu on the stocks; false for an id it does not
  // know (nothing is done).
  bool Run(UINT id, CWnd* list, std::vector<IStockObject*> stocks) const;
  const std::vector<Plate>& Plates() const { return plates_; }

  static bool IsCommand(UINT id) { return id >= kAddFavourites && id <= kLastCommand; }

 private:
  void ReadPlates();
  std::vector<Plate> plates_;
};
