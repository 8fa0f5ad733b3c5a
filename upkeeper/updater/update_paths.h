// Path macros of the update records and the rules every server-named path
// must pass before anything is fetched or deleted: targets, product and
// cleanup folders inside the installation, shortcut folders inside the
// user's desktop or menu folder, plain file and shortcut names.
//
// Record paths use "\"; here they become "/". Macros match without regard
// to case and the rest keeps its case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "update_records.h"

struct UpdatePathContext {
  std::string installRoot;   // ends in "/"
  std::string desktop;       // the user's desktop folder
  std::string programs;      // the user's menu folder ($XDG_DATA_HOME/applications)
  uint32_t userNumber = 0;
};

// "$PROGRAMFILE$", "$SYSTEM$", "$WINDOWS$" (folders inside the
// installation), "$DESKTOP$", "$PROGRAM$"; "\" becomes "/".
std::string ExpandPathMacros(const std::string& path, const UpdatePathContext& context);
// "$ROOT$" by the given root (its trailing "/" removed), "$PERSONID$" by
// the user number.
std::string ExpandRoot(const std::string& path, const std::string& root);
std::string ExpandPersonId(const std::string& path, uint32_t userNumber);

// True when the absolute path, with no ".." and no "." component, is the
// folder or lies below it.
bool PathIsInside(const std::string& path, const std::string& folder);
// A name without separators, not "." or "..", not empty.
bool IsPlainName(const std::string& name);

// The path with each component that exists in another case replaced by
// the name found ("plugins/" is "Plugins/" where that folder exists); the
// components from the first missing one on stay as they are.
std::string ResolveExistingCase(const std::string& path);

// Every path of the list (its texts in the code page, the context's in
// UTF-8) by the rules above, each product's install folder
// already filled in (product 999: its own folder, which the product's
// targets may also use). Targets and cleanup folders never lie in the
// installation's "Backup/" or "__upkeeper_temp/" (whatever their case):
// the install would refuse them after the download. False with the
// reason of the first offending record, a text for the user that names
// the path.
bool CheckListPaths(const UpdateList& list, const UpdatePathContext& context, std::string* reason);

// The user's text of a refused path: "拒绝“path”：why".
std::string RefusalText(const std::string& path, const std::string& why);
// Why a target (expanded, "/" separators) may not be written ("不在安装目录内",
// a phrase without its subject), empty when it may: outside the installation root (and outside `ownFolder` when given),
// or in the installation's backups or temp folder.
std::string TargetRefusal(const std::string& target, const std::string& installRoot,
                          const std::string& ownFolder = std::string());
