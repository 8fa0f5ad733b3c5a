// The string table entries of the list settings dialogs.
#pragma once

#include "ui_types.h"

enum : UINT {
  IDS_DAY_UNIT = 45633,            // 日
  IDS_COLUMN_NAME = 45651,         // 名称
  IDS_COLUMN_DESCRIPTION = 45652,  // 说明
  IDS_SELECT_ROW_FIRST = 45653,
  IDS_ALREADY_FIRST = 45654,
  IDS_ALREADY_LAST = 45655,
  IDS_USER_DEFINED = 45658,  // 用户自定义
  IDS_ASK_DEFAULT_COLUMNS = 45662,
  IDS_COLUMN_DAYS = 45703,  // 参数设置
  IDS_GROUP_EXISTS = 45722,
  IDS_GROUP_ADD_FAILED = 45723,
  IDS_GROUP_ADDED = 45724,
  IDS_ASK_NO_COLUMNS = 45731,
  IDS_NEW_GROUP_NAME = 45733,
};

// The text of one of them (registered on first use); "" for another id.
const char* ListDialogString(UINT id);
