// What every intraday panel of the process shares with the real-time view:
// the view mode (1 minute chart, 2 tick details, 3 minute details, 4 large
// orders) and the two list positions (-1 shows the last page).
#pragma once

extern int RlineViewMode;
extern int RlineListFirst;
extern int RlineListSecond;
