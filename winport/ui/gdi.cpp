/*
 * Implements Windows-style drawing objects on top of Qt. A handle is a key into one process-wide
 * table of GdiData records, and the wrapper classes hold such a handle. A creating method makes a
 * record with NewObject, fills it through Lookup and passes the handle to Own, which first frees
 * what the wrapper held. Fonts also go through a face mapping and a shared cache that turn a
 * LOGFONT into a QFont. Stock objects live in the same table with a flag that makes DeleteObject
 * refuse them. The free functions at the end use the same table, partly through temporary
 * wrappers.
 */
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "gdi_private.h"
#include "handle_table.h"
#include "resources.h"
#include "text_codec.h"
#include "ui_log.h"

namespace wp::ui {
namespace {

// The table is allocated once and never destroyed, so wrappers with static lifetime can still look
// up and delete their handles while the process shuts down.
HandleTable<GdiData>& Live() {
  static auto* live = new HandleTable<GdiData>(0x10000000);
  return *live;
}

// Folds only A to Z, so "ARIAL" equals "Arial" while the bytes of a Chinese name must match
// exactly. Reaching a zero byte with no difference means both strings ended together.
bool EqualNoCaseAscii(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Ties one installed family to the requested names it stands in for. MappedFaceName searches by
// names, RuleOfFamily by family.
struct FaceRule {
  const char* family;
  std::vector<const char*> names;
  // The pixel sizes at which the face carries hand-drawn bitmap glyphs
  // (none when 0): text of these sizes is drawn from them, one pixel wide
  // strokes in the full text colour, as the original's Song face draws its
  // small sizes. Smoothed outlines of this thin face come out as a dim grey.
  int strikesFrom = 0, strikesTo = 0;
};

// Order matters: the first rule that lists a name wins, and rule 0 is also the fallback for a
// missing or empty face name, so a new rule must not be put in front of it.
const std::vector<FaceRule>& FaceRules() {
  static const std::vector<FaceRule> rules = {
      {"AR PL UMing CN",
       {"宋体", "新宋体", "SimSun", "NSimSun", "MS Song", "Song", "仿宋", "仿宋_GB2312", "FangSong", "楷体",
        "楷体_GB2312", "KaiTi", "细明体", "MingLiU", "PMingLiU", "新细明体", "DFKai-SB", "标楷体"},
       11,
       16},
      {"WenQuanYi Zen Hei", {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "幼圆", "YouYuan", "隶书", "LiSu"}},
      {"DejaVu Sans Mono",
       {"Fixedsys", "Terminal", "Courier", "Courier New", "Lucida Console", "Consolas", "OCR A Extended"}},
      // The numeric face of the lists: narrow digits, so that a column sized
      // by its header holds the widest value it shows.
      {"Liberation Sans Narrow", {"System"}},
      {"DejaVu Sans",
       {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "Arial", "Verdana", "Segoe UI",
        "Helvetica", "Small Fonts"}},
      {"DejaVu Serif", {"Times New Roman", "MS Serif", "Times"}},
  };
  return rules;
}

// Checks lead and continuation bytes to tell UTF-8 names from code-page ones. The loop index
// always stands on a lead byte.
bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte calls for, or -1 when the byte cannot
    // start a character.
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // Rejects a bad lead byte or a sequence that runs past the end: a three-byte lead at index 0
    // of a two-byte string gives 0 + 2 >= 2 and fails. For plain ASCII n is 0 and the limit is one
    // higher, so the test never fires.
    if (n < 0 || i + size_t(n) >= s.size() + (n == 0 ? 1 : 0)) return n == 0;
    for (int k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
    i += size_t(n) + 1;
  }
  return true;
}

// Indexed by the stock object constants. Slots that Stock() does not fill stay null, and
// GetStockObject returns that null as it is.
struct StockTable {
  HGDIOBJ objects[20] = {};
};

// Like NewObject, but the stock flag is set, which DeleteObject checks before freeing and
// LiveGdiObjectCount checks before counting.
HGDIOBJ MakeStock(GdiKind kind) {
  auto* d = new GdiData;
  d->kind = kind;
  d->stock = true;
  d->handle = Live().Add(d);
  return HandleOf(d);
}

// Builds the stock objects on first use; the static initialiser runs once even if several threads
// arrive together. The table is never freed, so its handles hold for the life of the process.
StockTable& Stock() {
  static StockTable* table = [] {
    auto* t = new StockTable;
    auto brush = [&](int i, COLORREF c, UINT style) {
      HGDIOBJ h = MakeStock(GdiKind::Brush);
      Lookup(h)->brush = LOGBRUSH{style, c, 0};
      t->objects[i] = h;
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID);
    brush(GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID);
    brush(BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID);
    brush(NULL_BRUSH, 0, BS_NULL);
    brush(DC_BRUSH, RGB(255, 255, 255), BS_SOLID);
    auto pen = [&](int i, COLORREF c, UINT style) {
      HGDIOBJ h = MakeStock(GdiKind::Pen);
      Lookup(h)->pen = LOGPEN{style, {1, 0}, c};
      t->objects[i] = h;
    };
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, 0, PS_SOLID);
    pen(NULL_PEN, 0, PS_NULL);
    pen(DC_PEN, 0, PS_SOLID);
    // The record must be complete before FontFromLogFont runs, since the QFont is derived from it.
    // Both are kept: the record for GetObject, the QFont as the resolved font.
    auto font = [&](int i, const char* face, int height, bool fixed) {
      HGDIOBJ h = MakeStock(GdiKind::Font);
      GdiData* d = Lookup(h);
      d->font = DefaultGuiLogFont();
      std::snprintf(d->font.lfFaceName, sizeof d->font.lfFaceName, "%s", face);
      d->font.lfHeight = height;
      if (fixed) d->font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      d->qfont = FontFromLogFont(d->font);
      t->objects[i] = h;
    };
    font(SYSTEM_FONT, "宋体", -12, false);
    font(DEFAULT_GUI_FONT, "宋体", -12, false);
    font(ANSI_VAR_FONT, "宋体", -12, false);
    font(DEVICE_DEFAULT_FONT, "宋体", -12, false);
    // "Fixedsys" is mapped to DejaVu Sans Mono, and the negative height asks for 14 pixels
    // directly, without measuring a cell.
    font(OEM_FIXED_FONT, "Fixedsys", -14, true);
    font(ANSI_FIXED_FONT, "Fixedsys", -14, true);
    font(SYSTEM_FIXED_FONT, "Fixedsys", -14, true);
    HGDIOBJ pal = MakeStock(GdiKind::Palette);
    t->objects[DEFAULT_PALETTE] = pal;
    return t;
  }();
  return *table;
}

// Indexed directly by the COLOR_ constants, so the order of the entries is part of the contract.
// GetSysColor and GetSysColorBrush check the index before reading.
const COLORREF kSysColors[COLOR_COUNT_] = {
    RGB(200, 200, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3D dark shadow
    RGB(212, 208, 200),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(181, 181, 181),  // (unused)
    RGB(0, 0, 128),      // hot light
    RGB(166, 202, 240),  // gradient active caption
    RGB(192, 192, 192),  // gradient inactive caption
    RGB(49, 106, 197),   // menu highlight
    RGB(236, 233, 216),  // menu bar
};

}  // namespace

// Handles are table keys cast to a pointer type and must never be dereferenced; this is the way
// from a handle to its record.
GdiData* Lookup(HGDIOBJ handle) {
  if (!handle) return nullptr;
  return Live().Find(reinterpret_cast<uintptr_t>(handle));
}

// A live handle of another kind also gives null, so callers can use the kind's own fields after
// one null check.
GdiData* Lookup(HGDIOBJ handle, GdiKind kind) {
  GdiData* d = Lookup(handle);
  return d && d->kind == kind ? d : nullptr;
}

HGDIOBJ HandleOf(GdiData* data) { return reinterpret_cast<HGDIOBJ>(data->handle); }

// The record belongs to the table from here on. The caller must pass the handle on, usually to
// Own, or it stays live and counted with nobody to delete it.
HGDIOBJ NewObject(GdiKind kind) {
  auto* d = new GdiData;
  d->kind = kind;
  d->handle = Live().Add(d);
  return HandleOf(d);
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// RECT excludes its right and bottom edges while QRect's corner points are inclusive, hence the
// -1: RECT {0, 0, 10, 10} becomes corners (0,0) and (9,9), still 10 wide. FromQRect adds the 1
// back.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

RECT FromQRect(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

QRegion EllipseRegion(const QRect& r) { return QRegion(r, QRegion::Ellipse); }

namespace {

// Searches by installed family, the result side of the mapping, and compares exactly, case
// included. A requested name such as "SimSun" finds nothing here.
const FaceRule* RuleOfFamily(const QString& family) {
  for (const auto& rule : FaceRules())
    if (family == QString::fromUtf8(rule.family)) return &rule;
  return nullptr;
}

}  // namespace

// Both ends of the range count: with 11 to 16, sizes 11 and 16 are true and 17 is false. A rule
// whose strikesFrom is 0 has no such sizes and gives false.
bool FaceDrawsBitmapGlyphs(const char* family, int pixelSize) {
  const FaceRule* rule = family ? RuleOfFamily(QString::fromUtf8(family)) : nullptr;
  return rule && rule->strikesFrom > 0 && pixelSize >= rule->strikesFrom && pixelSize <= rule->strikesTo;
}

// The result is not owned by the caller. It points to a rule's literal, into the caller's own
// string, or into a per-thread buffer that the next call with a non-UTF-8 name on the same thread
// overwrites, so copy it if it must last.
const char* MappedFaceName(const char* requested) {
  static thread_local std::string converted;
  if (!requested || !*requested) return FaceRules()[0].family;
  std::string_view name(requested);
  if (!IsValidUtf8(name)) {
    // A face name stored as code-page bytes by an older record.
    converted = FromCodePage(name, CP_GBK);
    requested = converted.c_str();
  }
  // "@face" is the face for vertical writing: the same face here.
  if (requested[0] == '@' && requested[1]) ++requested;
  for (const auto& rule : FaceRules())
    for (const char* n : rule.names)
      if (EqualNoCaseAscii(n, requested)) return rule.family;
  // An unlisted name is returned without its leading "@", in converted form if it came as
  // code-page bytes.
  return requested;
}

LOGFONT DefaultGuiLogFont() {
  LOGFONT lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = GB2312_CHARSET;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "宋体");
  return lf;
}

// The caller must set cbSize beforehand; any other size is refused and the structure left
// untouched. The whole structure is then overwritten, with the caption font differing from the
// others only in its bold weight.
BOOL FillNonClientMetrics(NONCLIENTMETRICS* metrics) {
  if (!metrics || metrics->cbSize != sizeof(NONCLIENTMETRICS)) return FALSE;
  LOGFONT normal = DefaultGuiLogFont();
  LOGFONT caption = normal;
  caption.lfWeight = FW_BOLD;
  *metrics = NONCLIENTMETRICS{sizeof(NONCLIENTMETRICS), 1, 16, 16, 18, 18, caption, 12, 15, normal, 18, 18,
                              normal, normal, normal};
  return TRUE;
}

namespace {

QFont MakeFontFromLogFont(const LOGFONT& lf);

// Fonts made of equal records share one QFont: a cell height is measured
// and a face resolved once, not for every font a view makes while it
// paints.
struct LogFontKey {
  // Equality covers the raw bytes of the record, so leftovers behind the face name would split
  // equal fonts into separate entries. FontFromLogFont clears them before it searches.
  LOGFONT lf;
  bool operator==(const LogFontKey& o) const { return std::memcmp(&lf, &o.lf, sizeof lf) == 0; }
};
// Mixes in the same bytes that operator== compares, which keeps equal keys on equal hashes.
// Changing what one of them covers means changing the other.
struct LogFontHash {
  size_t operator()(const LogFontKey& k) const {
    const auto* b = reinterpret_cast<const unsigned char*>(&k.lf);
    size_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof k.lf; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
  }
};

}  // namespace

// Returns a copy of the cached QFont, so a caller may alter its own without touching the cache.
// Entries are never removed, so the map grows with the number of distinct records.
QFont FontFromLogFont(const LOGFONT& lf) {
  static std::mutex mutex;
  static auto* made = new std::unordered_map<LogFontKey, QFont, LogFontHash>;
  LogFontKey key{};
  // Records compare byte for byte: the face's bytes after its terminator
  // are left out.
  key.lf = lf;
  // strnlen stops at LF_FACESIZE, so a name that fills the field with no terminator is still
  // measured within bounds. For "System" the length is 6 and the bytes from index 6 on are zeroed.
  const size_t faceLength = strnlen(lf.lfFaceName, LF_FACESIZE);
  std::memset(key.lf.lfFaceName + faceLength, 0, LF_FACESIZE - faceLength);
  // The lock is held while a missing font is made, so a record is resolved once. The mutex is not
  // recursive: MakeFontFromLogFont must not call back into this function.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = made->find(key);
  if (it == made->end()) it = made->emplace(key, MakeFontFromLogFont(key.lf)).first;
  return it->second;
}

namespace {

// Turns a record into a QFont in steps that depend on each other: face and size first, then weight
// and style, then the smoothing choice, and the width last because it is measured on the finished
// font.
QFont MakeFontFromLogFont(const LOGFONT& lf) {
  // One byte longer than the field, so the copy is terminated even when the name fills all
  // LF_FACESIZE bytes.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  QFont f(QString::fromUtf8(MappedFaceName(face)));
  int h = lf.lfHeight;
  // Zero asks for a default height; here that is 12 pixels, the same as DefaultGuiLogFont.
  if (h == 0) h = -12;
  if (h < 0) {
    f.setPixelSize(-h);
  } else {
    // A positive height is the cell height (ascent plus descent).
    f.setPixelSize(h);
    QFontMetrics fm(f);
    int cell = fm.ascent() + fm.descent();
    if (cell > h) f.setPixelSize(std::max(1, h * h / cell));
  }
  // A weight of 0 means no preference and leaves the QFont default; other positive values are
  // clamped to 100 to 900.
  if (lf.lfWeight > 0) f.setWeight(QFont::Weight(std::clamp(int(lf.lfWeight), 100, 900)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH) f.setFixedPitch(true);
  f.setHintingPreference(QFont::PreferFullHinting);
  // Needs the mapped family and the final pixel size, so it must follow both. "宋体" at height -12
  // maps to AR PL UMing CN at 12 pixels, inside 11 to 16, and smoothing is switched off.
  if (lf.lfQuality == NONANTIALIASED_QUALITY || FaceDrawsBitmapGlyphs(f.family().toUtf8().constData(), f.pixelSize()))
    f.setStyleStrategy(QFont::NoAntialias);
  // lfWidth is a wanted average character width and Qt takes a percentage: a width of 9 on a font
  // averaging 6 gives a stretch of 150. Zero keeps the natural width, and the floor of 1 on the
  // average avoids a division by zero.
  if (lf.lfWidth > 0) {
    QFontMetrics fm(f);
    int avg = std::max(1, fm.averageCharWidth());
    f.setStretch(std::clamp(int(lf.lfWidth) * 100 / avg, 1, 4000));
  }
  return f;
}

}  // namespace

// Brushes from GetSysColorBrush are left out as well, since they too are made by MakeStock.
// Objects released by Detach still count until somebody deletes them.
int LiveGdiObjectCount() {
  Stock();
  int n = 0;
  Live().ForEach([&](GdiData* d) {
    if (!d->stock) ++n;
  });
  return n;
}

}  // namespace wp::ui

using namespace wp::ui;

struct GdiAccess {
  static void SetBorrowed(CGdiObject* o) { o->borrowed_ = true; }
};

// ---- CGdiObject ----

CGdiObject::~CGdiObject() {
  // A borrowed wrapper is itself deleted by the free DeleteObject along with its record, so it
  // must not try to delete the handle again.
  if (!borrowed_) DeleteObject();
}

// The common last step of the creating methods. The old object is freed first; a null handle
// leaves the wrapper empty and returns FALSE.
BOOL CGdiObject::Own(HGDIOBJ handle) {
  DeleteObject();
  m_hObject = handle;
  return handle ? TRUE : FALSE;
}

// Refuses when something is already held, so the current object is never lost silently. On success
// the wrapper owns the handle and deletes it in its destructor.
BOOL CGdiObject::Attach(HGDIOBJ handle) {
  if (!handle || m_hObject) return FALSE;
  m_hObject = handle;
  return TRUE;
}

// Ownership passes to the caller, and the destructor then finds nothing to delete.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

// The member is cleared before the handle is freed, so the wrapper never holds a dead handle. With
// a stock object the wrapper lets go of it, the object survives and the result is FALSE.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return ::DeleteObject(h);
}

// The stock handle is fetched before the old object is deleted, so an unknown index leaves the
// wrapper as it was. The normal destructor can stay in charge, because DeleteObject refuses stock
// handles.
BOOL CGdiObject::CreateStockObject(int index) {
  HGDIOBJ h = GetStockObject(index);
  if (!h) return FALSE;
  DeleteObject();
  m_hObject = h;
  return TRUE;
}

int CGdiObject::GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }

