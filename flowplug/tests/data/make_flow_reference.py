#!/usr/bin/python3
"""Reference values of the decision tools' routines over three day-bar series.

    /usr/bin/python3 make_flow_reference.py [--fixture] [--out DIR]

With --fixture it first rewrites flow_stocks.csv: three stocks of 300 day
bars (numpy's PCG64, fixed seed), SHHQ000001 with the market-wide series of
Z_SADAPAN2 (kind 65) and no share base, two shares with share bases, and
per stock fund-flow (kind 33) and fund-behaviour (kind 49) records. Closes,
opens, highs and lows move in steps of 0.25, so that every sum of closes is
exact in single precision and the crossings agree with float64, exact
touches included.

It then writes flow_reference.csv (into DIR, default this folder) from
numpy alone:
  cross   the moving-average crossings of the pairs 5/10, 6/12, 7/14,
          20/40 with the extreme close of each look-back window
  trend   per bar the value TrendValueAt picks (numpy.polyfit of degree 1
          through the closes since the later anchor, at most 15 bars), the
          5-bar smoothed series and its percent change
  kd      per bar RSV/K/D over 9 bars, the mean of D over 3 bars, the
          surge flag, the signal bits and the 13-day chip cost and profit
  day     per record date the 主力 net of kind 33 and the score of kind 49
A last column flags near-ties (a comparison decided by less than the
rounding of single precision), which the test does not hold to the bit.
"""
import bisect
import csv
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "flow_stocks.csv")
PAIRS = [(5, 10, 10), (6, 12, 6), (7, 14, 7), (20, 40, 20)]
BARS = 300


def make_fixture():
    rng = np.random.Generator(np.random.PCG64(20240611))
    rows = []
    for code, start, base in (("SHHQ000001", 3000.0, 0.0), ("SHHQ600000", 12.0, 5.0e6), ("SZHQ000002", 25.0, 2.0e6)):
        rows.append(["stock", code])
        close = start
        date = np.datetime64("2023-01-02")
        # Rises, a long fall, a rebound: crossings of every pair, closes far
        # below their cost and the surges after them.
        drift = [0.35] * 70 + [-0.75] * 110 + [0.6] * 50 + [-0.1] * 70
        days = 0
        while days < BARS:
            if date.astype("datetime64[D]").item().weekday() >= 5:
                date += 1
                continue
            bias = 1 if rng.random() < abs(drift[days]) else 0
            step = 0.25 * (int(rng.integers(-2, 3)) + bias * int(np.sign(drift[days])))
            if code == "SHHQ000001":
                step *= 40
            close = max(close + step, 1.0)
            opening = max(close + 0.25 * int(rng.integers(-2, 3)), 0.75)
            high = max(opening, close) + 0.25 * int(rng.integers(0, 3))
            low = max(min(opening, close) - 0.25 * int(rng.integers(0, 3)), 0.5)
            volume = float(rng.integers(20000, 400000))
            ymd = int(str(date).replace("-", ""))
            rows.append(["bar", ymd, opening, high, low, close, volume, base])
            if code == "SHHQ000001":
                rows.append(["wide", ymd, float(rng.integers(120, 900)) / 16.0])
            if days % 3 != 2:
                net = [int(rng.integers(-5000000, 5000000)) for _ in range(4)]
                rows.append(["k33", ymd] + net)
                quill = [int(rng.integers(0, 900)) for _ in range(6)]
                rows.append(["k49", ymd] + quill)
            date += 1
            days += 1
    with open(FIXTURE, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["# kind", "fields"])
        for r in rows:
            w.writerow([x if not isinstance(x, float) else repr(x) for x in r])


def read_fixture():
    stocks = []
    with open(FIXTURE) as f:
        for row in csv.reader(f):
            if not row or row[0].startswith("#"):
                continue
            if row[0] == "stock":
                stocks.append({"code": row[1], "bars": [], "wide": [], "k33": [], "k49": []})
            elif row[0] == "bar":
                stocks[-1]["bars"].append([int(row[1])] + [float(x) for x in row[2:]])
            elif row[0] == "wide":
                stocks[-1]["wide"].append((int(row[1]), float(row[2])))
            else:
                stocks[-1][row[0]].append([int(x) for x in row[1:]])
    return stocks


def f32(x):
    return float(np.float32(x))


def crossings(closes, dates, s, l, w):
    c = np.asarray(closes, dtype=np.float64)
    n = len(c)
    cs = np.concatenate([[0.0], np.cumsum(c)])
    out = []
    previous = 0.0
    for i in range(n):
        short = (cs[i + 1] - cs[max(i + 1 - s, 0)]) / min(i + 1, s)
        long_ = (cs[i + 1] - cs[max(i + 1 - l, 0)]) / min(i + 1, l)
        d = short - long_
        if i > 0:
            b = max(i - w, 0)
            window = c[b:i + 1]
            if d < 0 and previous > 0:
                j = b + int(np.argmax(window))
                out.append((dates[j], dates[i], 1, int(c[j] * 100)))
            elif d > 0 and previous < 0:
                j = b + int(np.argmin(window))
                out.append((dates[j], dates[i], 0, int(c[j] * 100)))
        previous = d
    return out


def about_index(dates, date):
    return min(bisect.bisect_left(dates, date), len(dates) - 1)


def extreme_date(lists, dates, index, list_no):
    if index == -1:
        return -1
    d = dates[index]
    keys = [r[1] for r in lists[list_no]]
    p = bisect.bisect_left(keys, d)
    if p < len(keys) and keys[p] == d:
        return lists[list_no][p][0]
    return lists[list_no][p - 1][0] if p > 0 else -1


