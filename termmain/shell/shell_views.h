// The views the shell switches to, by run-time class, each from its own
// subsystem.
#pragma once

#include "base_view.h"
#include "graph_view.h"
#include "info_view.h"
#include "multi_sort_view.h"
#include "ql_style_menu_view.h"
#include "ranking_view.h"
#include "realtime_view.h"
#include "slist_view.h"
#include "trade_analysis_view.h"

#include "com_base.h"

// The intraday view with one chart in mode 1, made when there is none.
void ShowOneIntradayChart();

// An indicator chosen for the K-line chart of that name: a main-pane
// indicator replaces the chart's overlays, another joins its panes unless
// it is there already; the K-line view is shown, focused and rebuilt.
void SelectIndicatorInKLine(DWORD id, const char* chartName);

// A COM-style face of a view (push subscriptions, saved state), with a
// reference added: the view's own base when it derives from the interface,
// else what its QueryInterface answers; null when it offers none.
template <class Face>
Face* ViewFace(CWnd* view, REFIID iid) {
  if (!view) return nullptr;
  if (auto* direct = dynamic_cast<Face*>(view)) {
    direct->AddRef();
    return direct;
  }
  if (auto* unknown = dynamic_cast<IUnknown*>(view)) {
    void* p = nullptr;
    if (unknown->QueryInterface(iid, &p) == S_OK) return static_cast<Face*>(p);
  }
  return nullptr;
}
