#!/usr/bin/python3
"""Reference values of the technical indicators over a fixed daily K-line.

    /usr/bin/python3 make_reference.py            # writes reference.csv, chips.csv
    /usr/bin/python3 make_reference.py --fixture  # also rewrites kline_daily.csv
                                                  # and index_daily.csv

The fixture is a deterministic synthetic daily series (numpy's PCG64 with a
fixed seed) with a few bars that test the corners: a one-price bar (high ==
low), a bar without volume, unchanged closes and unchanged volumes. Beside
it, index_daily.csv holds the closes of an index to overlay (DJ), which
lacks some of the stock's days and has days of its own.

chips.csv holds the chip distribution (CW) after several bar ranges: one row
per range with its summary figures and its levels as price:lots pairs.

Every line here is computed from pandas/numpy primitives (rolling windows,
ewm, cumulative sums), independently of the C++ kernels. Inputs are rounded
to float32 first, as the 55-byte K-line record stores them, so the two sides
start from the same numbers. Empty cells mean "no value" (warm-up or an
undefined ratio).

Definitions are those of the Chinese terminals' formula languages:
  MA(X,N)    simple mean of the last N values
  EMA(X,N)   Y = (2X + (N-1)Y')/(N+1), seeded with the first value
  SMA(X,N,M) Y = (M X + (N-M) Y')/N, seeded with the first value
             (KDJ seeds K and D with 50, the textbook rule)
  STD(X,N)   sample standard deviation (N-1 in the denominator)
  SUM(X,N)   sum of the last N values, N = 0 cumulative
"""
import math
import os
import sys

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "kline_daily.csv")
REFERENCE = os.path.join(HERE, "reference.csv")
INDEX = os.path.join(HERE, "index_daily.csv")
CHIPS = os.path.join(HERE, "chips.csv")


