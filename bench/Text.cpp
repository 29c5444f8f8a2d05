// Fonts and text at the display depth of a menu session (16 bits), with DejaVu Sans as
// the font: the first use of the 95 printable ASCII glyphs at three point sizes (a new
// font each time, so FreeType starts, opens the face, renders, converts and encodes
// every glyph), and a 2 KB paragraph wrapped and measured with the layout cache
// missing (another string object each time) and hitting (the same one), wrapped into a
// string, and drawn word-wrapped into a 640 x 480 frame. The cache hit is the limit a
// measuring call can reach. Long texts of 100 KB and 1 MB, one word without a space and
// ordinary words, are measured and wrapped: the time per byte stays the same when the
// text grows tenfold.
#include "bench/FontFolder.h"
#include "graphics/frames/Frame.h"
#include "graphics/text/Font.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

CBenchFontFolder& Fonts()
{
    static CBenchFontFolder s_Folder("zm-bench-text");
    return s_Folder;
}

// At least size bytes of words of 1 to 11 letters, with a comma or full stop now and
// then, or of letters alone: one word.
CStr MakeText(size_t size, bool words)
{
    std::mt19937 random(5);
    std::string text;
    while (text.size() < size) {
        const int letters = 1 + int(random() % 11);
        for (int i = 0; i < letters; ++i)
            text += char((i == 0 && random() % 5 == 0 ? 'A' : 'a') + random() % 26);
        const uint32_t mark = random() % 12;
        if (words)
            text += mark == 0 ? ", " : mark == 1 ? ". " : " ";
    }
    return CStr(text.c_str());
}

// About 2 KB of words.
const CStr& Paragraph()
{
    static const CStr s_Text = MakeText(2048, true);
    return s_Text;
}

constexpr CTextLayoutParams kLayout{600, 2, kJustifyLeft, 20, 0, kJustifyLeft, 0, 0};

void PrepareFont(CFont& font, float pointSize)
{
    Fonts();
    font.SetFontFamily(0);
    font.SetPointSize(pointSize);
}

void BM_GlyphFirstUse(benchmark::State& state)
{
    const float pointSize = float(state.range(0));
    for (auto _ : state) {
        CFont font;
        PrepareFont(font, pointSize);
        for (uint32_t code = 32; code < 127; ++code)
            benchmark::DoNotOptimize(font.GetGlyph(code));
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(state.iterations()) * 95, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphFirstUse)->Arg(12)->Arg(18)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_LayoutCacheMiss(benchmark::State& state)
{
    CFont font;
    PrepareFont(font, 12);
    // Two string objects taken in turn: each call sees another identity.
    const CStr texts[2] = {Paragraph(), Paragraph()};
    font.GetLayoutHeight(texts[0], kLayout);
    uint32_t turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.GetLayoutHeight(texts[++turn & 1], kLayout));
    state.SetBytesProcessed(int64_t(state.iterations()) * Paragraph().GetLength());
}
BENCHMARK(BM_LayoutCacheMiss)->Unit(benchmark::kMicrosecond);

void BM_LayoutCacheHit(benchmark::State& state)
{
    CFont font;
    PrepareFont(font, 12);
    const CStr& text = Paragraph();
    font.GetLayoutHeight(text, kLayout);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.GetLayoutWidth(text, kLayout));
}
BENCHMARK(BM_LayoutCacheHit);

void BM_WrapToString(benchmark::State& state)
{
    CFont font;
    PrepareFont(font, 12);
    font.WrapToString(Paragraph(), 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.WrapToString(Paragraph(), 600));
    state.SetBytesProcessed(int64_t(state.iterations()) * Paragraph().GetLength());
}
BENCHMARK(BM_WrapToString)->Unit(benchmark::kMicrosecond);

void BM_DrawWrapped(benchmark::State& state)
{
    CFont font;
    PrepareFont(font, 12);
    CFrame frame;
    frame.Create(640, 480, 16);
    font.DrawWrapped(&frame, 20, 20, Paragraph(), kLayout);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.DrawWrapped(&frame, 20, 20, Paragraph(), kLayout));
    state.SetBytesProcessed(int64_t(state.iterations()) * Paragraph().GetLength());
}
BENCHMARK(BM_DrawWrapped)->Unit(benchmark::kMicrosecond);

// Arguments: the size in bytes, and 1 for words or 0 for one word. Two string objects
// taken in turn miss the layout cache.
void BM_LayOutLongText(benchmark::State& state)
{
    CFont font;
    PrepareFont(font, 12);
    const CStr text = MakeText(size_t(state.range(0)), state.range(1) != 0);
    const CStr texts[2] = {text, text};
    uint32_t turn = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.GetLayoutHeight(texts[++turn & 1], kLayout));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_LayOutLongText)
    ->ArgNames({"bytes", "words"})
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_WrapLongText(benchmark::State& state)
{
    CFont font;
    PrepareFont(font, 12);
    const CStr text = MakeText(size_t(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.WrapToString(text, 600));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_WrapLongText)
    ->ArgNames({"bytes", "words"})
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
