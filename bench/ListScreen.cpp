// The referral menu's game list, the screen "Browse All Games" opens, through the
// exports as a game draws it (a worker process over a copy of the sample install,
// SessionWorker.h; with ZM_BASE_BUILD the builds take turns, BeforeAfter.h), beside
// cairo drawing the same screen in software. 32-bit buffers, the pointer outside the
// window, the update check skipped; sizes 1024 x 768 and 1920 x 1080.
//
//   ListFullFrame/Width/Build   a full frame of the game list; x_cairo is its median
//                               over cairo's
//   ListIdleFrame/Width/Build   a frame of the game list with nothing changing; x_front
//                               is its median over the front page's
//   FrontIdleFrame/Width/Build  the same of the front page
//   ListScreen_Cairo/Width      cairo (in this process) drawing the same screen into
//                               a buffer of the game's size: the letterbox cleared, the
//                               background picture, the title, the filter panel with its
//                               five entries (a radio picture, a button, a caption), the
//                               five rows (the white fill, the grey square and its edge,
//                               the game's picture, its title and description, two
//                               buttons with captions, the row's line), the column line,
//                               the scroll bar (its track, two arrow boxes with glyphs
//                               and edges, the thumb) and the two page buttons with
//                               their underlined captions; at the menu's scale and
//                               offset, as the layout places them. Pictures are of the
//                               same sizes and kinds (opaque pictures, skins with
//                               alpha), made by the benchmark, already scaled; the text
//                               is DejaVu Sans (the sample's face) at the layout's sizes,
//                               laid out once and drawn from cairo's glyph cache.
//
// Counters in milliseconds: wall_med, wall_min, cpu_med, cpu_min.
#include "bench/BeforeAfter.h"
#include "tests/support/DesignPoint.h"

#include <benchmark/benchmark.h>

#if defined(ZM_BENCH_HAVE_CAIRO)
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zmbench::CSessionWorker;
using zmbench::CTimes;

constexpr char kProgram[] = "bench_ListScreen";
constexpr int kFrames = 25;

// Points of the sample layout's design.
constexpr int32_t kBrowseAll[] = {160, 726};
constexpr int32_t kOutside[] = {100, -2000};

int32_t HeightOf(int32_t width) { return width == 1920 ? 1080 : 768; }

std::string Key(const char* name, int64_t width, int64_t build)
{
    return std::string(name) + "/" + std::to_string(width) + "/" + std::to_string(build);
}

// One worker per build, page and size, for the whole run.
CSessionWorker* Session(benchmark::State& state, int64_t build, bool list, int32_t width)
{
    static std::map<std::tuple<int64_t, bool, int32_t>, std::unique_ptr<CSessionWorker>> s_Workers;
    std::unique_ptr<CSessionWorker>& worker = s_Workers[{build, list, width}];
    if (worker)
        return worker.get();
    worker = std::make_unique<CSessionWorker>(zmbench::BuildFolder(build) / "sample-install", kProgram);
    if (!worker->IsReady() || !worker->Enter(ZM_MENU_TYPE_REFERRAL, width, HeightOf(width))) {
        worker.reset();
        state.SkipWithError("no session: build the sample install (of both builds) first");
        return nullptr;
    }
    worker->Frame(ZM_DRAW_TYPE_FULL, false);
    worker->Frames(3, false);
    if (list)
        worker->Click(kBrowseAll[0], kBrowseAll[1], false);
    worker->Message(WM_MOUSEMOVE, kOutside[0], kOutside[1]);
    worker->Frames(5, false);
    return worker.get();
}

void Frames(benchmark::State& state, bool list, uint16_t drawType, const char* name)
{
    const int32_t width = int32_t(state.range(0));
    const int64_t build = state.range(1);
    CSessionWorker* worker = Session(state, build, list, width);
    if (!worker)
        return;
    CTimes times;
    for (auto _ : state)
        times.Add(state, worker->Frame(drawType, false));
    times.Report(state);
    zmbench::RunMedians()[Key(name, width, build)] = times.MedianWall();
}

void BM_FrontIdleFrame(benchmark::State& state) { Frames(state, false, ZM_DRAW_TYPE_MINIMAL, "FrontIdle"); }

void BM_ListIdleFrame(benchmark::State& state)
{
    Frames(state, true, ZM_DRAW_TYPE_MINIMAL, "ListIdle");
    std::map<std::string, double>& medians = zmbench::RunMedians();
    state.counters["x_front"] = zmbench::Ratio(medians[Key("ListIdle", state.range(0), state.range(1))],
                                               medians[Key("FrontIdle", state.range(0), state.range(1))]);
}

