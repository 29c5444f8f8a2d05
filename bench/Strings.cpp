// CStr against std::string: copies, assignment, appending with and without Reserve
// (pieces and single characters, up to 32,768 appends), case-insensitive comparison,
// formatting, and the "UNICODE-HEX<" decoder over long text (one long run and many
// short runs; the peer is a plain hex decode into std::u16string).
#include "runtime/strings/Str.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

// Each benchmark times one string operation in the body of its state loop, with a CStr case next
// to a standard library peer that does the same work, so the two are read as pairs. Sources, and
// targets meant to be reused, are built before the loop and stay out of the timing. Each result
// goes to DoNotOptimize, which keeps the compiler from dropping the work. This shared text has 43
// characters, more than the usual std::string implementations hold inline, so that peer's copies
// pay for heap storage.
const char kText[] = "Resources/Skins/Blue/Properties.JWindowSkin";

void BM_CStr_Copy(benchmark::State& state)
{
    const CStr source(kText);
    for (auto _ : state) {
        CStr copy(source);
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_CStr_Copy);

void BM_StdString_Copy(benchmark::State& state)
{
    const std::string source(kText);
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdString_Copy);

void BM_CStr_AssignText(benchmark::State& state)
{
    CStr target;
    for (auto _ : state) {
        target = kText;
        benchmark::DoNotOptimize(target.GetText());
    }
}
BENCHMARK(BM_CStr_AssignText);

void BM_StdString_AssignText(benchmark::State& state)
{
    // Lives across iterations, so after the first assignment the buffer is large enough to be
    // reused; the copy benchmark builds a new string each time.
    std::string target;
    for (auto _ : state) {
        target = kText;
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_StdString_AssignText);

void BM_CStr_Append(benchmark::State& state)
{
    const unsigned pieces = unsigned(state.range(0));
    for (auto _ : state) {
        CStr s;
        for (unsigned i = 0; i < pieces; ++i)
            s.Append("word ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_Append)->Arg(8)->Arg(64)->Arg(512);

void BM_CStr_AppendReserved(benchmark::State& state)
{
    const unsigned pieces = unsigned(state.range(0));
    for (auto _ : state) {
        CStr s;
        // Five characters per piece: 32768 pieces reserve 163840.
        s.Reserve(pieces * 5);
        for (unsigned i = 0; i < pieces; ++i)
            s.Append("word ", 5);
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_AppendReserved)->Arg(8)->Arg(64)->Arg(512)->Arg(32768);

// Grows without a reserve, at the sizes of both CStr append cases.
void BM_StdString_Append(benchmark::State& state)
{
    const unsigned pieces = unsigned(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (unsigned i = 0; i < pieces; ++i)
            s.append("word ", 5);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdString_Append)->Arg(8)->Arg(64)->Arg(512)->Arg(32768);

void BM_CStr_AppendCharReserved(benchmark::State& state)
{
    const unsigned count = unsigned(state.range(0));
    for (auto _ : state) {
        CStr s;
        s.Reserve(count);
        // The mask cycles through 'a' to 'p': i = 15 gives 'p' and i = 16 gives 'a' again.
        for (unsigned i = 0; i < count; ++i)
            s += char('a' + (i & 15));
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_AppendCharReserved)->Arg(512)->Arg(32768);

void BM_StdString_AppendCharReserved(benchmark::State& state)
{
    const unsigned count = unsigned(state.range(0));
    for (auto _ : state) {
        std::string s;
        s.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            s += char('a' + (i & 15));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdString_AppendCharReserved)->Arg(512)->Arg(32768);

void BM_CStr_CompareNoCase(benchmark::State& state)
{
    const CStr a(kText);
    // Equal to kText except for case, so a comparison can't stop early at a difference and has to
    // cover all 43 characters.
    const CStr b("resources/skins/blue/properties.jwindowskiN");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNoCase(b));
}
BENCHMARK(BM_CStr_CompareNoCase);

void BM_Strcasecmp_CompareNoCase(benchmark::State& state)
{
    const std::string a(kText);
    const std::string b("resources/skins/blue/properties.jwindowskiN");
    for (auto _ : state)
        benchmark::DoNotOptimize(strcasecmp(a.c_str(), b.c_str()));
}
BENCHMARK(BM_Strcasecmp_CompareNoCase);

void BM_CStr_Format(benchmark::State& state)
{
    CStr s;
    int i = 0;
    for (auto _ : state) {
        // The rising number makes each result differ from the last: "Cache/1.frm16", then
        // "Cache/2.frm16".
        s.Format("%s/%d.%s", "Cache", ++i, "frm16");
        benchmark::DoNotOptimize(s.GetText());
    }
}
BENCHMARK(BM_CStr_Format);

void BM_Snprintf_StdString(benchmark::State& state)
{
    std::string s;
    int i = 0;
    for (auto _ : state) {
        char buffer[64];
        const int n = std::snprintf(buffer, sizeof buffer, "%s/%d.%s", "Cache", ++i, "frm16");
        // n is the length snprintf needed, not what it stored, so this holds only while the text
        // fits. The longest positive int gives 6 + 10 + 6 = 22 characters, well below 64.
        s.assign(buffer, size_t(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Snprintf_StdString);

// One run of n bytes: "UNICODE-HEX<", digits of U+25B2 repeated, ">".
std::string OneLongRun(size_t bytes)
{
    std::string text = "UNICODE-HEX<";
    // Leaves room for four digits and the closing ">". For 16384 bytes, 4092 groups fit and the
    // text ends at 12 + 16368 + 1 = 16381 bytes.
    while (text.size() + 5 <= bytes)
        text += "B225";
    text += ">";
    return text;
}

// Short runs between words: "word UNICODE-HEX<4100B225> " repeated to n bytes.
std::string ManyShortRuns(size_t bytes)
{
    std::string text;
    // The piece is 27 bytes long and only whole pieces are added: 16384 bytes hold 606 of them,
    // 16362 bytes. Below 27 the text is empty.
    while (text.size() + 27 <= bytes)
        text += "word UNICODE-HEX<4100B225> ";
    return text;
}

void DecodeText(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        // Decoding changes the string in place, so each iteration needs a fresh encoded one; its
        // construction is part of the measured time.
        CStr s(text.c_str());
        s.DecodeNarrowText();
        benchmark::DoNotOptimize(s.GetText());
    }
    // Counts encoded input bytes, not decoded output.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_CStr_DecodeOneLongRun(benchmark::State& state) { DecodeText(state, OneLongRun(size_t(state.range(0)))); }
// Sizes grow tenfold, so a decoder with linear cost keeps its bytes per second roughly level.
BENCHMARK(BM_CStr_DecodeOneLongRun)->Arg(16 << 10)->Arg(160 << 10)->Arg(1600 << 10)->Unit(benchmark::kMillisecond);

void BM_CStr_DecodeManyShortRuns(benchmark::State& state) { DecodeText(state, ManyShortRuns(size_t(state.range(0)))); }
BENCHMARK(BM_CStr_DecodeManyShortRuns)->Arg(16 << 10)->Arg(160 << 10)->Arg(1600 << 10)->Unit(benchmark::kMillisecond);

// Peer: the digits of one long run decoded into std::u16string, nothing else.
void BM_StdU16String_HexDecode(benchmark::State& state)
{
    const std::string text = OneLongRun(size_t(state.range(0)));
    // Accepts digits and uppercase A to F only, which is all OneLongRun writes.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (auto _ : state) {
        std::u16string out;
        out.reserve(text.size() / 4);
        // Starts after the 12-character "UNICODE-HEX<". The strict comparison keeps the final ">"
        // out of the last group.
        for (size_t i = 12; i + 4 < text.size(); i += 4) {
            const unsigned low = unsigned(nibble(text[i]) << 4 | nibble(text[i + 1]));
            const unsigned high = unsigned(nibble(text[i + 2]) << 4 | nibble(text[i + 3]));
            // The low byte comes first in the text: "B225" gives low 0xB2 and high 0x25, joined as
            // 0x25B2.
            out += char16_t(low | high << 8);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StdU16String_HexDecode)->Arg(16 << 10)->Arg(160 << 10)->Arg(1600 << 10)->Unit(benchmark::kMillisecond);

} // namespace