def trend_anchors(lists, dates, closes, index):
    """The anchors and whether a 30% comparison was a near-tie."""
    tie = False
    dd = du = -1
    for p in range(4):
        dd = extreme_date(lists, dates, index, 2 * p)
        du = extreme_date(lists, dates, index, 2 * p + 1)
        if dd == -1 or du == -1:
            break
        a, b = about_index(dates, dd), about_index(dates, du)
        c0, c1 = closes[min(a, b)], closes[max(a, b)]
        if c0 > 0:
            move = (c1 - c0) / c0
            tie = tie or abs(abs(move) - 0.3) < 1e-6
            if move > 0.3 or move < -0.3:
                break
    return dd, du, tie


def trend_value(lists, dates, closes, i):
    dd, du, tie = trend_anchors(lists, dates, closes, i)
    if dd == -1 and du == -1:
        s = max(i - 15, 0)
    elif dd == -1 or du == -1:
        s = about_index(dates, du if dd == -1 else dd)
    else:
        s = about_index(dates, max(dd, du))
    if i - s + 1 > 15:
        s = i - 14
    if s == i:
        return closes[i], tie
    if s > i:
        return closes[i], tie
    x = np.arange(s, i + 1, dtype=np.float64)
    y = np.asarray(closes[s:i + 1], dtype=np.float64)
    return float(np.polyval(np.polyfit(x, y, 1), i)), tie


def chip_cost(stock, n):
    bars = stock["bars"]
    d = 1.0 if n == 0 else (n - 1) / n
    wide_dates = [w[0] for w in stock["wide"]]
    index = stock["code"] in ("SHHQ000001", "SZHQ399001")
    e_prev = cost = 0.0
    out = []
    for date, o, h, lo, c, v, base in bars:
        if index:
            p = bisect.bisect_right(wide_dates, date) - 1
            t = stock["wide"][p][1] * 0.6 * 0.01 if p >= 0 else 0.0
        else:
            t = v / base if base > 0 else 0.0
        e = t + (1 - t) * d * e_prev if t > 0 else e_prev
        if e <= 0:
            cost = c
        elif t > 0:
            cost = ((o + c) * 0.5 * t + (1 - t) * d * e_prev * cost) / e
        e_prev = e
        profit = (c / cost - 1) * 100 if cost > 0 else 0.0
        out.append((cost, e * 100, profit))
    return out


def reference(stock):
    bars = stock["bars"]
    dates = [b[0] for b in bars]
    closes = [b[4] for b in bars]
    rows = []
    lists = [[] for _ in range(8)]
    for p, (s, l, w) in enumerate(PAIRS):
        for r in crossings(closes, dates, s, l, w):
            lists[2 * p + (0 if r[2] == 1 else 1)].append(r)
    for no, lst in enumerate(lists):
        for r in sorted(lst, key=lambda r: r[1]):
            rows.append(["cross", stock["code"], no, r[0], r[1], r[2], r[3], 0])
    values, ties = zip(*(trend_value(lists, dates, closes, i) for i in range(len(bars))))
    smooth = np.array([np.mean(values[max(i - 4, 0):i + 1]) for i in range(len(bars))])
    change = np.zeros(len(bars))
    for i in range(1, len(bars)):
        if smooth[i - 1] > 0:
            change[i] = (smooth[i] - smooth[i - 1]) / smooth[i - 1] * 100
    for i in range(len(bars)):
        rows.append(["trend", stock["code"], i, repr(values[i]), repr(float(smooth[i])), repr(float(change[i])),
                     int(ties[i] or (i > 0 and ties[i - 1]))])
    chips = chip_cost(stock, 13)
    highs = np.array([b[2] for b in bars])
    lows = np.array([b[3] for b in bars])
    rsv = k = d = 0.0
    ds, surges = [], []
    tie_until = -1
    for i in range(len(bars)):
        lo, hi = lows[max(i - 8, 0):i + 1].min(), highs[max(i - 8, 0):i + 1].max()
        if hi - lo > 0.0001:
            rsv = (closes[i] - lo) / (hi - lo) * 100
        k = (rsv + k) / 2
        d = (d + k) / 2
        ds.append(d)
        mean = float(np.mean(ds[max(i - 2, 0):i + 1]))
        surge = d > 1.1 * mean
        tie = abs(d - 1.1 * mean) < 1e-3
        fresh = not any(surges[max(i - 3, 0):i])
        surges.append(surge)
        profit = chips[i][2]
        tie = tie or abs(profit + 5) < 1e-3 or abs(profit + 10) < 1e-3
        if tie:
            tie_until = i + 3  # a doubtful surge also decides the next bars' freshness
        bits = 0
        if surge and fresh:
            if -10 < profit <= -5:
                bits |= 1
            if profit <= -10:
                bits |= 0x10
        rows.append(["kd", stock["code"], i, repr(k), repr(d), repr(mean), int(surge), bits, repr(chips[i][0]),
                     repr(chips[i][2]), int(i <= tie_until)])
    score = {r[0]: 0.1 * (r[1] + 0.8 * r[2] + 0.5 * r[3]) - 0.1 * (r[4] + 0.8 * r[5] + 0.5 * r[6])
             for r in stock["k49"]}
    for r in stock["k33"]:
        rows.append(["day", stock["code"], r[0], (r[1] - r[2]) + (r[3] - r[4]), repr(score.get(r[0], 0.0)), 0])
    return rows


def main():
    out_dir = HERE
    if "--out" in sys.argv:
        out_dir = sys.argv[sys.argv.index("--out") + 1]
    if "--fixture" in sys.argv:
        make_fixture()
    with open(os.path.join(out_dir, "flow_reference.csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["# kind", "stock", "fields...", "near-tie"])
        for stock in read_fixture():
            for r in reference(stock):
                w.writerow(r)


if __name__ == "__main__":
    main()
