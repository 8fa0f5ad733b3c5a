#!/usr/bin/python3
"""Reference values of the system's own indicators over the daily fixture.

    /usr/bin/python3 make_chip_reference.py            # writes the chip_*.csv
    /usr/bin/python3 make_chip_reference.py --fixture  # also rewrites the
                                                       # fixtures it makes

Reads kline_daily.csv (its float_shares column is the share base). Makes,
with --fixture, three inputs of its own:
  market_wide.csv   the market's daily turnover in percent for the index
                    form; it starts at the fixture's 11th day and lacks a few
                    days, so the first bars turn over nothing and a missing
                    day takes the day before.
  minute_1min.csv   1-minute bars of the fixture's last four days (the day
                    index is the bar's date), 240 a day.
  bar_chips.csv     a chip distribution per bar (bottom, top, 100 band shares
                    in ten-thousandths); bar 50 has none.

Writes:
  chip_cost_daily.csv     cost, profit, energy for N = 5, 13, 34, 0
  chip_cost_index.csv     the same for N = 13 as an index over market_wide
  chip_cost_weekly.csv    the weekly keys and the mapped profit and energy
                          for N = 13
  chip_cost_intraday.csv  profit and energy of the 1-minute bars, N = 13
                          (energy in percent, as the daily series)
  long_short.csv          DIF, DEA (float32) and the buy and sell marks
  chip_panes.csv          CYW; CYQK open/high/low/close; CYD S and N;
                          the percentage of chips below each close

Every input is rounded to float32 first, as the K-line record stores it; the
builders run in double as the terminal's do, the MACD lines in float32.
"""
import os
import sys

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
F32 = np.float32


def path(name):
    return os.path.join(HERE, name)


def f32(values):
    return [float(F32(v)) for v in values]


def decay(n):
    return 1.0 if n == 0 else (n - 1) / n


def daily_builder(bars, n, turnover):
    """turnover[i]: the fraction of the float the bar turned over."""
    d = decay(n)
    before = 0.0
    cost = 0.0
    out = []
    for i, bar in enumerate(bars):
        t = turnover[i]
        e = t + (1 - t) * d * before if t > 0 else before
        if e <= 0:
            cost = bar["close"]
        elif t > 0:
            cost = ((bar["open"] + bar["close"]) * 0.5 * t + (1 - t) * d * before * cost) / e
        before = e
        profit = (bar["close"] / cost - 1) * 100 if cost > 0 else 0.0
        out.append((float(F32(cost)), float(F32(profit)), float(F32(e * 100))))
    return out


def lookup(date, series):
    value = 0.0
    for d, v in series:
        if d <= date:
            value = v
        else:
            break
    return value


def make_fixtures(bars):
    rng = np.random.Generator(np.random.PCG64(20240523))
    dates = [b["date"] for b in bars]
    rows = []
    for i, date in enumerate(dates[10:], start=10):
        if i % 37 == 0:
            continue  # a missing day: the day before stands
        rows.append((date, round(float(rng.uniform(0.4, 2.5)), 4)))
    pd.DataFrame(rows, columns=["date", "value"]).to_csv(path("market_wide.csv"), index=False)

    minute_rows = []
    for date in dates[-4:]:
        day = next(b for b in bars if b["date"] == date)
        price = day["open"]
        for m in range(240):
            o = price
            c = max(0.5, o * (1 + rng.normal(0, 0.002)))
            h = max(o, c) * (1 + abs(rng.normal(0, 0.001)))
            lo = min(o, c) * (1 - abs(rng.normal(0, 0.001)))
            v = float(rng.integers(1000, 60000)) * 100
            minute_rows.append((date, m, round(o, 2), round(h, 2), round(lo, 2), round(c, 2), v))
            price = c
    pd.DataFrame(minute_rows, columns=["date", "minute", "open", "high", "low", "close", "volume"]).to_csv(
        path("minute_1min.csv"), index=False)

    chip_rows = []
    for i, bar in enumerate(bars):
        if i == 50:
            chip_rows.append([i, 0, 0, 0] + [0] * 100)
            continue
        window = bars[max(0, i - 29):i + 1]
        bottom = round(min(b["low"] for b in window) * 0.97, 2)
        top = round(max(b["high"] for b in window) * 1.03, 2)
        weights = rng.gamma(2.0, 1.0, 100)
        shares = np.floor(weights / weights.sum() * 10000).astype(int)
        shares[int(np.argmax(shares))] += 10000 - int(shares.sum())
        chip_rows.append([i, 1, bottom, top] + [int(s) for s in shares])
    columns = ["bar", "has", "bottom", "top"] + ["s%d" % k for k in range(100)]
    pd.DataFrame(chip_rows, columns=columns).to_csv(path("bar_chips.csv"), index=False)


