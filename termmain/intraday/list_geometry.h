// The intraday lists (trade snapshots, minutes, large orders) are drawn as
// columns of 220 pixels holding rows of 16 pixels; these size the columns
// of an area and choose the first row shown. Positions use -1 for "show the
// last page".
#pragma once

constexpr int kListColumnWidth = 220;
constexpr int kListRowHeight = 16;

// max(1, width / 220).
int ListColumnCount(int left, int top, int right, int bottom);
// max(1, (height - 48) / 16): 48 pixels stay for the titles and margins.
int ListRowCount(int left, int top, int right, int bottom);
// The first row to show of count rows when page rows fit. top -1 shows the
// last page: with pageAligned the last multiple of page, else count - page
// (at least 0); another negative top gives 0, and so does a result at or
// past the end.
int ListTopFor(int top, int count, int page, bool pageAligned);

// The list paging of the minute line control over n records with pages of
// page rows from position p: one page back (0 stays, the end state first
// goes to the start of its last page) or on (the end state stays); a
// result outside 0..n-1 is the end state.
int ListPagedUp(int p, int n, int page);
int ListPagedDown(int p, int n, int page);
