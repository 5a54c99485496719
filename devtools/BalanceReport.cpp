/*
 * Turns the measured levels of several automatic runs, one per tap rate, into a single HTML page
 * with inline styles and SVG charts. SummarizeBalance condenses each run in one pass, and
 * BalanceReportHtml uses those summaries for the text and tables and the raw levels for the
 * charts. A chart goes from PerLevel, which picks one value per level, through FitLegend and FitY,
 * which size the frame, to ChartStart, which draws everything behind the data. NaN is the common
 * sign for no value: charts leave a gap there, and Number prints a dash.
 */
#include "devtools/BalanceReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/content/Storage.h"

namespace {

// One line (or one set of bars) of a chart: x is the level.
struct Series {
  // Plain text for the legend and the hover labels; it is escaped when written.
  std::string name;
  // Goes into SVG attributes unescaped, so it has to be a bare colour value.
  std::string color;
  // Affects line charts; bars are drawn the same either way.
  bool dashed = false;
  // Lines join the points in stored order, so they are kept by ascending level. A NaN value breaks
  // the line.
  std::vector<std::pair<double, double>> points;
};

// Colours by position of the rate in the report, reused after the sixth: the seventh rate, index
// 6, gets the first colour again.
constexpr std::string_view kRateColors[] = {"#d1495b", "#00798c", "#edae49", "#30638e", "#66a182", "#8d6a9f"};

std::string RateColor(std::size_t i) { return std::string(kRateColors[i % std::size(kRateColors)]); }

// Makes text fit for element content and for attributes in double quotes. Each input character is
// replaced once, so the ampersand of a new entity is not escaped again; text that already holds
// entities would be.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The general format drops trailing zeros: 3.0 gives "3 taps/s" and 2.5 gives "2.5 taps/s".
std::string RateName(double rate) { return fmt::format("{:g} taps/s", rate); }

// The inner braces of the format take the number of decimals from the second argument.
std::string Number(double value, int decimals = 0) {
  if (!std::isfinite(value)) return "–";
  return fmt::format("{:.{}f}", value, decimals);
}

// Shortens large values so they fit left of the axis: 2500000 becomes "2.5M" and 12000 becomes
// "12k", while 5000 stays as it is. The sign does not affect the choice of unit.
std::string TickLabel(double v) {
  const double a = std::fabs(v);
  if (a >= 1e6) return fmt::format("{:g}M", v / 1e6);
  if (a >= 1e4) return fmt::format("{:g}k", v / 1e3);
  return fmt::format("{:g}", v);
}

// A round step near range / count: 1, 2, 2.5 or 5 times a power of ten.
double NiceStep(double range, int count) {
  // A flat or infinite range has no usable logarithm, so it gets a step of 1. Otherwise the raw
  // step is rounded up: a range of 130 in 5 parts gives 26, the power of ten is 10, and the first
  // multiple that reaches 26 is 50.
  if (range <= 0.0 || !std::isfinite(range)) return 1.0;
  const double raw = range / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // Reached only if rounding in the logarithm leaves the raw step slightly above ten times the
  // power.
  return 10.0 * power;
}

// Chart frame shared by line and bar charts.
struct Frame {
  // All sizes are in the units of the SVG's viewBox, so they hold however wide the page shows the
  // chart.
  static constexpr double kWidth = 760, kHeight = 300;
  static constexpr double kLeft = 64, kRight = 18, kBottom = 40;
  static constexpr double kLegendRow = 15;
  double top = 48;  // below the title and the legend's rows
  // Both ranges must have a width above zero before X or Y is called, since each divides by it.
  // XFrame ensures this for x and FitY for y.
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  bool logY = false;