def percent_below(price, chips):
    if chips is None:
        return 0.0
    top, bottom, shares = chips
    if top < 0.01 and bottom < 0.01:
        return 0.0
    step = (top - bottom) * 0.01
    if step < 1e-8 or price < bottom:
        return 0.0
    offset = price - bottom
    at = offset / step
    if at >= 100:
        return 100.0
    k = int(at)
    total = sum(shares[:k]) + shares[k] * (offset - k * step) / step
    return min(100.0, max(0.0, total * 100))


def macd_marks(bars):
    n = len(bars)
    close = np.array([b["close"] for b in bars], dtype=F32)
    high = np.array([b["high"] for b in bars], dtype=F32)
    opn = np.array([b["open"] for b in bars], dtype=F32)
    ma = np.zeros(n, dtype=F32)
    for i in range(17, n):
        total = 0.0
        for j in range(i - 17, i + 1):
            total += float(close[j])
        ma[i] = F32(total / 18)
    ema12 = np.zeros(n, dtype=F32)
    ema26 = np.zeros(n, dtype=F32)
    dif = np.zeros(n, dtype=F32)
    dea = np.zeros(n, dtype=F32)
    ema12[0] = ema26[0] = close[0]
    for i in range(1, n):
        ema12[i] = (F32(2) * close[i] + F32(11) * ema12[i - 1]) * F32(0.07692308)
        ema26[i] = (F32(2) * close[i] + F32(25) * ema26[i - 1]) * F32(0.037037037)
        dif[i] = ema12[i] - ema26[i]
        dea[i] = (F32(2) * dif[i] + F32(9) * dea[i - 1]) * F32(0.09090909)
    x = dif - dea
    buy = [0] * n
    sell = [0] * n
    state = kind = entry = blocked = 0
    for i in range(18, n):
        c, h, o, m = close[i], high[i], opn[i], ma[i]
        if state == 0:
            prev = close[i - 1]
            if blocked < i and x[i] >= 0 and c >= m:
                kind, buy[i] = 1, 1
            elif c >= o and (h - c) * F32(3) <= c - o and prev != 0 and (c - prev) / prev * F32(100) >= F32(4.9):
                kind, buy[i] = 3, 1
            if buy[i]:
                state, entry = 2, i
            continue
        lowest, highest = F32(9999), F32(-9999)
        j = i
        while j >= entry and i - j <= 9:
            lowest = min(lowest, close[j])
            highest = max(highest, high[j])
            j -= 1
        if lowest != 0 and (highest - lowest) / lowest * F32(100) > F32(15):
            t = min(F32(99999), close[i - 1])
            if i - entry > 1:
                t = min(t, close[i - 2])
            if i - entry > 2:
                t = min(t, close[i - 3])
            if c <= t:
                sell[i], state, blocked = 1, 0, i + 5
                continue
        if kind == 3:
            j = i
            while j >= entry and i - j < 5:
                if x[j] >= 0 or close[j] >= ma[j]:
                    kind = 1
                    break
                j -= 1
            if kind == 3:
                if c < min(close[i - 1], close[i - 2], close[i - 3]):
                    sell[i], state = 1, 0
                continue
        if x[i] < 0 and c < m:
            sell[i], state = 1, 0
    return dif, dea, buy, sell


def cyw(bars, base):
    a = b = sa = sb = r = prev = 0.0
    keep = 0.9523809523809523
    out = []
    for i, bar in enumerate(bars):
        h, lo, c = bar["high"], bar["low"], bar["close"]
        w = bar["volume"] / base[i] if base[i] > 0 else 0.0
        if base[i] > 0 and (w < 0 or w > 1):
            out.append(float(F32(r * 100)))
            prev = c
            continue
        sa = sa * 0.9827586206896551 + a * 0.017241379310344827
        sb = sb * 0.9827586206896551 + b * 0.017241379310344827
        if abs(h - lo) >= 0.01:
            a = w * (c - lo) / (h - lo) + (1 - w) * a * keep
            b = w * (h - c) / (h - lo) + (1 - w) * b * keep
        elif i > 0 and c > prev:
            a = (1 - w) * a * keep + w
            b = (1 - w) * b * keep
        else:
            a = (1 - w) * a * keep
            b = (1 - w) * b * keep + w
        if sa > 0:
            r = min(1.0, sb / sa) * a - b
            out.append(float(F32(r * 100)))
        else:
            r = 0.0
            out.append(0.0)
        prev = c
    return out


