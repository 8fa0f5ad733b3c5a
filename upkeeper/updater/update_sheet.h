// The update wizard: the sheet that holds the pages and drives the road of
// every mode. It is the session library's client (log-in data, server
// choice, password), opens the session to the update service 51000, sends
// the permission, list and package requests, keeps the update list's
// records and moves the wizard on as the session and the download report.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "install_info_file.h"
#include "propsheet.h"
#include "update_pages.h"
#include "update_records.h"
#include "vantor_api.h"

class CUpdateApp;
class CSelfUpdateSocket;
struct SelfUpdateAnswer;

// An entry of a product's check file.
struct CheckEntry {
  uint32_t fileId = 0;
  uint32_t package = 0;
  std::string folder;  // with its macros, as listed
  std::string name;    // at most 50 bytes
};

// The sheet's message for a wizard-button change that a page posts.
inline constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;

class CUpdateSheet : public CPropertySheet, public IVantorClient {
 public:
  explicit CUpdateSheet(CUpdateApp& app);
  ~CUpdateSheet() override;

  // Runs the wizard modally; the run's exit code.
  int Run();
  // Ends the run with the code (the quit of the message loop).
  void Quit(int code);
  bool Quitting() const { return quitting_; }
  // An error box (caption "错误", stop icon unless given) that ends the run.
  void Fail(const std::string& text, UINT icon = MB_ICONSTOP, const std::string& caption = std::string());

  CUpdateApp& app() { return app_; }
  IVantorSession* session() { return session_; }
  IVantorLibrary* library() { return library_; }

  // The road.
  void OpenUpdateSession();
  void SendListRequest();
  void SendPermissionRequest();
  void StartSelfUpdate(const std::string& host, int port);
  void OnSelfUpdateProgress(size_t received, size_t total);
  void OnSelfUpdateAnswer(const SelfUpdateAnswer& answer);
  void OnSelfUpdateFailed(const std::string& text);
  void RequestNextPackage();
  void CollectCleanup();
  void ReuseDownloadedPackages();
  // The proxy dialog over the application's record, handed to the library.
  void EditProxy();
  // Takes the log-in fields of the application for the session's worker.
  void TakeLoginSnapshot();

  // Lookups over the list.
  uint32_t GetProductOfFile(uint32_t fileId) const;
  uint32_t GetProductOfModule(uint32_t module) const;
  std::string GetProductRoot(uint32_t product) const;  // UTF-8, without a trailing "/"
  std::string GetModuleName(uint32_t module) const;    // UTF-8
  std::string GetProductNameOfFile(uint32_t fileId) const;
  std::string GetFilePathById(uint32_t fileId) const;
  // Folder and name of a file record, its macros expanded (UTF-8).
  std::string TargetPathOf(const UpdateFileRecord& file) const;
  std::string ExpandShortcutFolder(const std::string& folder) const;

  CUpdatePage1 loginPage;
  CUpdatePage2 productPage;
  CUpdatePage3 downloadPage;
  CUpdatePage4 finishPage;
  CPageRollback rollbackPage;
  CInstallInfoFile installInfo;

  uint32_t sessionId = 0;
  uint32_t requestId = 0;
  UpdateList list;  // products, modules, files, cleanups, shortcuts
  std::vector<uint32_t> chosenProducts;
  std::map<uint32_t, std::vector<CheckEntry>> checkLists;
  size_t fileIndex = 0;
  int totalCount = 0;
  int doneCount = 0;

  // IVantorClient
  void* QueryInterface(int id) override;
  int GetLoginInfo(SignCenterAddress** addresses, int* count, int* loginType, char user[256], char password[32],
                   int* passwordLength, int altSign) override;
  void FreeBuffer(SignCenterAddress* addresses) override;
  int OnTemporaryPassword(int loginType, const char* user) override;
  int GetRegionId() override;
  int SelectServer(uint32_t service, const char* serviceName, int count, ServerListRecord* records,
                   int* index) override;
  int AskPassword() override;
  int IncludeTestServers() override;
  void GetExtraSignData(uint8_t key[32], uint32_t* flags) override;
  void ReleaseExtraSignData(const uint8_t key[32]) override;

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnTimer(UINT_PTR id) override;

 private:
  void OnSessionEvent(VantorEvent* event);
  void OnRequestEvent(VantorEvent* event);
  void OnListReply(const uint8_t* body, size_t size);
  void OnPackageReply(const uint8_t* body, size_t size);
  void FinishDownload();
  // The package file of a record in the temp folder, and its head.
  std::string PackagePath(const UpdateFileRecord& file) const;
  UpdateBytes PackageHead(const UpdateFileRecord& file, uint32_t lengthA, uint32_t lengthB) const;
  void CloseUpdateSession();
  bool SendRequest(const UpdateBytes& body, int timeoutSeconds);
  std::string Text(UINT id) const;
  int SelectServerOnUiThread(uint32_t service, const char* serviceName, int count, ServerListRecord* records,
                             int* index);
  int AskPasswordOnUiThread();

  static constexpr UINT_PTR kSelfUpdateTimer = 0x5E1F;  // the self-update exchange's seconds
  CUpdateApp& app_;
  IVantorLibrary* library_ = nullptr;
  IVantorSession* session_ = nullptr;
  std::unique_ptr<CSelfUpdateSocket> selfUpdate_;
  bool hidden_ = false;
  bool quitting_ = false;
  int exitCode_ = 0;
  UINT sessionMessage_ = 0, requestMessage_ = 0, signNotifyMessage_ = 0, signTextMessage_ = 0;
  UINT selectServerMessage_ = 0, askPasswordMessage_ = 0;

  // What the session's worker reads, copied under the lock.
  struct LoginSnapshot {
    int loginType = 0;
    std::string user, password, host;
    int port = 4010;
  };
  std::mutex loginLock_;
  LoginSnapshot login_;
};
