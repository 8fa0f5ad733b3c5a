/*
 * Builds the list of synthetic securities that a UniverseConfig stands for. BuildUniverse runs a
 * Builder whose steps append indices, A shares, B shares, funds and boards, in that order, to one
 * vector, and a security's id is its position there plus one. Random choices come from hashes of
 * the seed, a stream number and the id or code, with no running generator, so a choice depends on
 * its inputs and not on how many draws came before. The shares' industries and regions are indices
 * into the tables here, and the boards, built last, use the same indices to collect their members.
 */
#include "securities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "market_calendar.h"
#include "noise.h"

namespace quill::market {

namespace {

// Streams of the seed, one per kind of choice.
enum Stream : uint64_t {
  // These numbers go into the hash, so renumbering them or inserting one in the middle gives a
  // different universe for the same seed. New kinds of choice belong at the end.
  kCodes = 1,
  kNames,
  kListing,
  kShares,
  kPrice,
  kFlags,
  kConceptMembers,
  kSecurityKey,
};

// The order matters: kPrefixes and Security::region hold positions in this list, and AddBoards
// finds a region's board by the same position. Inserting a name in the middle would shift every
// number in kPrefixes after it.
const std::vector<std::string> kRegions = {
    "北京", "上海", "天津", "重庆", "广东", "江苏", "浙江", "山东", "福建", "四川", "湖北",
    "湖南", "河南", "河北", "安徽", "江西", "山西", "陕西", "辽宁", "吉林", "黑龙江", "广西",
    "云南", "贵州", "海南", "甘肃", "青海", "新疆", "西藏", "宁夏", "内蒙古"};

// Positions count here too: kSuffixes refers to them, and SizeShare tests for 0 (银行) and 2 (保险) by
// number.
const std::vector<std::string> kIndustries = {
    "银行", "证券", "保险", "房地产", "钢铁", "有色金属", "煤炭", "电力", "石油化工",
    "医药生物", "电子信息", "汽车", "机械设备", "建材", "交通运输", "商业零售", "食品饮料",
    "农林牧渔", "纺织服装", "家用电器", "传媒娱乐", "建筑工程", "公用事业", "旅游酒店", "综合"};

// Membership is drawn by position, not by name, so reordering the list hands each concept a
// different set of shares.
const std::vector<std::string> kConcepts = {
    "沪深300", "上证50", "新能源", "节能环保", "物联网", "云计算", "国企改革", "高送转",
    "军工", "稀土永磁", "锂电池", "融资融券", "创投", "大数据", "芯片", "一带一路", "新基建",
    "新能源车", "智能电网", "航天航空"};

// The last two characters of a company name, with the industry they say.
struct Suffix {
  const char* text;
  int industry;
};
// The industry is a position in kIndustries: {"钢铁", 4} and {"特钢", 4} both lead to the fifth entry,
// 钢铁.
const Suffix kSuffixes[] = {
    {"银行", 0},  {"证券", 1},  {"保险", 2},  {"地产", 3},  {"置业", 3},  {"房产", 3},  {"钢铁", 4},
    {"特钢", 4},  {"有色", 5},  {"铝业", 5},  {"铜业", 5},  {"黄金", 5},  {"稀土", 5},  {"煤业", 6},
    {"能源", 6},  {"电力", 7},  {"水电", 7},  {"热电", 7},  {"石化", 8},  {"化工", 8},  {"石油", 8},
    {"医药", 9},  {"药业", 9},  {"生物", 9},  {"电子", 10}, {"科技", 10}, {"信息", 10}, {"软件", 10},
    {"通信", 10}, {"网络", 10}, {"汽车", 11}, {"客车", 11}, {"机械", 12}, {"重工", 12}, {"机电", 12},
    {"电气", 12}, {"建材", 13}, {"水泥", 13}, {"玻璃", 13}, {"航空", 14}, {"港口", 14}, {"高速", 14},
    {"物流", 14}, {"航运", 14}, {"商业", 15}, {"百货", 15}, {"商城", 15}, {"食品", 16}, {"酒业", 16},
    {"乳业", 16}, {"啤酒", 16}, {"农业", 17}, {"种业", 17}, {"渔业", 17}, {"纺织", 18}, {"服饰", 18},
    {"电器", 19}, {"家电", 19}, {"传媒", 20}, {"文化", 20}, {"建设", 21}, {"建工", 21}, {"水务", 22},
    {"燃气", 22}, {"环保", 22}, {"旅游", 23}, {"酒店", 23}, {"股份", 24}, {"实业", 24}, {"控股", 24},
    {"集团", 24}};

// The first two characters, with the region they name (-1: none).
struct Prefix {
  const char* text;
  int region;
};
// The region is a position in kRegions, for instance {"武汉", 10} for 湖北. With -1 the share's region
// is drawn by hash instead.
const Prefix kPrefixes[] = {
    {"浦发", 1},  {"华夏", -1}, {"中信", -1}, {"招商", -1}, {"长江", 10}, {"东方", -1}, {"金山", 1},
    {"海信", 7},  {"万科", 4},  {"宝钢", 1},  {"大秦", 16}, {"天津", 2},  {"上海", 1},  {"北京", 0},
    {"深圳", 4},  {"广州", 4},  {"福建", 8},  {"山东", 7},  {"江苏", 5},  {"浙江", 6},  {"华能", -1},
    {"国电", -1}, {"中国", -1}, {"南方", -1}, {"西部", -1}, {"新华", -1}, {"光明", 1},  {"永安", -1},
    {"恒瑞", 5},  {"泰达", 2},  {"兴业", 8},  {"民生", -1}, {"青岛", 7},  {"厦门", 8},  {"重庆", 3},
    {"四川", 9},  {"湖南", 11}, {"安徽", 14}, {"河北", 13}, {"云南", 22}, {"贵州", 23}, {"海南", 24},
    {"大连", 18}, {"沈阳", 18}, {"长春", 19}, {"洛阳", 12}, {"武汉", 10}, {"宁波", 6},  {"苏州", 5},
    {"杭州", 6},  {"南京", 5},  {"无锡", 5},  {"常州", 5},  {"珠海", 4},  {"佛山", 4},  {"东莞", 4},
    {"合肥", 14}, {"郑州", 12}, {"济南", 7},  {"太原", 16}, {"西安", 17}, {"兰州", 25}, {"成都", 9},
    {"昆明", 22}, {"南宁", 21}, {"福州", 8},  {"南昌", 15}, {"长沙", 11}, {"广西", 21}, {"江西", 15},
    {"湖北", 10}, {"河南", 12}, {"山西", 16}, {"陕西", 17}, {"甘肃", 25}, {"青海", 26}, {"吉林", 19},
    {"辽宁", 18}, {"新疆", 27}, {"西藏", 28}, {"宁夏", 29}, {"天山", 27}, {"黄河", 12}, {"长城", -1},
    {"泰山", 7},  {"华北", -1}, {"华东", -1}, {"华南", -1}, {"西南", -1}, {"东北", -1}, {"中原", 12},
    {"江南", -1}, {"金杯", 18}, {"金龙", -1}, {"银河", -1}, {"星河", -1}, {"宏达", -1}, {"宏图", -1},
    {"鸿达", -1}, {"鑫源", -1}, {"信达", -1}, {"瑞丰", -1}, {"丰华", -1}, {"盛达", -1}, {"荣盛", -1},
    {"康达", -1}, {"正泰", 6},  {"德赛", -1}, {"同方", 0},  {"方正", 0},  {"联创", -1}, {"创新", -1},
    {"飞乐", 1},  {"凤凰", -1}, {"熊猫", 5},  {"海鸥", -1}, {"天鹅", -1}, {"春兰", 5},  {"秋林", 20},
    {"冰山", 18}, {"雪莲", -1}, {"中天", -1}, {"天宇", -1}, {"宇通", 12}, {"通宝", -1}, {"利华", -1},
    {"华光", -1}, {"光华", -1}, {"鹏博", -1}, {"博信", -1}, {"立新", -1}, {"大通", -1}, {"通达", -1},
    {"安信", -1}, {"金健", 11}, {"亿城", -1}, {"远东", -1}, {"国际", -1}, {"世纪", -1}, {"时代", -1},
    {"振华", -1}, {"兴发", 10}, {"恒生", 6},  {"汇通", -1}, {"美达", -1}, {"宝利", -1}, {"内蒙", 30},
    {"龙江", 20}, {"津滨", 2},  {"沪东", 1},  {"京城", 0},  {"粤海", 4},  {"闽东", 8},  {"鲁信", 7}};
constexpr int kPrefixCount = int(sizeof kPrefixes / sizeof kPrefixes[0]);
constexpr int kSuffixCount = int(sizeof kSuffixes / sizeof kSuffixes[0]);

// AddFunds takes these in order, 15 for Shanghai and then 15 for Shenzhen, which uses up exactly
// the 30 names here. Another closed fund needs another name.
const char* const kClosedFunds[] = {"开元", "金泰", "兴华", "安信", "汉盛", "裕阳", "普惠", "同益",
                                    "景宏", "裕隆", "同盛", "天元", "景福", "金鑫", "兴和", "通乾",
                                    "科瑞", "久嘉", "天华", "融鑫", "银丰", "安顺", "景业", "泰和",
                                    "嘉禾", "金盛", "鸿飞", "丰和", "普丰", "汉兴"};
const char* const kFundHouses[] = {"华夏", "嘉实", "南方", "博时", "广发", "富国", "招商", "鹏华",
                                   "大成", "景顺", "银华", "华安", "工银", "建信", "交银", "兴全",
                                   "国泰", "长盛", "融通", "诺安", "中欧", "泰达", "天弘", "易方达"};
const char* const kFundStyles[] = {"成长", "价值", "精选", "优势", "稳健", "红利", "蓝筹", "创新", "回报", "收益"};

struct IndexRow {
  uint32_t market;
  const char* code;
  const char* name;
  double level;
  int listDate;
};
// Level and listing date are taken as written, whatever the seed. A level below 500 also selects
// the smaller share count in AddIndices.
const IndexRow kIndices[] = {
    {kShanghai, "000001", "上证指数", 3000, 19901219}, {kShanghai, "000002", "Ａ股指数", 3150, 19920221},
    {kShanghai, "000003", "Ｂ股指数", 280, 19920221},  {kShanghai, "000004", "工业指数", 2500, 19930503},
    {kShanghai, "000005", "商业指数", 3000, 19930503}, {kShanghai, "000006", "地产指数", 4000, 19930503},
    {kShanghai, "000007", "公用指数", 2500, 19930503}, {kShanghai, "000008", "综合指数", 2700, 19930503},
    {kShanghai, "000010", "上证180", 8000, 20020701},  {kShanghai, "000011", "基金指数", 6000, 20000609},
    {kShanghai, "000012", "国债指数", 180, 20030102},  {kShanghai, "000013", "企债指数", 230, 20030609},
    {kShanghai, "000015", "红利指数", 2800, 20050104}, {kShanghai, "000016", "上证50", 2600, 20040102},
    {kShanghai, "000017", "新综指", 2500, 20060104},   {kShanghai, "000300", "沪深300", 3800, 20050408},
    {kShanghai, "000901", "小康指数", 3500, 20050104}, {kShanghai, "000902", "中证流通", 3300, 20060104},
    {kShenzhen, "399001", "深证成指", 10000, 19910403}, {kShenzhen, "399002", "成份Ａ指", 10500, 19950123},
    {kShenzhen, "399003", "成份Ｂ指", 6000, 19950123},  {kShenzhen, "399004", "深证100R", 5500, 20030102},
    {kShenzhen, "399005", "中小板指", 6500, 20060124},  {kShenzhen, "399006", "创业板指", 2200, 20100601},
    {kShenzhen, "399100", "新指数", 6000, 20060216},    {kShenzhen, "399101", "中小板综", 10000, 20050607},
    {kShenzhen, "399106", "深证综指", 1900, 19910403},  {kShenzhen, "399107", "深证Ａ指", 2000, 19920104},
    {kShenzhen, "399108", "深证Ｂ指", 1100, 19920104},  {kShenzhen, "399305", "基金指数", 6500, 20000703},
    {kShenzhen, "399110", "农林指数", 1500, 20010702},  {kShenzhen, "399120", "采掘指数", 2500, 20010702},
    {kShenzhen, "399130", "制造指数", 2000, 20010702},  {kShenzhen, "399131", "食品指数", 3000, 20010702},
    {kShenzhen, "399132", "纺织指数", 1200, 20010702},  {kShenzhen, "399133", "木材指数", 1500, 20010702},
    {kShenzhen, "399134", "造纸指数", 1300, 20010702},  {kShenzhen, "399135", "石化指数", 1800, 20010702},
    {kShenzhen, "399136", "电子指数", 2200, 20010702},  {kShenzhen, "399137", "金属指数", 2000, 20010702},
    {kShenzhen, "399138", "机械指数", 2100, 20010702},  {kShenzhen, "399139", "医药指数", 3500, 20010702},
    {kShenzhen, "399140", "水电指数", 1600, 20010702},  {kShenzhen, "399150", "建筑指数", 1700, 20010702},
    {kShenzhen, "399160", "运输指数", 1400, 20010702},  {kShenzhen, "399170", "IT指数", 2600, 20010702},
    {kShenzhen, "399180", "批零指数", 1900, 20010702},  {kShenzhen, "399190", "金融指数", 2400, 20010702},
    {kShenzhen, "399200", "地产指数", 2300, 20010702},  {kShenzhen, "399210", "服务指数", 1500, 20010702},
    {kShenzhen, "399220", "传播指数", 1600, 20010702},  {kShenzhen, "399230", "综企指数", 1400, 20010702},
    {kShenzhen, "399310", "巨潮40", 4000, 20060104},    {kShenzhen, "399311", "巨潮1000", 3500, 20060104},
    {kShenzhen, "399312", "巨潮300", 3600, 20060104},   {kShenzhen, "399313", "巨潮100", 3800, 20060104},
    {kShenzhen, "399314", "巨潮大盘", 3900, 20060104},  {kShenzhen, "399315", "巨潮中盘", 4200, 20060104},
    {kShenzhen, "399316", "巨潮小盘", 4500, 20060104},  {kShenzhen, "399320", "公用事业", 2000, 20070105},
    {kShenzhen, "399352", "深报综指", 1800, 20070105},  {kShenzhen, "399481", "企债指数", 150, 20030102}};

// A stretch of codes of one exchange, listed over a range of years.
struct Segment {
  uint32_t market;
  SecurityKind kind;
  int firstCode, lastCode;
  double share;  // of the A shares, or a fixed count for the others
  int firstYear, lastYear;
};

// From here on the plain name Stream means this function, which hides the enum of the same name;
// the type would have to be written "enum Stream".
uint64_t Stream(const UniverseConfig& c, Stream s) { return Hash(c.seed, 0x51AC3A4Bull, uint64_t(s)); }

// Pads with zeros on the left, so 1 becomes "000001". The buffer has room for seven digits and the
// terminator.
std::string Code6(int code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06d", code);
  return buf;
}

int TradingDayOnOrAfter(int yyyymmdd) {
  const TradingCalendar& cal = TradingCalendar::Get();
  return IsTradingDay(yyyymmdd) ? yyyymmdd : cal.Next(yyyymmdd);
}

// n distinct codes of [first, last], ascending.
std::vector<int> PickCodes(uint64_t stream, int first, int last, int n) {
  std::vector<std::pair<uint64_t, int>> keyed;
  // Each code gets a hash as its sort key and the n smallest keys win, which makes the codes
  // distinct without retries. With the same stream, a larger n keeps all the codes of a smaller n
  // and adds to them.
  for (int c = first; c <= last; ++c) keyed.push_back({Hash(stream, uint64_t(c)), c});
  // Asking for more codes than the range holds yields the whole range. n must not be negative;
  // AddShares clamps the share count to 0 for that reason.
  n = std::min<int>(n, int(keyed.size()));
  std::partial_sort(keyed.begin(), keyed.begin() + n, keyed.end());
  std::vector<int> codes;
  for (int i = 0; i < n; ++i) codes.push_back(keyed[size_t(i)].second);
  std::sort(codes.begin(), codes.end());
  return codes;
}

// A date of the range [firstYear, lastYear] at the fraction t, moved a few
// weeks by the hash, on a trading day.
int ListDateAt(double t, int firstYear, int lastYear, uint64_t h) {
  // Years count as 365 days. For t = 0.25 over 1991..2000 and no shift, the 912 whole days give
  // 1993 with 182 days left, hence month 1 + 182 / 31 = 6 and day 1 + 182 % 28 = 15: 19930615, or
  // the next trading day.
  const double days = (t * (lastYear - firstYear + 1) * 365.0) + Signed(h) * 20.0;
  int y = firstYear, doy = int(std::max(0.0, days));
  y += doy / 365;
  doy %= 365;
  // A shift past the end of the range keeps its day of the year but falls back into lastYear; one
  // before the start was already cut to day 0, the first of January.
  y = std::min(y, lastYear);
  // The remainder is at most 364, so the month stays within 1..12, and the day stops at 28 so that
  // it exists in every month. The day wraps every 28 days, so dates follow t only roughly inside a
  // year.
  const int month = 1 + doy / 31 % 12, day = 1 + doy % 28;
  return TradingDayOnOrAfter(y * 10000 + month * 100 + day);
}

// Holds the list under construction and the names already given out. It keeps a reference to the
// config, which must outlive it, and serves for one Build, since that moves the list out.
class Builder {
 public:
  explicit Builder(const UniverseConfig& c) : config_(c) {}