def make_fixture(path):
    rng = np.random.Generator(np.random.PCG64(20240517))
    n = 400
    days = pd.bdate_range("2023-01-03", periods=n)
    close = 12.0
    rows = []
    for i, day in enumerate(days):
        prev = close
        opn = round(prev * (1 + rng.normal(0, 0.006)), 2)
        close = round(max(1.0, prev * np.exp(rng.normal(0.0004, 0.021))), 2)
        high = round(max(opn, close) * (1 + abs(rng.normal(0, 0.008))), 2)
        low = round(min(opn, close) * (1 - abs(rng.normal(0, 0.008))), 2)
        vol = float(int(rng.lognormal(np.log(4.0e6), 0.45)) // 100 * 100)
        if i == 120:  # one-price limit-up bar
            close = round(prev * 1.10, 2)
            opn = high = low = close
            vol = 180000.0
        if i == 121:  # same volume as the day before
            vol = rows[-1][5]
        if i in (200, 201):  # unchanged close
            close = prev
        if i == 260:  # a bar without trades
            opn = high = low = close = prev
            vol = 0.0
        amount = round(vol * (opn + high + low + close) / 4, 0)
        shares = 3.0e8 if i < 300 else 3.9e8  # restricted shares become tradable
        rows.append((int(day.strftime("%Y%m%d")), opn, high, low, close, vol, amount, shares))
    with open(path, "w") as f:
        f.write("date,open,high,low,close,volume,amount,float_shares\n")
        for r in rows:
            f.write("%d,%.2f,%.2f,%.2f,%.2f,%.0f,%.0f,%.0f\n" % r)


def make_index_fixture(path, stock_dates):
    rng = np.random.Generator(np.random.PCG64(20240518))
    missing = {0, 1, 57, 58, 59, 203, 399}  # the first two: the overlay starts late
    dates = [d for i, d in enumerate(stock_dates) if i not in missing]
    # Days the stock did not trade (suspension): 2023-02-18/19 is a weekend,
    # the index keeps them anyway, as a foreign calendar would.
    dates = sorted(set(dates) | {20230218, 20230219, 20231007})
    close = 3200.0
    with open(path, "w") as f:
        f.write("date,close\n")
        for d in dates:
            close = round(close * np.exp(rng.normal(0.0002, 0.012)), 2)
            f.write("%d,%.2f\n" % (d, close))


def f32(s):
    return s.astype(np.float32).astype(np.float64)


# ---- primitives -----------------------------------------------------------

def MA(x, n):
    return x.rolling(n, min_periods=n).mean()


def EMA(x, n):
    return x.ewm(alpha=2.0 / (n + 1), adjust=False, ignore_na=True).mean()


def SMA(x, n, m):
    return x.ewm(alpha=m / n, adjust=False, ignore_na=True).mean()


def SMA_SEEDED(x, n, m, seed):
    """SMA(X,N,M) whose value before the first X is seed."""
    first = x.first_valid_index()
    y = pd.Series(np.nan, index=x.index)
    prev = seed
    a = m / n
    for i in range(first, len(x)):
        prev = a * x[i] + (1 - a) * prev
        y[i] = prev
    return y


def SUM(x, n):
    if n == 0:
        return x.cumsum()
    return x.rolling(n, min_periods=n).sum()


def REF(x, n):
    return x.shift(n)


def HHV(x, n):
    return x.rolling(n, min_periods=n).max()


def LLV(x, n):
    return x.rolling(n, min_periods=n).min()


def STD(x, n):
    return x.rolling(n, min_periods=n).std(ddof=1)


def AVEDEV(x, n):
    return x.rolling(n, min_periods=n).apply(lambda w: np.mean(np.abs(w - w.mean())), raw=True)


def div(a, b):
    """a / b with no value where b is 0."""
    return a / b.where(b != 0)


def ratio(a, b, neutral):
    """a / b, or neutral where both sides are 0 (no movement at all)."""
    r = div(a, b)
    return r.where(~((b == 0) & (a == 0)), neutral)


def warm(x, first):
    """Blanks bars before index first."""
    x = x.copy()
    x.iloc[:first] = np.nan
    return x


# ---- the indicators -------------------------------------------------------

def compute(k):
    O, H, L, C, V, A = (f32(k[c]) for c in ("open", "high", "low", "close", "volume", "amount"))
    S = f32(k["float_shares"])
    LC = REF(C, 1)
    out = {}

    for n in (5, 10, 30, 60):
        out["MA%d" % n] = MA(C, n)
    for n in (5, 10):
        out["EXPMA%d" % n] = EMA(C, n)

    out["BBI"] = (MA(C, 3) + MA(C, 6) + MA(C, 12) + MA(C, 24)) / 4

    mb = MA(C, 20)
    sd = STD(C, 20)
    out["BOLL.MB"], out["BOLL.UP"], out["BOLL.DOWN"] = mb, mb + 2 * sd, mb - 2 * sd

    # PV: the bar's average trade price; volumes in lots of 100 are detected
    avg = div(A, V)
    out["PV"] = avg.where(avg <= 20 * C, avg / 100)

    out["SAR"] = sar(H, L, 4, True, 0.02, 0.2)

    def macd(x, prefix):
        e1, e2 = EMA(x, 12), EMA(x, 26)
        dif = e1 - e2
        out[prefix + ".EMA1"], out[prefix + ".EMA2"] = e1, e2
        out[prefix + ".DIF"], out[prefix + ".DEA"] = dif, EMA(dif, 9)
    macd(C, "MACD")
    macd(V, "VMACD")

    typ = (H + L + C) / 3
    hv, lv = HHV(H, 12), LLV(L, 12)
    out["MIKE.WR"] = typ + (typ - lv)
    out["MIKE.MR"] = typ + (hv - lv)
    out["MIKE.SR"] = 2 * hv - lv
    out["MIKE.WS"] = typ - (hv - typ)
    out["MIKE.MS"] = typ - (hv - lv)
    out["MIKE.SS"] = 2 * lv - hv

    up = (C > LC).astype(float).where(LC.notna())
    out["PSY"] = SUM(up, 12) / 12 * 100

    out["VOL"] = V
    out["VOL.MA5"], out["VOL.MA10"] = MA(V, 5), MA(V, 10)
    out["AMOUNT.MA5"], out["AMOUNT.MA10"] = MA(A, 5), MA(A, 10)
    hand = V / S * 100
    out["HANDRATE.MA5"] = MA(hand, 5)

    has = LC.notna()
    th = SUM(V.where(C > LC, 0).where(has), 26)
    tl = SUM(V.where(C < LC, 0).where(has), 26)
    tq = SUM(V.where(C == LC, 0).where(has), 26)
    out["VR"] = div(th + tq / 2, tl + tq / 2) * 100

    vroc = div(V - REF(V, 12), REF(V, 12)) * 100
    out["VROC"], out["VROC.MA"] = vroc, MA(vroc, 6)

    sign = np.sign(C - LC).where(has)
    obv = SUM(sign * V, 0)
    out["OBV"] = obv

    rng_ = H - L
    term = div((C - O), rng_).fillna(0) * V
    out["WVAD"] = SUM(term, 24) / 10000

    vol_ratio = div(MA(V, 14), V).fillna(0).where(MA(V, 14).notna())
    hl = H + L
    mid = div(100 * (hl - REF(hl, 1)), hl)
    mid = mid.fillna(0).where(REF(hl, 1).notna())
    marange = MA(rng_, 14)
    em = (mid * vol_ratio * div(rng_, marange).fillna(0).where(marange.notna()))
    emv = MA(em, 14)
    out["EMV"], out["EMV.MA"] = emv, MA(emv, 9)

    def rsi_like(x, n):
        d = x - REF(x, 1)
        r = ratio(SMA(d.clip(lower=0), n, 1), SMA(d.abs(), n, 1), 0.5) * 100
        return warm(r, n)
    out["VRSI"] = rsi_like(V, 6)

    def nvi_pvi(cond):
        f = pd.Series(1.0, index=C.index)
        f[cond & has] = (C / LC)[cond & has]
        return 100 * f.cumprod()
    nvi = nvi_pvi(V < REF(V, 1))
    pvi = nvi_pvi(V > REF(V, 1))
    out["NVI"], out["NVI.MA"] = nvi, MA(nvi, 72)
    out["PVI"], out["PVI.MA"] = pvi, MA(pvi, 72)

    out["MOBV.MA1"], out["MOBV.MA2"] = MA(obv, 12), MA(obv, 26)

    tp_has = REF(typ, 1).notna()
    pos = SUM((typ * V).where(typ > REF(typ, 1), 0).where(tp_has), 14)
    neg = SUM((typ * V).where(typ < REF(typ, 1), 0).where(tp_has), 14)
    mfi = 100 - 100 / (1 + div(pos, neg))
    mfi = mfi.where(neg != 0, 100.0).where(~((neg == 0) & (pos == 0)), 50.0).where(pos.notna())
    out["MFI"] = mfi

    llv9, hhv9 = LLV(L, 9), HHV(H, 9)
    rsv = ratio(C - llv9, hhv9 - llv9, 0.5) * 100
    rsv = rsv.where(hhv9 != llv9, 50.0).where(hhv9.notna())
    kk = SMA_SEEDED(rsv, 3, 1, 50.0)
    dd = SMA_SEEDED(kk, 3, 1, 50.0)
    out["KDJ.K"], out["KDJ.D"], out["KDJ.J"] = kk, dd, 3 * kk - 2 * dd

    hhv10, llv10 = HHV(H, 10), LLV(L, 10)
    wr = (div(hhv10 - C, hhv10 - llv10) * 100).where(hhv10 != llv10, 50.0).where(hhv10.notna())
    out["R"] = wr

    out["RSI6"], out["RSI12"] = rsi_like(C, 6), rsi_like(C, 12)

    ma6 = MA(C, 6)
    out["BIAS"] = (C - ma6) / ma6 * 100

    mtm = C - REF(C, 12)
    out["MTM"], out["MTM.MA"] = mtm, MA(mtm, 6)

    tr = pd.concat([H - L, (H - LC).abs(), (L - LC).abs()], axis=1).max(axis=1).where(has)
    hd = H - REF(H, 1)
    ld = REF(L, 1) - L
    dmp = SUM(hd.where((hd > 0) & (hd > ld), 0).where(has), 14)
    dmm = SUM(ld.where((ld > 0) & (ld > hd), 0).where(has), 14)
    trs = SUM(tr, 14)
    pdi = (div(dmp * 100, trs)).where(trs != 0, 0.0).where(trs.notna())
    mdi = (div(dmm * 100, trs)).where(trs != 0, 0.0).where(trs.notna())
    dx = (div((mdi - pdi).abs(), mdi + pdi) * 100).where(mdi + pdi != 0, 0.0).where(pdi.notna())
    adx = MA(dx, 6)
    out["DMI.PDI"], out["DMI.MDI"], out["DMI.ADX"] = pdi, mdi, adx
    out["DMI.ADXR"] = (adx + REF(adx, 6)) / 2

    roc = div(C - REF(C, 12), REF(C, 12)) * 100
    out["ROC"], out["ROC.MA"] = roc, MA(roc, 6)

    ad14 = AVEDEV(typ, 14)
    cci = (div(typ - MA(typ, 14), 0.015 * ad14)).where(ad14 != 0, 0.0).where(ad14.notna())
    out["CCI"], out["CCI.MA"] = cci, MA(cci, 6)

    ehl = EMA(H - L, 10)
    out["CV"] = div(ehl - REF(ehl, 10), REF(ehl, 10)) * 100

    out["ARBR.AR"] = div(SUM(H - O, 26), SUM(O - L, 26)) * 100
    br_up = (H - LC).clip(lower=0).where(has)
    br_dn = (LC - L).clip(lower=0).where(has)
    out["ARBR.BR"] = div(SUM(br_up, 26), SUM(br_dn, 26)) * 100

    out["AD"] = SUM(div((C - L) - (H - C), H - L).fillna(0) * V, 0)

    ci = SUM(div(C - LC, LC).fillna(0).where(has, 0) * 100, 0)
    out["CI"], out["CI.MA"] = ci, MA(ci, 12)

    mid2 = REF(H + L, 1) / 2
    cr = div(SUM((H - mid2).clip(lower=0).where(mid2.notna()), 26),
             SUM((mid2 - L).clip(lower=0).where(mid2.notna()), 26)) * 100
    out["CR"] = cr
    out["CR.MA1"] = REF(MA(cr, 10), 5)
    out["CR.MA2"] = REF(MA(cr, 20), 9)
    out["CR.MA3"] = REF(MA(cr, 40), 17)

    osc = 100 * (C - MA(C, 10))
    out["OSC"], out["OSC.MA"] = osc, EMA(osc, 6)

    th_ = pd.concat([H, LC], axis=1).max(axis=1).where(has)
    tl_ = pd.concat([L, LC], axis=1).min(axis=1).where(has)
    acc = [div(SUM(C - tl_, n), SUM(th_ - tl_, n)) for n in (7, 14, 28)]
    n1, n2, n3 = 7, 14, 28
    uos = (acc[0] * n2 * n3 + acc[1] * n1 * n3 + acc[2] * n1 * n2) * 100 / (n1 * n2 + n1 * n3 + n2 * n3)
    out["UOS"], out["UOS.MA"] = uos, EMA(uos, 6)

    dma = MA(C, 10) - MA(C, 50)
    out["MAOSC"], out["MAOSC.MA"] = dma, MA(dma, 10)

    b36 = MA(C, 3) - MA(C, 6)
    out["36BIAS.B36"], out["36BIAS.B612"], out["36BIAS.MA"] = b36, MA(C, 6) - MA(C, 12), MA(b36, 6)

    dpo = C - REF(MA(C, 20), 11)
    out["DPO"], out["DPO.MA"] = dpo, MA(dpo, 6)

    def ROC(n):
        return div(C - REF(C, n), REF(C, n)) * 100
    kst = MA(ROC(10), 10) + 2 * MA(ROC(15), 10) + 3 * MA(ROC(20), 10) + 4 * MA(ROC(30), 15)
    out["KST"], out["KST.MA"] = kst, MA(kst, 9)

    h2, l2 = REF(H, 2), REF(L, 2)
    cond = ((H >= REF(L, 5)) | (H >= REF(L, 6))) & ((L <= REF(H, 5)) | (L <= REF(H, 6)))
    have6 = REF(H, 6).notna()
    num = ((H - h2) + (L - l2)).where(cond, 0).where(have6)
    den = ((H - h2).abs() + (L - l2).abs()).where(have6)
    out["REI"] = div(SUM(num, 8), SUM(den, 8)) * 100

    demax = (H - REF(H, 1)).clip(lower=0).where(has)
    demin = (REF(L, 1) - L).clip(lower=0).where(has)
    smax, smin = SUM(demax, 13), SUM(demin, 13)
    out["DMKI"] = ratio(smax, smax + smin, 0.5)

    pcnt = (div(C - LC, C) * 100)
    out["PCNT"], out["PCNT.MA"] = pcnt, EMA(pcnt, 5)

    hlc = ratio(SUM((C - L) - (H - C), 12), SUM(H - L, 12), 0.0)
    hlc = hlc.where(SUM(H - L, 12) != 0, 0.0).where(SUM(H - L, 12).notna())
    out["HLC"], out["HLC.MA"] = hlc, MA(hlc, 6)

    ch, cl, cc = REF(H, 1), REF(L, 1), REF(C, 1)
    cdp = (ch + cl + cc) / 3
    out["CDP.AH"] = 2 * cdp + ch - 2 * cl
    out["CDP.NH"] = 2 * cdp - cl
    out["CDP.AL"] = 2 * cdp - 2 * ch + cl
    out["CDP.NL"] = 2 * cdp - ch

    aa = (H - LC).abs()
    bb = (L - LC).abs()
    cc_ = (H - REF(L, 1)).abs()
    dd_ = (LC - REF(O, 1)).abs()
    r = np.where((aa > bb) & (aa > cc_), aa + bb / 2 + dd_ / 4,
                 np.where((bb > cc_) & (bb > aa), bb + aa / 2 + dd_ / 4, cc_ + dd_ / 4))
    r = pd.Series(r, index=C.index)
    x = C - LC + (C - O) / 2 + LC - REF(O, 1)
    si = (div(16 * x, r) * pd.concat([aa, bb], axis=1).max(axis=1)).where(r != 0, 0.0).where(has)
    out["ASI"] = SUM(si, 26)

    out["ATR"] = MA(tr, 14)

    def cyo_of():
        parts = [div(C - MA(C, n), MA(C, n)) for n in (5, 10, 20)]
        return (4 * parts[0] + 2 * parts[1] + parts[2]) / 7 * 100
    cyo = cyo_of()
    out["CYO"], out["CYO.MA"] = cyo, MA(cyo, 6)
    dcyo = cyo - REF(MA(cyo, 10), 6)
    out["DCYO"], out["DCYO.MA"] = dcyo, MA(dcyo, 6)

    hsl = V / S * 100
    out["HSL"] = hsl
    out["HSL.MA5"], out["HSL.MA10"] = MA(hsl, 5), MA(hsl, 10)

    ref_ma = REF(MA(C, 20), 11)
    dper = div(100 * (C - ref_ma), ref_ma)
    out["DPER"], out["DPER.MA"] = dper, MA(dper, 6)

    return pd.DataFrame(out)


def dj(k, index):
    """The index close on the stock's days, scaled to the stock's close on
    the first day both have (with both prices above 0)."""
    C = f32(k["close"])
    closes = dict(zip(index["date"], f32(index["close"])))
    out = pd.Series(np.nan, index=C.index)
    scale = None
    for i, d in enumerate(k["date"]):
        c = closes.get(d)
        if c is None:
            continue
        if scale is None and c > 0 and C[i] > 0:
            scale = C[i] / c
        if scale is not None:
            out[i] = c * scale
    return out


def lround(x):
    r = math.floor(x)
    return r + 1 if x - r >= 0.5 else r


def chips(k, first, last, step_asked):
    """The chips after bars first..last: every traded bar takes its
    turnover's share off the older chips and spreads its volume evenly over
    the price levels of its range, on a grid from the range's lowest low."""
    L, H, C, V = (f32(k[c]).values for c in ("low", "high", "close", "volume"))
    S = f32(k["float_shares"]).values
    valid = [i for i in range(first, last + 1) if L[i] > 0 and H[i] >= L[i]]
    lo, hi = min(L[i] for i in valid), max(H[i] for i in valid)
    step = step_asked if math.isfinite(step_asked) and step_asked > 0 else 0.01
    step = max(step, (hi - lo) / (10000 - 1), 0.001)
    levels = int((hi - lo) / step + 1e-4) + 1
    held = np.zeros(levels)
    for i in range(first, last + 1):
        shares = S[i]
        v, l, h = V[i], L[i], H[i]
        if not (v > 0 and l > 0 and h >= l):
            continue
        t = min(1.0, v / shares * 1.0)
        held *= 1 - t
        a = min(max(math.ceil((l - lo) / step - 1e-4), 0), levels - 1)
        z = min(max(math.floor((h - lo) / step + 1e-4), 0), levels - 1)
        if z < a:
            a = z = min(max(lround(((l + h) / 2 - lo) / step), 0), levels - 1)
        held[a:z + 1] += t * shares / (z - a + 1)
    rows = []
    for j in range(levels):
        lots = math.floor(held[j] / 100 + 0.5)
        if lots >= 1:
            rows.append((lo + j * step, lots))
    total = sum(n for _, n in rows)
    cost = sum(p * n for p, n in rows) / total
    below = sum(n for p, n in rows if p <= C[last])
    return {"sum": total, "max": max(n for _, n in rows), "cost": cost,
            "profit": below / total * 100,
            "levels": " ".join("%d:%d" % (lround(p * 1000), n) for p, n in rows)}


# Ranges of the chip reference: (first, last, step).
CHIP_RANGES = [(0, 0, 0.01), (0, 59, 0.01), (0, 120, 0.01), (0, 260, 0.01), (0, 299, 0.02),
               (0, 300, 0.01), (0, 399, 0.01), (0, 399, 0.05), (200, 320, 0.01), (121, 121, 0.01)]


def sar(H, L, n, first_up, step, top):
    """Parabolic SAR; the first point and every turn take the extreme of the
    last n bars."""
    h, l = H.values, L.values
    out = np.full(len(h), np.nan)
    if len(h) < n:
        return pd.Series(out)
    t0 = n - 1
    up = first_up
    if up:
        s, ep = l[:n].min(), h[:n].max()
    else:
        s, ep = h[:n].max(), l[:n].min()
    af = step
    out[t0] = s
    for t in range(t0 + 1, len(h)):
        s = s + af * (ep - s)
        if up:
            s = min(s, l[t - 1], l[t - 2])
            if l[t] < s:
                up, s, ep, af = False, h[t - n + 1:t + 1].max(), l[t], step
            elif h[t] > ep:
                ep, af = h[t], min(af + step, top)
        else:
            s = max(s, h[t - 1], h[t - 2])
            if h[t] > s:
                up, s, ep, af = True, l[t - n + 1:t + 1].min(), h[t], step
            elif l[t] < ep:
                ep, af = l[t], min(af + step, top)
        out[t] = s
    return pd.Series(out)


def main():
    if "--fixture" in sys.argv or not os.path.exists(FIXTURE):
        make_fixture(FIXTURE)
    k = pd.read_csv(FIXTURE)
    if "--fixture" in sys.argv or not os.path.exists(INDEX):
        make_index_fixture(INDEX, list(k["date"]))
    index = pd.read_csv(INDEX)
    ref = compute(k)
    ref["DJ"] = dj(k, index)
    ref.insert(0, "date", k["date"])
    ref.to_csv(REFERENCE, index=False, float_format="%.12g", na_rep="")
    with open(CHIPS, "w") as f:
        f.write("first,last,step,sum,max,cost,profit,levels\n")
        for first, last, step in CHIP_RANGES:
            c = chips(k, first, last, step)
            f.write("%d,%d,%.3f,%d,%d,%.12g,%.12g,%s\n"
                    % (first, last, step, c["sum"], c["max"], c["cost"], c["profit"], c["levels"]))


if __name__ == "__main__":
    main()
