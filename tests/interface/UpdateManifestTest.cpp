/*
 * Checks the text form of update manifests and the cryptography around it. One good manifest,
 * kGood, is parsed, looked up and written back byte for byte; the refused cases are that same text
 * with mostly a single spot altered, so a failure points at one rule. The signature tests sign
 * kGood with a key made on the spot and verify it against the right key, another key and changed
 * text. The last test compares hashing in pieces with hashing at once.
 */
#include "interface/UpdateManifest.h"
#include "interface/UpdateSignature.h"
#include "tests/support/SignedRelease.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"; // of "hello"
// The first file's size and digest are those of "hello". The second pairs size 0 with the same
// digest, which parsing accepts because it looks at the text alone and not at file contents.
const std::string kGood = "ZelmorantMolvix manifest 1\nDataSet Molvix\nVersion 5\n"
                          "File 5 " + kDigest + " libZelmorantMolvix.so\n"
                          "File 0 " + kDigest + " Molvix.dat\n";

bool Parses(const std::string& text)
{
    auto manifest = std::make_unique<CUpdateManifest>();
    return ParseUpdateManifest(text.data(), text.size(), *manifest);
}

TEST(UpdateManifest, ReadsAndWritesTheSameText)
{
    auto manifest = std::make_unique<CUpdateManifest>();
    ASSERT_TRUE(ParseUpdateManifest(kGood.data(), kGood.size(), *manifest));
    EXPECT_STREQ(manifest->m_DataSet, "Molvix");
    EXPECT_EQ(manifest->m_Version, 5);
    ASSERT_EQ(manifest->m_FileCount, 2u);
    // The lookup ignores case: the manifest spells the name libZelmorantMolvix.so.
    const CUpdateManifestFile* library = manifest->Find("LIBZELMORANTMOLVIX.SO");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->m_Size, 5u);
    uint8_t digest[kSha256Bytes];
    Sha256("hello", 5, digest);
    EXPECT_TRUE(MatchesUpdateFile(*library, 5, digest));
    EXPECT_FALSE(MatchesUpdateFile(*library, 6, digest));
    std::string text(kMaxUpdateManifestBytes + 1, '\0');
    // FormatUpdateManifest returns the length it wrote, and cutting the buffer to it lets the
    // comparison cover the whole text, the last line feed included.
    text.resize(FormatUpdateManifest(*manifest, text.data(), text.size()));
    EXPECT_EQ(text, kGood);
}

struct CTextCase
{
    const char* m_Name;
    std::string m_Text;
};

class RefusedManifest : public ::testing::TestWithParam<CTextCase>
{
};

TEST_P(RefusedManifest, IsNoManifest) { EXPECT_FALSE(Parses(GetParam().m_Text)); }

// Alters the first place where the text occurs, so replacing kDigest touches just the first file
// line. The text must occur in kGood: otherwise find gives npos and replace throws
// std::out_of_range.
std::string Replaced(const std::string& what, const std::string& with)
{
    std::string text = kGood;
    text.replace(text.find(what), what.size(), with);
    return text;
}

// Built from kDigest, which must stay defined above it: globals of one source file are initialised
// in the order of their definitions.
const std::string kFileLine = "File 1 " + kDigest + " ";

