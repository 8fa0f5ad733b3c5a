// The tree (class "SysTreeView32") on a hosted Qt tree: items behind handles
// that are never reused, texts, data, images, check boxes, expansion and
// the notifications TVN_SELCHANGING (a nonzero answer keeps the selection),
// TVN_SELCHANGED, TVN_ITEMEXPANDED, NM_CLICK, NM_DBLCLK and NM_RCLICK.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include "commctrl.h"
#include "control_util.h"
#include "host_private.h"

namespace wp::ui {

// Puts a QTreeWidget inside a window and lets CTreeCtrl work on it directly, with integer handles
// standing for the Qt items. Each item carries its own handle, data and image numbers in custom
// roles, and a map in TreeData leads from handle back to item; insertion and deletion have to keep
// the two in step. Qt signals, a mouse filter and a selection model of its own turn user actions
// into notifications to the parent. The quiet flag in TreeData holds back the selection and
// expansion notices while the program changes the tree.
QImage ImageListPicture(HIMAGELIST h, int index);
QSize ImageListSize(HIMAGELIST h);

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelImageRole = Qt::UserRole + 4;

struct TreeData : ControlData {
  QTreeWidget* view = nullptr;
  // Does not own the items; the view does. An entry must go before its item is deleted, or the
  // handle would lead to freed memory.
  std::map<uintptr_t, QTreeWidgetItem*> items;
  // Stepped by 4 before each use, so the first handle is 0x60000004. It is not reset when the tree
  // is cleared, which keeps stale handles from matching new items.
  uintptr_t next = 0x60000000;
  HIMAGELIST images = nullptr;
  // A plain flag and not a count: a quiet section nested in another would end the outer one early.
  bool quiet = false;
};

TreeData& DataOf(WindowImpl& w) {
  if (!w.data) w.data = std::make_unique<TreeData>();
  return static_cast<TreeData&>(*w.data);
}

// Gives null for a window that is gone, has no record yet or holds another kind of record; hence
// the dynamic_cast.
TreeData* DataOf(HWND h) {
  WindowImpl* w = WindowImpl::From(h);
  return w && w->data ? dynamic_cast<TreeData*>(w->data.get()) : nullptr;
}

HTREEITEM HandleOf(QTreeWidgetItem* it) {
  return it ? reinterpret_cast<HTREEITEM>(uintptr_t(it->data(0, kHandleRole).toULongLong())) : nullptr;
}

QTreeWidgetItem* ItemOf(TreeData& d, HTREEITEM h) {
  auto it = d.items.find(reinterpret_cast<uintptr_t>(h));
  return it == d.items.end() ? nullptr : it->second;
}

// Drops the handles of the item and of its whole subtree. It reads the items, so it must run
// before they are deleted.
void Forget(TreeData& d, QTreeWidgetItem* it) {
  for (int i = 0; i < it->childCount(); ++i) Forget(d, it->child(i));
  d.items.erase(uintptr_t(it->data(0, kHandleRole).toULongLong()));
}

TVITEM Describe(QTreeWidgetItem* it) {
  TVITEM t{};
  // No item gives an all-zero description, so a move from or to nothing is told with a null hItem.
  if (!it) return t;
  t.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  t.hItem = HandleOf(it);
  t.lParam = LPARAM(it->data(0, kDataRole).toLongLong());
  t.state = (it->isSelected() ? TVIS_SELECTED : 0) | (it->isExpanded() ? TVIS_EXPANDED : 0);
  return t;
}

void ShowImage(TreeData& d, QTreeWidgetItem* it) {
  QImage img = ImageListPicture(d.images, it->data(0, kImageRole).toInt());
  it->setIcon(0, img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
}

// Watches the tree's viewport for button releases and double clicks and passes them to the parent
// window, without keeping them from the tree.
class ClickFilter : public QObject {
 public:
  ClickFilter(HWND h, QObject* parent) : QObject(parent), h_(h) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    UINT code = ClickCodeOf(*me);
    HWND h = h_;
    // Queued, so the parent hears of the click after the tree has handled it and can read the new
    // selection. The call belongs to the view and is dropped if the view dies first; the window is
    // looked up again by handle for the same reason.
    QMetaObject::invokeMethod(
        parent(),
        [h, code] {
          if (WindowImpl* w = WindowImpl::From(h)) {
            NMHDR nm{};
            nm.code = code;
            NotifyParent(*w, nm);
          }
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  HWND h_;
};

void NotifyTree(WindowImpl& w, UINT code, UINT action, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem) {
  NMTREEVIEW nm{};
  nm.hdr.code = code;
  nm.action = action;
  nm.itemOld = Describe(oldItem);
  nm.itemNew = Describe(newItem);
  NotifyParent(w, nm.hdr);
}

// Asks the parent before the selection moves, by mouse, keys or
// SelectItem alike. A refused move also drops the selection that the view
// makes after moving the current item (a click selects after it moves).
class AskingSelection : public QItemSelectionModel {
 public:
  AskingSelection(HWND h, QTreeWidget* view) : QItemSelectionModel(view->model(), view), h_(h), view_(view) {}
  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    // Moving to the item that is already current does not ask again.
    if (index != currentIndex() && Refused(index)) {
      // Only the selection of the input being handled now is dropped.
      refused_ = true;
      // A zero timer fires once control is back in the event loop, after the current input is
      // handled. Without it, a refusal with no selection after it would swallow a later, unrelated
      // one.
      QTimer::singleShot(0, this, [this] { refused_ = false; });
      return;
    }
    refused_ = false;
    QItemSelectionModel::setCurrentIndex(index, command);
  }
  void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    // The base class wraps the index in a selection and calls the other overload, so the refusal
    // is tested there for both.
    QItemSelectionModel::select(index, command);
  }
  void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
    // Only commands that select are dropped. ClearAndSelect holds the Select bit too, so a refused
    // click does not clear the old selection either.
    if (refused_ && (command & Select)) return;
    QItemSelectionModel::select(selection, command);
  }

 private:
  bool Refused(const QModelIndex& index) {
    WindowImpl* w = WindowImpl::From(h_);
    // Changes made while quiet are allowed without asking the parent.
    if (!w || DataOf(*w).quiet) return false;
    QTreeWidgetItem* before = view_->currentItem();
    QTreeWidgetItem* now = index.isValid() ? view_->itemFromIndex(index) : nullptr;
    NMTREEVIEW nm{};
    nm.hdr.code = TVN_SELCHANGING;
    nm.action = TVC_UNKNOWN;
    nm.itemOld = Describe(before);
    nm.itemNew = Describe(now);
    // The notification is synchronous, and any nonzero answer refuses the move.
    return NotifyParent(*w, nm.hdr) != 0;
  }
  HWND h_;
  QTreeWidget* view_;
  bool refused_ = false;
};

void Create(WindowImpl& w) {
  TreeData& d = DataOf(w);
  HWND h = w.Handle();
  d.view = new QTreeWidget;
  d.view->setHeaderHidden(true);
  d.view->setColumnCount(1);
  // Long texts make the tree scroll sideways rather than cut them short.
  d.view->header()->setStretchLastSection(false);
  d.view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  d.view->setFrameShape(QFrame::NoFrame);
  d.view->setRootIsDecorated(w.Style() & (TVS_LINESATROOT | TVS_HASBUTTONS));
  d.view->setFont(QtFontOf(ControlFont(w)));
  // The tree widget follows only the selection model it was made with:
  // its current-item signal and its items' selected flags are given here.
  auto* asking = new AskingSelection(h, d.view);
  d.view->setSelectionModel(asking);
  QTreeWidget* view = d.view;
  QObject::connect(asking, &QItemSelectionModel::selectionChanged, view,
                   [view](const QItemSelection& selected, const QItemSelection& deselected) {
                     // Flags are brought up to date before itemSelectionChanged goes out, so its
                     // listeners see the new state.
                     for (const QModelIndex& i : deselected.indexes())
                       if (QTreeWidgetItem* it = view->itemFromIndex(i)) it->setSelected(false);
                     for (const QModelIndex& i : selected.indexes())
                       if (QTreeWidgetItem* it = view->itemFromIndex(i)) it->setSelected(true);
                     emit view->itemSelectionChanged();
                   });
  QObject::connect(asking, &QItemSelectionModel::currentChanged, view,
                   [view](const QModelIndex& now, const QModelIndex& before) {
                     // The TVN_SELCHANGED notice further down hangs on this signal, so without
                     // this link the parent would not hear of a changed selection.
                     emit view->currentItemChanged(view->itemFromIndex(now), view->itemFromIndex(before));
                   });
  HostWidget(h, d.view);
  // These handlers hold the window handle and not a reference, and look the window up each time,
  // so a signal that comes after the window is gone does nothing.
  QObject::connect(d.view, &QTreeWidget::currentItemChanged, [h](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    WindowImpl* tw = WindowImpl::From(h);
    if (!tw || DataOf(*tw).quiet) return;
    NotifyTree(*tw, TVN_SELCHANGED, TVC_UNKNOWN, before, now);
  });
  QObject::connect(d.view, &QTreeWidget::itemExpanded, [h](QTreeWidgetItem* it) {
    if (WindowImpl* tw = WindowImpl::From(h); tw && !DataOf(*tw).quiet)
      NotifyTree(*tw, TVN_ITEMEXPANDED, TVE_EXPAND, nullptr, it);
  });
  QObject::connect(d.view, &QTreeWidget::itemCollapsed, [h](QTreeWidgetItem* it) {
    if (WindowImpl* tw = WindowImpl::From(h); tw && !DataOf(*tw).quiet)
      NotifyTree(*tw, TVN_ITEMEXPANDED, TVE_COLLAPSE, nullptr, it);
  });
  // Mouse events of a Qt scroll area arrive at its viewport, so a filter on the view itself would
  // miss them. The view owns the filter.
  d.view->viewport()->installEventFilter(new ClickFilter(h, d.view));
}

LRESULT TreeProc(WindowImpl& w, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeData& d = DataOf(w);
  switch (message) {
    case WM_CREATE: Create(w); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return HostedDefault(w, d.view, message, wParam, lParam);
  }
}

// Lets the methods of CTreeCtrl run on a missing or not yet created control: they get one shared
// empty record with a null view and no items, so each handle lookup finds nothing. As it is
// shared, nothing should be stored in it.
TreeData& Require(const CTreeCtrl* c) {
  static TreeData empty;
  TreeData* d = c ? DataOf(c->m_hWnd) : nullptr;
  return d && d->view ? *d : empty;
}

}  // namespace

