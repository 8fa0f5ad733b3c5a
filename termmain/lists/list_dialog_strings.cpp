/*
 * Supplies the fixed texts of the list dialogs by id, putting them in the string table on the
 * first lookup.
 */
#include "list_dialog_strings.h"

#include "resources.h"

namespace {

void RegisterListDialogStrings() {
  static const bool done = [] {
    const std::pair<UINT, const char*> strings[] = {
        {IDS_DAY_UNIT, "日"},
        {IDS_COLUMN_NAME, "名称"},
        {IDS_COLUMN_DESCRIPTION, "说明"},
        {IDS_SELECT_ROW_FIRST, "请先选中左边列表中的某一项，然后执行该操作。"},
        {IDS_ALREADY_FIRST, "已经是第一条了。"},
        {IDS_ALREADY_LAST, "已经是最后一条了。"},
        {IDS_USER_DEFINED, "用户自定义"},
        {IDS_ASK_DEFAULT_COLUMNS, "您确定要将股票列表显示设为缺省吗？"},
        {IDS_COLUMN_DAYS, "参数设置"},
        {IDS_GROUP_EXISTS, "该分组已经存在，请重新命名。"},
        {IDS_GROUP_ADD_FAILED, "添加新组失败。"},
        {IDS_GROUP_ADDED, "添加新组成功。"},
        {IDS_ASK_NO_COLUMNS, "您没有选择任何列，使用缺省设置吗？"},
        {IDS_NEW_GROUP_NAME, "请输入新分组名称"},
    };
    // An id that already has a text keeps it, so strings registered earlier take precedence over
    // these.
    for (const auto& [id, text] : strings)
      if (!wp::ui::FindString(id)) wp::ui::RegisterString(nullptr, id, text);
    return true;
  }();
  (void)done;
}

}  // namespace

const char* ListDialogString(UINT id) {
  RegisterListDialogStrings();
  const char* s = wp::ui::FindString(id);
  // An id registered elsewhere is found too. One without a text gives "", so callers never get a
  // null pointer.
  return s ? s : "";
}