  // The order of the steps fixes the ids, and most random figures hash the id, so a security added
  // in an earlier step changes those of everything after it. AddBoards must stay last because it
  // reads the finished shares.
  std::vector<Security> Build() {
    AddIndices();
    AddShares();
    AddBShares();
    AddFunds();
    AddBoards();
    return std::move(out_);
  }

 private:
  // The returned reference points into out_ and may dangle after the next call, which can
  // reallocate the vector. Callers finish one security before they ask for another.
  Security& New(uint32_t market, SecurityKind kind, std::string code, std::string name) {
    Security s;
    s.stkId = uint32_t(out_.size() + 1);
    s.market = market;
    s.kind = kind;
    s.code = std::move(code);
    s.name = std::move(name);
    s.key = Hash(Stream(config_, kSecurityKey), s.stkId);
    out_.push_back(std::move(s));
    return out_.back();
  }

  void AddIndices() {
    for (const IndexRow& r : kIndices) {
      Security& s = New(r.market, SecurityKind::kIndex, r.code, r.name);
      s.listDate = TradingDayOnOrAfter(r.listDate);
      s.baseLevel = r.level;
      s.volatility = 0.009;
      s.turnover = 0.012;
      s.totalShares = s.tradableShares = r.market == kShanghai ? 2'000'000'000'000 : 1'500'000'000'000;
      if (r.level < 500) s.totalShares = s.tradableShares = 40'000'000'000;  // bond and B-share indices
    }
  }

