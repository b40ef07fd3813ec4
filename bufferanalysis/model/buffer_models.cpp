// The five decoder-buffer simulations. Each replays the picture rows
// through a buffer of B bytes filled at R bits per second and records the
// fullness at every arrival boundary and removal.

#include "bufferanalysis/model/buffer_models.h"

#include <cmath>
#include <limits>

namespace vessrin {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// The rows as the models read them; a row outside the table reads as 0.
struct Rows {
  const PictureTimingTable& table;
  int32_t n;
  double ta(int32_t k) const { return table.Arrival(k); }
  double tr(int32_t k) const { return table.Removal(k); }
  double s(int32_t k) const { return table.Size(k); }
};

bool Usable(const ModelInput& in, const ModelOutput& out) {
  return in.table && out.points && out.events && in.bitRate > 0;
}

void Overflow(const ModelOutput& out, double t, double level) { out.events->Append(t, kOverflow, level); }
void Underflow(const ModelOutput& out, double t, double level) { out.events->Append(t, kUnderflow, level); }

// Removes the pictures from j on at their removal times while the buffer
// holds them, once the whole stream has been delivered.
void Drain(const Rows& rows, const ModelInput& in, const ModelOutput& out, int32_t j, double fullness) {
  if (!in.endOfStream) return;
  for (int32_t k = j; k < rows.n; ++k) {
    out.points->Append(rows.tr(k), fullness);
    if (fullness - rows.s(k) < 0) return;
    fullness -= rows.s(k);
    out.points->Append(rows.tr(k), fullness);
  }
}

// The share of `pending` bytes that has arrived by `t` when they arrive
// evenly from t0 to `end`; all of them when the span is empty.
double ArrivedShare(double t, double t0, double end, double pending, double rounding) {
  const double span = end - t0;
  if (!(span > 0)) return pending;
  const double share = std::trunc((t - t0) / span * pending + rounding);
  return std::isfinite(share) ? share : pending;
}

// Remove picture j at time t from a buffer holding `level` bytes; returns
// the fullness after the removal.
double Remove(const Rows& rows, const ModelInput& in, const ModelOutput& out, int32_t j, double t, double level) {
  if (level > in.bufferBytes) Overflow(out, t, level);
  out.points->Append(t, level);
  const double after = level - rows.s(j);
  if (after < 0) Underflow(out, t, after);
  out.points->Append(t, after);
  return after;
}

}  // namespace

HRESULT RunConstantRateVbv(const ModelInput& in, const ModelOutput& out) {
  if (!Usable(in, out)) return E_FAIL;
  const Rows rows{*in.table, in.table->Count()};
  if (rows.n == 0) return S_OK;
  out.points->Append(rows.ta(0), 0);
  double fullness = 0;
  int32_t i = 0;
  int32_t j = 0;
  double pending = rows.s(0);
  double credited = 0;
  double t0 = rows.ta(0);
  while (rows.n >= 2) {
    if (rows.tr(j) >= rows.ta(i + 1)) {
      // The next arrival begins no later than the next removal: picture i is in.
      if (out.points->LastTime() > rows.ta(i + 1)) return kModelTimesBackwards;
      fullness += rows.s(i) - credited;
      out.points->Append(rows.ta(i + 1), fullness);
      pending = rows.s(i + 1);
      if (i + 2 >= rows.n) break;
      ++i;
      credited = 0;
      t0 = rows.ta(i);
    } else {
      const double part = ArrivedShare(rows.tr(j), t0, rows.ta(i + 1), pending, 0.5);
      if (out.points->LastTime() > rows.tr(j)) return kModelTimesBackwards;
      fullness = Remove(rows, in, out, j, rows.tr(j), fullness + part);
      ++j;
      if (j + 1 >= rows.n) break;
      pending -= part;
      credited += part;
      t0 = rows.tr(j - 1);
    }
  }
  Drain(rows, in, out, j, fullness);
  return S_OK;
}

HRESULT RunConstantRateHrd(const ModelInput& in, const ModelOutput& out) {
  if (!Usable(in, out)) return E_FAIL;
  const Rows rows{*in.table, in.table->Count()};
  if (rows.n == 0) return S_OK;
  out.points->Append(rows.ta(0), 0);
  double fullness = 0;
  int32_t b = 1;  // next arrival boundary
  int32_t i = 0;  // next removal
  double pending = 0;
  double credited = 0;
  double t0 = 0;
  while (b < rows.n && i + 1 < rows.n) {
    if (rows.tr(i) > rows.ta(b)) {
      // Picture b - 1 has fully arrived (a tie removes first).
      fullness += rows.s(b - 1) - credited;
      out.points->Append(rows.ta(b), fullness);
      t0 = rows.ta(b);
      pending = rows.s(b);
      credited = 0;
      ++b;
    } else {
      const double part = ArrivedShare(rows.tr(i), t0, rows.ta(b), pending, 0);
      fullness = Remove(rows, in, out, i, rows.tr(i), fullness + part);
      pending -= part;
      credited += part;
      t0 = rows.tr(i);
      ++i;
    }
  }
  Drain(rows, in, out, i, fullness);
  return S_OK;
}