// The wrapper is made on first request and kept in the record, so later calls return the same
// pointer. It lives as long as the object: after DeleteObject on the handle the pointer dangles.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) {
  GdiData* d = Lookup(handle);
  if (!d) return nullptr;
  if (!d->wrapper) {
    CGdiObject* w;
    // The class made here must match the kind, because the typed FromHandle methods check only the
    // kind and then use static_cast.
    switch (d->kind) {
      case GdiKind::Pen: w = new CPen; break;
      case GdiKind::Brush: w = new CBrush; break;
      case GdiKind::Font: w = new CFont; break;
      case GdiKind::Bitmap: w = new CBitmap; break;
      case GdiKind::Region: w = new CRgn; break;
      default: w = new CPalette; break;
    }
    GdiAccess::SetBorrowed(w);
    w->m_hObject = handle;
    d->wrapper = w;
  }
  return d->wrapper;
}

// ---- pens ----

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  // The pen width is stored in the x of a POINT; y is set to 0.
  LOGPEN lp{UINT(style), {width, 0}, color};
  return CreatePenIndirect(&lp);
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return FALSE;
  HGDIOBJ h = NewObject(GdiKind::Pen);
  Lookup(h)->pen = *pen;
  return Own(h);
}

int CPen::GetLogPen(LOGPEN* pen) const { return GetObject(sizeof(LOGPEN), pen); }

