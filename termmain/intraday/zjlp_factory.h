// The fund-flow panel of the corner pages' "资金" and "金" tabs comes from
// the fund-flow windows; until they give one, a plain panel in the
// background colour stands in. The maker can be replaced.
#pragma once

class CBaseWnd;
class IStockHolder;

using ZjlpFactory = CBaseWnd* (*)(IStockHolder* owner);

// A new fund-flow panel for the owner's stock, not created as a window.
CBaseWnd* MakeZjlpWnd(IStockHolder* owner);
// null puts back the stand-in.
void SetZjlpFactory(ZjlpFactory factory);