namespace {

// What the variable-rate VBV and the leaky bucket share: between removals
// the buffer fills at R until it is full.
struct FillState {
  double level;
  double delivered;
  double tfull;
};

HRESULT RunFillLoop(const Rows& rows, const ModelInput& in, const ModelOutput& out, FillState st, bool checkOrder) {
  const double rate = in.bitRate;
  const double buffer = in.bufferBytes;
  double total = 0;
  if (in.endOfStream)
    for (int32_t k = 0; k < rows.n; ++k) total += rows.s(k);
  auto backwards = [&](double t) { return checkOrder && out.points->LastTime() > t; };

  int32_t i = 0;
  while (st.delivered < total || !in.endOfStream) {
    if (backwards(rows.tr(i))) return kModelTimesBackwards;
    out.points->Append(rows.tr(i), st.level);
    const double g = st.level - rows.s(i);
    if (g < 0) Underflow(out, rows.tr(i), g);
    out.points->Append(rows.tr(i), g);

    const int32_t j = i + 1;
    const double r = std::trunc((rows.tr(j) - rows.tr(i)) * rate * 0.125);
    const double t = g + r;
    if (t > buffer) {
      const double need = buffer - g;
      st.delivered += std::trunc(need);
      st.tfull = rows.tr(i) + need * 8 / rate;
      st.level = buffer;
      if (st.delivered >= total && in.endOfStream) {
        const double over = std::fabs(total - st.delivered);
        const double v = rows.tr(i) + (std::trunc(need) - over) * 8 / rate;
        if (backwards(v)) return kModelTimesBackwards;
        out.points->Append(v, buffer - over);
        Drain(rows, in, out, j, buffer - over);
        return S_OK;
      }
      out.points->Append(st.tfull, buffer);
    } else {
      st.delivered += r;
      if (st.delivered >= total && in.endOfStream) {
        const double over = std::fabs(total - st.delivered);
        const double v = rows.tr(i) + (r - over) * 8 / rate;
        if (backwards(v)) return kModelTimesBackwards;
        out.points->Append(v, t - over);
        Drain(rows, in, out, j, t - over);
        return S_OK;
      }
      st.level = t;
    }
    i = j;
    if (i + 1 >= rows.n) break;
  }
  out.points->Append(st.tfull, st.level);
  Drain(rows, in, out, i, st.level);
  return S_OK;
}

}  // namespace

HRESULT RunVariableRateVbv(const ModelInput& in, const ModelOutput& out) {
  if (!Usable(in, out)) return E_FAIL;
  const Rows rows{*in.table, in.table->Count()};
  if (rows.n == 0) return S_OK;
  // An empty buffer starts filling so as to be full at time 0.
  out.points->Append(-(static_cast<double>(in.bufferBytes) * 8) / in.bitRate, 0);
  return RunFillLoop(rows, in, out, FillState{double(in.bufferBytes), double(in.bufferBytes), 0}, true);
}

HRESULT RunLeakyBucket(const ModelInput& in, const ModelOutput& out) {
  if (!Usable(in, out)) return E_FAIL;
  const Rows rows{*in.table, in.table->Count()};
  if (rows.n == 0) return S_OK;
  out.points->Append(0, 0);
  const double level = rows.tr(0) * in.bitRate * 0.125;
  return RunFillLoop(rows, in, out, FillState{level, std::trunc(level), 0}, false);
}

HRESULT RunVariableRateHrd(const ModelInput& in, const ModelOutput& out) {
  if (!Usable(in, out)) return E_FAIL;
  const Rows rows{*in.table, in.table->Count()};
  const double rate = in.bitRate;
  // Once every picture is removed no removal is due any more.
  auto removal = [&](int32_t j) { return j < rows.n ? rows.tr(j) : kNever; };
  int32_t i = 0;
  int32_t j = 0;
  double fullness = 0;
  while (i < rows.n) {
    const double fa = rows.ta(i) + rows.s(i) * 8 / rate;  // final arrival
    int32_t next;
    if (removal(j) > fa) {
      out.points->Append(rows.ta(i), fullness);
      fullness += rows.s(i);
      if (fullness > in.bufferBytes) Overflow(out, fa, fullness);
      out.points->Append(fa, fullness);
      next = i + 1;
    } else if (removal(j) <= rows.ta(i)) {
      out.points->Append(rows.tr(j), fullness);
      fullness -= rows.s(j);
      if (fullness < 0) Underflow(out, rows.tr(j), fullness);
      out.points->Append(rows.tr(j), fullness);
      ++j;
      if (j >= rows.n) break;
      next = i;
    } else {
      // Removals fall inside the arrival of picture i.
      out.points->Append(rows.ta(i), fullness);
      double t = rows.ta(i);
      while (j < rows.n && fa >= rows.tr(j)) {
        const double level = (rows.tr(j) - t) * rate * 0.125 + fullness;
        t = rows.tr(j);
        fullness = Remove(rows, in, out, j, t, level);
        ++j;
      }
      fullness += (fa - t) * rate * 0.125;
      out.points->Append(fa, fullness);
      next = i + 1;
    }
    i = next;
  }
  Drain(rows, in, out, j, fullness);
  return S_OK;
}

}  // namespace vessrin