CPen* CPen::FromHandle(HPEN handle) {
  return Lookup(handle, GdiKind::Pen) ? static_cast<CPen*>(CGdiObject::FromHandle(handle)) : nullptr;
}

// ---- brushes ----

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, UINT_PTR(hatch)};
  return CreateBrushIndirect(&lb);
}

// The source is checked before anything is made, so a missing or empty bitmap leaves the current
// brush in place.
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  GdiData* b = bitmap ? Lookup(bitmap->m_hObject, GdiKind::Bitmap) : nullptr;
  if (!b || !b->image) return FALSE;
  HGDIOBJ h = NewObject(GdiKind::Brush);
  GdiData* d = Lookup(h);
  d->brush = LOGBRUSH{BS_PATTERN, 0, 0};
  // QImage::copy makes a deep copy, so drawing on the bitmap or deleting it later does not change
  // the brush.
  d->pattern = std::make_shared<QImage>(b->image->copy());
  return Own(h);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return FALSE;
  HGDIOBJ h = NewObject(GdiKind::Brush);
  Lookup(h)->brush = *brush;
  return Own(h);
}

// Makes a separate brush owned by this object, unlike the shared one from GetSysColorBrush. An
// index out of range yields a black brush, since GetSysColor then returns 0.
BOOL CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