  void AddShares() {
    const Segment segments[] = {
        {kShanghai, SecurityKind::kAShare, 600000, 601999, 0.30, 1993, 2012},
        {kShanghai, SecurityKind::kAShare, 603000, 603999, 0.15, 2011, 2017},
        {kShenzhen, SecurityKind::kAShare, 1, 999, 0.20, 1991, 2000},
        {kShenzhen, SecurityKind::kAShare, 2001, 2999, 0.20, 2004, 2011},
        {kShenzhen, SecurityKind::kAShare, 300001, 300999, 0.15, 2009, 2016},
    };
    const uint64_t codes = Stream(config_, kCodes);
    for (const Segment& seg : segments) {
      // The five fractions add up to 1, so a shareCount of 1000 asks for 300, 150, 200, 200 and
      // 150. Each is rounded by itself, and PickCodes caps it at the codes of the segment, so the
      // total can differ from shareCount.
      const int n = int(std::lround(seg.share * std::max(config_.shareCount, 0)));
      const std::vector<int> picked = PickCodes(Hash(codes, seg.firstCode), seg.firstCode, seg.lastCode, n);
      for (size_t i = 0; i < picked.size(); ++i) {
        Security& s = New(seg.market, seg.kind, Code6(picked[i]), "");
        const uint64_t h = Hash(Stream(config_, kListing), s.stkId);
        // The codes come in ascending order, so i / size spreads the listings over the segment's
        // years with low codes roughly first.
        s.listDate = ListDateAt(double(i) / double(picked.size()), seg.firstYear, seg.lastYear, h);
        // Naming goes before sizing, because it sets the industry that SizeShare looks at.
        NameShare(s);
        SizeShare(s, 1.0);
      }
    }
  }

