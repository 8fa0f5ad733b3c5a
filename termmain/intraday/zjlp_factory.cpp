#include "zjlp_factory.h"

#include "dc.h"
#include "quote_text.h"
#include "stock_wnd.h"

namespace {

class CFundFlowStandIn : public CStockWnd {
 public:
  explicit CFundFlowStandIn(IStockHolder* owner) : CStockWnd(owner) {}
  void Draw(CDC* dc) override {
    RECT client{};
    GetClientRect(&client);
    dc->FillSolidRect(&client, PanelColour(15));
  }
  const char* GetClassName() override { return "CZJLPWnd"; }
};

CBaseWnd* MakeStandIn(IStockHolder* owner) { return new CFundFlowStandIn(owner); }

ZjlpFactory g_factory = MakeStandIn;

}  // namespace

CBaseWnd* MakeZjlpWnd(IStockHolder* owner) { return g_factory(owner); }

void SetZjlpFactory(ZjlpFactory factory) { g_factory = factory ? factory : MakeStandIn; }