void BM_ListFullFrame(benchmark::State& state)
{
    Frames(state, true, ZM_DRAW_TYPE_FULL, "ListFull");
    std::map<std::string, double>& medians = zmbench::RunMedians();
    state.counters["x_cairo"] = zmbench::Ratio(medians[Key("ListFull", state.range(0), state.range(1))],
                                               medians[Key("Cairo", state.range(0), 0)]);
}

#if defined(ZM_BENCH_HAVE_CAIRO)

int64_t Nanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A picture of the size: opaque (RGB24) with a pattern, or a skin (ARGB32) whose edge
// of two pixels fades out and whose inside is opaque.
cairo_surface_t* MakePicture(int32_t width, int32_t height, bool skin, uint32_t seed)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(skin ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t r = uint32_t(x * 255 / (width > 1 ? width - 1 : 1)) ^ (seed * 37u & 255u);
            const uint32_t g = uint32_t(y * 255 / (height > 1 ? height - 1 : 1));
            const uint32_t b = (seed * 91u + uint32_t(x + y)) & 255u;
            uint32_t alpha = 255;
            if (skin) {
                const int32_t edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
                alpha = edge >= 2 ? 255 : uint32_t(80 + edge * 80);
            }
            // Premultiplied, as cairo keeps them.
            row[x] = alpha << 24 | (r * alpha / 255) << 16 | (g * alpha / 255) << 8 | (b * alpha / 255);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

struct CPlacedPicture
{
    cairo_surface_t* m_pSurface;
    double m_X;
    double m_Y;
};

struct CFill
{
    double m_X, m_Y, m_Width, m_Height;
    double m_Red, m_Green, m_Blue;
};

struct CText
{
    std::vector<cairo_glyph_t> m_Glyphs;
    cairo_scaled_font_t* m_pFont;
    double m_Red, m_Green, m_Blue;
};

// The screen laid out once: what each frame draws, in order.
class CCairoListScreen
{
public:
    CCairoListScreen(int32_t width, int32_t height) : m_Width(width), m_Height(height)
    {
        const CWindowPoint origin = DesignPointInWindow(width, height, 0, 0);
        const CWindowPoint end = DesignPointInWindow(width, height, 1024, 768);
        m_Menu = {double(origin.m_X), double(origin.m_Y), double(end.m_X - origin.m_X), double(end.m_Y - origin.m_Y)};
        m_Scale = m_Menu.m_Width / 1024.0;
        if (FT_Init_FreeType(&m_Library) != 0 || FT_New_Face(m_Library, ZM_SAMPLE_FONT, 0, &m_Face) != 0)
            return;
        m_pFace = cairo_ft_font_face_create_for_ft_face(m_Face, 0);
        m_pText = NewFont(10.0);
        m_pHeading = NewFont(16.0);
        Build();
        m_Ready = true;
    }
    ~CCairoListScreen()
    {
        for (CPlacedPicture& picture : m_Pictures)
            cairo_surface_destroy(picture.m_pSurface);
        for (cairo_scaled_font_t* font : {m_pText, m_pHeading})
            if (font)
                cairo_scaled_font_destroy(font);
        if (m_pFace)
            cairo_font_face_destroy(m_pFace);
        if (m_Face)
            FT_Done_Face(m_Face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
    CCairoListScreen(const CCairoListScreen&) = delete;
    CCairoListScreen& operator=(const CCairoListScreen&) = delete;

    bool IsReady() const { return m_Ready; }

    // One frame into the game's buffer (32-bit, rows of width pixels).
    void Draw(uint8_t* buffer)
    {
        cairo_surface_t* target =
            cairo_image_surface_create_for_data(buffer, CAIRO_FORMAT_RGB24, m_Width, m_Height, m_Width * 4);
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The letterbox.
        if (m_Menu.m_X > 0) {
            cairo_rectangle(cr, 0, 0, m_Menu.m_X, m_Height);
            cairo_rectangle(cr, m_Menu.m_X + m_Menu.m_Width, 0, m_Width - m_Menu.m_X - m_Menu.m_Width, m_Height);
        }
        if (m_Menu.m_Y > 0) {
            cairo_rectangle(cr, 0, 0, m_Width, m_Menu.m_Y);
            cairo_rectangle(cr, 0, m_Menu.m_Y + m_Menu.m_Height, m_Width, m_Height - m_Menu.m_Y - m_Menu.m_Height);
        }
        cairo_fill(cr);
        size_t fill = 0;
        size_t text = 0;
        size_t picture = 0;
        for (const EStep step : m_Steps) {
            if (step == kPicture) {
                const CPlacedPicture& p = m_Pictures[picture++];
                const bool opaque = cairo_image_surface_get_format(p.m_pSurface) == CAIRO_FORMAT_RGB24;
                cairo_set_operator(cr, opaque ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
                cairo_set_source_surface(cr, p.m_pSurface, p.m_X, p.m_Y);
                cairo_rectangle(cr, p.m_X, p.m_Y, cairo_image_surface_get_width(p.m_pSurface),
                                cairo_image_surface_get_height(p.m_pSurface));
                cairo_fill(cr);
            } else if (step == kFill) {
                const CFill& f = m_Fills[fill++];
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_rgb(cr, f.m_Red, f.m_Green, f.m_Blue);
                cairo_rectangle(cr, f.m_X, f.m_Y, f.m_Width, f.m_Height);
                cairo_fill(cr);
            } else {
                const CText& t = m_Texts[text++];
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_scaled_font(cr, t.m_pFont);
                cairo_set_source_rgb(cr, t.m_Red, t.m_Green, t.m_Blue);
                cairo_show_glyphs(cr, t.m_Glyphs.data(), int(t.m_Glyphs.size()));
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(target);
    }

private:
    enum EStep
    {
        kPicture,
        kFill,
        kText,
    };
    struct CArea
    {
        double m_X, m_Y, m_Width, m_Height;
    };

    cairo_scaled_font_t* NewFont(double pixels)
    {
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, pixels * m_Scale, pixels * m_Scale);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_scaled_font_t* font = cairo_scaled_font_create(m_pFace, &size, &identity, options);
        cairo_font_options_destroy(options);
        return font;
    }
    // A design point, in the game's buffer.
    double X(double x) const { return m_Menu.m_X + x * m_Scale; }
    double Y(double y) const { return m_Menu.m_Y + y * m_Scale; }
    double S(double length) const { return length * m_Scale; }

    void Picture(double x, double y, double width, double height, bool skin)
    {
        const int32_t w = int32_t(S(width) + 0.5);
        const int32_t h = int32_t(S(height) + 0.5);
        m_Pictures.push_back({MakePicture(w > 0 ? w : 1, h > 0 ? h : 1, skin, uint32_t(m_Pictures.size())), X(x), Y(y)});
        m_Steps.push_back(kPicture);
    }
    void Fill(double x, double y, double width, double height, double r, double g, double b)
    {
        m_Fills.push_back({X(x), Y(y), S(width), S(height), r, g, b});
        m_Steps.push_back(kFill);
    }
    void Text(cairo_scaled_font_t* font, double x, double baseline, const char* utf8, double r, double g, double b)
    {
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        CText text{{}, font, r, g, b};
        if (cairo_scaled_font_text_to_glyphs(font, X(x), Y(baseline), utf8, -1, &glyphs, &count, nullptr, nullptr,
                                             nullptr) == CAIRO_STATUS_SUCCESS) {
            text.m_Glyphs.assign(glyphs, glyphs + count);
            cairo_glyph_free(glyphs);
        }
        m_Texts.push_back(text);
        m_Steps.push_back(kText);
    }
    // A skinned button with its caption (underlined for the page buttons).
    void Button(double x, double y, double width, double height, const char* caption, bool underlined)
    {
        Picture(x, y, width, height, true);
        Text(m_pText, x + 6, y + height - 6, caption, 0.9, 0.9, 1.0);
        if (underlined)
            Fill(x + 6, y + height - 4, width - 12, 1, 0.9, 0.9, 1.0);
    }
    // A box of the scroll bar: its texture, its four edges.
    void Box(double x, double y, double width, double height)
    {
        Picture(x, y, width, height, false);
        Fill(x, y, width, 1, 0.8, 0.8, 0.8);
        Fill(x, y, 1, height, 0.8, 0.8, 0.8);
        Fill(x, y + height - 1, width, 1, 0.2, 0.2, 0.2);
        Fill(x + width - 1, y, 1, height, 0.2, 0.2, 0.2);
    }

    void Build()
    {
        static const char* const kTitles[] = {"Bubble Harbour", "Garden Gems", "Lantern Logic", "Starfish Solitaire",
                                              "Comet Courier"};
        static const char* const kDescriptions[] = {
            "Pop bubbles across a sunny harbour.", "Grow a garden one gem at a time.",
            "Light every lantern on the path.", "Solitaire on the sea floor.",
            "Deliver parcels between the planets before the comets do."};
        static const char* const kFilters[] = {"All Games", "Puzzle", "Match Three", "Cards and Tiles",
                                               "Time Management"};
        static const double kFilterWidths[] = {72, 48, 88, 108, 130};
        Picture(0, 0, 1024, 768, false);
        Text(m_pHeading, 467, 40, "All our games", 0.95, 0.95, 0.95);
        // The filter list: its panel, then an entry every 40 pixels.
        Picture(30, 84, 220, 246, true);
        for (int i = 0; i < 5; ++i) {
            Picture(44, 113 + 40 * i, 16, 16, true);
            Button(62, 114 + 40 * i, kFilterWidths[i], 20, kFilters[i], false);
        }
        // The game list: five rows of 110 over a column 698 wide, the bar beside it.
        for (int r = 0; r < 5; ++r) {
            const double top = 84 + 110 * r;
            Fill(270, top, 698, 110, 1, 1, 1);
            Fill(270, top, 110, 110, 0.815, 0.815, 0.815);
            Fill(379, top, 1, 110, 0, 0, 0);
            Picture(275, top + 5, 100, 75, false);
            Text(m_pText, 393, top + 18, kTitles[r], 0.11, 0.13, 0.19);
            Text(m_pText, 393, top + 48, kDescriptions[r], 0.11, 0.13, 0.19);
            Button(800, top + 24, 100, 18, "Try it Now - Free!", false);
            Button(802, top + 62, 64, 18, "More Info...", false);
            Fill(270, top + 109, 698, 1, 0.6, 0.55, 0.2);
        }
        Fill(967, 84, 1, 550, 0.6, 0.55, 0.2);
        Picture(968, 104, 22, 510, false);
        Box(968, 84, 22, 20);
        Text(m_pText, 974, 99, "\u25b2", 0.2, 0.2, 0.2);
        Box(968, 614, 22, 20);
        Text(m_pText, 974, 629, "\u25bc", 0.2, 0.2, 0.2);
        Box(968, 104, 22, 200);
        Button(30, 716, 160, 22, "Front Page", true);
        Button(804, 716, 180, 22, "Back to the Game", true);
    }

    int32_t m_Width;
    int32_t m_Height;
    CArea m_Menu{};
    double m_Scale = 1.0;
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
    cairo_font_face_t* m_pFace = nullptr;
    cairo_scaled_font_t* m_pText = nullptr;
    cairo_scaled_font_t* m_pHeading = nullptr;
    std::vector<EStep> m_Steps;
    std::vector<CPlacedPicture> m_Pictures;
    std::vector<CFill> m_Fills;
    std::vector<CText> m_Texts;
    bool m_Ready = false;
};

void BM_ListScreen_Cairo(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = HeightOf(width);
    CCairoListScreen screen(width, height);
    if (!screen.IsReady()) {
        state.SkipWithError("the sample's font could not be opened");
        return;
    }
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 4);
    // The glyphs into cairo's cache, as the engine has its text laid out before.
    screen.Draw(buffer.data());
    CTimes times;
    for (auto _ : state) {
        const int64_t cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        const int64_t wall = Nanoseconds(CLOCK_MONOTONIC);
        screen.Draw(buffer.data());
        benchmark::ClobberMemory();
        times.Add(state, Nanoseconds(CLOCK_MONOTONIC) - wall, Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
    }
    times.Report(state);
    zmbench::RunMedians()[Key("Cairo", width, 0)] = times.MedianWall();
}

#endif

// Size after size: cairo first, then each case with the builds in turns.
const bool g_Registered = [] {
    for (const int64_t width : {1024, 1920}) {
#if defined(ZM_BENCH_HAVE_CAIRO)
        benchmark::RegisterBenchmark("BM_ListScreen_Cairo", BM_ListScreen_Cairo)
            ->ArgName("Width")
            ->Arg(width)
            ->Iterations(kFrames * 2)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
#endif
        const struct
        {
            const char* m_Name;
            void (*m_Function)(benchmark::State&);
        } cases[] = {{"BM_ListFullFrame", BM_ListFullFrame},
                     {"BM_FrontIdleFrame", BM_FrontIdleFrame},
                     {"BM_ListIdleFrame", BM_ListIdleFrame}};
        for (const auto& c : cases)
            for (const int64_t build : zmbench::Builds())
                benchmark::RegisterBenchmark(c.m_Name, c.m_Function)
                    ->ArgNames({"Width", "Build"})
                    ->Args({width, build})
                    ->Iterations(kFrames)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
