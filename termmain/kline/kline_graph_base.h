// The K-line chart engine: one stock's bars in one of six shapes with a
// volume band and a column of indicator panes, painted into a window it
// does not own. The owner (the K-line view, the embeddable chart window)
// hands it the window, a rectangle and a device context, and forwards its
// keys and data packets to it.
//
// The logic (data, layout, mappings, cursor, lists) lives in files that
// include no window header; painting in the kline_paint*.cpp files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw_line_list.h"
#include "kline_info_source.h"
#include "kline_records.h"
#include "mine_index.h"
#include "plugin_api.h"
#include "sp_array.h"
#include "stock.h"
#include "stock_holder.h"
#include "tech_base.h"
#include "tech_parameters.h"

class CDC;
namespace wp {
class COneShotTimer;
}
class CMineWnd;
class CWnd;
class CTechIndicatorMap;
class CKLineDayDialog;
struct ISubscriptionCollector;
struct RcvDataPacket;
struct KLinePaintCache;

// The side panel the engine makes for its stock (the fund-flow
// distribution window); a factory of the fund-flow windows fills it in,
// until then there is none.
using KLineSidePanelFactory = CWnd* (*)(IStockHolder* holder);
void SetKLineSidePanelFactory(KLineSidePanelFactory factory);

// Pixels of a bar's body for a pitch: 1 up to 3, 3 at 4, 4 from 5 to 7,
// then odd widths.
int BodyWidthOf(float pitch);

// The registered message the engine sends its owner when the shown
// indicator panes changed.
constexpr char kUpdateTechBarStateMessage[] = "UpdateTechBarState";
// The registered message the engine sends its owner about a selected
// interval: wParam 0 a new one, 1 a click inside it; lParam the forward flag.
constexpr char kStatMenuMessage[] = "StatMenu";