  void NameShare(Security& s) {
    const uint64_t h = Hash(Stream(config_, kNames), s.stkId);
    int p = int(Below(h, kPrefixCount)), q = int(Below(Mix64(h), kSuffixCount));
    // A taken pair moves on to the next suffix and, after the last suffix, to the next prefix. The
    // loop ends because the segments hold 5,997 codes together, while the two tables make more
    // than 10,000 pairs. Larger segments would have to stay below that number.
    while (used_[size_t(p * kSuffixCount + q)]) {
      q = (q + 1) % kSuffixCount;
      if (q == 0) p = (p + 1) % kPrefixCount;
    }
    used_[size_t(p * kSuffixCount + q)] = true;
    s.industry = kSuffixes[q].industry;
    s.region = kPrefixes[p].region >= 0 ? kPrefixes[p].region : int(Below(Mix64(h ^ 7), uint32_t(kRegions.size())));
    const uint64_t f = Hash(Stream(config_, kFlags), s.stkId);
    // Of the hundred outcomes, 0 gives "*ST" and 1 and 2 give "ST": about 1% and 2% of the shares.
    // The mark has to lead the name, as the daily price limits depend on how the name begins.
    const char* mark = Below(f, 100) < 1 ? "*ST" : Below(f, 100) < 3 ? "ST" : "";
    s.name = std::string(mark) + kPrefixes[p].text + kSuffixes[q].text;
  }