  double PlotWidth() const { return kWidth - kLeft - kRight; }
  double PlotHeight() const { return kHeight - top - kBottom; }
  double X(double x) const { return kLeft + (x - xMin) / (xMax - xMin) * PlotWidth(); }
  // SVG counts y downwards, so the share is flipped to put yMin at the bottom. On a log scale
  // equal ratios take equal heights: between 1 and 100, the value 10 sits halfway. yMin must then
  // be above zero.
  double Y(double y) const {
    const double t = logY ? (std::log10(y) - std::log10(yMin)) / (std::log10(yMax) - std::log10(yMin))
                          : (y - yMin) / (yMax - yMin);
    return top + (1.0 - t) * PlotHeight();
  }
};

// A value of zero or less has no place on a log scale and is treated like a missing one.
bool Usable(double y, bool logY) { return std::isfinite(y) && (!logY || y > 0.0); }

// Fits the y range to the series, from 0 (or the decade below the least value on a log scale).
void FitY(Frame& f, const std::vector<Series>& series) {
  // Starts as an inverted infinite range, so the first usable value sets both ends, and a `lo`
  // that is still infinite afterwards means there was none.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const Series& s : series)
    for (auto [x, y] : s.points)
      if (Usable(y, f.logY)) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
  // An empty chart still gets a valid range, so its grid and axes can be drawn.
  if (!std::isfinite(lo)) {
    lo = f.logY ? 1.0 : 0.0;
    hi = f.logY ? 10.0 : 1.0;
  }
  if (f.logY) {
    // Widens the range to whole decades: values from 30 to 4000 give an axis from 10 to 10000.
    f.yMin = std::pow(10.0, std::floor(std::log10(lo)));
    f.yMax = std::pow(10.0, std::ceil(std::log10(hi)));
    // If every value is the same power of ten, say 100, both ends land on it; one more decade
    // keeps the range from being empty.
    if (f.yMax <= f.yMin) f.yMax = f.yMin * 10.0;
  } else {
    // The axis starts at 0 unless a value is negative. The top is rounded up to a whole step: with
    // a highest value of 47 the step is 10 and the axis ends at 50. When all values are 0 the step
    // is 1, and taking at least one step gives an axis from 0 to 1.
    f.yMin = std::min(0.0, lo);
    const double step = NiceStep(hi - f.yMin, 5);
    f.yMax = std::max(step, std::ceil(hi / step) * step);
    if (f.yMax <= f.yMin) f.yMax = f.yMin + 1.0;
  }
}

// Writes the opening tag, title, legend, grid and axes, and leaves the svg element open. The
// caller appends its data and the closing tag, so the data is painted over the grid. The frame
// must already be fitted to the same series, both in its legend room and its y range.
std::string ChartStart(const Frame& f, std::string_view title, std::string_view yUnit,
                       const std::vector<Series>& series, bool bars) {
  std::string out = fmt::format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 {0} {1}\" width=\"{0}\" "
      "height=\"{1}\" role=\"img\" aria-label=\"{2}\">\n",
      Frame::kWidth, Frame::kHeight, Escape(title));
  out += fmt::format("<title>{}</title>\n", Escape(title));
  out += fmt::format("<rect x=\"0\" y=\"0\" width=\"{}\" height=\"{}\" fill=\"#ffffff\"/>\n", Frame::kWidth,
                     Frame::kHeight);
  out += fmt::format("<text x=\"{}\" y=\"18\" class=\"ct\">{}</text>\n", Frame::kLeft, Escape(title));
  // Legend under the title, wrapped onto more rows where it does not fit.
  double lx = Frame::kLeft, ly = 31;
  for (const Series& s : series) {
    // Estimates the entry's width: 30 units for the mark and the gaps, and 6.5 for each byte of
    // the name. FitLegend repeats this sum and the wrapping test below, and the two must stay
    // alike or the legend runs into the plot.
    const double width = 30 + 6.5 * static_cast<double>(s.name.size());
    // The first entry of a row is placed even if it is too wide, so a long name cannot cause an
    // endless row of breaks.
    if (lx > Frame::kLeft && lx + width > Frame::kWidth - Frame::kRight) {
      lx = Frame::kLeft;
      ly += Frame::kLegendRow;
    }
    if (bars)
      out += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"14\" height=\"8\" fill=\"{}\"/>", lx,
                         ly - 4, s.color);
    else
      out += fmt::format(
          "<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"{}\" "
          "stroke-width=\"2.5\"{}/>",
          lx, ly, lx + 14, ly, s.color, s.dashed ? " stroke-dasharray=\"4 3\"" : "");
    out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"cl\">{}</text>\n", lx + 18, ly + 4,
                       Escape(s.name));
    lx += width;
  }
  // Y grid and labels.
  std::vector<double> ticks;
  if (f.logY) {
    // The small allowance keeps the top decade when repeated multiplication ends slightly above
    // yMax.
    for (double v = f.yMin; v <= f.yMax * 1.0001; v *= 10.0) ticks.push_back(v);
  } else {
    const double step = NiceStep(f.yMax - f.yMin, 5);
    // Repeated addition can overshoot the top by a rounding error, so the limit is a millionth of
    // a step higher. An axis from 0 to 50 gets six ticks, 0 to 50 in tens.
    for (double v = f.yMin; v <= f.yMax + step * 1e-6; v += step) ticks.push_back(v);
  }
  for (double v : ticks) {
    const double y = f.Y(v);
    out += fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" class=\"grid\"/>",
                       Frame::kLeft, y, Frame::kWidth - Frame::kRight, y);
    out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"ty\">{}</text>\n", Frame::kLeft - 6, y + 4,
                       TickLabel(v));
  }
  // X ticks on whole levels, at most about a dozen.
  const double span = f.xMax - f.xMin;
  // Takes the first step that leaves at most 12 intervals. For 30 levels, steps of 1 and 2 give 30
  // and 15, so 5 is used and the labels run 5, 10 and on to 30. Beyond 12000 levels the step stays
  // at 1000 and the labels grow denser.
  double step = 1.0;
  for (double s : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0}) {
    step = s;
    if (span / s <= 12.0) break;
  }
  for (double v = std::ceil(f.xMin / step) * step; v <= f.xMax + 1e-9; v += step) {
    // Levels count from 1, so a frame that begins at 0 gets no label there.
    if (v < 1.0) continue;
    const double x = f.X(v);
    out += fmt::format("<line x1=\"{0:.1f}\" y1=\"{1:.1f}\" x2=\"{0:.1f}\" y2=\"{2:.1f}\" class=\"axis\"/>",
                       x, Frame::kHeight - Frame::kBottom, Frame::kHeight - Frame::kBottom + 4);
    out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"tx\">{}</text>\n", x,
                       Frame::kHeight - Frame::kBottom + 16, TickLabel(v));
  }
  out += fmt::format("<line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\" class=\"axis\"/>\n", Frame::kLeft,
                     Frame::kHeight - Frame::kBottom, Frame::kWidth - Frame::kRight);
  out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"tx\">level</text>\n",
                     Frame::kLeft + f.PlotWidth() / 2, Frame::kHeight - 6);
  // Rotated about its own anchor point, so the unit reads upwards along the left edge, centred on
  // the plot's height.
  out += fmt::format(
      "<text x=\"14\" y=\"{0:.1f}\" class=\"tx\" transform=\"rotate(-90 14 {0:.1f})\">{1}</text>\n",
      f.top + f.PlotHeight() / 2, Escape(yUnit));
  return out;
}

