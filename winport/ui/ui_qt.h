// The Qt side of windows and drawing objects, for code that hosts Qt
// widgets in windows, turns pictures into bitmaps, and for the tests.
#pragma once

#include <QFont>
#include <QImage>

#include "ui_types.h"
#include "winport_ui_export.h"

class QWidget;
class CWnd;
class CPrintInfo;

namespace wp::ui {

class PrintClient;

// The widget of a window of the calling thread (null for other handles).
WINPORT_UI_API QWidget* WidgetOf(HWND hwnd);
// What the window shows, its pending painting done first.
WINPORT_UI_API QImage GrabWindow(HWND hwnd);
// A copy of a bitmap's pixels; a bitmap made from a picture.
WINPORT_UI_API QImage ImageOfBitmap(HBITMAP bitmap);
WINPORT_UI_API HBITMAP BitmapFromImage(const QImage& image);
WINPORT_UI_API QFont QtFontOf(HFONT font);
// Makes a Qt widget fill the client area of a window and follow its size;
// its focus and keys belong to the window.
WINPORT_UI_API void HostWidget(HWND hwnd, QWidget* widget);
// The class default of a window hosting a view: the font goes to the view,
// keys posted as the window's messages are handed back to it, the focus
// moves into it, and it paints itself.
WINPORT_UI_API LRESULT HostedWindowProc(HWND hwnd, QWidget* view, UINT message, WPARAM wParam, LPARAM lParam);

// One page of a print job drawn as the preview draws it, at the given
// resolution; a null picture for a page the document does not have. The
// caller runs the begin and end steps.
WINPORT_UI_API QImage PreviewPage(PrintClient& client, CPrintInfo& info, UINT page, int dpi);

// The web library registers its hosted control here (CWnd::CreateControl).
using ControlFactory = BOOL (*)(CWnd* host, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                                UINT id);
WINPORT_UI_API void RegisterControlFactory(const char* classId, ControlFactory factory);

}  // namespace wp::ui
