/*
 * Checks the table that serves as palette, remap and inverse colour map, where the kind decides
 * both the number of bytes and how Lookup reads them. A palette is searched for the nearest colour
 * within a range of entries, while an inverse map is indexed by the packed colour and yields a
 * palette index. Building an inverse map also records the palette it maps into, and a map filled
 * on demand searches that palette later, so the palette must outlive such use. The last tests
 * cover remaps that scale lightness and a palette split into channels.
 */
#include "graphics/frames/ColorTable.h"

#include "blit/PixelPacking.h"
#include "graphics/frames/Color.h"
#include "tests/graphics/PaletteFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ColorTable, KindsHaveTheirSizes)
{
    // Indexed by kind. 768 is 256 entries of three bytes; the 555 and 565 maps take one byte for
    // each packed value, 32768 and 65536.
    const uint32_t sizes[] = {0, 768, 256, 1024, 65536, 32768, 32768, 65536, 0};
    for (int32_t kind = 0; kind < 9; ++kind)
        EXPECT_EQ(CColorTable::GetKindSize(kind), sizes[kind]) << kind;
    EXPECT_EQ(CColorTable::GetKindSize(-1), 0u);
}

TEST(ColorTable, ANewTableCountsItsBytes)
{
    CColorTable table;
    EXPECT_FALSE(table.HasData());
    EXPECT_EQ(table.GetKind(), 0);

    table.SetKind(CColorTable::kKindRemap);
    ASSERT_TRUE(table.HasData());
    // New data counts upwards, which makes a fresh remap the identity.
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(table.GetData()[i], i);
    table.GetData()[5] = 99;
    // Setting the kind a table already has must leave its bytes alone, so 99 survives.
    table.SetKind(CColorTable::kKindRemap);
    EXPECT_EQ(table.GetData()[5], 99);

    // The count wraps after 255, so byte 258, where entry 86 starts (86 * 3), holds 2.
    table.SetKind(CColorTable::kKindPalette);
    uint8_t r, g, b;
    table.GetPaletteEntry(86, r, g, b);
    // Bytes 258, 259, 260 hold 2, 3, 4: blue, green, red.
    EXPECT_EQ(b, 2);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(r, 4);

    table.SetKind(CColorTable::kKindNone);
    EXPECT_FALSE(table.HasData());
    table.SetKind(CColorTable::kKindBlend);
    // Free drops the bytes but keeps the kind, whereas setting kKindNone drops both.
    table.Free();
    EXPECT_FALSE(table.HasData());
    EXPECT_EQ(table.GetKind(), CColorTable::kKindBlend);
}

TEST(ColorTable, CopyFromTakesKindAndBytesButNotTheMappedPalette)
{
    CColorTable palette;
    FillRandomPalette(palette, 3);
    CColorTable map;
    map.BuildRgb565InverseMap(palette);

    CColorTable copy;
    copy.CopyFrom(map);
    EXPECT_EQ(copy.GetKind(), CColorTable::kKindRgb565Map);
    EXPECT_EQ(std::memcmp(copy.GetData(), map.GetData(), 65536), 0);
    EXPECT_EQ(copy.GetMappedPalette(), nullptr);
    EXPECT_EQ(map.GetMappedPalette(), &palette);

    const CColorTable empty;
    // A source without data changes nothing: the copy keeps its kind and its bytes.
    copy.CopyFrom(empty);
    EXPECT_EQ(copy.GetKind(), CColorTable::kKindRgb565Map);
    // Copying a table onto itself must not release the bytes before they are read.
    copy.CopyFrom(copy);
    EXPECT_TRUE(copy.HasData());
}