// Room for the title and as many legend rows as ChartStart will draw.
void FitLegend(Frame& f, const std::vector<Series>& series) {
  // Walks the entries as ChartStart does, but counts only the rows. Each row after the first moves
  // the plot down by 15 units, so three rows put its top at 78.
  double lx = Frame::kLeft;
  int rows = 1;
  for (const Series& s : series) {
    const double width = 30 + 6.5 * static_cast<double>(s.name.size());
    if (lx > Frame::kLeft && lx + width > Frame::kWidth - Frame::kRight) {
      lx = Frame::kLeft;
      ++rows;
    }
    lx += width;
  }
  f.top = 48 + Frame::kLegendRow * (rows - 1);
}

Frame XFrame(int levels) {
  Frame f;
  // Half a level of margin on each side centres every level in a slot of equal width, so the bars
  // of the first and last level stay inside the plot. With no levels the axis still covers one.
  f.xMin = 0.5;
  f.xMax = std::max(1, levels) + 0.5;
  return f;
}

std::string LineChart(std::string_view title, std::string_view yUnit, const std::vector<Series>& series,
                      int levels, bool logY = false) {
  Frame f = XFrame(levels);
  // The scale has to be set before FitY, which uses it to decide which values count and how the
  // ends are rounded. FitLegend only sets the top edge, but that too must come before any point is
  // placed.
  f.logY = logY;
  FitLegend(f, series);
  FitY(f, series);
  std::string out = ChartStart(f, title, yUnit, series, false);
  for (const Series& s : series) {
    const std::string dash = s.dashed ? " stroke-dasharray=\"5 4\"" : "";
    // A line through each unbroken run of usable points.
    std::string run;
    int runPoints = 0;
    // Ends the current run and starts an empty one. A single point makes no line, so it is dropped
    // here and shows only as the circle drawn further down.
    auto flush = [&] {
      if (runPoints > 1)
        out += fmt::format("<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"2\"{} points=\"{}\"/>\n",
                           s.color, dash, run);
      run.clear();
      runPoints = 0;
    };
    for (auto [x, y] : s.points) {
      if (!Usable(y, logY)) {
        flush();
        continue;
      }
      run += fmt::format("{}{:.1f},{:.1f}", run.empty() ? "" : " ", f.X(x), f.Y(y));
      ++runPoints;
    }
    // The last run has no gap after it to end it.
    flush();
    // The circles come after the lines so they lie on top and can be hovered. They mark each
    // usable level, including those cut off between two gaps. The label's value is rounded to
    // hundredths.
    for (auto [x, y] : s.points)
      if (Usable(y, logY))
        out += fmt::format(
            "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"2.2\" fill=\"{}\"><title>{}, level {:g}: "
            "{}</title></circle>\n",
            f.X(x), f.Y(y), s.color, Escape(s.name), x, TickLabel(std::round(y * 100.0) / 100.0));
  }
  out += "</svg>\n";
  return out;
}