int CBrush::GetLogBrush(LOGBRUSH* brush) const { return GetObject(sizeof(LOGBRUSH), brush); }

CBrush* CBrush::FromHandle(HBRUSH handle) {
  return Lookup(handle, GdiKind::Brush) ? static_cast<CBrush*>(CGdiObject::FromHandle(handle)) : nullptr;
}

// ---- fonts ----

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
  if (!font) return FALSE;
  HGDIOBJ h = NewObject(GdiKind::Font);
  GdiData* d = Lookup(h);
  // The record is kept as requested, so GetLogFont reports "宋体" and not the family it was mapped
  // to.
  d->font = *font;
  d->qfont = FontFromLogFont(*font);
  return Own(h);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* faceName) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  wp::CopyToField(lf.lfFaceName, sizeof lf.lfFaceName, faceName ? faceName : "", CP_UTF8);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointTenths, const char* faceName, CDC* dc) {
  LOGFONT lf{};
  // For this one call lfHeight carries tenths of a point; CreatePointFontIndirect turns it into
  // pixels.
  lf.lfHeight = pointTenths;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  wp::CopyToField(lf.lfFaceName, sizeof lf.lfFaceName, faceName ? faceName : "", CP_UTF8);
  return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* font, CDC* dc) {
  if (!font) return FALSE;
  LOGFONT lf = *font;
  // Without a device context 96 dots per inch are assumed. 720 is 72 points per inch times ten,
  // and adding 360 rounds to nearest: 110 tenths give (110 * 96 + 360) / 720 = 15. The result is
  // made negative to mean character height, not cell height.
  int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  // Tenths of a point to a character height in pixels (rounded).
  lf.lfHeight = -std::abs((font->lfHeight * dpi + 360) / 720);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }

