/*
 * Gets dialog layouts and page titles from the resource service, treating an absent service like
 * an absent resource.
 */
#include "template_dialog.h"

#include "ui_resource.h"

INT_PTR DoModalFromResource(CDialog& dialog, UINT id) {
  IUIResource* resources = GetUIResource();
  const UITemplateRecord* record = resources ? resources->GetDialogTemplate(AfxGetInstanceHandle(), id, FALSE) : nullptr;
  if (!record || !record->data) return -1;
  dialog.InitModalIndirect(record->data, dialog.m_pParentWnd, record->initData);
  // The qualified call skips a derived DoModal, so an override can call this function without
  // recursing.
  return dialog.CDialog::DoModal();
}

std::string PageTitle(const UITemplateRecord& record) {
  IUIResource* resources = GetUIResource();
  char title[256] = {};
  if (!resources || resources->LoadStringBuffer(record.module, record.id, title, sizeof title) == 0) return std::string();
  return title;
}