std::string BarChart(std::string_view title, std::string_view yUnit, const std::vector<Series>& series,
                     int levels) {
  Frame f = XFrame(levels);
  FitLegend(f, series);
  FitY(f, series);
  std::string out = ChartStart(f, title, yUnit, series, true);
  // Each level's slot is shared by all series, side by side, with a fifth left free between
  // levels. With 30 levels the slot is 678 / 30 = 22.6 units, of which 18.1 hold bars; three
  // series get about 6 each.
  const double group = f.PlotWidth() / std::max(1, levels);
  const double width = group * 0.8 / static_cast<double>(std::max<std::size_t>(1, series.size()));
  for (std::size_t i = 0; i < series.size(); ++i) {
    const Series& s = series[i];
    for (auto [x, y] : s.points) {
      // Written as a negation so that NaN is skipped as well as zero, which would be a bar without
      // height.
      if (!(y > 0.0)) continue;
      // Starts 40% of a slot left of the level's centre, which centres the whole group on its
      // tick.
      const double left = f.X(x) - group * 0.4 + width * static_cast<double>(i);
      const double top = f.Y(y);
      out += fmt::format(
          "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"><title>{}, level "
          "{:g}: "
          "{:g}</title></rect>\n",
          left, top, width, f.Y(f.yMin) - top, s.color, Escape(s.name), x, y);
    }
  }
  out += "</svg>\n";
  return out;
}

// Builds a series by applying `value` to each level of the run. With `wonOnly`, a level not yet
// won becomes NaN and so a gap, instead of a point that looks like a result.
Series PerLevel(const BalanceRateResult& run, std::string name, std::string color, bool dashed,
                const std::function<double(const BalanceLevel&)>& value, bool wonOnly = false) {
  Series s{std::move(name), std::move(color), dashed, {}};
  for (const BalanceLevel& l : run.levels)
    s.points.emplace_back(l.level, (wonOnly && !l.won) ? std::nan("") : value(l));
  return s;
}

std::string Optional(const std::optional<double>& seconds) {
  return seconds ? FormatBalanceDuration(*seconds) : std::string("not reached");
}

// Gives all charts of the report the same x axis, so runs can be compared by eye. A run that
// stopped early still counts with the levels asked for. The last entry is taken as the highest,
// which relies on levels being stored in ascending order.
int MaxLevels(const std::vector<BalanceRateResult>& runs) {
  int levels = 1;
  for (const BalanceRateResult& r : runs) {
    levels = std::max(levels, r.levelsAsked);
    if (!r.levels.empty()) levels = std::max(levels, r.levels.back().level);
  }
  return levels;
}

// Whole percents, with a tenth below 10% so a narrow win does not read as 0%.
std::string Share(float share) {
  // The change of format lies at 9.95 rather than 10 because a tenth would round up there: 9.94
  // prints "9.9%" and 9.96 prints "10%" instead of "10.0%". A share of 0.004 gives "0.4%".
  const float percent = std::clamp(share, 0.0f, 1.0f) * 100.0f;
  return percent < 9.95f ? fmt::format("{:.1f}%", percent) : fmt::format("{:.0f}%", percent);
}

// NaN when either side is missing or zero, so a level without a boss leaves a gap instead of a
// point at 0. The result is not rounded up: 25 health against 10 power shows 2.5 strikes.
double Ratio(double a, double b) { return b > 0.0 && a > 0.0 ? a / b : std::nan(""); }