CFont* CFont::FromHandle(HFONT handle) {
  return Lookup(handle, GdiKind::Font) ? static_cast<CFont*>(CGdiObject::FromHandle(handle)) : nullptr;
}

// ---- bitmaps ----

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  (void)dc;
  // The product is taken in 64 bits so that it cannot overflow. The limit is 2^28 pixels, so 16384
  // by 16384 is just accepted.
  if (width < 0 || height < 0 || int64_t(width) * height > (int64_t(1) << 28)) return FALSE;
  HGDIOBJ h = NewObject(GdiKind::Bitmap);
  GdiData* d = Lookup(h);
  // A zero width or height is raised to 1, because QImage would otherwise be null. The format is
  // the same whatever device context is passed.
  d->image = std::make_shared<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  d->image->fill(Qt::black);
  return Own(h);
}

// Starts from a black bitmap and copies the pixels over it. With no bits, more than one plane or a
// depth other than 32, 24 or 1, the bitmap stays black and the call still returns TRUE.
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (!CreateCompatibleBitmap(nullptr, width, height)) return FALSE;
  if (!bits || planes != 1) return TRUE;
  QImage& img = *Lookup(m_hObject)->image;
  const auto* src = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (bitsPerPixel == 32) {
        // Rows of 32-bit pixels follow each other without padding; the bytes are in blue, green,
        // red order and the fourth is ignored.
        const uint8_t* p = src + (size_t(y) * width + x) * 4;
        row[x] = qRgb(p[2], p[1], p[0]);
      } else if (bitsPerPixel == 24) {
        // Rows of 24-bit pixels are padded to a multiple of 4 bytes: width 5 needs 15 and takes
        // 16. The caller's buffer must include the padding.
        size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
        const uint8_t* p = src + size_t(y) * stride + size_t(x) * 3;
        row[x] = qRgb(p[2], p[1], p[0]);
      } else if (bitsPerPixel == 1) {
        // Rows of 1-bit pixels are padded to 2 bytes, so width 20 takes 4. The leftmost pixel is
        // the top bit: x = 10 is read from byte 1 after a shift by 5. A set bit is white.
        size_t stride = ((size_t(width) + 15) / 16) * 2;
        bool on = (src[size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1;
        row[x] = on ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      }
    }
  }
  return TRUE;
}

