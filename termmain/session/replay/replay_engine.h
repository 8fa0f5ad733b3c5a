// The cursor side of the market replay: a cursor on the replayed day's
// trading clock and the moves that bring a stock to the state of the day
// at the cursor. Moving forward copies the stored records of the passed
// window into the stock; moving back cuts every series after the cursor.
// The stock is the replay chart's own; the live store is never touched.
// No windows: the dialog drives it and repaints after each move.
#pragma once

#include <cstdint>
#include <vector>

#include "replay_store.h"

class CDrTqData;
class CStock;

class CReplayEngine {
 public:
  CReplayStore& Store() { return store_; }
  const CReplayStore& Store() const { return store_; }

  // The stock the moves fill, and whether its market has the level-2
  // kinds (ticks, queues, fund flow, transaction statistics).
  void Bind(CStock* stock, bool level2);
  CStock* Stock() const { return stock_; }
  bool IsLevel2() const { return level2_; }

  unsigned Cursor() const { return cursor_; }
  void SetCursor(unsigned clock) { cursor_ = clock; }

  // The next cursor for a step (the cursor is corrected in place), or -1.
  unsigned NextTime(int step);
  // Merges the records of [from, to] (clock times of the replay date).
  void AdvanceTo(unsigned fromClock, unsigned toClock);
  // Removes every record after the calendar time; with a tick given and no
  // tick later than the time, the ticks of its second that came after it.
  void RewindTo(int32_t time, const bsdetail_t* tick);
  void RewindToClock(unsigned clock);

  // The moves; each answers whether it moved (and the chart wants a
  // repaint). Nothing moves while the store holds no data.
  bool OnPlayTimer(int speed);
  bool StepNextSecond();
  bool StepPrevSecond();
  bool StepNextTrade();
  bool StepPrevTrade();
  bool OnSliderReleased(unsigned clock);

  // A day K-line reply: the previous close of the replay date from the
  // newest bar of the stock on another day, on the replay date's
  // ex-rights scale. Whether it changed the close.
  bool TakePreviousClose(const RcvDataPacket* packet);

  int32_t CalendarOf(unsigned clock) const;

 private:
  bool Ready() const { return stock_ && store_.HasData(); }
  // From the cursor (the opening call before 09:30:00) to seconds later.
  bool StepForward(int seconds);
  void MergeStep(const ReplayStepRecords& step);
  // After a cut, tick merging resumes after the last tick the stock holds.
  void ResumeTicksAfterStock();

  CReplayStore store_;
  CStock* stock_ = nullptr;
  bool level2_ = false;
  unsigned cursor_ = 91500;
  // Buffers of the window copies, kept between moves.
  std::vector<report_t> reports_;
  std::vector<minute_t> minutes_;
  std::vector<trade_t> trades_;
  std::vector<bsdetail_t> ticks_;
  std::vector<SWav2CjData> flow_;
  std::vector<SDds_I_Dyn_Wav_Trans> trans_;
  std::vector<SQuillForecastData> forecast_;
  std::vector<SQuillCjData> action_;
  std::vector<SQuillLtData> lt_;
};

// The previous close the replay takes from a day K-line reply: the close
// of the newest bar of the stock (its market code) not dated on the replay
// day, divided by r = DR(bar date) / DR(replay date) (r = 1 when the
// replay day's DR is not positive or r < 0.00001). Whether a bar was found.
bool ReplayPreviousClose(const kdata_t* bars, int count, const char* marketCode, uint32_t replayDate,
                         const CDrTqData& dr, float* close);
