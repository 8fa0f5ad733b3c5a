/*
 * Implements the registry calls on top of one JSON file per root. A call that works on keys takes
 * g_mu, turns the handle into a root name and a lower-cased path with Resolve, and hands WithStore
 * a lambda that looks at or changes the freshly loaded store. Only the handle table lives between
 * calls, so a handle is just a remembered path, and the lambdas find out anew whether its key is
 * still there. Handles come from the create and open calls; the predefined roots can be passed
 * without opening them.
 */
#include "registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "user_folders.h"
#include "winport_log.h"

namespace {

// The data is raw bytes held in a string, so zero bytes inside it count like others and no
// terminator is added or removed.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct Key {
  std::string path;            // as created
  std::vector<Value> values;   // in the order they were first set
};

// One root: lower-cased path -> key.
using Store = std::map<std::string, Key>;

// What a handle stands for. It holds no pointer into a store, because each store is gone when its
// call ends. An empty lowerPath means the root itself, which has no entry in the Store.
struct OpenKey {
  std::string root;
  std::string lowerPath;
};

// Not recursive: code that holds it must not call another function here that locks it.
// RegCreateKey and RegOpenKey therefore forward without locking.
std::mutex g_mu;  // handles and, within the process, the files
std::unordered_map<uintptr_t, OpenKey> g_handles;
// Closing a handle does not give its number back; the next handle still takes the next higher one.
uintptr_t g_next = 0x1000;

// Folds ASCII letters only and ignores the locale. The bytes of other UTF-8 characters stay as
// they are, so names that differ in the case of an accented letter are different names.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// "a\\b/c" -> "a\\b\\c"; empty segments drop out.
std::string Normalise(const char* sub) {
  std::string out, seg;
  if (!sub) return out;
  for (const char* p = sub;; ++p) {
    // The terminator is handled as a separator too, so the last segment is added before the loop
    // ends. "/Soft//App/" gives "Soft\App".
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!seg.empty()) {
        if (!out.empty()) out += '\\';
        out += seg;
        seg.clear();
      }
      if (*p == '\0') break;
    } else {
      seg += *p;
    }
  }
  return out;
}

// An empty side adds no separator. A null or empty subkey thus yields the parent's own path, and a
// child of a root has no leading backslash.
std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\\" + b;
}

// The values are those of the HKEY_ constants in the header. The name returned is also the base
// name of the root's data and lock files.
const char* RootName(HKEY key) {
  switch (reinterpret_cast<uintptr_t>(key)) {
    case 0x80000000u: return "HKCR";
    case 0x80000001u: return "HKCU";
    case 0x80000002u: return "HKLM";
    default: return nullptr;
  }
}

// The caller holds g_mu, since this reads g_handles. Success says only that the handle is known;
// its key may have been deleted since, which the callers check with Exists.
bool Resolve(HKEY key, OpenKey& out) {
  if (const char* root = RootName(key)) {
    out = {root, ""};
    return true;
  }
  auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
  if (it == g_handles.end()) return false;
  out = it->second;
  return true;
}

// The caller holds g_mu. Opening one key twice gives two handles, and each must be closed by
// itself.
HKEY NewHandle(const OpenKey& k) {
  uintptr_t h = g_next;
  g_next += 4;
  g_handles[h] = k;
  return reinterpret_cast<HKEY>(h);
}

std::string StorePath(const std::string& root, const char* ext) {
  std::string folder = wp::UserConfigFolder() + "/registry";
  mkdir(folder.c_str(), 0700);
  return folder + "/" + root + ext;
}

