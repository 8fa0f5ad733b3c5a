// A language library as the tests load it: when it loads it registers, under
// its own module handle, a string, a dialog layout and an icon in Simplified
// Chinese, and forgets them when it unloads.
#include "process.h"
#include "resources.h"

namespace {

const int kAnchor = 0;

struct Registration {
  HINSTANCE self = wp::ModuleOfAddress(&kAnchor);
  Registration() {
    wp::ui::RegisterStrings(self, LANG_ID_SIMPLIFIED_CHINESE, {{61226, "语言库的升级服务器"}, {7001, "只在语言库里"}});
    DialogTemplate layout;
    layout.caption = "语言库的密码框";
    layout.cx = 100;
    layout.cy = 40;
    layout.items = {{"Edit", "", 1118, 5, 5, 90, 12, 0}};
    wp::ui::RegisterDialog(self, 133, layout, LANG_ID_SIMPLIFIED_CHINESE);
    wp::ui::RegisterImage(self, 200, QUILL_TEST_DATA "/library_icon.png");
  }
  ~Registration() { wp::ui::ForgetModule(self); }
};

const Registration registration;

}  // namespace