  // Shares from a few hundred million to tens of billions (banks larger),
  // a price around which the path moves, its volatility and turnover.
  void SizeShare(Security& s, double priceScale) {
    const uint64_t h = Hash(Stream(config_, kShares), s.stkId);
    // Even steps of the draw multiply the size by even factors, so small companies outnumber large
    // ones: a draw of 0.5 gives 2e8 times the square root of 60, about 1.55e9 shares, far below
    // the middle of the range.
    double total = std::exp(std::log(2e8) + Unit(h) * std::log(60.0));  // 2e8 .. 1.2e10
    if (s.industry == 0 || s.industry == 2) total *= 4;
    s.totalShares = int64_t(total / 1e6) * 1'000'000;
    // Between 55% and 100% of the total is tradable, cut down to whole ten thousands. The total is
    // a whole number of millions, so the cut cannot lift the tradable part above it.
    s.tradableShares = int64_t(double(s.totalShares) * (0.55 + 0.45 * Unit(Mix64(h))) / 1e4) * 10'000;
    const uint64_t p = Hash(Stream(config_, kPrice), s.stkId);
    s.baseLevel = priceScale * std::exp(std::log(3.0) + Unit(p) * std::log(25.0));  // 3 .. 75 yuan
    s.volatility = 0.0105 + 0.0025 * Unit(Mix64(p));
    // The product of two draws crowds towards zero, so most shares turn over little and a few come
    // near the top of the range 0.004 .. 0.034.
    s.turnover = 0.004 + 0.03 * Unit(Mix64(p ^ 3)) * Unit(Mix64(p ^ 5));
    // Between 30% and 80% of the base level, rounded to 0.01 yuan and then held in mills: a level
    // of 15 with a factor of 0.5 gives 750 and then 7500, which is 7.50 yuan.
    s.issuePrice = int32_t(std::lround(s.baseLevel * (0.3 + 0.5 * Unit(Mix64(p ^ 9))) * 100.0)) * 10;
  }