Store Load(const std::string& root) {
  Store store;
  std::string bytes;
  if (!wp::ReadWholeFile(StorePath(root, ".json"), bytes)) return store;
  QJsonParseError err;
  auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &err);
  if (doc.isNull()) {
    qCWarning(lcConfig) << "registry file of" << root.c_str() << "unreadable:" << err.errorString();
    return store;
  }
  for (const auto& k : doc.object().value("keys").toArray()) {
    QJsonObject ko = k.toObject();
    Key key;
    key.path = ko.value("path").toString().toStdString();
    for (const auto& v : ko.value("values").toArray()) {
      QJsonObject vo = v.toObject();
      Value value;
      value.name = vo.value("name").toString().toStdString();
      value.type = DWORD(vo.value("type").toInteger());
      // Base64, because a JSON string holds text and could not carry arbitrary bytes.
      value.data = QByteArray::fromBase64(vo.value("data").toString().toLatin1()).toStdString();
      key.values.push_back(std::move(value));
    }
    // The lower-cased key is worked out from the stored path, not read from the file. std::move is
    // only a cast here, so key.path is still whole when Lower reads it; the move happens in the
    // assignment.
    store[Lower(key.path)] = std::move(key);
  }
  return store;
}

bool Save(const std::string& root, const Store& store) {
  QJsonArray keys;
  for (const auto& [lower, key] : store) {
    QJsonArray values;
    for (const auto& v : key.values) {
      QJsonObject vo;
      vo["name"] = QString::fromStdString(v.name);
      vo["type"] = qint64(v.type);
      vo["data"] = QString::fromLatin1(QByteArray::fromStdString(v.data).toBase64());
      values.append(vo);
    }
    QJsonObject ko;
    ko["path"] = QString::fromStdString(key.path);
    ko["values"] = values;
    keys.append(ko);
  }
  QJsonObject top;
  top["keys"] = keys;
  QByteArray json = QJsonDocument(top).toJson(QJsonDocument::Indented);
  return wp::ReplaceFileAtomically(StorePath(root, ".json"), std::string_view(json.constData(), size_t(json.size())),
                                   0600);
}

