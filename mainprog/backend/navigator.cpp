/*
 * Keeps the list of pictures of the opened media file and moves the player between them.
 * OpenFrameList builds the records and their lookup maps from an index source; after that the
 * navigation methods choose a position, pass it through ShowablePosition and give it to SeekTo,
 * which addresses the player by display number. Positions are indexes in stream order, while
 * byNumber gives display order. StoreStatistics arrives on the streaming thread and moves the
 * current position through atomics; statsMutex_ guards the statistics. Close must end the graph
 * before it empties the list.
 */
#include "mainprog/backend/navigator.h"

#include <utility>

CMNavigator::CMNavigator(SettingsStore* settings, ProgressSink* progress, Notifier* notifier)
    : settings_(settings), progress_(progress), notifier_(notifier) {}

CMNavigator::~CMNavigator() { Close(); }

std::shared_ptr<const AppSettings> CMNavigator::Settings() const {
  return settings_ ? settings_->Current() : std::make_shared<const AppSettings>();
}

// listBuilt_ is set only once the list is known to hold records; after a failure the caller clears
// what was built with Close.
HRESULT CMNavigator::BuildFrameList(CFrameIndexSource& source, int32_t kind, int64_t mediaFileSize) {
  list_.Build(source, kind, progress_);
  list_.BuildMaps(progress_);
  if (list_.records.empty()) return E_FAIL;
  list_.CheckVariableFrameRate();
  firstShowable_ = -1;
  startSeen_ = false;
  // Pictures decoded from an intra picture before the list can be shown.
  const bool decodable = source.DecodesFromBeforeTheList();
  for (size_t i = 0; i < list_.records.size() && firstShowable_ < 0 && !decodable; ++i)
    if (list_.records[i].type == kFrameI) firstShowable_ = static_cast<int32_t>(i);
  listBuilt_ = true;
  list_.ComputeAverages(mediaFileSize);
  std::lock_guard<std::mutex> lock(statsMutex_);
  stats_.Reset(list_.records.size());
  return S_OK;
}

HRESULT CMNavigator::OpenFrameList(std::unique_ptr<CFrameIndexSource> source, NavigatorPlayer* player, int32_t kind,
                                   const std::string& mediaFile, int64_t mediaFileSize) {
  Close();
  if (!source || !source->IsOpen()) return E_FAIL;
  if (FAILED(BuildFrameList(*source, kind, mediaFileSize))) {
    Close();
    return E_FAIL;
  }
  source_ = std::move(source);
  player_ = player;
  kind_ = kind;
  mediaFile_ = mediaFile;
  mediaFileSize_ = mediaFileSize;
  current_.store(ShowablePosition(0), std::memory_order_release);
  // Last: the streaming thread's statistics are taken from here on.
  opened_.store(true, std::memory_order_release);
  return S_OK;
}

// A duration shorter than the last picture's time is stretched to one frame period past it. At 25
// frames per second, a last time of 10,000,000 and a duration of 9,000,000 give 10,400,000. The
// INT64_MAX test keeps the sum from overflowing.
void CMNavigator::SetDuration(int64_t duration) {
  duration_ = duration;
  if (list_.byTime.Empty()) return;
  const int64_t last = list_.records[static_cast<size_t>(list_.byTime.PositionAt(list_.byTime.Size() - 1))].time;
  if (duration < last && last <= INT64_MAX - 2 * HalfFramePeriod()) duration_ = last + 2 * HalfFramePeriod();
}

void CMNavigator::Close() {
  // Lowered first, so that StoreStatistics turns away pictures that still arrive while the graph
  // is stopping.
  opened_.store(false, std::memory_order_release);
  if (manager_ && listBuilt_) {
    manager_->Stop(false);
    manager_->WaitForStableState();
  }
  // The graph goes before the list: no picture may look the list up while
  // it is emptied.
  manager_.reset();
  listBuilt_ = false;
  firstShowable_ = -1;
  startSeen_ = false;
  {
    std::lock_guard<std::mutex> lock(statsMutex_);
    list_.Clear();
    stats_.Reset(0);
  }
  source_.reset();
  player_ = nullptr;
  kind_ = kStreamNone;
  duration_ = 0;
  mediaFile_.clear();
  mediaFileSize_ = 0;
  current_.store(0, std::memory_order_release);
}