  void AddBShares() {
    struct BSegment {
      uint32_t market;
      int first, last, count;
    };
    const BSegment segments[] = {{kShanghai, 900901, 900960, 25}, {kShenzhen, 200002, 200999, 25}};
    // Shared by both exchanges, so no two B shares get the same name. The 50 codes picked are
    // fewer than the prefixes, which lets the search below end.
    std::vector<bool> usedPrefix(size_t(kPrefixCount), false);
    for (const BSegment& seg : segments) {
      for (int code : PickCodes(Hash(Stream(config_, kCodes), seg.first), seg.first, seg.last, seg.count)) {
        Security& s = New(seg.market, SecurityKind::kBShare, Code6(code), "");
        const uint64_t h = Hash(Stream(config_, kNames), s.stkId);
        int p = int(Below(h, kPrefixCount));
        while (usedPrefix[size_t(p)]) p = (p + 1) % kPrefixCount;
        usedPrefix[size_t(p)] = true;
        s.name = std::string(kPrefixes[p].text) + "Ｂ股";
        s.listDate = ListDateAt(Unit(Mix64(h)), 1992, 2000, h);
        // The name has no suffix to tell the industry, so it is drawn. It has to be set before
        // SizeShare, which makes banks and insurers larger.
        s.industry = int(Below(Mix64(h ^ 11), uint32_t(kIndustries.size())));
        s.region = kPrefixes[p].region >= 0 ? kPrefixes[p].region : int(Below(Mix64(h ^ 13), uint32_t(kRegions.size())));
        // The scale turns the 3 .. 75 range of the base level into 0.36 .. 9.
        SizeShare(s, 0.12);
        s.decimals = 3;
        s.issuePrice /= 10;
      }
    }
  }