class CKLineGraphBase : public IKLineGraph,
                        public CDrawLineList,
                        public IStockHolder,
                        public IPersistState,
                        public IRedrawSink,
                        public IKlineInfoSource {
 public:
  CKLineGraphBase();
  CKLineGraphBase(const CKLineGraphBase&) = delete;
  CKLineGraphBase& operator=(const CKLineGraphBase&) = delete;

  // ---- IKLineGraph (and the COM slots of every face) ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  int IndexToX(int index) override;
  int PriceToY(double price) override;
  int XToIndex(int x) override;
  double YToPrice(int y) override;
  RECT* GetPricePaneRect() override { return &m_rcPrice; }
  COLORREF GetLineColor() override { return 0xFFFFFF; }
  BOOL CanDraw() override { return 1; }

  // ---- the engine's own table ----
  // Lays out again when the rectangle changed, then paints.
  virtual void DrawTo(CDC* dc, RECT rect);
  virtual void SubscribeData(ISubscriptionCollector* collector, int param);
  virtual int OnMineData(int kind, RcvDataPacket* packet);
  virtual BOOL LoadMines();
  virtual int MineHitTest(int x, int y);
  virtual void LayoutMine(CDC* dc, int index, RECT* body);
  // Each paint lays the markers out afresh: those scrolled away are gone.
  virtual void ResetMineLayout() {}
  virtual int DrawExtTechPanes(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int index,
                               double min, double max);
  virtual void DrawExtTechMain(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last,
                               int cursor, double min, double max);
  virtual void DrawExtTechLast(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last,
                               int cursor, double min, double max);
  virtual BOOL HasExtTechs() const { return FALSE; }
  virtual void GetExtTechMinMax(RECT* pane, CKData* kdata, CStock* stock, int first, int last, double* min,
                                double* max);
  ~CKLineGraphBase() override;

  // ---- the line store's two operations ----
  void Redraw() override;
  IKLineGraph* GetHost() override { return this; }

  // ---- IStockHolder ----
  CStock* GetStock() override { return &m_stock; }
  const char* GetChartName() override { return m_strTechList.c_str(); }
  BOOL IsHistoryMode() override { return 0; }

  // ---- IPersistState: the chart state is the K-line view's ----
  int SaveState(BYTE* buffer, int size) override;
  BOOL LoadState(const BYTE* data, int length, BOOL apply) override;

  // ---- IRedrawSink ----
  void RequestRedraw() override;

  // ---- binding and settings ----
  void Attach(CWnd* owner);
  CWnd* GetOwner() const { return m_pOwner; }
  void SetPeriod(int period);
  void SetKFormat(int format);
  void SetMainDataType(int type);
  void SetShape(int shape);
  int GetPeriod() const { return m_nPeriod; }
  int GetKFormat() const { return m_nKFormat; }
  int GetMainDataType() const { return m_nMainDataType; }
  int GetShape() const { return m_nShape; }
  void SetCompact(BOOL compact);
  BOOL IsCompact() const { return m_bCompact; }
  void SetDragScroll(BOOL on) { m_bDragScroll = on; }
  void SetShowHighLow(BOOL on) {
    m_bShowHighLow = on;
    MarkLayersStale();
  }
  // Arms the tool, or disarms it when it is the armed one (null disarms).
  void ToggleToolMode(IDrawTool* tool);
  IDrawTool* GetArmedTool() const { return m_pViewState->armedTool; }
  void SetChartName(const char* name) {
    m_strTechList = name ? name : "";
    MarkLayersStale();
  }

  BOOL SetStockByCode(const char* marketCode);
  BOOL SetStock(const CStockInfo* info);
  void ClearStocks();

  // ---- data ----
  BOOL PrepareData(BOOL reload, BOOL request);
  BOOL PrepareExtData(int kinds);
  void AttachParameters();
  int OnData(int kind, RcvDataPacket* packet);
  void RequestFullHistory();
  BOOL IsPendingRequest(unsigned requestId);
  void CancelRequests();
  int GetPendingRequestCount() const { return int(m_mapRequests.size()); }

  void SetCursor(int index);
  void SetViewCursor(int index);
  // The visible range a received chart state asked for.
  void SetSavedRange(int first, int last, int cursor) {
    m_nSavedFirst = first;
    m_nSavedLast = last;
    m_nSavedCursor = cursor;
  }
  int GetCursor() const { return m_nCursor; }
  const RECT& GetSideBlockRect() const { return m_rcSideBlock; }
  CDrawLineList* GetLineListAt(int x, int y);
  DrawContext* GetDrawContext() { return m_pContext; }
  const ChartViewState& GetViewState() const { return *m_pViewState; }
  CTechParameters& GetTechParams() { return m_techParams; }
  CTechIndicatorMap* GetTechMap() const { return m_pTechMap; }

  // ---- layout and mapping ----
  void Layout(RECT chart, BOOL panesOnly);
  void SetRange(int first, int last, int cursor);
  BOOL GetBarRect(int index, RECT* out, int* left, int* right, int* center);
  int BarAtPoint(int x, int y);
  void PaneAtPoint(int x, int y);
  int GetCurTech() const { return m_nCurTech; }
  int GetFirstBar() const { return m_nFirstBar; }
  int GetLastBar() const { return m_nLastBar; }
  float GetBarPitch() const { return m_fBarPitch; }
  const RECT& GetMainRect() const { return m_rcMain; }
  const RECT& GetVolumeRect() const { return m_rcVolume; }
  const RECT& GetPanesRect() const { return m_rcPanes; }
  const RECT& GetBarsRect() const { return m_rcBars; }
  RECT* GetChartRect(RECT* out) const;
  BOOL IsInPriceArea(POINT p) const { return RectHolds(m_rcPrice, p.x, p.y); }
  float GetMainShare() const { return m_fMainShare; }
  void SetMainShare(float share) {
    m_fMainShare = share;
    MarkLayersStale();
  }

  // ---- cursor, paging and zoom ----
  void MoveCursorTo(int index, BOOL mark, BOOL keepMark);
  void MoveCursorBy(int delta, BOOL mark, BOOL keepMark);
  void CursorLeft(BOOL mark);
  void CursorRight(BOOL mark);
  void PageLeft(BOOL mark);
  void PageRight(BOOL mark);
  void CursorHome(BOOL mark);
  void CursorEnd(BOOL mark);
  void ScrollBy(int bars);
  BOOL AddSelBar(int index);
  const CSPDWordArray& GetSelBars() const { return m_arrSelBars; }
  void ZoomIn(BOOL volumeFlag);
  void ZoomOut(BOOL volumeFlag);
  float ZoomStep(float pitch, BOOL in);
  BOOL FixVisibleRange();
  void SetPointer(POINT p) { m_ptMouse = p; }
  void ShowCursor(BOOL shown) { m_bCursorShown = shown; }
  BOOL IsCursorShown() const { return m_bCursorShown; }
  int GetSimBaseDate() const { return m_nSimBaseDate; }

  // ---- indicator lists and title boxes ----
  void RebuildMainTechs();
  int RebuildTechPanes();
  void ReloadTechPanes(BOOL main);
  int AddTech(int id, BOOL replace);
  void SetTechShown(int id, BOOL show);
  BOOL IsTechShown(int id);
  BOOL IsTechInList(int id, BOOL main);
  void SetTechListMode(BOOL mode);
  void SetPercentLineCategory(int value);
  int ToggleEnlarge(int id);
  void ReloadParameters();
  int TitleHitTest(RECT pane, int x, int y);
  BOOL OnTitleClick(int x, int y);
  BOOL OnTitleHover(int x, int y);
  BOOL ToggleTech(int id);
  const std::vector<TechPane>& GetMainTechs() const { return m_arrMainTechs; }
  const std::vector<TechPane>& GetTechPanes() const { return m_arrTechPanes; }
  BOOL IsPaneEnlarged() const { return m_bPaneEnlarged; }
  int GetEnlargedTech() const { return m_nEnlargedTech; }
  BOOL GetShowValuation(int i) const { return i >= 0 && i < 3 ? m_bShowValuation[i] : 0; }
  void SetShowValuation(int i, BOOL on) {
    if (i >= 0 && i < 3) m_bShowValuation[i] = on;
    MarkLayersStale();
  }
  int GetVolMode() const { return m_nVolSetPara; }
  void SetVolModeValue(int mode) {
    m_nVolSetPara = mode;
    MarkLayersStale();
  }

  // Box rectangles of a pane's title bar (right and bottom edges outside).
  RECT CloseBoxRect(const RECT& pane) const;
  RECT NoteBoxRect(const RECT& pane) const;
  RECT MaxBoxRect(const RECT& pane) const;
  RECT NameBoxRect(const RECT& pane) const;
  RECT VolumeBoxRect(const RECT& pane, int i) const;
  BOOL HitCloseBox(const RECT& pane, int x, int y) const;
  BOOL HitNoteBox(const RECT& pane, int x, int y) const;
  BOOL HitMaxBox(const RECT& pane, int x, int y) const;
  BOOL HitTitleBox(const RECT& pane, int x, int y, BOOL volumeBoxes, int* index) const;
  int VolumeBoxAt(const RECT& pane, int x, int y) const;
  int GetNameBoxWidth() const { return m_boxName[0]; }
  int GetTitleHeight() const { return m_nTitleHeight; }

  // The sheets and dialogs of the indicator settings (kline_dialogs.h).
  virtual void ShowKLineSettingsSheet();
  virtual void ShowTechSelectSheet();
  virtual void SetVolMode(int mode);
  virtual void ShowTechNote(int id);
  void ShowTechParamDialog();
  void HideCurTech();

  // ---- the mouse (shift and ctrl: the keys held) ----
  void OnLButtonDown(UINT flags, int x, int y, BOOL shift, BOOL ctrl);
  void OnLButtonUp(UINT flags, int x, int y, BOOL shift, BOOL ctrl);
  void OnMouseMove(UINT flags, int x, int y);
  void OnLButtonDblClk(UINT flags, int x, int y, BOOL shift, BOOL ctrl);
  void SelectAt(int x, int y);
  // Whether y lies on the splitter between the price area and the panes.
  BOOL IsOnPaneSplitter(int y) const;

  // ---- the information pop-up and the day's minute chart ----
  void ShowInfoWnd();
  void HideInfoWnd();
  BOOL IsInfoWndShown() const;
  BOOL IsInfoFlagSet() const override { return m_bInfoShown; }
  CWnd* GetInfoWnd() const { return m_pInfoWnd; }
  // The pop-up's window object is going: the engine forgets it.
  void InfoWndGone(CWnd* wnd) override {
    if (m_pInfoWnd == wnd) m_pInfoWnd = nullptr;
  }
  void ShowDayDialog(int x, int y);
  void HideDayDialog();
  BOOL IsDayDialogShown() const;

  // ---- the selected interval ----
  void ClearInterval();
  void ZoomToInterval();
  void ZoomOutThree();
  void ShowRangeStat();
  void ShowMainFundStat();
  void ShowSupplyDemandStat();
  const RECT& GetRubberRect() const { return m_rcRubber; }
  // Kind-36 records for the sprite shapes.
  // The stock's stored records and today's live one, by date, one a date.
  virtual void LoadSpriteRecords();
  // Asks for the records from the last one held to the trade date.
  virtual void RequestSpriteHistory();

  // ---- sprites ----
  BOOL FindSpriteRecord(unsigned date, SWav2ZnData* out) const;
  BOOL IsSpriteSignal(const SWav2ZnData* record, BOOL otherwise) const;
  std::vector<SWav2ZnData>& GetSpriteRecords() { return m_arrSprite; }

  // ---- painting ----
  void Paint(CDC* target);
  // The cursor moved over layers that stand: the window gets back what the
  // old cross covered from the back buffer and the new cross over it, the
  // legends' strips drawn again when the bar changed. False when the
  // layers must be painted whole.
  BOOL RepaintCursor(BOOL legends);
  // Whether the last paint drew the chart (and keeps its layers).
  BOOL LayersKept() const { return m_bLayersKept; }
  // Something the picture shows changed: the next paint draws every layer
  // again instead of putting back the kept ones.
  void MarkLayersStale() { m_bLayersStale = TRUE; }
  // How many paints drew the layers (the others put back the kept ones).
  int LayerPaintCount() const { return m_nLayerPaints; }
  void PaintLayers(CDC* dc, CKData& kdata);
  void DrawChartFrame(CDC* dc);
  int RedrawLegendStrips(CDC* dc, RECT* strips, int room);
  BOOL LegendsRedrawable() const;
  void AddCursorMark(RECT r) {
    if (m_nCursorMarks < kCursorMarks) m_rcCursorMarks[m_nCursorMarks++] = r;
  }
  void PaintNoData(CDC* dc);
  void DrawDateAxis(CDC* dc);
  void DrawLockLine(CDC* dc);
  void DrawPriceScale(CDC* dc);
  void RefreshInfoWnd(CDC* dc, int ignored);
  void DrawMainBack(CDC* dc);
  void DrawMainPane(CDC* dc);
  BOOL GetMainRange(int first, int last, double* min, double* max);
  void DrawBar(CDC* dc, int index, CKData* kdata, double min, double max, BOOL exRights, BOOL solid);
  void DrawTriangleMark(RECT box, BOOL pointDown, CDC* dc, COLORREF colour);
  void DispatchOverlay(CDC* dc, int id, RECT area, int pass, double min, double max);
  void DrawTechPanes(CDC* dc);
  void DispatchPane(CDC* dc, int id, RECT pane, int pass);
  void DrawVolumeModeBoxes(CDC* dc, RECT owner);
  void DrawVolumeBand(CDC* dc, int left, int top, int right, int bottom);
  void DrawMaxBox(CDC* dc, RECT pane);
  void DrawHelpBox(CDC* dc, RECT pane);
  void DrawNameBox(CDC* dc, RECT pane, const char* text);
  // The boxes own the right end of a title strip: from left to the pane's
  // right edge the strip is filled again in its own colour (profile colour
  // strip: 40 under an indicator's legend, 15 where none fills it), so a
  // title running that far is covered by them rather than drawn through.
  void CoverTitleStrip(CDC* dc, const RECT& pane, int left, int strip);
  // The name box's width for its text in the box font, kept for the boxes
  // placed from it.
  int MeasureNameBox(CDC* dc, const char* text);
  void DrawCloseBox(CDC* dc, RECT pane);
  void DrawHighLowMarks(CDC* dc);
  void DrawCursor(CDC* dc, const POINT* point);
  void DrawRubberRect(CDC* dc, RECT rect);
  void DrawInfoBox(CDC* dc, RECT rect) override;
  COLORREF InfoColour(int index) override;
  void SetLockMode(BOOL on);
  BOOL IsLockMode() const { return m_bLockMode; }
  int GetLockedBar() const { return m_nLockedBar; }
  // Whether a drawing line lies under the pointer; DeleteCurrentLine of the
  // line store removes the selected one.
  BOOL IsCursorOnLine(POINT point);
  POINT GetCursorLine() const { return POINT{m_nCursorLineX, m_nCursorLineY}; }
  // A selected interval of bars (-1, -1 for none).
  void SetInterval(int first, int last, BOOL forward);
  const KLineIntervalContext& GetInterval() const { return m_lineCtx; }

  // Legends and curves of the stock library's indicators.
  using PeriodValueFn = BOOL (*)(CTechnique* object, double* value, int index, int days, BOOL cont);
  void DrawTechLegend(CDC* dc, RECT pane, BOOL legend, double min, double max, int id, CTechnique* object,
                      CKData* kdata, const CSPDWordArray& periods, PeriodValueFn value);
  void DrawTechLines1(CDC* dc, RECT pane, BOOL legend, double min, double max, int id, CTechnique* object,
                      CKData* kdata, COLORREF colour, int style, BOOL shortTitle);
  void DrawTechLines2(CDC* dc, RECT pane, BOOL legend, double min, double max, int id, CTechnique* object,
                      CKData* kdata, const COLORREF* colours, const char* const* names, BOOL shortTitle);
  void DrawTechLines3(CDC* dc, RECT pane, BOOL legend, double min, double max, int id, CTechnique* object,
                      CKData* kdata, const COLORREF* colours, const char* const* names, BOOL shortTitle);
  void DrawTechLines4(CDC* dc, RECT pane, BOOL legend, double min, double max, int id, CTechnique* object,
                      CKData* kdata, const COLORREF* colours, const char* const* names, BOOL shortTitle);
  void DrawFloatSharePane(CDC* dc, int left, int top, int right, int bottom, BOOL legend);

  // The indicator panes.
  void DrawMACD(CDC* dc, RECT pane, int pass, int id = 9, CMACD* object = nullptr);
  void DrawMIKE(CDC* dc, RECT pane, int pass);
  void DrawPSY(CDC* dc, RECT pane, int pass);
  void DrawVolume(CDC* dc, RECT pane, int pass);
  void DrawVolumeAmount(CDC* dc, RECT pane, int pass);
  void DrawVolumeHandRate(CDC* dc, RECT pane, int pass);
  void DrawVR(CDC* dc, RECT pane, int pass);
  void DrawVROC(CDC* dc, RECT pane, int pass);
  void DrawOBV(CDC* dc, RECT pane, int pass);
  void DrawVMACD(CDC* dc, RECT pane, int pass);
  void DrawWVAD(CDC* dc, RECT pane, int pass);
  void DrawEMV(CDC* dc, RECT pane, int pass);
  void DrawVRSI(CDC* dc, RECT pane, int pass);
  void DrawKDJ(CDC* dc, RECT pane, int pass);
  void DrawR(CDC* dc, RECT pane, int pass);
  void DrawRSI(CDC* dc, RECT pane, int pass);
  void DrawBIAS(CDC* dc, RECT pane, int pass);
  void DrawMTM(CDC* dc, RECT pane, int pass);
  void DrawDMI(CDC* dc, RECT pane, int pass);
  void DrawROC(CDC* dc, RECT pane, int pass);
  void DrawCCI(CDC* dc, RECT pane, int pass);
  void DrawCV(CDC* dc, RECT pane, int pass);
  void DrawARBR(CDC* dc, RECT pane, int pass);
  void DrawREI(CDC* dc, RECT pane, int pass);
  void DrawDMKI(CDC* dc, RECT pane, int pass);
  void DrawPCNT(CDC* dc, RECT pane, int pass);
  void DrawHLC(CDC* dc, RECT pane, int pass);
  void DrawCDP(CDC* dc, RECT pane, int pass);
  void DrawASI(CDC* dc, RECT pane, int pass);
  void DrawATR(CDC* dc, RECT pane, int pass);
  void DrawCYO(CDC* dc, RECT pane, int pass);
  void DrawDCYO(CDC* dc, RECT pane, int pass);
  void DrawHSL(CDC* dc, RECT pane, int pass);
  void DrawDPER(CDC* dc, RECT pane, int pass);

  // The main-pane overlays.
  void DrawMA(CDC* dc, RECT area, int pass, double min, double max);
  void DrawBBI(CDC* dc, RECT area, int pass, double min, double max);
  void DrawBOLL(CDC* dc, RECT area, int pass, double min, double max);
  void DrawPV(CDC* dc, RECT area, int pass, double min, double max);
  void DrawSAR(CDC* dc, RECT area, int pass, double min, double max);
  void DrawCW(CDC* dc, RECT area, int pass, double min, double max);

  // Times the stock library indicators were re-attached to the profile's
  // parameters since the engine was made (they are only when those changed).
  int GetParameterAttachCount() const { return m_nParamAttaches; }

 protected:
  friend class CKLineStateReader;
  // What the logic asks of the owner window (defined with the painting).
  void InvalidateOwner(const RECT* rect);
  void RepaintOwnerNow();
  // A push's paint: at once after a frame without one, else once when the
  // frame ends, however many pushes come meanwhile.
  void RepaintForPush();
  void MovePointerTo(POINT client);
  LRESULT SendOwnerMessage(const char* registeredName, WPARAM wParam, LPARAM lParam);
  BOOL HasOwnerWindow() const;
  void SetOwnerCursor(UINT cursorId);
  // The back buffer and the pens of the paint, made on first use.
  KLinePaintCache& PaintCache();

  // The K-line kind of the shown period: 66, 67 or 2.
  int KLineKindOfPeriod() const;
  void MergeUnstoredBars(CStock& stock, int kind, const kdata_t* records, int count);
  void RecordRequest(int requestId, int flag);
  void SyncViewState();
  CKData& ShownKData() { return m_stock.GetKData(m_nPeriod); }
  int BarCount() { return ShownKData().GetSize(); }
  // Bumped whenever the bars, the range or the parameters change: the kept
  // price range of the main pane is good while it holds.
  void DataChanged() {
    ++m_nDataGeneration;
    MarkLayersStale();
  }
  // The indicator object of the id, re-attached first when the profile's
  // parameters of its slot differ from its own.
  CTechnique* ReattachIfChanged(int id);
  // Whether a parameter of the user's differs from the chart's own copy
  // (which the paint takes on where it draws that indicator).
  BOOL ParametersMoved();
  static constexpr int kLastParameterId = 128;
  // Whether the kept layers show what a paint of them would draw now.
  BOOL KeptLayersStand();
  BOOL IsSimulated(const kdata_t& bar) const;
  void Zoom(BOOL in, BOOL volumeFlag);
  void AppendWhatIfBar();
  void EditSimulatedBar(BOOL up, BOOL volumeFlag);
  void PanesChanged(bool hadPanes, const RECT* invalidRect);

  // Pane painter shared by the line indicators.
  struct LinePaneSpec;
  void DrawLinePane(CDC* dc, RECT pane, int pass, const LinePaneSpec& spec);
  void DrawTechLinesN(CDC* dc, RECT pane, BOOL legend, double min, double max, int id, CTechnique* object,
                      CKData* kdata, int lines, const COLORREF* colours, const char* const* names, int style,
                      BOOL shortTitle);
  void DrawLegendTitle(CDC* dc, RECT pane, const char* title, int* titleWidth);
  enum class VolumeMeasure { kVolume, kAmount, kHandRate };
  void DrawVolumeKind(CDC* dc, RECT pane, int pass, VolumeMeasure measure);
  void DrawVolumeBars(CDC* dc, RECT pane, double min, double max, VolumeMeasure measure, CTechnique* object,
                      bool hsl, bool alwaysFramed);
  int PaneY(const RECT& pane, double v, double min, double max) const;

 public:
  // The members, in the order of the engine's record.
  LONG m_nRefCount = 0;
  POINT m_ptDrag{};
  BOOL m_bDragScroll = 0;
  BOOL m_bDragScrolling = 0;
  int m_nTopMargin = 19;
  int m_nBottomMargin = 19;
  int m_nTitleHeight = 20;
  int m_nLegendX = 70;
  int m_nLegendStep = 100;
  int m_nDefBarPitch = 6;

 protected:
  CWnd* m_pOwner = nullptr;
  RECT m_rcChart{};
  int m_boxClose[4] = {14, 2, 28, 16};
  int m_boxHelp[4] = {14, 2, 28, 16};
  int m_boxMax[4] = {14, 2, 28, 16};
  int m_boxName[4] = {100, 0, 0, 18};
  CStock m_stock;
  CStock m_stockRaw;
  int m_nSimBaseDate = -1;
  int m_nShape = 0;
  int m_nPeriod = 0;
  int m_nKFormat = 3;
  int m_nMainDataType = 1;
  int m_nCursor = -1;
  int m_nLockedBar = -1;
  BOOL m_bLockMode = 0;
  CSPDWordArray m_arrSelBars;
  int m_nFirstBar = -1;
  int m_nLastBar = -1;
  float m_fBarPitch = 6.0f;
  int m_nVolSetPara = 1;
  RECT m_rcSideBlock{}, m_rcMain{}, m_rcPrice{}, m_rcVolume{}, m_rcPanes{}, m_rcBars{};
  float m_fMainShare = 0.5f;
  RECT m_rcRubber{};
  CTechParameters m_techParams;
  POINT m_ptMouse{};
  BOOL m_bCursorShown = 0;
  int m_nCurTech = -1;
  BOOL m_bPaneEnlarged = 0;
  int m_nEnlargedTech = 0;
  int m_nVolBoxWidth = 0;
  BOOL m_bCompact = 0;
  std::string m_strTechList = "MainKline";
  CWnd* m_pSidePanel = nullptr;
  BOOL m_bUseProfileList = 1;
  std::map<unsigned, int> m_mapRequests;
  std::vector<SWav2ZnData> m_arrSprite;
  std::vector<TechPane> m_arrMainTechs;
  std::vector<TechPane> m_arrTechPanes;
  CTechIndicatorMap* m_pTechMap = nullptr;
  BOOL m_bShowValuation[3] = {1, 1, 1};
  int m_nKRequest = 0;
  CWnd* m_pInfoWnd = nullptr;
  CWnd* m_pDayDlg = nullptr;
  CKLineDayDialog* m_pDayDialog = nullptr;  // the object behind m_pDayDlg
  CSPDWordArray m_arrLoadedShow, m_arrLoadedMain;
  BOOL m_bInfoShown = 0;
  int m_nSavedFirst = -1, m_nSavedLast = -1, m_nSavedCursor = -1;
  KLineIntervalContext m_lineCtx;
  BOOL m_bShowHighLow = 0;
  int m_nCursorLineX = 0;
  int m_nCursorLineY = 0;

  // Owned records and the kept state of the painting.
  DrawContext* m_pContext = nullptr;
  ChartViewState* m_pViewState = nullptr;
  CKLine m_kline;
  unsigned m_nDataGeneration = 0;
  struct MainRangeCache {
    bool valid = false;
    unsigned generation = 0;
    int first = -1, last = -1;
    size_t overlays = 0;
    double min = 0, max = 0;
  } m_mainRange;
  int m_nParamAttaches = 0;
  // Set while the two passes of one pane are drawn one after the other.
  BOOL m_bPassesInARow = FALSE;
  // Set while a paint's background is untouched where the next layer draws.
  BOOL m_bFreshBackground = FALSE;
  // Set while only the title strips are drawn again: the bodies of panes
  // and lines, which lie under them, are left out.
  BOOL m_bLegendsOnly = FALSE;
  // The back buffer holds the layers of the last paint, the cursor not
  // among them; the last paint's main pane reached the place of the cross.
  BOOL m_bLayersKept = FALSE;
  BOOL m_bCursorDue = FALSE;
  // Set by every change the engine or its owner makes; cleared by a paint
  // of the layers.
  BOOL m_bLayersStale = TRUE;
  // Set while a drawing tool moves a line: the tool repaints the window on
  // its own.
  BOOL m_bLinesTracking = FALSE;
  // What the kept layers were drawn from, beside the stale mark: a paint
  // whose inputs differ draws them again even when no change marked them.
  struct LayersKey {
    const void* kdata = nullptr;
    int bars = 0;
    kdata_t lastBar{};
    unsigned dataGeneration = 0;
    int first = -1, last = -1, cursor = -1, locked = -1;
    int period = 0, format = 0, dataType = 0, shape = 0, volMode = 0;
    int intervalFirst = -1, intervalLast = -1;
    float barPitch = 0;
    RECT chart{}, main{}, volume{};
    size_t panes = 0, overlays = 0, selected = 0;
    BOOL lockMode = FALSE, cursorShown = FALSE, highLow = FALSE, compact = FALSE, enlarged = FALSE;
    int solid = 0, profileVolume = 0;
    uint64_t colours = 0;
    bool operator==(const LayersKey& o) const;
  };
  LayersKey CurrentLayersKey();
  LayersKey m_layersKey;
  int m_nLayerPaints = 0;
  // Where the cross and its labels lie on the window.
  static constexpr int kCursorMarks = 4;
  RECT m_rcCursorMarks[kCursorMarks]{};
  int m_nCursorMarks = 0;
  KLinePaintCache* m_paint = nullptr;  // made by the first paint
  wp::COneShotTimer* m_pushFrame = nullptr;  // the frame's paint on its way
  uint64_t m_nPushPaintMs = 0;               // when a push last painted
};