// The strings with a NUL are given their length, since construction from a plain literal would
// stop at the NUL: "Molvix.dat" is 10 characters, plus the NUL and the x makes 12. 2147483648 is
// one more than a signed 32-bit number holds. The names become parts of test names, so they must
// be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedManifest,
    ::testing::Values(
        CTextCase{"Empty", ""},
        CTextCase{"AnotherHeader", Replaced("manifest 1", "manifest 2")},
        CTextCase{"CarriageReturns", Replaced("Version 5\n", "Version 5\r\n")},
        CTextCase{"ABlankLine", Replaced("Version 5\n", "Version 5\n\n")},
        CTextCase{"NoLastLineFeed", kGood.substr(0, kGood.size() - 1)},
        CTextCase{"NoFile", "ZelmorantMolvix manifest 1\nDataSet Molvix\nVersion 5\n"},
        CTextCase{"ALeadingZero", Replaced("Version 5", "Version 05")},
        CTextCase{"APlusSign", Replaced("Version 5", "Version +5")},
        CTextCase{"MinusZero", Replaced("Version 5", "Version -0")},
        CTextCase{"AVersionBeyond32Bits", Replaced("Version 5", "Version 2147483648")},
        CTextCase{"ASizeOf2GiB", Replaced("File 5 ", "File 2147483648 ")},
        CTextCase{"UpperCaseHex", Replaced(kDigest, "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824")},
        CTextCase{"AShortDigest", Replaced(kDigest + " lib", kDigest.substr(1) + " lib")},
        CTextCase{"TwoBlanks", Replaced("Version 5", "Version  5")},
        CTextCase{"ADataSetWithAPoint", Replaced("DataSet Molvix", "DataSet Mol.vix")},
        CTextCase{"ANameWithAFolder", Replaced("Molvix.dat", "Resources/Molvix.dat")},
        CTextCase{"ANameWithABackslash", Replaced("Molvix.dat", "..\\Molvix.dat")},
        CTextCase{"AHiddenName", Replaced("Molvix.dat", ".Molvix.dat")},
        CTextCase{"ANameEndingInABlank", Replaced("Molvix.dat", "Molvix.dat ")},
        CTextCase{"AControlCharacter", Replaced("Molvix.dat", "Molvix\t.dat")},
        CTextCase{"ANulInsideAName", Replaced("Molvix.dat", std::string("Molvix.dat\0x", 12))},
        CTextCase{"ANulInsideTheDataSet", Replaced("DataSet Molvix", std::string("DataSet Molvix\0x", 16))},
        CTextCase{"TheSameNameInAnotherCase", Replaced("Molvix.dat", "LIBZELMORANTMOLVIX.SO")},
        CTextCase{"AnUnknownLine", kGood + "Extra line\n"}),
    [](const ::testing::TestParamInfo<CTextCase>& info) { return std::string(info.param.m_Name); });

TEST(UpdateManifest, TakesTheWholeVersionRangeAndNamesWithBlanks)
{
    EXPECT_TRUE(Parses(Replaced("Version 5", "Version -2147483648")));
    EXPECT_TRUE(Parses(Replaced("Version 5", "Version 2147483647")));
    EXPECT_TRUE(Parses(Replaced("Molvix.dat", "Molvix Data.dat")));
}

TEST(UpdateManifest, HoldsAtMostSixtyFourFiles)
{
    std::string text = "ZelmorantMolvix manifest 1\nDataSet Molvix\nVersion 1\n";
    // The names f0 to f63 all differ, because a repeated name would be refused for that reason and
    // hide the limit on the count.
    for (int i = 0; i < 64; ++i)
        text += kFileLine + "f" + std::to_string(i) + "\n";
    EXPECT_TRUE(Parses(text));
    EXPECT_FALSE(Parses(text + kFileLine + "one-more\n"));
}

TEST(UpdateSignature, VerifiesOnlyTheSignedBytesWithTheirKey)
{
    const CTestSigningKey key;
    const CTestSigningKey other;
    const std::string signature = SignatureText(key, kGood);
    uint8_t bytes[kUpdateSignatureBytes];
    ASSERT_TRUE(ParseUpdateHexText(signature.data(), signature.size(), bytes, kUpdateSignatureBytes));
    EXPECT_TRUE(VerifyUpdateSignature(kGood.data(), kGood.size(), bytes, key.m_Public));
    EXPECT_FALSE(VerifyUpdateSignature(kGood.data(), kGood.size(), bytes, other.m_Public));
    const std::string changed = Replaced("Version 5", "Version 6");
    EXPECT_FALSE(VerifyUpdateSignature(changed.data(), changed.size(), bytes, key.m_Public));
    // The signature text ends in a line feed. Two characters less lose the last hex digit as well
    // and are refused; one character less loses just the line feed and is accepted.
    EXPECT_FALSE(ParseUpdateHexText(signature.data(), signature.size() - 2, bytes, kUpdateSignatureBytes));
    EXPECT_TRUE(ParseUpdateHexText(signature.data(), signature.size() - 1, bytes, kUpdateSignatureBytes))
        << "the line feed may be missing";
}

TEST(UpdateSignature, DigestsInPiecesEqualTheWhole)
{
    uint8_t whole[kSha256Bytes], pieces[kSha256Bytes];
    Sha256("hello world", 11, whole);
    CSha256 hash;
    hash.Update("hello", 5);
    hash.Update(" ", 1);
    hash.Update("world", 5);
    hash.Finish(pieces);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), kSha256Bytes), std::string(reinterpret_cast<char*>(pieces), kSha256Bytes));
}

} // namespace