  void AddFunds() {
    int closed = 0, open = 0;
    // Adds one fund with a fixed code and name; the seed moves only its figures. The listing falls
    // in the four years from `year`, and the level between 0.8 and 1.4 times the one given, so 1.2
    // becomes 0.96 .. 1.68.
    auto fund = [&](uint32_t market, int code, std::string name, double level, int year) {
      Security& s = New(market, SecurityKind::kFund, Code6(code), std::move(name));
      const uint64_t h = Hash(Stream(config_, kListing), s.stkId);
      s.listDate = ListDateAt(Unit(h), year, year + 3, h);
      s.decimals = 3;
      s.baseLevel = level * (0.8 + 0.6 * Unit(Mix64(h)));
      s.volatility = 0.006;
      s.turnover = 0.01 + 0.03 * Unit(Mix64(h ^ 1));
      s.totalShares = s.tradableShares = int64_t(5e8 + 4e9 * Unit(Mix64(h ^ 2))) / 10'000 * 10'000;
      s.issuePrice = 1000;
    };
    auto openName = [&]() {
      const int i = open++;
      // The 24 open funds take each house once. The step of 7 through the ten styles keeps
      // neighbours apart: fund 0 is 华夏成长, fund 1 嘉实创新, fund 2 南方稳健.
      return std::string(kFundHouses[i % 24]) + kFundStyles[(i / 24 + i * 7) % 10];
    };
    for (int i = 0; i < 15; ++i) fund(kShanghai, 500001 + i * 3, std::string("基金") + kClosedFunds[closed++], 1.2, 1998);
    const std::pair<int, const char*> shEtfs[] = {
        {510050, "50ETF"}, {510180, "180ETF"}, {510300, "300ETF"}, {510500, "500ETF"}, {510880, "红利ETF"}};
    for (const auto& [code, name] : shEtfs) fund(kShanghai, code, name, 2.5, 2005);
    for (int i = 0; i < 12; ++i) fund(kShanghai, 519001 + i * 17, openName(), 1.5, 2003);
    for (int i = 0; i < 15; ++i) fund(kShenzhen, 184688 + i * 3, std::string("基金") + kClosedFunds[closed++], 1.2, 1998);
    const std::pair<int, const char*> szEtfs[] = {
        {159901, "深100ETF"}, {159902, "中小ETF"}, {159915, "创业ETF"}, {159919, "沪深300ETF"}};
    for (const auto& [code, name] : szEtfs) fund(kShenzhen, code, name, 2.0, 2006);
    for (int i = 0; i < 12; ++i) fund(kShenzhen, 160105 + i * 11, openName(), 1.4, 2004);
  }

