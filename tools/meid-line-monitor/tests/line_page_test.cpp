// The page as text: what the database gives is only ever text in it, the figures are those
// of the view, and a station is idle after ten minutes without a finished cycle.
#include "cycle_json.h"
#include "decimal_comma_locale.h"
#include "html_text.h"
#include "line_page.h"
#include "svg_charts.h"

#include <gtest/gtest.h>

namespace {

// DatabaseTime's result is dereferenced unchecked, so the text must be a time it accepts.
std::tm At(const char* text)
{
    return *DatabaseTime(text);
}

// Builds one view for two tests, the escaping one and the figures one, so a number changed here
// changes what ShowsTheFiguresOfTheView must expect.
LineView HostileView()
{
    // Holds all five characters that HTML needs escaped: both angle brackets, both kinds of quote
    // and the ampersand.
    const std::string evil = "<script>alert('x')</script>\"&";
    LineView view;
    view.now = At("2026-03-02 10:00:00");
    ProductView product;
    product.name = evil;
    product.hasCycles = true;
    // The first number is the free MEIDs and the last those used in a day, so the page has to show
    // 10 / 2 = 5.0 days left.
    product.pool = PoolFigures{10, 1, 4, 0, 2};
    product.today = {{{evil, 1}, {4, 3, 4, 4}}};
    product.week = product.today;
    product.hours = {{{evil, 1}, "2026-03-02 09", {4, 3, 4, 4}}};
    std::string offCurrent;
    // Eight times six characters make 48, more than a label holds, and each takes three bytes in
    // UTF-8, so a cut by bytes could split one.
    for (int i = 0; i < 8; ++i) offCurrent += "关机电流测试";
    product.failures = {{evil, evil, 1, 2}, {"ES03", offCurrent, 0, 3}};
    product.measurements = {{evil, evil, "2026-03-02 09:59:00", 1.5, 1.0, 2.0, true},
                            {evil, evil, evil, 2.5, 1.0, 2.0, false}};
    // Against the view's 10:00:00 the first station ended a cycle one minute ago and the second
    // exactly ten, which already counts as idle.
    product.stations = {{{evil, 1}, "2026-03-02 09:59:00", 4}, {{"W2", 2}, "2026-03-02 09:50:00", 1}};
    view.lastCycles = {{evil, evil, {evil, 1}, evil, evil, false, evil, evil}};
    view.error = evil;
    view.products.push_back(product);
    return view;
}

TEST(LinePage, EscapesEveryTextFromTheDatabase)
{
    const std::string page = LinePage(HostileView(), 30);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("alert('"), std::string::npos);
    // The searches above would also pass if the page dropped the text, so its escaped form has to
    // be there too.
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;"), std::string::npos);
    EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"30\">"), std::string::npos);
    // The literal is split because \x7f followed by b would be read as one longer hex escape. Each
    // of the three control characters becomes one question mark.
    EXPECT_EQ(Escaped(std::string("a\x01\n\x7f"
                                  "b",
                                  5)),
              "a???b");
}

TEST(LinePage, ShowsTheFiguresOfTheView)
{
    const std::string page = LinePage(HostileView(), 30);
    // The closing angle bracket is part of the match, so a value must fill its element: 10 does
    // not match 100.
    const auto has = [&](const std::string& figure, const std::string& value) {
        return page.find("data-figure=\"" + figure + "\">" + value + "<") != std::string::npos;
    };
    EXPECT_TRUE(has("pool-free", "10"));
    EXPECT_TRUE(has("pool-days", "5.0"));
    EXPECT_TRUE(has("fail-week-ES03", "3"));
    // A failure's label is its first 40 characters, never a part of one.
    std::string label = "ES03  ";
    // Six characters of "ES03  ", five times six and four more make 40.
    for (int i = 0; i < 5; ++i) label += "关机电流测试";
    label += "关机电流";
    EXPECT_NE(page.find(">" + label + "</text>"), std::string::npos);
    EXPECT_TRUE(has("cycles-today-&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;-W2-2", "1"));
    // A station ten minutes without a finished cycle is idle; one a minute ago runs.
    EXPECT_NE(page.find("data-idle=\"1\""), std::string::npos);
    EXPECT_NE(page.find("data-rows=\"1\""), std::string::npos);
}