std::optional<FrameRecord> CMNavigator::GetFrame(int32_t i) const {
  if (i < 0 || i >= GetFrameCount()) return std::nullopt;
  FrameRecord record;
  static_cast<FrameEntry&>(record) = list_.records[static_cast<size_t>(i)];
  // Only the statistics need the lock here: StoreStatistics writes them from the streaming thread
  // but merely reads the list.
  std::lock_guard<std::mutex> lock(statsMutex_);
  record.stats = stats_.Get(static_cast<size_t>(i));
  return record;
}

// An unknown number yields the current position; PositionOfNumber tells the two cases apart.
int32_t CMNavigator::FrameIndexFromSample(int32_t number) const {
  return PositionOfNumber(number).value_or(CurrentPosition());
}

std::optional<int32_t> CMNavigator::PositionOfNumber(int32_t number) const { return list_.byNumber.Find(number); }

// Takes the first picture at or after the offset. With pictures at 0, 5000 and 9000, offset 6000
// finds the one at 9000, and 9001 finds none and gives the current position.
int32_t CMNavigator::FindFrameByOffset(int64_t offset) const {
  const size_t i = list_.byOffset.LowerBound(offset);
  return i == list_.byOffset.Size() ? CurrentPosition() : list_.byOffset.PositionAt(i);
}

int32_t CMNavigator::FindFrameByTime(int64_t time) const {
  const size_t i = list_.byTime.LowerBound(time);
  return i == list_.byTime.Size() ? CurrentPosition() : list_.byTime.PositionAt(i);
}

// Only the neighbours on either side of the time can be nearest, so just these two are compared.
// With sample times 0, 400000 and 800000 and a tolerance of 200000, time 500000 gives the picture
// at 400000. At 600000 both are equally far and the earlier one wins, being considered first.
std::optional<int32_t> CMNavigator::NumberNearTime(int64_t time, int64_t tolerance) const {
  if (!IsOpen() || list_.bySampleTime.Empty()) return std::nullopt;
  const size_t above = list_.bySampleTime.LowerBound(time);
  std::optional<int32_t> best;
  int64_t bestDistance = tolerance;
  const auto consider = [&](size_t i) {
    const FrameEntry& record = list_.records[static_cast<size_t>(list_.bySampleTime.PositionAt(i))];
    const int64_t distance = record.sampleTime > time ? record.sampleTime - time : time - record.sampleTime;
    if (distance <= bestDistance && (!best || distance < bestDistance)) {
      best = record.number;
      bestDistance = distance;
    }
  };
  if (above > 0) consider(above - 1);
  if (above < list_.bySampleTime.Size()) consider(above);
  return best;
}

std::optional<int64_t> CMNavigator::TimeOfNumber(int32_t number) const {
  if (!IsOpen()) return std::nullopt;
  const std::optional<int32_t> position = list_.byNumber.Find(number);
  if (!position) return std::nullopt;
  return list_.records[static_cast<size_t>(*position)].sampleTime;
}

// Translates a display number into the record's frame value; without a list, or for an unknown
// number, the number itself is returned.
int32_t CMNavigator::SeekFrameOf(int32_t number) const {
  if (!listBuilt_) return number;
  const std::optional<int32_t> position = list_.byNumber.Find(number);
  return position ? list_.records[static_cast<size_t>(*position)].frame : number;
}

// In 100 ns units: 25 frames per second give 200000.
int64_t CMNavigator::HalfFramePeriod() const {
  return static_cast<int64_t>(10'000'000.0 / EstimateFrameRate() / 2);
}

