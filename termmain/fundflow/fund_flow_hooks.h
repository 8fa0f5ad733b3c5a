// What the fund-flow windows ask of the program around them: the indicator
// parameter tree that the behaviour panel's 参 box opens, and what follows
// it (the K-line view takes the new parameters and every view hears of
// the change). Each can be replaced; tests see what the windows hand over.
#pragma once

#include <functional>

#include "ui_types.h"

struct FundFlowHooks {
  // The parameter tree opened on an indicator, modal; by default the
  // indicator settings' own dialog.
  std::function<INT_PTR(int initialTech)> techParamTree;
  // After the tree closed, whatever its result; nothing by default.
  std::function<void()> techParametersChanged;
};

FundFlowHooks& GetFundFlowHooks();
// The defaults again.
void ResetFundFlowHooks();