BOOL CBitmap::LoadImageFile(const char* path) {
  if (!path) return FALSE;
  QImage img(QString::fromUtf8(path));
  // An unreadable file is logged and refused before a record is made, so the bitmap held until now
  // stays.
  if (img.isNull()) {
    qCWarning(lcUiGdi) << "bitmap" << path << "cannot be read";
    return FALSE;
  }
  HGDIOBJ h = NewObject(GdiKind::Bitmap);
  // Converted to the same 32-bit format as created bitmaps, which is what GetObject reports for
  // bitmaps.
  Lookup(h)->image = std::make_shared<QImage>(img.convertToFormat(QImage::Format_RGB32));
  return Own(h);
}

BOOL CBitmap::LoadBitmap(UINT id) {
  std::string path = FindImage(id);
  return path.empty() ? FALSE : LoadImageFile(path.c_str());
}

BOOL CBitmap::LoadBitmap(const char* name) {
  // A resource id can be passed in place of the pointer, as MAKEINTRESOURCE does; it must be
  // recognised before the value is read as a string. Real strings are taken as a path.
  if (IS_INTRESOURCE(name)) return LoadBitmap(UINT(uintptr_t(name)));
  return LoadImageFile(name);
}

int CBitmap::GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }

// Reports the size of the stored image, so a bitmap created as 0 by 5 answers 1 by 5.
CSize CBitmap::GetBitmapDimension() const {
  GdiData* d = Lookup(m_hObject, GdiKind::Bitmap);
  return d && d->image ? CSize(d->image->width(), d->image->height()) : CSize();
}

CBitmap* CBitmap::FromHandle(HBITMAP handle) {
  return Lookup(handle, GdiKind::Bitmap) ? static_cast<CBitmap*>(CGdiObject::FromHandle(handle)) : nullptr;
}

// ---- regions ----

namespace {

int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Gives null for a null pointer, an empty wrapper or a handle that is not a region, so the methods
// below need just one check.
GdiData* RegionOf(const CRgn* r) { return r ? Lookup(r->m_hObject, GdiKind::Region) : nullptr; }

}  // namespace