// The position must already lie within the list, since it is used as an index unchecked; the
// callers see to that.
HRESULT CMNavigator::SeekTo(int32_t position) {
  if (!player_) return E_FAIL;
  const int32_t number = list_.records[static_cast<size_t>(position)].number;
  // The first picture shown or the first stored, as far as known showable.
  const bool toTheStart = !startSeen_ && (position == ShowablePosition(0) ||
                                          (!list_.byNumber.Empty() &&
                                           position == ShowablePosition(list_.byNumber.PositionAt(0))));
  // Cleared before the seek, so that a value of 0 or more afterwards comes from a picture
  // StoreStatistics received since then.
  storedPosition_.store(-1, std::memory_order_release);
  if (FAILED(player_->SeekToFrame(number, true))) return E_FAIL;
  int32_t shown = position;
  const int32_t stored = storedPosition_.load(std::memory_order_acquire);
  if (toTheStart && stored >= 0) {
    startSeen_ = true;
    // The decoder could show nothing ahead of this picture (a cut without
    // an intra picture waits for parameter sets and a recovery point):
    // the pictures ahead go to it, and the fields are its own.
    if (list_.records[static_cast<size_t>(stored)].number > number) firstShowable_ = shown = stored;
  }
  // Written after the seek because StoreStatistics may have moved the current position to another
  // picture meanwhile.
  current_.store(shown, std::memory_order_release);
  return S_OK;
}

// Compares display numbers, not positions. If the first showable picture is at position 2 with
// number 4, a picture at position 3 with number 2 is redirected to 2, while one with number 7
// stays. Positions outside the list pass through unchanged for the callers to reject.
int32_t CMNavigator::ShowablePosition(int32_t position) const {
  if (firstShowable_ < 0 || position < 0 || position >= GetFrameCount()) return position;
  const int32_t first = list_.records[static_cast<size_t>(firstShowable_)].number;
  return list_.records[static_cast<size_t>(position)].number < first ? firstShowable_ : position;
}

// The redirection comes before the comparison, so asking for an unshowable picture while its
// replacement is current does not seek again unless forced.
HRESULT CMNavigator::GoToFrame(int32_t i, bool force) {
  i = ShowablePosition(i);
  if (i == CurrentPosition() && !force) return S_OK;
  if (i < 0 || i >= GetFrameCount()) return 1;
  return SeekTo(i);
}

// Returns c itself when there is nowhere to go, which Step takes as nothing to do.
int32_t CMNavigator::StepTarget(int32_t mode, int32_t c, bool forward) const {
  const int32_t n = GetFrameCount();
  // The nearest picture of the wanted kinds in display order: stream order
  // would pass over a reference picture shown right after the B pictures
  // stored behind it.
  const auto nearestOfType = [&](auto wanted) {
    if (c < 0 || c >= n) return c;
    const int32_t number = list_.records[static_cast<size_t>(c)].number;
    if (forward) {
      for (size_t k = list_.byNumber.UpperBound(number); k < list_.byNumber.Size(); ++k) {
        const int32_t i = list_.byNumber.PositionAt(k);
        if (wanted(list_.records[static_cast<size_t>(i)].type)) return i;
      }
    } else {
      // The test comes before the decrement, so the unsigned index ends at 0 without wrapping.
      for (size_t k = list_.byNumber.LowerBound(number); k-- > 0;) {
        const int32_t i = list_.byNumber.PositionAt(k);
        if (wanted(list_.records[static_cast<size_t>(i)].type)) return i;
      }
    }
    return c;
  };
  switch (mode) {
    case 0: {  // display order
      if (c < 0 || c >= n) return c;
      // Computed in 64 bits so that a step beyond the int32_t range is caught, not wrapped. With
      // numbers 0, 1 and 4, a step forward from 1 looks for 2 and lands on 4; a step back from 4
      // looks for 3 and lands on 1.
      const int64_t target = static_cast<int64_t>(list_.records[static_cast<size_t>(c)].number) + (forward ? 1 : -1);
      if (target < INT32_MIN || target > INT32_MAX) return c;
      if (const auto exact = list_.byNumber.Find(static_cast<int32_t>(target))) return *exact;
      // A missing number: forward, the first picture above it; backward,
      // the last picture below it.
      const size_t above = list_.byNumber.UpperBound(static_cast<int32_t>(target));
      if (above == list_.byNumber.Size()) return c;
      if (forward) return list_.byNumber.PositionAt(above);
      if (above == 0) return c;
      return list_.byNumber.PositionAt(above - 1);
    }
    case 1:  // stream order
      if (!forward) return c > 0 ? c - 1 : c;
      // From the last picture this gives n, one past the end, which Step answers with 1.
      return c < n ? c + 1 : c;
    case 2:
    case 3:
    case 4:
      // Modes 2, 3 and 4 look for the type values 0, 1 and 2.
      return nearestOfType([mode](int32_t type) { return type == mode - 2; });
    case 5:
      return nearestOfType([](int32_t type) { return type == kFrameI || type == kFrameP; });
    default:
      return c;
  }
}