// The header cells and the arguments of each row are matched by position alone, so a new column
// has to go into the header, the row's format and the argument list at the same place.
std::string LevelTable(const BalanceRateResult& run) {
  std::string out =
      "<table class=\"levels\">\n<thead><tr><th>level</th><th>won in</th><th>losses before</th><th>fight "
      "time, all "
      "attempts</th><th>session time at the win</th><th>money earned</th><th>money spent</th><th>balance "
      "after</th><th>upgrades health / power / income</th><th>fighter health</th><th>fighter "
      "power</th><th>enemies "
      "(queue)</th><th>enemy health</th><th>enemy power</th><th>boss health</th><th>boss "
      "power</th><th>fighter's "
      "lowest health</th></tr></thead>\n<tbody>\n";
  for (const BalanceLevel& l : run.levels) {
    // A level not won keeps its row, tinted by the "open" class, with words or a dash where a win
    // would give a value. Boss health of 0 stands for no boss and blanks both boss columns,
    // whatever the boss power holds.
    out += fmt::format(
        "<tr{}><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
        "<td>{} / {} / "
        "{}</td><td>{}</td><td>{}</td><td>{}–{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
        "<td>{}</td></tr>\n",
        l.won ? "" : " class=\"open\"", l.level,
        l.won ? Number(l.winSeconds, 1) + " s" : std::string("not won"), l.losses,
        Number(l.fightSeconds, 1) + " s", FormatBalanceDuration(l.sessionSeconds), Number(l.moneyEarned),
        Number(l.moneySpent), Number(l.moneyAfter), l.upgradeHealth, l.upgradePower, l.upgradeIncome,
        Number(l.fighterHealth), Number(l.fighterPower, 1), l.firstEnemy, l.lastEnemy, Number(l.enemyHealth),
        Number(l.enemyPower, 1), l.bossHealth > 0.0f ? Number(l.bossHealth) : std::string("–"),
        l.bossHealth > 0.0f ? Number(l.bossPower, 1) : std::string("–"),
        l.won ? Share(l.lowestHealthShare) : "–");
  }
  out += "</tbody>\n</table>\n";
  return out;
}

