// The records of one stock's replayed day, as the replay dialog asked the
// quote services for them: one array a data kind, each kept in the order
// of its time, and the copies and steps the replay's moves read.
//
//   kind  records            key                         a reply
//      7  report_t           calendar time               appended
//      8  minute_t           calendar time               appended
//     12  trade_t            calendar time               appended
//     14  bsdetail_t         calendar time, then seq     appended
//     15  top50bs_t          calendar time (side byte 7) appended, sorted
//     50  SQuillForecastData HHMMSS                      replaces
//     48  SQuillCjData       HHMMSS                      replaces
//     32  SWav2CjData        HHMMSS                      replaces
//     71  SDds_I_Dyn_..Trans HHMMSS (first clock)        replaces
//     55  SQuillLtData       HHMMSS                      replaces
//
// Every lookup is a binary search. An array is sorted once per reply when
// the reply left it out of order. Pure code over the packet records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet_records.h"

// What a single-trade step hands the stock: a record whose time is 0 is
// no record.
struct ReplayStepRecords {
  report_t report;
  minute_t minute;
  trade_t trade;
  bsdetail_t tick;
  top50bs_t queues[2];
  SQuillForecastData forecast;
  SQuillCjData fundAction;
  SWav2CjData fundFlow;
  SDds_I_Dyn_Wav_Trans trans;
  SQuillLtData lt;
};

class CReplayStore {
 public:
  CReplayStore();
  virtual ~CReplayStore();

  // Another stock (byte-wise) or date empties the store; the same keeps it.
  void Reset(const char* code, uint32_t date);
  void Clear();
  // Stores the packet's records when its kind is the one given. Returns 0.
  int OnPacket(unsigned kind, const RcvDataPacket* packet);
  // A date and at least one report, minute, trade, tick or queue.
  bool HasData() const;

  uint32_t GetDate() const { return date_; }
  int32_t GetEndOfDay() const { return endOfDay_; }
  const std::string& GetCode() const { return code_; }
  int GetLastTickIndex() const { return lastTick_; }
  void SetLastTickIndex(int index) { lastTick_ = index; }
  // The index of the tick at or before the key (time, then sequence), -1
  // before every tick.
  int TickIndexAtOrBefore(const bsdetail_t& key) const;

  // The records of [from, to] (calendar times): from the last one at or
  // before `from`, up to the last one at or before `to` (every one to the
  // end when `to` reaches the end of day). The output is emptied first.
  void CopyReports(int32_t from, int32_t to, std::vector<report_t>& out) const;
  void CopyMinutes(int32_t from, int32_t to, std::vector<minute_t>& out) const;
  void CopyTrades(int32_t from, int32_t to, std::vector<trade_t>& out) const;
  // With resume the copy starts after the last tick merged, and the last
  // tick index becomes the copy's end.
  void CopyTicks(int32_t from, int32_t to, std::vector<bsdetail_t>& out, bool resume);
  void CopyFundFlow(int32_t from, int32_t to, std::vector<SWav2CjData>& out) const;
  void CopyTransData(int32_t from, int32_t to, std::vector<SDds_I_Dyn_Wav_Trans>& out) const;
  void CopyForecast(int32_t from, int32_t to, std::vector<SQuillForecastData>& out) const;
  void CopyFundAction(int32_t from, int32_t to, std::vector<SQuillCjData>& out) const;
  void CopyLtData(int32_t from, int32_t to, std::vector<SQuillLtData>& out) const;

  // The latest queue of each side at or before the time; the first output
  // is the side-1 queue (zeroed and marked side 1 when there is none).
  // -1 when no queue is that early.
  int GetQueuesAt(int32_t time, top50bs_t* first, top50bs_t* second) const;

  // One trade on from the current tick (direction > 0) or back (< 0):
  // the tick stepped to and, forward, the other series' records that
  // happened after the current tick up to it. From before the day's first
  // tick, forward takes the first. 0, or -1 when there is none to go to.
  int StepTick(int direction, const bsdetail_t& current, ReplayStepRecords* out);
  // The same by reports, for markets without tick-by-tick trades.
  int StepReport(int direction, int32_t time, ReplayStepRecords* out) const;

  const std::vector<report_t>& Reports() const { return reports_; }
  const std::vector<minute_t>& Minutes() const { return minutes_; }
  const std::vector<trade_t>& Trades() const { return trades_; }
  const std::vector<bsdetail_t>& Ticks() const { return ticks_; }
  const std::vector<top50bs_t>& Queues() const { return queues_; }

 private:
  // The other series' latest records in (prev, next], into the outputs.
  void FillStepWindow(int32_t prev, int32_t next, bool queues, ReplayStepRecords* out) const;
  void IndexSides();

  uint32_t date_ = 0;
  int32_t endOfDay_ = 0;
  std::string code_;
  std::vector<report_t> reports_;
  std::vector<minute_t> minutes_;
  std::vector<trade_t> trades_;
  std::vector<bsdetail_t> ticks_;
  std::vector<top50bs_t> queues_;
  // Indexes into queues_ of the first side's and of the other's.
  std::vector<int> bySide_[2];
  std::vector<SQuillForecastData> forecast_;
  std::vector<SQuillCjData> fundAction_;
  std::vector<SWav2CjData> fundFlow_;
  std::vector<SDds_I_Dyn_Wav_Trans> trans_;
  std::vector<SQuillLtData> lt_;
  int lastTick_ = -1;
};

// HHMMSS of a calendar time (China Standard Time).
uint32_t ReplayClockOf(int32_t time);