def main():
    frame = pd.read_csv(path("kline_daily.csv"))
    bars = []
    for row in frame.itertuples(index=False):
        bars.append({"date": int(row.date), "open": float(F32(row.open)), "high": float(F32(row.high)),
                     "low": float(F32(row.low)), "close": float(F32(row.close)),
                     "volume": float(F32(row.volume))})
    base = f32(frame["float_shares"])
    if "--fixture" in sys.argv:
        make_fixtures(bars)

    turnover = [b["volume"] / base[i] if base[i] > 0 else 0.0 for i, b in enumerate(bars)]
    columns = {"date": [b["date"] for b in bars]}
    daily13 = None
    for n in (5, 13, 34, 0):
        series = daily_builder(bars, n, turnover)
        if n == 13:
            daily13 = series
        columns["cost%d" % n] = [p[0] for p in series]
        columns["profit%d" % n] = [p[1] for p in series]
        columns["energy%d" % n] = [p[2] for p in series]
    pd.DataFrame(columns).to_csv(path("chip_cost_daily.csv"), index=False, float_format="%.9g")

    market = [(int(r.date), float(F32(r.value))) for r in pd.read_csv(path("market_wide.csv")).itertuples()]
    index_turnover = [lookup(b["date"], market) * 0.6 * 0.01 for b in bars]
    series = daily_builder(bars, 13, index_turnover)
    pd.DataFrame({"date": columns["date"], "cost": [p[0] for p in series], "profit": [p[1] for p in series],
                  "energy": [p[2] for p in series]}).to_csv(path("chip_cost_index.csv"), index=False,
                                                             float_format="%.9g")

    # Weekly bars keyed by the week's last trading day.
    weekly = []
    for i, b in enumerate(bars):
        week = pd.Timestamp(str(b["date"])).isocalendar()[:2]
        nxt = pd.Timestamp(str(bars[i + 1]["date"])).isocalendar()[:2] if i + 1 < len(bars) else None
        if week != nxt:
            weekly.append((b["date"], daily13[i][1], daily13[i][2]))
    pd.DataFrame(weekly, columns=["date", "profit", "energy"]).to_csv(path("chip_cost_weekly.csv"), index=False,
                                                                       float_format="%.9g")

    minutes = pd.read_csv(path("minute_1min.csv"))
    index_of = {b["date"]: i for i, b in enumerate(bars)}
    d = decay(13)
    rows = []
    p = c = 0.0
    day_volume = 0.0
    last_day = None
    for row in minutes.itertuples(index=False):
        date = int(row.date)
        if date != last_day:
            day_volume = 0.0
            last_day = date
        e = index_of[date]
        o, cl, v = float(F32(row.open)), float(F32(row.close)), float(F32(row.volume))
        day_volume += v
        t = day_volume * 100.0 / base[e]
        if e >= 1:
            t += bars[e - 1]["volume"] * 100.0 / base[e - 1]
        t = float(F32(t))
        m = t * 0.01
        p = daily13[e - 1][2] * 0.01
        c = daily13[e - 1][0]
        energy = m + (1 - m) * p * d
        if energy > 0:
            c = ((o + cl) * 0.5 * m + c * p * (1 - m) * d) / energy
        profit = (cl / c - 1) * 100 if c > 0 else 0.0
        rows.append((date, int(row.minute), float(F32(profit)), float(F32(energy * 100))))
    pd.DataFrame(rows, columns=["date", "minute", "profit", "energy"]).to_csv(path("chip_cost_intraday.csv"),
                                                                             index=False, float_format="%.9g")

    dif, dea, buy, sell = macd_marks(bars)
    chips = []
    for row in pd.read_csv(path("bar_chips.csv")).itertuples(index=False):
        if not row.has:
            chips.append(None)
            continue
        shares = [float(F32(F32(s) / F32(10000))) for s in row[4:]]
        chips.append((float(F32(row.top)), float(F32(row.bottom)), shares))
    cyq = []
    for i, b in enumerate(bars):
        before = chips[i - 1] if i > 0 else None
        if before is None:
            cyq.append(("", "", "", ""))
        else:
            cyq.append(tuple(float(F32(percent_below(b[k], before))) for k in ("open", "high", "low", "close")))
    s_line, n_line, below = [], [], []
    for i, b in enumerate(bars):
        e = daily13[i][2]
        t = turnover[i]
        pct = percent_below(b["close"], chips[i])
        below.append(float(F32(pct)))
        if abs(e * 0.08368200836820083) < 0.01 or t < 1e-6 or chips[i] is None:
            s_line.append(0.0)
            n_line.append(0.0)
        else:
            s_line.append(float(F32(pct / t * 0.01)))
            n_line.append(float(F32(pct * 11.95 / e)))
    pd.DataFrame({"date": columns["date"], "dif": [float(v) for v in dif], "dea": [float(v) for v in dea],
                  "buy": buy, "sell": sell}).to_csv(path("long_short.csv"), index=False, float_format="%.9g")
    pd.DataFrame({"date": columns["date"], "cyw": cyw(bars, base), "cyq_open": [r[0] for r in cyq],
                  "cyq_high": [r[1] for r in cyq], "cyq_low": [r[2] for r in cyq], "cyq_close": [r[3] for r in cyq],
                  "cyd_s": s_line, "cyd_n": n_line, "below": below}).to_csv(path("chip_panes.csv"), index=False,
                                                                           float_format="%.9g")


if __name__ == "__main__":
    main()