// An empty or inverted rectangle still makes a valid object holding an empty region and returns
// TRUE. Such a region can serve as the target of CombineRgn.
BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  HGDIOBJ h = NewObject(GdiKind::Region);
  if (r > l && b > t) Lookup(h)->region = QRegion(l, t, r - l, b - t);
  return Own(h);
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) {
  HGDIOBJ h = NewObject(GdiKind::Region);
  if (r > l && b > t) Lookup(h)->region = QRegion(l, t, r - l, b - t, QRegion::Ellipse);
  return Own(h);
}

BOOL CRgn::CreateEllipticRgnIndirect(const RECT* rect) {
  return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  HGDIOBJ handle = NewObject(GdiKind::Region);
  if (r > l && b > t) {
    QPainterPath path;
    // w and h are the full width and height of the corner ellipse while Qt wants radii, so a w of
    // 10 becomes 5. The path is then flattened to an integer polygon, since QRegion is built from
    // one.
    path.addRoundedRect(QRectF(l, t, r - l, b - t), w / 2.0, h / 2.0);
    Lookup(handle)->region = QRegion(path.toFillPolygon().toPolygon());
  }
  return Own(handle);
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3) return FALSE;
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
  HGDIOBJ h = NewObject(GdiKind::Region);
  Lookup(h)->region = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return Own(h);
}

// Changes the existing region in place, so the handle stays the same. Does nothing when no region
// has been created yet.
void CRgn::SetRectRgn(int l, int t, int r, int b) {
  if (GdiData* d = RegionOf(this)) d->region = r > l && b > t ? QRegion(l, t, r - l, b - t) : QRegion();
}

void CRgn::SetRectRgn(const RECT* rect) {
  if (rect) SetRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// The target must already hold a region. It may also be one of the sources, because the result is
// computed in full before it is assigned. On ERROR the target is unchanged.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
  GdiData* d = RegionOf(this);
  GdiData* ra = RegionOf(a);
  GdiData* rb = RegionOf(b);
  // Only RGN_COPY does without a second source, which is what CopyRgn relies on when it passes
  // null.
  if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  switch (mode) {
    case RGN_AND: d->region = ra->region.intersected(rb->region); break;
    case RGN_OR: d->region = ra->region.united(rb->region); break;
    case RGN_XOR: d->region = ra->region.xored(rb->region); break;
    case RGN_DIFF: d->region = ra->region.subtracted(rb->region); break;
    case RGN_COPY: d->region = ra->region; break;
    default: return ERROR;
  }
  return RegionKind(d->region);
}

int CRgn::CopyRgn(CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }

BOOL CRgn::EqualRgn(CRgn* other) const {
  GdiData* a = RegionOf(this);
  GdiData* b = RegionOf(other);
  return a && b && a->region == b->region ? TRUE : FALSE;
}

int CRgn::OffsetRgn(int dx, int dy) {
  GdiData* d = RegionOf(this);
  if (!d) return ERROR;
  d->region.translate(dx, dy);
  return RegionKind(d->region);
}

BOOL CRgn::PtInRegion(int x, int y) const {
  GdiData* d = RegionOf(this);
  return d && d->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL CRgn::RectInRegion(const RECT* rect) const {
  GdiData* d = RegionOf(this);
  return d && rect && d->region.intersects(ToQRect(*rect)) ? TRUE : FALSE;
}

int CRgn::GetRgnBox(RECT* rect) const {
  GdiData* d = RegionOf(this);
  // The box excludes its right and bottom edges, as a RECT does, and an empty region gives all
  // zeros. The rectangle is not written when ERROR is returned.
  if (!d || !rect) return ERROR;
  *rect = d->region.isEmpty() ? RECT{0, 0, 0, 0} : FromQRect(d->region.boundingRect());
  return RegionKind(d->region);
}

CRgn* CRgn::FromHandle(HRGN handle) {
  return Lookup(handle, GdiKind::Region) ? static_cast<CRgn*>(CGdiObject::FromHandle(handle)) : nullptr;
}

// ---- palettes ----

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) {
  if (!palette) return FALSE;
  HGDIOBJ h = NewObject(GdiKind::Palette);
  // palPalEntry is declared with one element but stands for palNumEntries of them in a row; the
  // caller must have allocated the structure to that length.
  Lookup(h)->palette.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return Own(h);
}

int CPalette::GetEntryCount() const {
  GdiData* d = Lookup(m_hObject, GdiKind::Palette);
  return d ? int(d->palette.size()) : 0;
}

// ---- free functions ----