  void AddBoards() {
    const size_t firstBoard = out_.size();
    auto board = [&](BoardGroup g, int n, const std::string& name) {
      char code[16];
      // The code is Z, the group's number in two digits and the place in the group from 1 in
      // three, so the first board of a group ends in 001.
      std::snprintf(code, sizeof code, "Z%02d%03d", int(g), (n + 1) % 1000);
      Security& s = New(kBoards, SecurityKind::kBoard, code, name);
      s.group = g;
      s.listDate = TradingDayOnOrAfter(20000104);
      s.baseLevel = 1000;
      s.volatility = 0.010;
      s.turnover = 0.015;
    };
    for (size_t i = 0; i < kIndustries.size(); ++i) board(BoardGroup::kIndustry, int(i), kIndustries[i]);
    for (size_t i = 0; i < kConcepts.size(); ++i) board(BoardGroup::kConcept, int(i), kConcepts[i]);
    for (size_t i = 0; i < kRegions.size(); ++i) board(BoardGroup::kRegion, int(i), kRegions[i]);
    // These offsets rely on the three loops above adding industries, concepts and regions in this
    // order, with one board per entry.
    const size_t industries = firstBoard, concepts = industries + kIndustries.size(),
                 regions = concepts + kConcepts.size();
    const uint64_t stream = Stream(config_, kConceptMembers);
    for (size_t i = 0; i < firstBoard; ++i) {
      // The reference stays valid through the loop: only the boards' member lists grow, not out_
      // itself.
      const Security& s = out_[i];
      if (s.kind != SecurityKind::kAShare && s.kind != SecurityKind::kBShare) continue;
      out_[industries + size_t(s.industry)].members.push_back(s.stkId);
      out_[regions + size_t(s.region)].members.push_back(s.stkId);
      // Each concept is drawn separately at 8%, so over the 20 concepts a share belongs to 1.6 on
      // average, and may belong to several or to none.
      for (size_t c = 0; c < kConcepts.size(); ++c)
        if (Below(Hash(stream, s.stkId, c), 100) < 8) out_[concepts + c].members.push_back(s.stkId);
    }
    for (size_t i = firstBoard; i < out_.size(); ++i) {
      Security& b = out_[i];
      int64_t shares = 0;
      // Ids start at 1 and follow the order of out_, so id - 1 is the position.
      for (uint32_t id : b.members) shares += out_[id - 1].tradableShares;
      // The floor gives a board without members a share count above zero.
      b.totalShares = b.tradableShares = std::max<int64_t>(shares, 1'000'000);
    }
  }

  const UniverseConfig& config_;
  std::vector<Security> out_;
  // One flag per name, at prefix * kSuffixCount + suffix.
  std::vector<bool> used_ = std::vector<bool>(size_t(kPrefixCount * kSuffixCount), false);
};

}  // namespace

std::string MarketText(uint32_t market) {
  // The market number holds four characters, the first in the lowest byte: 0x44434241 reads
  // "ABCD". The result has four characters even where a byte is zero.
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((market >> (8 * i)) & 0xFF);
  return s;
}

std::vector<Security> BuildUniverse(const UniverseConfig& config) { return Builder(config).Build(); }

// These return the tables themselves, in the order that a security's industry and region count by.
// They are built during static initialisation, so another file's static initialiser must not rely
// on them.
const std::vector<std::string>& Industries() { return kIndustries; }
const std::vector<std::string>& Concepts() { return kConcepts; }
const std::vector<std::string>& Regions() { return kRegions; }

}  // namespace quill::market
