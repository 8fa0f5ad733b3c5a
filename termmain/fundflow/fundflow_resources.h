// The fund-flow windows' resources: the bitmaps of their bars and the
// layouts of the interval statistics dialogs, registered once with the
// program's own tables by the windows that use them.
#pragma once

void RegisterFundFlowResources();