HPEN CreatePen(int style, int width, COLORREF color) {
  // A temporary wrapper does the work and Detach keeps its destructor from deleting the result.
  // The caller owns the handle and must delete it; the creating functions below follow the same
  // pattern.
  CPen p(style, width, color);
  return p.Detach();
}

HBRUSH CreateSolidBrush(COLORREF color) {
  CBrush b(color);
  return b.Detach();
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  CBrush b(hatch, color);
  return b.Detach();
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  CFont f;
  // On a null record the wrapper stays empty, so Detach returns null.
  f.CreateFontIndirect(font);
  return f.Detach();
}

HRGN CreateRectRgn(int l, int t, int r, int b) {
  CRgn rgn;
  rgn.CreateRectRgn(l, t, r, b);
  return rgn.Detach();
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  CRgn rgn;
  rgn.CreateRectRgnIndirect(rect);
  return rgn.Detach();
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= int(std::size(Stock().objects))) return nullptr;
  return Stock().objects[index];
}

// The record leaves the table before its wrapper and data are freed, so the handle no longer leads
// to memory about to go. Pointers from FromHandle for this handle end here too.
BOOL DeleteObject(HGDIOBJ handle) {
  GdiData* d = Lookup(handle);
  if (!d || d->stock) return FALSE;
  Live().Remove(d->handle);
  delete d->wrapper;
  delete d;
  return TRUE;
}

int GetObject(HGDIOBJ handle, int size, void* out) {
  GdiData* d = Lookup(handle);
  if (!d || !out) return 0;
  auto copy = [&](const void* p, size_t n) {
    // Copies at most the caller's size and returns the bytes copied, so a short buffer gets the
    // front of the record and a negative size copies nothing.
    size_t k = std::min(n, size_t(std::max(size, 0)));
    std::memcpy(out, p, k);
    return int(k);
  };
  switch (d->kind) {
    case GdiKind::Pen: return copy(&d->pen, sizeof d->pen);
    case GdiKind::Brush: return copy(&d->brush, sizeof d->brush);
    case GdiKind::Font: return copy(&d->font, sizeof d->font);
    case GdiKind::Bitmap: {
      BITMAP bm{};
      if (d->image) {
        bm.bmWidth = d->image->width();
        bm.bmHeight = d->image->height();
        bm.bmWidthBytes = LONG(d->image->bytesPerLine());
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
      }
      return copy(&bm, sizeof bm);
    }
    default: return 0;
  }
}

// FromHandle turns null or foreign handles into null wrappers, which the method answers with
// ERROR, apart from a null b with RGN_COPY.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  CRgn* d = CRgn::FromHandle(dest);
  return d ? d->CombineRgn(CRgn::FromHandle(a), CRgn::FromHandle(b), mode) : ERROR;
}

COLORREF GetSysColor(int index) {
  return index >= 0 && index < COLOR_COUNT_ ? kSysColors[index] : 0;
}

// One brush per colour index is made on first request and handed out again afterwards. It is a
// stock object, so callers need not delete it and an attempt to do so has no effect.
HBRUSH GetSysColorBrush(int index) {
  static HGDIOBJ brushes[COLOR_COUNT_] = {};
  if (index < 0 || index >= COLOR_COUNT_) return nullptr;
  if (!brushes[index]) {
    HGDIOBJ h = MakeStock(GdiKind::Brush);
    Lookup(h)->brush = LOGBRUSH{BS_SOLID, kSysColors[index], 0};
    brushes[index] = h;
  }
  return brushes[index];
}

int GetSystemMetrics(int index) {
  // Used when Qt reports no primary screen, so size queries still give usable numbers.
  QRect screen(0, 0, 1024, 768);
  QRect work = screen;
  if (auto* s = QGuiApplication::primaryScreen()) {
    screen = s->geometry();
    work = s->availableGeometry();
  }
  switch (index) {
    case SM_CXSCREEN: return screen.width();
    case SM_CYSCREEN: return screen.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return work.width();
    // The work area less the 19 pixels reported for SM_CYCAPTION: a work height of 768 gives 749.
    case SM_CYFULLSCREEN: return work.height() - 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    // Wider than the work area by twice the 4 pixels reported for SM_CXFRAME, one frame on either
    // side: 1024 gives 1032. The height below follows the same sum.
    case SM_CXMAXIMIZED: return work.width() + 8;
    case SM_CYMAXIMIZED: return work.height() + 8;
    default: return 0;
  }
}
