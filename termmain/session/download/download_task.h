// The download tasks of the download manager: one data kind of whole
// markets, fetched market by market with batch requests whose parts go into
// the local database. A task reports to the dialog that runs it through
// IDownloadOwner.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net_async_request.h"
#include "win_types.h"

struct RcvDataPacket;

// States of a task's row in the task list.
enum : int {
  DOWNLOADSTATE_WAITING = 32,
  DOWNLOADSTATE_RUNNING = 48,
  DOWNLOADSTATE_DONE = 64,
  DOWNLOADSTATE_FAILED = 80,
};

// What a task needs of the dialog that runs it.
struct IDownloadOwner {
  // The window the batch parts go to.
  virtual HWND BatchWindow() const = 0;
  virtual INetAsyncRequest* GetNetRequest() = 0;
  virtual void SetTaskState(int row, int state) = 0;
  virtual void SetProgress(int low, int high, int position, int step) = 0;
  virtual void SetStatusText(const char* text) = 0;
  // The batch of the label's market was asked for; until its first part
  // comes the server makes its records.
  virtual void ShowAsking(const char* label) = 0;

 protected:
  ~IDownloadOwner() = default;
};

class CDownloadTask {
 public:
  CDownloadTask(IDownloadOwner* owner, int kind, const char* name, BOOL incremental)
      : m_pOwner(owner), m_bIncremental(incremental), m_strName(name ? name : ""), m_nKind(kind) {}
  virtual ~CDownloadTask() = default;
  CDownloadTask(const CDownloadTask&) = delete;
  CDownloadTask& operator=(const CDownloadTask&) = delete;

  // TRUE when the task waits for data now; FALSE when it has nothing to
  // ask or could not ask.
  virtual BOOL Start() { return FALSE; }
  virtual void Cancel() {}
  // One part of the running request; TRUE when the task is finished.
  virtual BOOL OnData(const RcvDataPacket* packet, BOOL lastPart) {
    (void)packet;
    (void)lastPart;
    return TRUE;
  }

  IDownloadOwner* m_pOwner;
  BOOL m_bIncremental;
  std::string m_strName;  // UTF-8
  int m_nRow = -1;        // in the task list
  int m_nKind;
};

class CMarketDownloadTask : public CDownloadTask {
 public:
  using CDownloadTask::CDownloadTask;

  // One batch request: the stocks of one market.
  struct RequestGroup {
    DWORD requestId = 0;  // 0 until sent
    int kind = 0;
    DWORD market = 0;
    std::string label;  // the market's label and the task's name
    std::vector<BatchItem> items;
  };

  // A market whose stocks the task fetches, with the label its group shows.
  void AddMarket(DWORD market, const char* label);

  BOOL Start() override;
  void Cancel() override;
  BOOL OnData(const RcvDataPacket* packet, BOOL lastPart) override;

  const std::deque<RequestGroup>& Groups() const { return groups_; }

 private:
  void MakeGroups();
  BOOL SendFirstGroup();
  void Store(const RcvDataPacket* packet);

  std::vector<std::pair<DWORD, std::string>> markets_;
  std::deque<RequestGroup> groups_;
  // A full download replaces a stock's stored records when its first new
  // ones arrive; these stocks have been replaced.
  std::set<std::string> replaced_;
};