TEST(LinePage, WritesNumbersWithAPointWhateverTheLocale)
{
    // Qt programs take the locale of the environment; a German one writes 2,5 with printf.
    const DecimalCommaLocale locale;
    // Without a decimal-comma locale the checks below would pass and prove nothing.
    if (!locale.Usable()) GTEST_SKIP() << "no de_DE.UTF-8 locale and localedef could not make one (package locales)";
    locale.Enter();
    EXPECT_EQ(Fixed(2.5, 1), "2.5");
    EXPECT_EQ(Percent(197, 200), "98.5 %");
    EXPECT_EQ(Percent(1, 0), "-");
    // printf alone would give -0.0 here; the sign has to go once the value rounds to zero.
    EXPECT_EQ(Fixed(-0.01, 1), "0.0");
    EXPECT_EQ(DaysLeft({100, 0, 0, 0, 8}), "12.5");
    // With none used in the last day there is no rate to divide by, so a dash stands for the days.
    EXPECT_EQ(DaysLeft({100, 0, 0, 0, 0}), "-");
}

TEST(LinePage, ReadsTheTimesServersDeliver)
{
    for (const char* text : {"2026-03-02 09:05:07", "2026-03-02T09:05:07", "2026-03-02 09:05:07.000"}) {
        const auto t = DatabaseTime(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(IsoTime(*t), "2026-03-02 09:05:07");
    }
    // The last two have a sign where a digit of the year belongs and a letter within the fraction,
    // which a lenient number parser would let through.
    for (const char* text : {"", "2026-03-02", "2026-13-02 09:05:07", "2026-03-02 09:05:07 PM", "2026-03-02 9:05:07x",
                             "+026-03-02 09:05:07", "2026-03-02 09:05:07.0x"})
        EXPECT_FALSE(DatabaseTime(text)) << text;
    const std::tm now = At("2026-03-02 10:00:00");
    // Both limits are tested to the second: exactly ten minutes back is idle, and up to five
    // minutes ahead still runs. The last case has an earlier hour than now but a later date, so
    // the date must count too.
    const struct {
        const char* lastEnd;
        StationState state;
    } states[] = {
        {"2026-03-02 09:50:01", StationState::kRunning},
        {"2026-03-02 09:50:00", StationState::kIdle},
        {"garbage", StationState::kIdle},
        {"2026-03-02 10:05:00", StationState::kRunning},
        {"2026-03-02 10:05:01", StationState::kClockAhead},
        {"2026-03-03 09:00:00", StationState::kClockAhead},
    };
    for (const auto& c : states) EXPECT_EQ(StationStateAt(c.lastEnd, now), c.state) << c.lastEnd;
}

TEST(SvgCharts, DrawLimitLinesAndEveryPoint)
{
    const std::string svg =
        ScatterChart("off current", "uA", {{1.0, true, "a"}, {3.0, false, "b"}, {2.0, true, "c"}}, 0.5, 2.5);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    std::size_t circles = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++circles;
    EXPECT_EQ(circles, 3u);
    std::size_t limits = 0;
    for (std::size_t at = svg.find("class=\"limit\""); at != std::string::npos;
         at = svg.find("class=\"limit\"", at + 1))
        ++limits;
    EXPECT_EQ(limits, 2u);
    EXPECT_NE(svg.find("class=\"fail\""), std::string::npos);
    EXPECT_NE(ScatterChart("t", "mA", {}, std::nullopt, std::nullopt).find("no measurements"), std::string::npos);
    // The axis at round values around points and limits; each limit as it was set.
    const std::string off = ScatterChart("off", "uA", {{47.0, true, "a"}, {48.5, true, "b"}}, 10.0, 100.0);
    for (const char* text :
         {">0</text>", ">25</text>", ">50</text>", ">100</text>", ">125</text>", ">low 10</text>", ">high 100</text>"})
        EXPECT_NE(off.find(text), std::string::npos) << text;
    // The limit 0.0125 falls between axis values of two decimals and must keep all its digits in
    // its own label.
    const std::string small = ScatterChart("on", "mA", {{0.042, true, "a"}}, 0.0125, std::nullopt);
    for (const char* text : {">0.00</text>", ">0.01</text>", ">0.05</text>", ">low 0.0125</text>"})
        EXPECT_NE(small.find(text), std::string::npos) << text;
    EXPECT_EQ(ScatterChart("off", "uA", {{12.0, true, "a"}, {150.0, false, "b"}}, 10.0, 100.0).find(">-"),
              std::string::npos)
        << "no axis below zero for currents above it";
    EXPECT_NE(PercentBarChart("t", {"a", "b"}, {{"S1", {50.0, std::nullopt}}}).find("height=\"70.0\""),
              std::string::npos);
}

} // namespace