// Runs f on the root's store under the user-wide lock; saves when f says
// it changed something.
template <class F>
LONG WithStore(const std::string& root, bool write, F f) {
  // The lock has a file of its own: a lock on the data file would stay with the old file once a
  // new one takes its place.
  int fd = open(StorePath(root, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Readers share the lock. A writer holds it alone from before Load until after Save, or two
  // processes could load the same state and one would overwrite the other's change.
  if (fd >= 0) flock(fd, write ? LOCK_EX : LOCK_SH);
  Store store = Load(root);
  bool changed = false;
  LONG r = f(store, changed);
  // A failed save replaces the lambda's success, so RegCreateKeyEx gives out no handle for a key
  // that did not reach the file.
  if (write && changed && !Save(root, store)) r = ERROR_ACCESS_DENIED;
  if (fd >= 0) close(fd);
  return r;
}

// A root exists even with no file. Callers test this before they write s[path], as operator[] on a
// map would add an empty key for a missing path.
bool Exists(const Store& s, const std::string& lowerPath) { return lowerPath.empty() || s.count(lowerPath) > 0; }

// A null name looks for the value stored under the empty name. The pointer goes into k.values and
// holds until that vector changes.
Value* FindValue(Key& k, const char* name) {
  std::string want = Lower(name ? name : "");
  for (auto& v : k.values)
    if (Lower(v.name) == want) return &v;
  return nullptr;
}

// The direct children of a key, in their stored order.
std::vector<const Key*> Children(const Store& s, const std::string& lowerPath) {
  std::vector<const Key*> out;
  // The trailing backslash keeps siblings apart: the children of "soft" start with "soft\", which
  // "software" does not.
  std::string prefix = lowerPath.empty() ? "" : lowerPath + "\\";
  for (const auto& [lower, key] : s) {
    if (lower.size() <= prefix.size() || lower.compare(0, prefix.size(), prefix) != 0) continue;
    // Another backslash after the prefix marks a deeper descendant: for "a", "a\b" counts and
    // "a\b\c" does not.
    if (lower.find('\\', prefix.size()) != std::string::npos) continue;
    out.push_back(&key);
  }
  return out;
}

std::string LastSegment(const std::string& path) {
  size_t p = path.rfind('\\');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The size counts the terminator on the way in and in ERROR_MORE_DATA, but not on success. "Font"
// needs 5 and reports 4 when copied. A null buffer also gets ERROR_MORE_DATA with the size needed.
LONG CopyName(const std::string& name, char* out, DWORD* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  if (!out || *size < name.size() + 1) {
    *size = DWORD(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  *size = DWORD(name.size());
  return ERROR_SUCCESS;
}

// The type is set before the size is looked at, so a caller gets it even with ERROR_MORE_DATA.
// Unlike in CopyName, a null buffer is a plain size query and succeeds.
LONG CopyData(const Value& v, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = v.type;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = DWORD(v.data.size());
  if (!data) {
    *size = need;
    return ERROR_SUCCESS;
  }
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, SECURITY_ATTRIBUTES*, HKEY* result,
                    DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(g_mu);
  OpenKey parent;
  if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
  std::string full;
  LONG r = WithStore(parent.root, true, [&](Store& s, bool& changed) -> LONG {
    if (!Exists(s, parent.lowerPath)) return ERROR_KEY_DELETED;
    // The parent's path is taken from the store, not from the handle, to keep its spelling: "App"
    // made under a key created as "Soft" becomes "Soft\App", though the handle holds "soft".
    std::string parentPath = parent.lowerPath.empty() ? "" : s[parent.lowerPath].path;
    std::string path = Join(parentPath, Normalise(subKey));
    full = Lower(path);
    bool created = false;
    // Every missing key on the way is made too.
    for (size_t p = 0; p != std::string::npos;) {
      // For "a\b\c" the prefixes are "a", "a\b" and the whole path, after which p is npos and the
      // loop ends. An empty path, the root itself, creates nothing.
      p = path.find('\\', p + 1);
      std::string prefix = p == std::string::npos ? path : path.substr(0, p);
      if (prefix.empty()) continue;
      // A level that exists keeps its spelling and its values.
      if (!s.count(Lower(prefix))) {
        s[Lower(prefix)].path = prefix;
        created = changed = true;
      }
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
  if (r == ERROR_SUCCESS) *result = NewHandle({parent.root, full});
  return r;
}

LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result) {
  return RegCreateKeyEx(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

// The access mask is not recorded, so it does not limit what the handle can do later. A missing
// parent gives ERROR_KEY_DELETED, a missing subkey ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(g_mu);
  OpenKey parent;
  if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
  std::string full = Lower(Join(parent.lowerPath, Normalise(subKey)));
  LONG r = WithStore(parent.root, false, [&](Store& s, bool&) -> LONG {
    if (!Exists(s, parent.lowerPath)) return ERROR_KEY_DELETED;
    return Exists(s, full) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  if (r == ERROR_SUCCESS) *result = NewHandle({parent.root, full});
  return r;
}

LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result) {
  return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY key) {
  // The predefined roots are not in the table; closing one succeeds and does nothing.
  if (RootName(key)) return ERROR_SUCCESS;
  std::lock_guard lock(g_mu);
  return g_handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  std::lock_guard lock(g_mu);
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return WithStore(k.root, false, [&](Store& s, bool&) -> LONG {
    if (!Exists(s, k.lowerPath)) return ERROR_KEY_DELETED;
    // Must come before s[k.lowerPath]: a root has no entry, and the lookup would add one with an
    // empty path.
    if (k.lowerPath.empty()) return ERROR_FILE_NOT_FOUND;
    Value* v = FindValue(s[k.lowerPath], name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, dataSize);
  });
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && dataSize != 4) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(g_mu);
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  // A root holds no values of its own.
  if (k.lowerPath.empty()) return ERROR_ACCESS_DENIED;
  return WithStore(k.root, true, [&](Store& s, bool& changed) -> LONG {
    if (!Exists(s, k.lowerPath)) return ERROR_KEY_DELETED;
    Key& key = s[k.lowerPath];
    Value* v = FindValue(key, name);
    if (!v) {
      // The name keeps the spelling of the first set. A later set in another case finds this value
      // and replaces only its type and data.
      key.values.push_back(Value{name ? name : "", type, {}});
      v = &key.values.back();
    }
    v->type = type;
    v->data.assign(reinterpret_cast<const char*>(data), dataSize);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, const char* name) {
  std::lock_guard lock(g_mu);
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return WithStore(k.root, true, [&](Store& s, bool& changed) -> LONG {
    if (!Exists(s, k.lowerPath)) return ERROR_KEY_DELETED;
    if (k.lowerPath.empty()) return ERROR_FILE_NOT_FOUND;
    auto& values = s[k.lowerPath].values;
    Value* v = FindValue(s[k.lowerPath], name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    // v points into this same vector, so its distance from data() is its index. The values behind
    // it move down by one, which shifts their RegEnumValue indices.
    values.erase(values.begin() + (v - values.data()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
  std::lock_guard lock(g_mu);
  OpenKey parent;
  if (!Resolve(key, parent)) return ERROR_INVALID_HANDLE;
  // With a null or empty subkey this is the path of the handle's own key, which is then the one
  // deleted.
  std::string full = Lower(Join(parent.lowerPath, Normalise(subKey)));
  if (full.empty()) return ERROR_ACCESS_DENIED;
  return WithStore(parent.root, true, [&](Store& s, bool& changed) -> LONG {
    if (!s.count(full)) return ERROR_FILE_NOT_FOUND;
    if (!Children(s, full).empty()) return ERROR_ACCESS_DENIED;
    // Handles to the key stay in the table and answer ERROR_KEY_DELETED, until a key with the same
    // path is created again.
    s.erase(full);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  std::lock_guard lock(g_mu);
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return WithStore(k.root, false, [&](Store& s, bool&) -> LONG {
    if (!Exists(s, k.lowerPath)) return ERROR_KEY_DELETED;
    if (k.lowerPath.empty()) return ERROR_NO_MORE_ITEMS;
    auto& values = s[k.lowerPath].values;
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    // The name goes first: if its buffer is short, type and data are left alone. On success
    // nameSize has become the name's length, so the caller must set it to the buffer size again
    // before the next index.
    LONG r = CopyName(values[index].name, name, nameSize);
    if (r != ERROR_SUCCESS) return r;
    return CopyData(values[index], type, data, dataSize);
  });
}

// The child list is built anew for each index, in the order of the lower-cased paths. A key added
// or removed between two calls can shift the indices that follow.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char*, DWORD*, void*) {
  std::lock_guard lock(g_mu);
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return WithStore(k.root, false, [&](Store& s, bool&) -> LONG {
    if (!Exists(s, k.lowerPath)) return ERROR_KEY_DELETED;
    auto children = Children(s, k.lowerPath);
    if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(LastSegment(children[index]->path), name, nameSize);
  });
}

LONG RegQueryInfoKey(HKEY key, char*, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                     DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                     DWORD*, void*) {
  std::lock_guard lock(g_mu);
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return WithStore(k.root, false, [&](Store& s, bool&) -> LONG {
    if (!Exists(s, k.lowerPath)) return ERROR_KEY_DELETED;
    auto children = Children(s, k.lowerPath);
    DWORD longestKey = 0, longestName = 0, longestData = 0, count = 0;
    // Lengths leave out the terminator: with subkeys "App" and "Fonts" this is 5, and RegEnumKeyEx
    // needs a buffer of 6.
    for (const Key* c : children) longestKey = std::max(longestKey, DWORD(LastSegment(c->path).size()));
    if (!k.lowerPath.empty()) {
      for (const auto& v : s[k.lowerPath].values) {
        longestName = std::max(longestName, DWORD(v.name.size()));
        longestData = std::max(longestData, DWORD(v.data.size()));
        ++count;
      }
    }
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = DWORD(children.size());
    if (maxSubKeyLength) *maxSubKeyLength = longestKey;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = count;
    if (maxValueNameLength) *maxValueNameLength = longestName;
    if (maxValueLength) *maxValueLength = longestData;
    return ERROR_SUCCESS;
  });
}