// The short class names are the ones ChartStart puts on its text and lines, so a rename has to be
// made in both. The charts take their fonts and line colours from here.
constexpr std::string_view kStyle = R"(body{font-family:sans-serif;margin:24px;color:#222;max-width:1200px}
h1{font-size:24px}h2{font-size:20px;margin-top:36px;border-bottom:1px solid #ccc}h3{font-size:16px}
table{border-collapse:collapse;font-size:13px;margin:8px 0}th,td{border:1px solid #ccc;padding:3px 6px;text-align:right}
th{background:#f2f2f2;text-align:center}tr.open td{background:#fde8e8}
.scroll{overflow-x:auto}.chart{display:block;margin:12px 0;max-width:100%;height:auto;border:1px solid #ddd}
.ct{font-size:14px;font-weight:bold;fill:#222}.cl{font-size:11px;fill:#333}
.tx{font-size:11px;fill:#555;text-anchor:middle}.ty{font-size:11px;fill:#555;text-anchor:end}
.grid{stroke:#e6e6e6;stroke-width:1}.axis{stroke:#888;stroke-width:1}
p.summary{line-height:1.5}.note{color:#666;font-size:13px})";

}  // namespace

std::string FormatBalanceDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) return "–";
  // Below a minute once rounded to tenths, so 59.97 s does not show as "60.0 s".
  if (std::round(seconds * 10.0) < 600.0) return fmt::format("{:.1f} s", seconds);
  // Rounding to whole seconds before splitting keeps the parts from reaching 60: 119.7 s gives "2
  // min 00 s". From an hour on, leftover seconds are dropped, so 3659 s gives "1 h 00 min".
  const long long whole = std::llround(seconds);
  if (whole < 3600) return fmt::format("{} min {:02} s", whole / 60, whole % 60);
  return fmt::format("{} h {:02} min", whole / 3600, (whole % 3600) / 60);
}

// Relies on ascending levels: the "first" fields keep the earliest match, with 0 meaning none yet,
// and the running fight time is read off when levels 10 and 30 go by.
BalanceSummary SummarizeBalance(const BalanceRateResult& run) {
  BalanceSummary s;
  double fight = 0.0;
  for (const BalanceLevel& l : run.levels) {
    // Added before the check for a win, so the totals include the time and losses of a level the
    // run ended on without winning.
    fight += l.fightSeconds;
    s.totalLosses += l.losses;
    if (l.losses > 0 && s.firstLoss == 0) s.firstLoss = l.level;
    // A losing streak ends only with a win, so it never spans two levels.
    if (l.losses > s.longestLosingStreak) {
      s.longestLosingStreak = l.losses;
      s.longestStreakLevel = l.level;
    }
    if (l.level <= 30) s.longestStreakInFirst30 = std::max(s.longestStreakInFirst30, l.losses);
    if (s.firstBossLevel == 0 && l.bossHealth > 0.0f) {
      s.firstBossLevel = l.level;
      s.firstBossLosses = l.losses;
      s.firstBossLowestHealthShare = l.lowestHealthShare;
    }
    // What follows describes wins, so an unfinished level sets no times; those stay empty and are
    // later shown as not reached.
    if (!l.won) continue;
    ++s.levelsWon;
    if (l.level == 1) s.level1Seconds = l.winSeconds;
    if (l.level == 10) {
      // Fight time is the sum built up in this loop, whereas the session time is taken from the
      // level itself without adding up.
      s.fightToLevel10 = fight;
      s.sessionToLevel10 = l.sessionSeconds;
    }
    if (l.level == 30) {
      s.fightToLevel30 = fight;
      s.sessionToLevel30 = l.sessionSeconds;
    }
  }
  return s;
}

// Returns plain text, not HTML: callers escape it before putting it on the page, which also covers
// the free text of the stop reason. Sentences about a first loss or a boss depend on the summary's
// level being above 0.
std::string BalanceSummaryParagraph(const BalanceRateResult& run, const BalanceSummary& s) {
  std::string text = fmt::format(
      "At {:g} taps a second the automatic player won {} of {} levels with {} {} in all.", run.tapRate,
      s.levelsWon, run.levelsAsked, s.totalLosses, s.totalLosses == 1 ? "loss" : "losses");
  if (s.level1Seconds)
    text += fmt::format(" Level 1 was won in {}.", FormatBalanceDuration(*s.level1Seconds));
  if (s.firstLoss > 0)
    text += fmt::format(
        " The first loss came at level {}; the longest losing streak was {} in a row (level {}), {} "
        "within levels 1 to 30.",
        s.firstLoss, s.longestLosingStreak, s.longestStreakLevel, s.longestStreakInFirst30);
  else
    text += " It never lost a level.";
  if (s.firstBossLevel > 0)
    text +=
        fmt::format(" The first boss (level {}) cost {} {} and brought the fighter down to {} of its health.",
                    s.firstBossLevel, s.firstBossLosses, s.firstBossLosses == 1 ? "loss" : "losses",
                    Share(s.firstBossLowestHealthShare));
  // SummarizeBalance sets both times together, so testing the fight time is enough; the fallback
  // for the session time is not expected to be used.
  auto reach = [&](int level, const std::optional<double>& fight, const std::optional<double>& session) {
    if (!fight) return fmt::format(" Level {} was not reached.", level);
    return fmt::format(" Level {} was won after {} of fighting ({} with menus and panels).", level,
                       FormatBalanceDuration(*fight), FormatBalanceDuration(session.value_or(0.0)));
  };
  text += reach(10, s.fightToLevel10, s.sessionToLevel10);
  text += reach(30, s.fightToLevel30, s.sessionToLevel30);
  if (!run.stopReason.empty()) text += " The run stopped early: " + run.stopReason + ".";
  return text;
}

// Assembles the page from top to bottom: summary and rate table, targets, charts comparing the
// rates, then a section for each rate. It only builds a string and touches no file. An empty list
// of runs still gives a complete page with empty tables and charts.
std::string BalanceReportHtml(const std::vector<BalanceRateResult>& runs, const BalanceReportInfo& info) {
  const int levels = MaxLevels(runs);
  std::vector<BalanceSummary> summaries;
  summaries.reserve(runs.size());
  // Kept at the same index as its run; the loops below read both by that index, which also picks
  // the rate's colour.
  for (const BalanceRateResult& r : runs) summaries.push_back(SummarizeBalance(r));

  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
      "<title>Fistline balance report</title>\n<style>\n";
  out += kStyle;
  out += "\n</style>\n</head>\n<body>\n<h1>Fistline balance report</h1>\n";
  out += fmt::format(
      "<p class=\"note\">The automatic player pressed the game's own controls: it bought the cheapest "
      "affordable "
      "upgrade before every level and tapped the play field at a steady rate. Every rate started from a "
      "fresh save. "
      "Command: <code>{}</code>; random seed {}.</p>\n",
      Escape(info.commandLine), info.seed);

  out += "<h2>Summary</h2>\n";
  // The name is printed in the rate's chart colour, so this list also serves as a key to the
  // comparison charts.
  for (std::size_t i = 0; i < runs.size(); ++i)
    out += fmt::format("<p class=\"summary\"><b style=\"color:{}\">{}</b>: {}</p>\n", RateColor(i),
                       Escape(RateName(runs[i].tapRate)),
                       Escape(BalanceSummaryParagraph(runs[i], summaries[i])));
  out +=
      "<div class=\"scroll\"><table class=\"rates\">\n<thead><tr><th>tap rate</th><th>levels "
      "won</th><th>losses</th>"
      "<th>level 1 won in</th><th>first loss</th><th>longest losing streak</th><th>longest streak, levels "
      "1–30</th>"
      "<th>first boss: losses, lowest health</th><th>to level 10 (fight / session)</th><th>to level 30 "
      "(fight / "
      "session)</th><th>log warnings / errors</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const BalanceSummary& s = summaries[i];
    const BalanceRateResult& r = runs[i];
    out += fmt::format(
        "<tr><td>{}</td><td>{} of "
        "{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{} / "
        "{}</td><td>{} / {}</td><td>{} / {}</td></tr>\n",
        Escape(RateName(r.tapRate)), s.levelsWon, r.levelsAsked, s.totalLosses,
        s.level1Seconds ? FormatBalanceDuration(*s.level1Seconds) : std::string("–"),
        s.firstLoss > 0 ? fmt::format("level {}", s.firstLoss) : std::string("none"), s.longestLosingStreak,
        s.longestStreakInFirst30,
        s.firstBossLevel > 0 ? fmt::format("level {}: {}, {}", s.firstBossLevel, s.firstBossLosses,
                                           Share(s.firstBossLowestHealthShare))
                             : std::string("–"),
        Optional(s.fightToLevel10), Optional(s.sessionToLevel10), Optional(s.fightToLevel30),
        Optional(s.sessionToLevel30), r.warnings, r.errors);
  }
  out += "</tbody>\n</table></div>\n";
  out += "<h3>Against the balance targets</h3>\n<ul>\n";
  // Sets measured values beside the aims without judging them; the aims are fixed text here and
  // not computed from the game's settings.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const BalanceSummary& s = summaries[i];
    out += fmt::format(
        "<li>{}: level 1 in {} (aim: 20 to 40 s at about 3 taps/s); longest losing streak in levels 1 "
        "to 30: {} (aim: below 5).</li>\n",
        Escape(RateName(runs[i].tapRate)),
        s.level1Seconds ? FormatBalanceDuration(*s.level1Seconds) : std::string("not won"),
        s.longestStreakInFirst30);
  }
  out +=
      "<li>Losing within the first five levels without upgrades is not measured here: the automatic player "
      "always buys.</li>\n</ul>\n";
  for (const BalanceRateResult& r : runs)
    if (!r.logSamples.empty()) {
      out +=
          fmt::format("<p class=\"note\">Log at {}:</p>\n<ul class=\"note\">\n", Escape(RateName(r.tapRate)));
      for (const std::string& line : r.logSamples) out += "<li><code>" + Escape(line) + "</code></li>\n";
      out += "</ul>\n";
    }

  // Charts comparing the rates.
  out += "<h2>All rates</h2>\n";
  // Each list collects one series per rate, except `earned`, which gets two, so every comparison
  // chart shows all runs together.
  std::vector<Series> time, losses, pace, earned, balance;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const BalanceRateResult& r = runs[i];
    const std::string name = RateName(r.tapRate);
    // Restricted to won levels, since an attempt that was not won has no winning time to plot.
    time.push_back(PerLevel(
        r, name, RateColor(i), false, [](const BalanceLevel& l) { return l.winSeconds; }, true));
    losses.push_back(PerLevel(r, name, RateColor(i), false, [](const BalanceLevel& l) { return l.losses; }));
    Series p{name, RateColor(i), false, {}};
    // Adds up fight time level by level, because the summary keeps it for levels 10 and 30 only.
    // Seconds become minutes at the point, so the sum itself stays exact: levels of 30 s and 60 s
    // give 0.5 and 1.5.
    double fight = 0.0;
    for (const BalanceLevel& l : r.levels) {
      fight += l.fightSeconds;
      p.points.emplace_back(l.level, fight / 60.0);
    }
    pace.push_back(std::move(p));
    earned.push_back(PerLevel(r, name + " earned", RateColor(i), false,
                              [](const BalanceLevel& l) { return l.moneyEarned; }));
    // Same colour as the money earned, but dashed, so the pair reads as one rate. On the log scale
    // a level where nothing was spent leaves a gap.
    earned.push_back(
        PerLevel(r, name + " spent", RateColor(i), true, [](const BalanceLevel& l) { return l.moneySpent; }));
    balance.push_back(
        PerLevel(r, name, RateColor(i), false, [](const BalanceLevel& l) { return l.moneyAfter; }));
  }
  out += LineChart("Time to win each level", "seconds (winning attempt)", time, levels);
  out += BarChart("Losses before the win", "lost attempts", losses, levels);
  out += LineChart("Fight time so far, losses included", "minutes", pace, levels);
  out += LineChart("Money earned and spent per level", "money (log scale)", earned, levels, true);
  out += LineChart("Balance after each level", "money", balance, levels);

  // One section per rate.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const BalanceRateResult& r = runs[i];
    out += fmt::format("<h2 id=\"rate-{:g}\">{}</h2>\n<p class=\"summary\">{}</p>\n", r.tapRate,
                       Escape(RateName(r.tapRate)), Escape(BalanceSummaryParagraph(r, summaries[i])));
    // Within one rate's section the colours stand for what is measured, so they are fixed here and
    // do not follow RateColor.
    out += LineChart(
        "Upgrade levels", "level bought",
        {PerLevel(r, "health", "#d1495b", false, [](const BalanceLevel& l) { return l.upgradeHealth; }),
         PerLevel(r, "power", "#30638e", false, [](const BalanceLevel& l) { return l.upgradePower; }),
         PerLevel(r, "income", "#edae49", false, [](const BalanceLevel& l) { return l.upgradeIncome; })},
        levels);
    // Levels without a boss have a boss health of 0, which the log scale cannot place, so boss
    // levels with none beside them appear as single circles without a line.
    out += LineChart(
        "Enemy health against the fighter's power", "points (log scale)",
        {PerLevel(r, "enemy health", "#d1495b", false, [](const BalanceLevel& l) { return l.enemyHealth; }),
         PerLevel(r, "boss health", "#7a1f2b", true, [](const BalanceLevel& l) { return l.bossHealth; }),
         PerLevel(r, "fighter power", "#30638e", false,
                  [](const BalanceLevel& l) { return l.fighterPower; })},
        levels, true);
    out += LineChart(
        "Enemy power against the fighter's health", "points (log scale)",
        {PerLevel(r, "enemy power", "#d1495b", false, [](const BalanceLevel& l) { return l.enemyPower; }),
         PerLevel(r, "boss power", "#7a1f2b", true, [](const BalanceLevel& l) { return l.bossPower; }),
         PerLevel(r, "fighter health", "#30638e", false,
                  [](const BalanceLevel& l) { return l.fighterHealth; })},
        levels, true);
    // Divides the health of one side by the power of the other. For example, 120 health against 15
    // power is 8 strikes.
    out += LineChart("Strikes to beat an enemy, punches to beat the fighter", "count",
                     {PerLevel(r, "strikes per enemy", "#30638e", false,
                               [](const BalanceLevel& l) { return Ratio(l.enemyHealth, l.fighterPower); }),
                      PerLevel(r, "strikes per boss", "#30638e", true,
                               [](const BalanceLevel& l) { return Ratio(l.bossHealth, l.fighterPower); }),
                      PerLevel(r, "enemy punches to fell the fighter", "#d1495b", false,
                               [](const BalanceLevel& l) { return Ratio(l.fighterHealth, l.enemyPower); }),
                      PerLevel(r, "boss punches to fell the fighter", "#d1495b", true,
                               [](const BalanceLevel& l) { return Ratio(l.fighterHealth, l.bossPower); })},
                     levels);
    // The table is wider than the page allows, so it sits in a box that scrolls sideways by
    // itself.
    out += "<div class=\"scroll\">\n" + LevelTable(r) + "</div>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

// The whole page is built in memory before the storage call starts. Its result and its error text
// are passed on unchanged, so the caller has to check the return value.
bool WriteBalanceReport(const std::filesystem::path& path, const std::vector<BalanceRateResult>& runs,
                        const BalanceReportInfo& info, std::string* error) {
  return fl::Storage::AtomicReplace(path, BalanceReportHtml(runs, info), error);
}