TEST(ColorTable, EntriesOutsideTheDataReadBlack)
{
    CColorTable table;
    // Starting from 1 shows that the call writes black instead of leaving its outputs alone.
    uint8_t r = 1, g = 1, b = 1;
    table.GetPaletteEntry(0, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    table.SetPaletteEntry(0, 9, 9, 9);
    EXPECT_FALSE(table.HasData());

    // Entry access is bounded by the byte count and not by the kind: 256 bytes hold entries 0 to
    // 84, the last in bytes 252 to 254.
    table.SetKind(CColorTable::kKindRemap);
    table.SetPaletteEntry(84, 10, 20, 30);
    table.GetPaletteEntry(84, r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    // Entry 85 would end at byte 257 of 256.
    table.SetPaletteEntry(85, 10, 20, 30);
    table.GetPaletteEntry(85, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    table.GetPaletteEntry(-1, r, g, b);
    EXPECT_EQ(r + g + b, 0);
}

TEST(ColorTable, NearestColourTakesTheFirstOfEqualDistances)
{
    CColorTable palette;
    FillGreyPalette(palette);
    palette.SetPaletteEntry(10, 100, 100, 100);
    palette.SetPaletteEntry(20, 100, 100, 100);
    EXPECT_EQ(palette.Lookup(100, 100, 100, 0, 256), 10);
    EXPECT_EQ(palette.Lookup(100, 100, 100, 11, 256), 20);
    // The range starts at its first index and stops before its last. From 21 on both planted
    // entries are passed over, and grey 100 is found at its own place.
    EXPECT_EQ(palette.Lookup(100, 100, 100, 21, 256), 100);
    // Equal distances from 1 and 3 away: the lower entry.
    palette.SetPaletteEntry(30, 50, 50, 50);
    palette.SetPaletteEntry(31, 52, 52, 52);
    EXPECT_EQ(palette.Lookup(51, 51, 51, 30, 32), 30);
    // Green weighs most: black is nearer an entry 5 away in red than one 5 away in green.
    CColorTable weighted;
    weighted.SetKind(CColorTable::kKindPalette);
    weighted.SetPaletteEntry(0, 0, 5, 0);
    weighted.SetPaletteEntry(1, 5, 0, 0);
    EXPECT_EQ(weighted.Lookup(0, 0, 0, 0, 2), 1);
    // An empty range yields 0.
    EXPECT_EQ(weighted.Lookup(0, 0, 0, 0, 0), 0);
}

TEST(ColorTable, InverseMapsLookUpThePackedValue)
{
    CColorTable table;
    EXPECT_EQ(table.Lookup(1, 2, 3, 0, 256), 0);

    table.SetKind(CColorTable::kKindRgb555Map);
    // Clears the counting fill, so that only the planted entry can give a non-zero answer.
    std::memset(table.GetData(), 0, 32768);
    table.GetData()[Rgb555Index(200, 100, 50)] = 42;
    EXPECT_EQ(table.Lookup(200, 100, 50, 0, 0), 42);
    // Five bits a channel are kept: 200 and 201 both give 25, 100 and 101 give 12, 50 and 49 give
    // 6, so both colours share one slot. The empty range 0, 0 does not matter to a map.
    EXPECT_EQ(table.Lookup(201, 101, 49, 0, 0), 42);

    table.SetKind(CColorTable::kKindRgb565Map);
    std::memset(table.GetData(), 0, 65536);
    table.GetData()[Rgb565Index(200, 100, 50)] = 43;
    EXPECT_EQ(table.Lookup(200, 100, 50, 0, 0), 43);

    table.SetKind(CColorTable::kKindStorage);
    EXPECT_EQ(table.Lookup(200, 100, 50, 0, 256), 0);
}

TEST(ColorTable, OnDemandEntriesAreComputedOnceInTheMappedPalette)
{
    CColorTable palette;
    FillGreyPalette(palette);
    palette.SetPaletteEntry(0, 200, 100, 48);
    palette.SetPaletteEntry(255, 200, 100, 48);
    palette.SetPaletteEntry(77, 190, 110, 40);

    CColorTable table;
    table.SetKind(CColorTable::kKindRgb555OnDemand);
    std::memset(table.GetData(), 0, 32768);
    // No mapped-into palette: nothing to compute.
    EXPECT_EQ(table.Lookup(200, 100, 48, 0, 0), 0);

    // Called only to record the palette, which survives the change of kind on the next line.
    table.BuildRgb565InverseMap(palette);
    table.SetKind(CColorTable::kKindRgb555OnDemand);
    // Zero means not yet computed, so the bytes must be cleared before the first lookup.
    std::memset(table.GetData(), 0, 32768);
    // Entries 0 and 255 are not searched.
    EXPECT_EQ(table.Lookup(200, 100, 48, 0, 0), 77);
    EXPECT_EQ(table.GetData()[Rgb555Index(200, 100, 48)], 77);
    // A planted 5 shows that the second lookup takes the stored byte; a new search would give 77
    // again.
    table.GetData()[Rgb555Index(200, 100, 48)] = 5;
    EXPECT_EQ(table.Lookup(200, 100, 48, 0, 0), 5);
}

TEST(ColorTable, Rgb565InverseMapMatchesTheNearestColourOfEveryValue)
{
    CColorTable palette;
    FillRandomPalette(palette, 21);
    CColorTable map;
    map.BuildRgb565InverseMap(palette);
    ASSERT_EQ(map.GetKind(), CColorTable::kKindRgb565Map);
    // A slot stands for the colour with its dropped low bits at zero. For k = 2100 the fields are
    // 1, 1 and 20, which gives red 8, green 4 and blue 160.
    for (uint32_t k = 0; k < 65536; k += 7)
        ASSERT_EQ(map.GetData()[k], palette.Lookup(int((k >> 11) * 8), int(((k >> 5) & 63) * 4), int((k & 31) * 8), 0, 256))
            << k;
    // A map into an empty palette: every colour is nearest black entry 0.
    const CColorTable empty;
    map.BuildRgb565InverseMap(empty);
    for (uint32_t k = 0; k < 65536; k += 101)
        EXPECT_EQ(map.GetData()[k], 0);
}

TEST(ColorTable, LightnessRemapScalesTheLightness)
{
    CColorTable greys;
    FillGreyPalette(greys);
    CColorTable remap;
    // Factor 64 halves the lightness, so 100 maps to 50 and 202 to 101. Entries 0 and 255 lie
    // outside 1 to 254 and map to themselves. With no target palette the source itself is
    // searched.
    remap.BuildLightnessRemap(greys, 64, 1, 255, 0, 256, nullptr);
    ASSERT_EQ(remap.GetKind(), CColorTable::kKindRemap);
    EXPECT_EQ(remap.GetData()[0], 0);
    EXPECT_EQ(remap.GetData()[255], 255);
    EXPECT_EQ(remap.GetData()[100], 50);
    EXPECT_EQ(remap.GetData()[202], 101);
    // Doubling takes 200 past white, where it stops at 255.
    remap.BuildLightnessRemap(greys, 256, 1, 255, 0, 256, nullptr);
    EXPECT_EQ(remap.GetData()[50], 100);
    EXPECT_EQ(remap.GetData()[200], 255);

    // Factor 128 is the identity; outside first .. last - 1 too, even over old data.
    remap.GetData()[3] = 9;
    // Entry 50 still held 100 from the doubling and must return to 50, so a build rewrites the
    // entries outside its range as well.
    remap.BuildLightnessRemap(greys, 128, 2, 10, 0, 256, nullptr);
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(remap.GetData()[i], i);

    // Searched in the target, within its range: pure red halved is (128, 0, 0).
    CColorTable reds;
    FillPalette(reds, [](int i, int& r, int& g, int& b) {
        r = i;
        g = b = 0;
    });
    CColorTable source;
    FillGreyPalette(source);
    source.SetPaletteEntry(40, 255, 0, 0);
    remap.BuildLightnessRemap(source, 64, 40, 41, 0, 256, &reds);
    EXPECT_EQ(remap.GetData()[40], 128);
    // With the search ending before 100, the nearest red to 128 is entry 99.
    remap.BuildLightnessRemap(source, 64, 40, 41, 0, 100, &reds);
    EXPECT_EQ(remap.GetData()[40], 99);
}

TEST(PaletteChannels, MissingEntriesAreBlack)
{
    const CColorTable empty;
    const CPaletteChannels channels(empty);
    EXPECT_EQ(channels.m_Red[17] + channels.m_Green[17] + channels.m_Blue[17], 0);
    // All entries are equally far from white, so the first one searched wins.
    EXPECT_EQ(channels.FindNearest(255, 255, 255, 5, 256), 5);
    // A range whose end lies before its start yields 0 and reads no entry.
    EXPECT_EQ(channels.FindNearest(255, 255, 255, 300, -4), 0);
}

} // namespace