// Adds the information-mine markers: a "★" above each bar of a day with
// items in the stock's mine index, and the list of that day's titles where
// the mouse meets one.
class CKLineMineGraph : public CKLineGraphBase {
 public:
  // One entry a bar: the newest item of its day (-1 for none) and where the
  // last paint put the marker (empty for none).
  struct MineItem {
    int id = -1;
    RECT rect{};
    RECT anchor{};
  };

  CKLineMineGraph();
  ~CKLineMineGraph() override;

  // A pending item text goes to the mine dialog's caption (n non-zero).
  int OnMineData(int n, RcvDataPacket* packet) override;
  BOOL LoadMines() override;
  // Non-zero when the point is on a marker: the list of its day is shown.
  int MineHitTest(int x, int y) override;
  void LayoutMine(CDC* dc, int index, RECT* body) override;
  void ResetMineLayout() override;

  const std::vector<MineItem>& GetMineItems() const { return m_arMineItems; }
  const RECT& GetMinesRect() const { return m_rcMines; }
  CMineIndex& GetMineIndex() { return m_mineIndex; }
  CMineWnd* GetMineWnd() const { return m_mineWnd.get(); }

 private:
  std::unique_ptr<CMineWnd> m_mineWnd;
  CMineIndex m_mineIndex;
  std::vector<MineItem> m_arMineItems;
  RECT m_rcMines;
};

// Adds the host of external indicators: the indexes of the outside
// indicators (GetExtTechList) that the chart shows.
class CKLineGraph : public CKLineMineGraph {
 public:
  int DrawExtTechPanes(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int index, double min,
                       double max) override;
  void DrawExtTechMain(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last, int cursor,
                       double min, double max) override;
  void DrawExtTechLast(CDC* dc, RECT* pane, CKData* kdata, CStock* stock, int first, int last, int cursor,
                       double min, double max) override;
  void GetExtTechMinMax(RECT* pane, CKData* kdata, CStock* stock, int first, int last, double* min,
                        double* max) override;
  BOOL HasExtTechs() const override { return !m_arrExtTechs.empty(); }
  BOOL IsExtTechActive(int index) const;
  void AddExtTech(int index);
  void RemoveExtTech(int index);
  const std::vector<int>& GetActiveExtTechs() const { return m_arrExtTechs; }

 private:
  std::vector<int> m_arrExtTechs;
};

// Whether the link to the chat program holds a linked chat window: while it
// does, a visible range received with a chart state is restored when data
// arrive. The chat link names its query; until then there is no link.
using KLineChatLinkQuery = BOOL (*)();
void SetKLineChatLinkQuery(KLineChatLinkQuery query);