// Returns 1, a success code, when the step would leave the list, and S_OK without seeking when the
// target is the current picture.
HRESULT CMNavigator::Step(bool forward) {
  const int32_t c = CurrentPosition();
  if (forward ? c >= GetFrameCount() : c <= 0) return 1;
  const int32_t target = ShowablePosition(StepTarget(Settings()->m_eNavigationMode, c, forward));
  if (target == c) return S_OK;
  if (target < 0 || target >= GetFrameCount()) return 1;
  return SeekTo(target);
}

HRESULT CMNavigator::GoToPrevFrame() { return Step(false); }
HRESULT CMNavigator::GoToNextFrame() { return Step(true); }

HRESULT CMNavigator::GoToFirstFrame() {
  if (list_.records.empty()) return 1;
  // In display order the first picture shown, not the first stored.
  const bool display = Settings()->m_eNavigationMode == 0;
  return GoToFrame(display ? list_.byNumber.PositionAt(0) : 0, false);
}

HRESULT CMNavigator::GoToLastFrame() {
  if (list_.records.empty()) return 1;
  const int32_t c = CurrentPosition();
  // In display order the last picture shown (the last one stored is usually
  // a B picture shown before it); a failed seek tries the one before.
  const auto attempt = [&](int32_t position) -> std::optional<HRESULT> {
    position = ShowablePosition(position);
    if (position == c) return S_OK;
    if (SUCCEEDED(SeekTo(position))) return S_OK;
    return std::nullopt;
  };
  if (Settings()->m_eNavigationMode == 0) {
    for (size_t i = list_.byNumber.Size(); i-- > 0;)
      if (auto hr = attempt(list_.byNumber.PositionAt(i))) return *hr;
  } else {
    for (int32_t i = GetFrameCount() - 1; i >= 0; --i)
      if (auto hr = attempt(i)) return *hr;
  }
  return E_FAIL;
}

bool CMNavigator::StoreStatistics(int32_t number, const FrameStatistics& stats) {
  // The acquire pairs with the release at the end of OpenFrameList, so a thread that sees true
  // also sees the finished list.
  if (!opened_.load(std::memory_order_acquire)) return false;
  const std::optional<int32_t> position = list_.byNumber.Find(number);
  if (!position) {
    unknownNumbers_.fetch_add(1);
    return false;
  }
  // This is how the current position follows playback; storedPosition_ is the separate copy that
  // SeekTo clears and reads back.
  current_.store(*position, std::memory_order_release);
  storedPosition_.store(*position, std::memory_order_release);
  std::lock_guard<std::mutex> lock(statsMutex_);
  stats_.Set(static_cast<size_t>(*position), stats);
  return true;
}

// Empties only the records and statistics; unlike Close, it leaves the graph, the source and the
// current position alone.
void CMNavigator::ClearFrameList() {
  std::lock_guard<std::mutex> lock(statsMutex_);
  list_.Clear();
  stats_.Reset(0);
}

// Only the record array grows: the lookup maps are not updated here, so searches by number, offset
// or time do not find the new record through this call.
void CMNavigator::AppendFrameRecord(const FrameRecord& record) {
  FrameEntry fresh;
  fresh.number = record.number;
  fresh.index = record.index;
  fresh.gop = record.gop;
  fresh.type = record.type;
  fresh.size = record.size;
  fresh.offset = record.offset;
  fresh.time = record.time;
  // Both times start equal, taken from the record's time.
  fresh.sampleTime = record.time;
  std::lock_guard<std::mutex> lock(statsMutex_);
  list_.records.push_back(fresh);  // its statistics start fresh
}