void RegisterTreeViewClass() {
  RegisterBuiltinClass("SysTreeView32", CS_DBLCLKS, &TreeProc, LoadCursor(nullptr, IDC_ARROW), COLOR_WINDOW);
}

}  // namespace wp::ui

using namespace wp::ui;

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("SysTreeView32", "", style | WS_CHILD, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT ins{parent, after, {}};
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<char*>(text);
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT ins{parent, after, {}};
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<char*>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* ins) {
  TreeData& d = Require(this);
  if (!d.view || !ins) return nullptr;
  QTreeWidgetItem* parent = ins->hParent == TVI_ROOT || !ins->hParent ? nullptr : ItemOf(d, ins->hParent);
  // A parent handle that is given but unknown fails the insertion, rather than putting the item at
  // the root. This comes before the item is made, so nothing leaks.
  if (ins->hParent && ins->hParent != TVI_ROOT && !parent) return nullptr;
  auto* it = new QTreeWidgetItem;
  uintptr_t handle = (d.next += 4);
  d.items[handle] = it;
  it->setData(0, kHandleRole, QVariant::fromValue(qulonglong(handle)));
  const TVITEM& t = ins->item;
  if (t.mask & TVIF_TEXT) it->setText(0, QString::fromUtf8(t.pszText ? t.pszText : ""));
  // Fields not named in the mask are stored as 0, so later reads do not depend on what the caller
  // left in the structure.
  it->setData(0, kDataRole, QVariant::fromValue(qlonglong((t.mask & TVIF_PARAM) ? t.lParam : 0)));
  it->setData(0, kImageRole, (t.mask & TVIF_IMAGE) ? t.iImage : 0);
  it->setData(0, kSelImageRole, (t.mask & TVIF_SELECTEDIMAGE) ? t.iSelectedImage : 0);
  if (GetStyle() & TVS_CHECKBOXES) {
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only once a check state is set, so the flag alone would show none.
    it->setCheckState(0, Qt::Unchecked);
  }
  ShowImage(d, it);
  // Keeps selection or expansion signals raised by the insertion from reaching the parent.
  d.quiet = true;
  auto insert = [&](int index) {
    if (parent) parent->insertChild(index, it);
    else d.view->insertTopLevelItem(index, it);
  };
  int count = parent ? parent->childCount() : d.view->topLevelItemCount();
  if (ins->hInsertAfter == TVI_FIRST) {
    insert(0);
  } else if (ins->hInsertAfter == TVI_SORT) {
    int i = 0;
    for (; i < count; ++i) {
      QTreeWidgetItem* other = parent ? parent->child(i) : d.view->topLevelItem(i);
      // Stops at the first sibling whose text sorts after the new one, so equal texts keep their
      // order of insertion. Putting "b" among "a" and "c" stops at index 1. The siblings must
      // already be sorted for this to give a sorted list.
      if (QString::localeAwareCompare(other->text(0), it->text(0)) > 0) break;
    }
    insert(i);
  } else if (QTreeWidgetItem* after = ItemOf(d, ins->hInsertAfter); after && after->parent() == parent) {
    int i = parent ? parent->indexOfChild(after) : d.view->indexOfTopLevelItem(after);
    insert(i + 1);
  } else {
    insert(count);
  }
  d.quiet = false;
  return reinterpret_cast<HTREEITEM>(handle);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  TreeData& d = Require(this);
  if (item == TVI_ROOT) return DeleteAllItems();
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  // Forget comes first because it reads the items. Deleting the item then takes it out of the tree
  // along with its children. Unlike DeleteAllItems this does not set quiet, so notices raised by
  // the removal still go out.
  Forget(d, it);
  delete it;
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  TreeData& d = Require(this);
  if (!d.view) return FALSE;
  // Quiet, so that emptying the tree does not report a selection change.
  d.quiet = true;
  d.view->clear();
  d.items.clear();
  d.quiet = false;
  return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  TreeData& d = Require(this);
  return d.view && d.view->topLevelItemCount() ? HandleOf(d.view->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  TreeData& d = Require(this);
  // No item stands for the root here, so the first top-level item is the answer.
  if (item == TVI_ROOT || !item) return GetRootItem();
  QTreeWidgetItem* it = ItemOf(d, item);
  return it && it->childCount() ? HandleOf(it->child(0)) : nullptr;
}

namespace {

QTreeWidgetItem* Sibling(TreeData& d, QTreeWidgetItem* it, int step) {
  if (!it) return nullptr;
  QTreeWidgetItem* p = it->parent();
  // The index is searched for among the siblings, so walking a long list with GetNextSiblingItem
  // costs quadratic time.
  int i = (p ? p->indexOfChild(it) : d.view->indexOfTopLevelItem(it)) + step;
  int n = p ? p->childCount() : d.view->topLevelItemCount();
  if (i < 0 || i >= n) return nullptr;
  return p ? p->child(i) : d.view->topLevelItem(i);
}

}  // namespace

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  TreeData& d = Require(this);
  return HandleOf(Sibling(d, ItemOf(d, item), 1));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  TreeData& d = Require(this);
  return HandleOf(Sibling(d, ItemOf(d, item), -1));
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  return it ? HandleOf(it->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_CARET: return GetSelectedItem();
    default: return nullptr;
  }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
  TreeData& d = Require(this);
  // The selection is taken to be the view's current item, not the items' selected flags.
  return d.view ? HandleOf(d.view->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  TreeData& d = Require(this);
  if (!d.view) return FALSE;
  if (!item) {
    d.view->setCurrentItem(nullptr);
    return TRUE;
  }
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  // Goes through AskingSelection, so the parent is asked first and may refuse. TRUE therefore says
  // that the item exists, not that the selection moved; GetSelectedItem tells that.
  d.view->setCurrentItem(it);
  return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  return it && it->childCount() ? TRUE : FALSE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  QTreeWidgetItem* it = ItemOf(Require(this), item);
  // toStdString gives UTF-8, the same encoding that InsertItem and SetItemText read.
  return it ? CString(it->text(0).toStdString()) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
  QTreeWidgetItem* it = ItemOf(Require(this), item);
  if (!it) return FALSE;
  it->setText(0, QString::fromUtf8(text ? text : ""));
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  QTreeWidgetItem* it = ItemOf(Require(this), item);
  return it ? DWORD_PTR(it->data(0, kDataRole).toLongLong()) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  QTreeWidgetItem* it = ItemOf(Require(this), item);
  if (!it) return FALSE;
  it->setData(0, kDataRole, QVariant::fromValue(qlonglong(data)));
  return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  QTreeWidgetItem* it = ItemOf(Require(this), item);
  if (!it) return FALSE;
  image = it->data(0, kImageRole).toInt();
  selectedImage = it->data(0, kSelImageRole).toInt();
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  it->setData(0, kImageRole, image);
  it->setData(0, kSelImageRole, selectedImage);
  // The icon is a picture made from the image number, so storing a new number does not change it
  // by itself.
  ShowImage(d, it);
  return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  QTreeWidgetItem* it = ItemOf(Require(this), item);
  if (!it) return 0;
  UINT s = (it->isSelected() ? TVIS_SELECTED : 0) | (it->isExpanded() ? TVIS_EXPANDED : 0) |
           (it->font(0).bold() ? TVIS_BOLD : 0);
  // State image 1 is an empty box and 2 a checked one. The macro shifts the number up by 12 bits,
  // so a checked item gives 0x2000. Without TVS_CHECKBOXES these bits stay 0 and GetCheck answers
  // FALSE.
  if (GetStyle() & TVS_CHECKBOXES) s |= INDEXTOSTATEIMAGEMASK(it->checkState(0) == Qt::Checked ? 2 : 1);
  return s & mask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  // Only the parts named in mask are touched; the others keep their value whatever state holds.
  // Quiet is not set here, so expanding this way is told to the parent, unlike with Expand.
  if (mask & TVIS_SELECTED) it->setSelected(state & TVIS_SELECTED);
  if (mask & TVIS_EXPANDED) it->setExpanded(state & TVIS_EXPANDED);
  if (mask & TVIS_BOLD) {
    QFont f = it->font(0);
    f.setBold(state & TVIS_BOLD);
    it->setFont(0, f);
  }
  if ((mask & TVIS_STATEIMAGEMASK) && (GetStyle() & TVS_CHECKBOXES))
    it->setCheckState(0, ((state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
  return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
  return ((GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  // Toggling opens only a closed item; every code other than TVE_EXPAND and TVE_TOGGLE closes it.
  bool open = code == TVE_EXPAND || (code == TVE_TOGGLE && !it->isExpanded());
  // Expanding by the program sends no notice, as the original's Expand.
  d.quiet = true;
  it->setExpanded(open);
  d.quiet = false;
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  d.view->scrollToItem(it);
  return TRUE;
}

UINT CTreeCtrl::GetCount() const { return UINT(Require(this).items.size()); }

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TreeData& d = Require(this);
  WindowImpl* w = WindowImpl::From(m_hWnd);
  if (!d.view || !w) return nullptr;
  // The point is in client coordinates. Adding the client origin makes it relative to the window's
  // widget, and mapFrom then takes it to the viewport, where itemAt expects it.
  QPoint p = d.view->viewport()->mapFrom(w->widget, QPoint(point.x, point.y) + w->ClientOrigin());
  QTreeWidgetItem* it = d.view->itemAt(p);
  if (flags) {
    *flags = 0;
    if (it) {
      // The icon stands at the start of the item's cell, the text after it.
      QRect cell = d.view->visualItemRect(it);
      // The 4 is the gap allowed between icon and text. With a cell starting at 20 and icons 16
      // wide, iconEnd is 40: x = 39 hits the icon and x = 40 the label. Without an icon, iconEnd
      // is the cell's start.
      int iconEnd = cell.left() + (it->icon(0).isNull() ? 0 : d.view->iconSize().width() + 4);
      *flags = p.x() < iconEnd ? TVHT_ONITEMICON : TVHT_ONITEMLABEL;
    }
  }
  return HandleOf(it);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL) const {
  TreeData& d = Require(this);
  QTreeWidgetItem* it = ItemOf(d, item);
  WindowImpl* w = WindowImpl::From(m_hWnd);
  if (!it || !rect || !w) return FALSE;
  QRect r = d.view->visualItemRect(it);
  // The reverse of the mapping in HitTest: viewport to widget, less the client origin. The far
  // corner is built from width and height because QRect::right() is one less than left plus width,
  // while a RECT's right edge lies outside.
  QPoint tl = d.view->viewport()->mapTo(w->widget, r.topLeft()) - w->ClientOrigin();
  *rect = RECT{tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
  return TRUE;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
  TreeData& d = Require(this);
  // A list for state images is not kept; check boxes are drawn by Qt.
  if (kind == int(TVSIL_STATE)) return nullptr;
  HIMAGELIST old = d.images;
  d.images = list ? list->m_hImageList : nullptr;
  if (d.view) {
    QSize size = ImageListSize(d.images);
    // An invalid size leaves the view's icon size as it was.
    if (size.isValid()) d.view->setIconSize(size);
    // Each item holds a picture made from the old list, so all of them have to be made anew.
    for (auto& [h, it] : d.items) ShowImage(d, it);
  }
  return CImageList::FromHandle(old);
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item) {
  TreeData& d = Require(this);
  if (!d.view) return FALSE;
  if (item == TVI_ROOT || !item) {
    // Sorting moves the items without making new ones, so the handles stay valid.
    d.view->sortItems(0, Qt::AscendingOrder);
    return TRUE;
  }
  QTreeWidgetItem* it = ItemOf(d, item);
  if (!it) return FALSE;
  it->sortChildren(0, Qt::AscendingOrder);
  return TRUE;
}
