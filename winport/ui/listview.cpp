// The report list (class "SysListView32") on a hosted Qt tree view of top
// items (a list view made with LVS_LIST shows one column of texts without
// a header): columns, rows with texts, data, images and check boxes, the
// selection, and the notifications LVN_ITEMCHANGED, NM_CLICK, NM_DBLCLK,
// NM_RCLICK, LVN_COLUMNCLICK and LVN_KEYDOWN.
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include "commctrl.h"
#include "control_util.h"
#include "host_private.h"

namespace wp::ui {

QImage ImageListPicture(HIMAGELIST h, int index);
QSize ImageListSize(HIMAGELIST h);

namespace {

// Per-row data kept beside the Qt item. The entry at index i belongs to top-level item i, so
// inserts, deletes and sorts must change both in step. Besides the two bits named below, state
// also holds the check-box index once LVS_EX_CHECKBOXES is on.
struct Row {
  DWORD_PTR data = 0;
  int image = -1;
  UINT state = 0;  // LVIS_SELECTED | LVIS_FOCUSED as last reported
};

struct ListViewData : ControlData {
  QTreeWidget* view = nullptr;
  std::vector<Row> rows;
  // One LVCFMT_ value for each column, in column order. InsertItem indexes it by the view's column
  // count, so both must grow and shrink together.
  std::vector<int> formats;
  DWORD extended = 0;
  HIMAGELIST small = nullptr;
  HIMAGELIST state = nullptr;
  // While set, the Qt signal handlers skip ReportChanges, so rows and view may be briefly out of
  // step without a handler reading them.
  bool quiet = false;  // changes made by the control itself
};

// Creates the data on first use, so window procedure code can call it before WM_CREATE has built
// the view. The static cast relies on w being a window of this class.
ListViewData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<ListViewData>();
  return static_cast<ListViewData&>(*w.data);
}

// For handles that may belong to a different control or to no window: the dynamic cast then gives
// null, and nothing is created.
ListViewData* DataOf(HWND h) {
  WindowImpl* w = WindowImpl::From(h);
  return w && w->data ? dynamic_cast<ListViewData*>(w->data.get()) : nullptr;
}

// Range check shared by the row methods: null for a missing view, a negative index or one past the
// end.
QTreeWidgetItem* ItemAt(ListViewData& d, int i) {
  return d.view && i >= 0 && i < d.view->topLevelItemCount() ? d.view->topLevelItem(i) : nullptr;
}

// The low two bits of a column format hold the justification, so other format flags are masked off
// first. Anything but right or center falls back to left.
Qt::Alignment AlignOf(int fmt) {
  if ((fmt & 3) == LVCFMT_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
  if ((fmt & 3) == LVCFMT_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Builds the Win32 state from what Qt shows now, not from the stored Row. The check box is a state
// image index in bits 12 and up: 1 is unchecked, 2 is checked. A checked, selected and focused row
// gives 0x2000 | 0x2 | 0x1 = 0x2003. A row out of range gives 0.
UINT StateNow(ListViewData& d, int i) {
  QTreeWidgetItem* it = ItemAt(d, i);
  if (!it) return 0;
  UINT s = 0;
  if (it->isSelected()) s |= LVIS_SELECTED;
  if (d.view->currentItem() == it) s |= LVIS_FOCUSED;
  if (d.extended & LVS_EX_CHECKBOXES) s |= INDEXTOSTATEIMAGEMASK(it->checkState(0) == Qt::Checked ? 2 : 1);
  return s;
}

NMLISTVIEW Header(int item, int sub, UINT code) {
  NMLISTVIEW nm{};
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = sub;
  return nm;
}

// Reports every row whose state changed since it was last reported.
void ReportChanges(WindowImpl& w) {
  ListViewData& d = DataOf(w);
  HWND h = w.Handle();
  // The size is read again on each pass because the parent's handler may insert or delete rows
  // during a notification.
  for (int i = 0; i < int(d.rows.size()); ++i) {
    UINT now = StateNow(d, i);
    UINT old = d.rows[size_t(i)].state;
    if (now == old) continue;
    // Stored before the parent is told, so that a nested call made from its handler does not
    // report the same change again.
    d.rows[size_t(i)].state = now;
    NMLISTVIEW nm = Header(i, 0, LVN_ITEMCHANGED);
    nm.uChanged = LVIF_STATE;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.lParam = LPARAM(d.rows[size_t(i)].data);
    NotifyParent(w, nm.hdr);
    // The parent may destroy the list in its handler. d would then refer to freed data, so the
    // loop must not go on.
    if (!::IsWindow(h)) return;
  }
}

// A null picture sets an empty icon, which also clears an icon shown earlier.
void ShowRowImage(ListViewData& d, QTreeWidgetItem* it, int image) {
  QImage img = ImageListPicture(d.small, image);
  it->setIcon(0, img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
}

// Turns mouse releases and double clicks in the view into parent notifications. It keeps the
// window handle, not a pointer, and looks it up for each event, since the window may be gone by
// then.
class ClickFilter : public QObject {
 public:
  ClickFilter(HWND h, QObject* parent) : QObject(parent), h_(h) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    WindowImpl* w = WindowImpl::From(h_);
    if (!w) return false;
    ListViewData& d = DataOf(*w);
    QPoint p = me->position().toPoint();
    QTreeWidgetItem* it = d.view->itemAt(p);
    // A click below the last row still notifies, with item -1.
    int row = it ? d.view->indexOfTopLevelItem(it) : -1;
    int col = d.view->header()->logicalIndexAt(p.x());
    UINT code = ClickCodeOf(*me);
    NMITEMACTIVATE nm{};
    nm.hdr.code = code;
    nm.iItem = row;
    // To the right of the last column logicalIndexAt gives -1, which is reported as subitem 0.
    nm.iSubItem = std::max(0, col);
    // The event position is relative to the viewport. It is mapped to the host widget and then
    // shifted by the client origin to give client coordinates.
    QPoint client = d.view->viewport()->mapTo(w->widget, p) - w->ClientOrigin();
    nm.ptAction = POINT{client.x(), client.y()};
    HWND h = h_;
    // After Qt has updated the selection for this click.
    QMetaObject::invokeMethod(
        d.view,
        [h, nm]() mutable {
          if (WindowImpl* lw = WindowImpl::From(h)) {
            ReportChanges(*lw);
            NotifyParent(*lw, nm.hdr);
          }
        },
        Qt::QueuedConnection);
    // The event is only observed; returning true would keep Qt from selecting rows or toggling
    // check boxes.
    return false;
  }

 private:
  HWND h_;
};

// Builds the tree view from the window style and connects its signals. The handlers capture the
// handle and look the window up again on each call, so a late signal finds null instead of a stale
// pointer.
void Create(WindowImpl& w) {
  ListViewData& d = DataOf(w);
  HWND h = w.Handle();
  d.view = new QTreeWidget;
  d.view->setRootIsDecorated(false);
  // Lets Qt skip measuring each row, and makes the height of row 0 hold for all rows, as
  // GetCountPerPage assumes.
  d.view->setUniformRowHeights(true);
  d.view->setItemsExpandable(false);
  d.view->setAllColumnsShowFocus(true);
  d.view->setFrameShape(QFrame::NoFrame);
  d.view->setColumnCount(0);
  d.view->setHeaderHidden(w.Style() & LVS_NOCOLUMNHEADER);
  d.view->header()->setSectionsClickable(!(w.Style() & LVS_NOSORTHEADER));
  d.view->header()->setStretchLastSection(false);
  d.view->setSelectionMode((w.Style() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
  // The low two style bits select the view type, so they are compared as a value and not tested as
  // single flags.
  if ((w.Style() & 0x3) == LVS_LIST) {
    // The list view: the items' texts in one column without a header.
    d.view->setColumnCount(1);
    // Must match the single column just created, because InsertItem reads a format for each
    // column.
    d.formats = {LVCFMT_LEFT};
    d.view->setHeaderHidden(true);
    d.view->header()->setStretchLastSection(true);
  }
  d.view->setFont(QtFontOf(ControlFont(w)));
  HostWidget(h, d.view);
  QObject::connect(d.view, &QTreeWidget::itemSelectionChanged, [h] {
    if (WindowImpl* lw = WindowImpl::From(h); lw && !DataOf(*lw).quiet) ReportChanges(*lw);
  });
  // Toggling a check box raises itemChanged but not itemSelectionChanged, so both signals are
  // needed. Text and icon changes arrive here too, but ReportChanges then finds no state
  // difference and sends nothing.
  QObject::connect(d.view, &QTreeWidget::itemChanged, [h](QTreeWidgetItem*, int) {
    if (WindowImpl* lw = WindowImpl::From(h); lw && !DataOf(*lw).quiet) ReportChanges(*lw);
  });
  QObject::connect(d.view->header(), &QHeaderView::sectionClicked, [h](int column) {
    if (WindowImpl* lw = WindowImpl::From(h)) {
      // Item is -1 because the click concerns a whole column, whose index goes in iSubItem.
      NMLISTVIEW nm = Header(-1, column, LVN_COLUMNCLICK);
      NotifyParent(*lw, nm.hdr);
    }
  });
  // Item views get their mouse events on the viewport, so the filter goes there. Its parent is the
  // view, which deletes it.
  d.view->viewport()->installEventFilter(new ClickFilter(h, d.view));
}

LRESULT ListViewProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  ListViewData& d = DataOf(w);
  HWND h = w.Handle();
  switch (message) {
    case WM_CREATE: Create(w); return 0;
    case WM_KEYDOWN: {
      NMLVKEYDOWN nm{};
      nm.hdr.code = LVN_KEYDOWN;
      nm.wVKey = WORD(wParam);
      NotifyParent(w, nm.hdr);
      // The parent hears of the key before the view acts on it, and may close the window in its
      // handler, hence the check before the key is replayed.
      if (::IsWindow(h)) ReplayKey(h, message, wParam);
      return 0;
    }
    // Asks the dialog keyboard handling to leave arrow keys and characters to the list instead of
    // using them to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return HostedDefault(w, d.view, message, wParam, lParam);
  }
}

// Gives the list's data, or a shared empty record if the object is null, has no window of this
// class, or has no view yet. Callers therefore get a valid reference in every case and test view
// before they touch the tree.
ListViewData& Require(const CListCtrl* c) {
  static ListViewData empty;
  ListViewData* d = c ? DataOf(c->m_hWnd) : nullptr;
  return d && d->view ? *d : empty;
}

// Programmatic changes are reported like the user's, once, afterwards.
struct Batch {
  // Silences the signal handlers for the lifetime of the object, so a change made in several steps
  // is not reported half done.
  explicit Batch(const CListCtrl* c) : c_(c), d_(Require(c)) { d_.quiet = true; }
  ~Batch() {
    d_.quiet = false;
    // Compares all rows with their last reported state, so a row changed and changed back inside
    // the batch sends nothing. Batches can nest: the inner one reports at its end, and the outer
    // one then finds only what changed since.
    if (WindowImpl* w = WindowImpl::From(c_->m_hWnd); w && d_.view) ReportChanges(*w);
  }
  const CListCtrl* c_;
  ListViewData& d_;
};

}  // namespace

void RegisterListViewClass() {
  RegisterBuiltinClass("SysListView32", CS_DBLCLKS, &ListViewProc, LoadCursor(nullptr, IDC_ARROW), COLOR_WINDOW);
}

}  // namespace wp::ui

using namespace wp::ui;

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("SysListView32", "", style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem) {
  // Negative width or subItem means not given, so its mask bit is left out. A negative width then
  // leads to the default of 60 pixels in the overload below.
  LVCOLUMN c{LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0u) | (subItem >= 0 ? LVCF_SUBITEM : 0u), format, width,
             const_cast<char*>(heading), 0, subItem};
  return InsertColumn(column, &c);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN* c) {
  ListViewData& d = Require(this);
  if (!d.view || !c) return -1;
  int n = d.view->columnCount();
  // An index out of range is clamped rather than refused: column 9 in a list of three is appended
  // as column 3. The return value is the position really used.
  int at = std::clamp(column, 0, n);
  QStringList labels;
  for (int i = 0; i < n; ++i) labels << d.view->headerItem()->text(i);
  labels.insert(at, QString::fromUtf8((c->mask & LVCF_TEXT) && c->pszText ? c->pszText : ""));
  std::vector<int> widths;
  // Labels and widths are collected before the column count changes, then written back in the new
  // order, because Qt adds the new column at the right end.
  for (int i = 0; i < n; ++i) widths.push_back(d.view->columnWidth(i));
  widths.insert(widths.begin() + at, (c->mask & LVCF_WIDTH) ? c->cx : 60);
  d.formats.insert(d.formats.begin() + at, (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT);
  d.view->setColumnCount(n + 1);
  d.view->setHeaderLabels(labels);
  // Existing rows shift their texts right of the new column.
  for (int r = 0; r < d.view->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = d.view->topLevelItem(r);
    // Goes from right to left so that no text is overwritten before it is copied. With texts A, B,
    // C and a new column at 1, C moves to 3 and B to 2, then column 1 is emptied.
    for (int col = n; col > at; --col) it->setText(col, it->text(col - 1));
    it->setText(at, QString());
    for (int col = 0; col <= n; ++col) it->setTextAlignment(col, AlignOf(d.formats[size_t(col)]));
  }
  for (int i = 0; i <= n; ++i) d.view->setColumnWidth(i, widths[size_t(i)]);
  d.view->headerItem()->setTextAlignment(at, AlignOf(d.formats[size_t(at)]));
  return at;
}

BOOL CListCtrl::DeleteColumn(int column) {
  ListViewData& d = Require(this);
  // With no view n is 0, so the range check below also covers that case.
  int n = d.view ? d.view->columnCount() : 0;
  if (column < 0 || column >= n) return FALSE;
  QStringList labels;
  std::vector<int> widths;
  for (int i = 0; i < n; ++i)
    if (i != column) {
      labels << d.view->headerItem()->text(i);
      widths.push_back(d.view->columnWidth(i));
    }
  for (int r = 0; r < d.view->topLevelItemCount(); ++r) {
    QTreeWidgetItem* it = d.view->topLevelItem(r);
    // Goes from left to right, the reverse of InsertColumn: deleting column 0 of A, B, C copies B
    // to 0 and C to 1. The last column is then cut off by the smaller count.
    for (int col = column; col < n - 1; ++col) it->setText(col, it->text(col + 1));
  }
  d.formats.erase(d.formats.begin() + column);
  d.view->setColumnCount(n - 1);
  d.view->setHeaderLabels(labels);
  for (int i = 0; i < n - 1; ++i) d.view->setColumnWidth(i, widths[size_t(i)]);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
  ListViewData& d = Require(this);
  return d.view && column >= 0 && column < d.view->columnCount() ? d.view->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  ListViewData& d = Require(this);
  if (!d.view || column < 0 || column >= d.view->columnCount()) return FALSE;
  // Both special widths are negative constants and must be caught before setColumnWidth. They are
  // treated alike, as a fit to the contents.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) d.view->resizeColumnToContents(column);
  else d.view->setColumnWidth(column, width);
  return TRUE;
}

int CListCtrl::GetColumnCount() const {
  ListViewData& d = Require(this);
  return d.view ? d.view->columnCount() : 0;
}

int CListCtrl::InsertItem(int item, const char* text, int image) {
  LVITEM it{LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0u), item, 0, 0, 0, const_cast<char*>(text), 0, image, 0};
  return InsertItem(&it);
}

int CListCtrl::InsertItem(const LVITEM* item) {
  ListViewData& d = Require(this);
  if (!d.view || !item) return -1;
  // Between inserting the tree item and its Row the two lists differ in length. The batch keeps
  // the signal handlers from reading them in that state.
  Batch batch(this);
  int n = d.view->topLevelItemCount();
  int at = std::clamp(item->iItem, 0, n);
  auto* it = new QTreeWidgetItem;
  it->setFlags(it->flags() | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  // Rows added after the style was set need their own check box; SetExtendedStyle only reaches
  // rows that exist at that moment.
  if (d.extended & LVS_EX_CHECKBOXES) {
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(0, Qt::Unchecked);
  }
  for (int c = 0; c < d.view->columnCount(); ++c) it->setTextAlignment(c, AlignOf(d.formats[size_t(c)]));
  if (item->mask & LVIF_TEXT) it->setText(0, QString::fromUtf8(item->pszText ? item->pszText : ""));
  Row row;
  if (item->mask & LVIF_PARAM) row.data = DWORD_PTR(item->lParam);
  if (item->mask & LVIF_IMAGE) {
    row.image = item->iImage;
    ShowRowImage(d, it, item->iImage);
  }
  d.view->insertTopLevelItem(at, it);
  // Taking the state after insertion as already reported keeps a plain insert from sending
  // LVN_ITEMCHANGED for the new row, for example for its unchecked box.
  row.state = StateNow(d, at);
  d.rows.insert(d.rows.begin() + at, row);
  // Must come after both inserts, since SetItemState works on the tree item and its batch reports
  // from rows.
  if (item->mask & LVIF_STATE) SetItemState(at, item->state, item->stateMask);
  return at;
}

BOOL CListCtrl::DeleteItem(int item) {
  ListViewData& d = Require(this);
  QTreeWidgetItem* it = ItemAt(d, item);
  if (!it) return FALSE;
  d.quiet = true;
  // Deleting a QTreeWidgetItem also takes it out of the tree. That can raise selection signals
  // while rows still has the old entry, so quiet is set around both steps.
  delete it;
  d.rows.erase(d.rows.begin() + item);
  d.quiet = false;
  // Sent once the row is gone, so at this point the index in the message already refers to the
  // next row, if there is one.
  NMLISTVIEW nm = Header(item, 0, LVN_DELETEITEM);
  if (WindowImpl* w = WindowImpl::From(m_hWnd)) NotifyParent(*w, nm.hdr);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  ListViewData& d = Require(this);
  if (!d.view) return FALSE;
  d.quiet = true;
  d.view->clear();
  d.rows.clear();
  d.quiet = false;
  // One notification with item -1 stands for the whole list; no LVN_DELETEITEM is sent for the
  // single rows.
  NMLISTVIEW nm = Header(-1, 0, LVN_DELETEALLITEMS);
  if (WindowImpl* w = WindowImpl::From(m_hWnd)) NotifyParent(*w, nm.hdr);
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  ListViewData& d = Require(this);
  return d.view ? d.view->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  ListViewData& d = Require(this);
  QTreeWidgetItem* it = ItemAt(d, item);
  // The limit is at least 1, so the text of subitem 0 can be set even while the list has no
  // columns.
  if (!it || subItem < 0 || subItem >= std::max(1, d.view->columnCount())) return FALSE;
  d.quiet = true;
  it->setText(subItem, QString::fromUtf8(text ? text : ""));
  d.quiet = false;
  return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  ListViewData& d = Require(this);
  QTreeWidgetItem* it = ItemAt(d, item);
  return it ? CString(it->text(subItem).toStdString()) : CString();
}

// Copies at most size - 1 bytes and always ends them with a zero: "Monday" into a buffer of 4
// gives "Mon" and returns 3. A null buffer or a size of 0 or less returns 0 and writes nothing.
int CListCtrl::GetItemText(int item, int subItem, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  CString s = GetItemText(item, subItem);
  int n = std::min(s.GetLength(), size - 1);
  std::memcpy(buffer, s.GetString(), size_t(n));
  buffer[n] = 0;
  return n;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  ListViewData& d = Require(this);
  if (item < 0 || item >= int(d.rows.size())) return FALSE;
  d.rows[size_t(item)].data = data;
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  ListViewData& d = Require(this);
  return item >= 0 && item < int(d.rows.size()) ? d.rows[size_t(item)].data : 0;
}

// Applies just the fields named in the mask. iSubItem matters for the text alone; data, image and
// state belong to the whole row.
BOOL CListCtrl::SetItem(const LVITEM* item) {
  if (!item) return FALSE;
  ListViewData& d = Require(this);
  QTreeWidgetItem* it = ItemAt(d, item->iItem);
  if (!it) return FALSE;
  if (item->mask & LVIF_TEXT) SetItemText(item->iItem, item->iSubItem, item->pszText);
  if (item->mask & LVIF_PARAM) d.rows[size_t(item->iItem)].data = DWORD_PTR(item->lParam);
  if (item->mask & LVIF_IMAGE) {
    d.rows[size_t(item->iItem)].image = item->iImage;
    ShowRowImage(d, it, item->iImage);
  }
  if (item->mask & LVIF_STATE) SetItemState(item->iItem, item->state, item->stateMask);
  return TRUE;
}

// Fills just the fields asked for in the mask. For text the caller supplies pszText and its size
// in cchTextMax; for state, stateMask selects the bits returned.
BOOL CListCtrl::GetItem(LVITEM* item) const {
  if (!item) return FALSE;
  ListViewData& d = Require(this);
  if (!ItemAt(d, item->iItem)) return FALSE;
  if (item->mask & LVIF_TEXT) GetItemText(item->iItem, item->iSubItem, item->pszText, item->cchTextMax);
  if (item->mask & LVIF_PARAM) item->lParam = LPARAM(d.rows[size_t(item->iItem)].data);
  if (item->mask & LVIF_IMAGE) item->iImage = d.rows[size_t(item->iItem)].image;
  if (item->mask & LVIF_STATE) item->state = GetItemState(item->iItem, item->stateMask);
  return TRUE;
}

// Changes only the bits set in mask. A negative item means all rows: with 5 rows, -1 runs from 0
// to 4, and on an empty list the loop does not run and the result is TRUE. The batch sends the
// notifications when the method returns.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  ListViewData& d = Require(this);
  if (!d.view) return FALSE;
  Batch batch(this);
  int first = item < 0 ? 0 : item, last = item < 0 ? d.view->topLevelItemCount() - 1 : item;
  for (int i = first; i <= last; ++i) {
    QTreeWidgetItem* it = ItemAt(d, i);
    if (!it) return FALSE;
    if (mask & LVIS_SELECTED) {
      // A single-selection list keeps one selected row.
      if ((state & LVIS_SELECTED) && d.view->selectionMode() == QAbstractItemView::SingleSelection)
        for (QTreeWidgetItem* other : d.view->selectedItems())
          if (other != it) other->setSelected(false);
      it->setSelected(state & LVIS_SELECTED);
    }
    // Focus can be given but not taken away: only one row is current in Qt, and it changes by
    // making another one current. NoUpdate moves it without touching the selection.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
      d.view->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
    if ((mask & LVIS_STATEIMAGEMASK) && (d.extended & LVS_EX_CHECKBOXES))
      it->setCheckState(0, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const { return StateNow(Require(this), item) & mask; }

BOOL CListCtrl::GetCheck(int item) const {
  // Without the check-box style, or for a row out of range, the index is 0 and the result FALSE.
  return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// The search begins after start, so -1 finds the first match, and passing each result back in
// walks through all matches. If both flags are given a row must satisfy both; with neither, the
// next row is returned.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  ListViewData& d = Require(this);
  int n = d.view ? d.view->topLevelItemCount() : 0;
  for (int i = start + 1; i < n; ++i) {
    UINT s = StateNow(d, i);
    if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

int CListCtrl::GetSelectedCount() const {
  ListViewData& d = Require(this);
  return d.view ? int(d.view->selectedItems().size()) : 0;
}

// Answers with the focused row, whether it is selected or not, or -1 if no row is current.
int CListCtrl::GetSelectionMark() const {
  ListViewData& d = Require(this);
  return d.view && d.view->currentItem() ? d.view->indexOfTopLevelItem(d.view->currentItem()) : -1;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  ListViewData& d = Require(this);
  QTreeWidgetItem* it = ItemAt(d, item);
  if (!it) return FALSE;
  d.view->scrollToItem(it);
  return TRUE;
}

int CListCtrl::GetTopIndex() const {
  ListViewData& d = Require(this);
  if (!d.view) return 0;
  // Probes a point just inside the top left corner of the viewport. If no row lies there, as in an
  // empty list, the answer is 0.
  QTreeWidgetItem* it = d.view->itemAt(QPoint(2, 2));
  return it ? d.view->indexOfTopLevelItem(it) : 0;
}

int CListCtrl::GetCountPerPage() const {
  ListViewData& d = Require(this);
  if (!d.view || d.view->topLevelItemCount() == 0) return 0;
  int h = d.view->visualItemRect(d.view->topLevelItem(0)).height();
  // Integer division counts whole rows only: a viewport 200 pixels high with rows of 18 gives 11.
  return h > 0 ? d.view->viewport()->height() / h : 0;
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT) const {
  ListViewData& d = Require(this);
  QTreeWidgetItem* it = ItemAt(d, item);
  WindowImpl* w = WindowImpl::From(m_hWnd);
  if (!it || !rect || !w) return FALSE;
  QRect r = d.view->visualItemRect(it);
  r.setLeft(0);
  // QRect's right edge is inclusive, so a viewport 300 wide sets right to 299 and width() gives
  // 300. RECT excludes its right and bottom edges, which is why width and height are added to the
  // corner below.
  r.setRight(d.view->viewport()->width() - 1);
  QPoint tl = d.view->viewport()->mapTo(w->widget, r.topLeft()) - w->ClientOrigin();
  *rect = RECT{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
  return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info{point, 0, -1, 0};
  int i = HitTest(&info);
  if (flags) *flags = info.flags;
  return i;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
  ListViewData& d = Require(this);
  WindowImpl* w = WindowImpl::From(m_hWnd);
  if (!info || !d.view || !w) return -1;
  // The reverse of the mapping in GetItemRect: client point to host widget, then to viewport.
  QPoint p = d.view->viewport()->mapFrom(w->widget, QPoint(info->pt.x, info->pt.y) + w->ClientOrigin());
  QTreeWidgetItem* it = d.view->itemAt(p);
  info->iItem = it ? d.view->indexOfTopLevelItem(it) : -1;
  info->iSubItem = std::max(0, d.view->header()->logicalIndexAt(p.x()));
  info->flags = it ? LVHT_ONITEM : 0;
  return info->iItem;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  ListViewData& d = Require(this);
  DWORD old = d.extended;
  // Stored before the batch reports, because StateNow reads it to decide whether check-box bits
  // are part of a row's state. The new value replaces all extended styles, and rows are touched
  // only if the check-box bit changed.
  d.extended = style;
  if (d.view && ((old ^ style) & LVS_EX_CHECKBOXES)) {
    Batch batch(this);
    for (int i = 0; i < d.view->topLevelItemCount(); ++i) {
      QTreeWidgetItem* it = d.view->topLevelItem(i);
      if (style & LVS_EX_CHECKBOXES) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Every row starts unchecked, so its state goes from index 0 to 1 and is reported to the
        // parent when the batch ends.
        it->setCheckState(0, Qt::Unchecked);
      } else {
        // An empty value for the check state role makes Qt draw no box at all, unlike
        // Qt::Unchecked, which draws an empty one.
        it->setData(0, Qt::CheckStateRole, QVariant());
      }
    }
  }
  return old;
}

DWORD CListCtrl::GetExtendedStyle() const { return Require(this).extended; }

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  ListViewData& d = Require(this);
  HIMAGELIST h = list ? list->m_hImageList : nullptr;
  HIMAGELIST old = kind == LVSIL_STATE ? d.state : d.small;
  if (kind == LVSIL_STATE) d.state = h;
  else d.small = h;
  if (d.view && kind != LVSIL_STATE) {
    QSize size = ImageListSize(h);
    if (size.isValid()) d.view->setIconSize(size);
    // Rows keep their image index, so the icons can be drawn again from the new list without the
    // caller setting them.
    for (int i = 0; i < d.view->topLevelItemCount(); ++i) ShowRowImage(d, d.view->topLevelItem(i), d.rows[size_t(i)].image);
  }
  return CImageList::FromHandle(old);
}

CImageList* CListCtrl::GetImageList(int kind) const {
  ListViewData& d = Require(this);
  return CImageList::FromHandle(kind == LVSIL_STATE ? d.state : d.small);
}

namespace {

BOOL SetColour(const CListCtrl* c, QPalette::ColorRole role, COLORREF color) {
  ListViewData& d = Require(c);
  if (!d.view) return FALSE;
  // Changes one role in a copy of the current palette, so colors set earlier for other roles are
  // kept.
  QPalette pal = d.view->palette();
  pal.setColor(role, ToQColor(color));
  d.view->setPalette(pal);
  return TRUE;
}

}  // namespace

BOOL CListCtrl::SetBkColor(COLORREF color) { return SetColour(this, QPalette::Base, color); }
BOOL CListCtrl::SetTextColor(COLORREF color) { return SetColour(this, QPalette::Text, color); }
BOOL CListCtrl::SetTextBkColor(COLORREF color) { return SetColour(this, QPalette::AlternateBase, color); }

// Reorders the tree items together with their Row entries, so data, image index and last reported
// state stay with their row. The callback gets the two rows' data values, not their indexes, plus
// the caller's own value.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  ListViewData& d = Require(this);
  if (!d.view || !compare) return FALSE;
  Batch batch(this);
  int n = d.view->topLevelItemCount();
  std::vector<std::pair<Row, QTreeWidgetItem*>> rows;
  // Taking rows from the end keeps the remaining indexes valid, and inserting each at the front
  // restores the old order: rows 2, 1, 0 are taken and end up as 0, 1, 2.
  for (int i = n - 1; i >= 0; --i) rows.insert(rows.begin(), {d.rows[size_t(i)], d.view->takeTopLevelItem(i)});
  // The sort is stable, so rows the callback calls equal keep their order, and sorting by one
  // column and then another combines both.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return compare(LPARAM(a.first.data), LPARAM(b.first.data), LPARAM(data)) < 0;
  });
  d.rows.clear();
  for (auto& [row, item] : rows) {
    d.rows.push_back(row);
    d.view->addTopLevelItem(item);
  }
  return TRUE;
}

// Accepted without effect; the row count changes only when rows are inserted or deleted.
BOOL CListCtrl::SetItemCount(int) { return TRUE; }

BOOL CListCtrl::RedrawItems(int, int) {
  ListViewData& d = Require(this);
  // The range is ignored and the whole viewport is marked for repainting. Qt paints it later from
  // the event loop, not before this returns.
  if (d.view) d.view->viewport()->update();
  return TRUE;
}
