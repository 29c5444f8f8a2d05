// The modules a game loads with dlopen keep their thread-locals in the loader's spare
// static TLS (initial-exec, marked DF_STATIC_TLS). A dynamic TLS block, made with
// malloc on a thread's first access, is what LeakSanitizer's end-of-process scan
// (gcc 12) misreads and crashes on.

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, which the test below reports with the path.
std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T> bool ReadAt(const std::vector<char>& bytes, uint64_t offset, T& out)
{
    // The offset is checked first so that the subtraction cannot wrap; offset + sizeof(T) could
    // overflow for a damaged header. With 100 bytes and offset 96, an 8-byte read fails because
    // only 4 remain.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

struct CTlsLayout
{
    // Set last, after the whole walk has succeeded. The other two flags mean nothing while it is
    // false.
    bool m_Read = false;
    bool m_HasTls = false;
    bool m_StaticTls = false;
};

// Goes from the ELF header to the program headers, noting a TLS segment on the way, and then
// through the dynamic section for the static TLS flag.
CTlsLayout ReadTlsLayout(const std::vector<char>& bytes)
{
    CTlsLayout layout;
    Elf64_Ehdr header;
    // The entry size must match because the loop below steps by sizeof(Elf64_Phdr).
    if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return layout;
    const Elf64_Phdr* dynamic = nullptr;
    // Sized once and never grown, so the pointer kept in dynamic stays valid.
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (uint16_t i = 0; i < header.e_phnum; ++i) {
        if (!ReadAt(bytes, header.e_phoff + uint64_t(i) * sizeof(Elf64_Phdr), segments[i]))
            return layout;
        if (segments[i].p_type == PT_TLS)
            layout.m_HasTls = true;
        if (segments[i].p_type == PT_DYNAMIC)
            dynamic = &segments[i];
    }
    if (!dynamic)
        return layout;
    // Stops before an incomplete entry: with 40 bytes and 16-byte entries it reads at 0 and 16,
    // but not at 32.
    for (uint64_t at = dynamic->p_offset; at + sizeof(Elf64_Dyn) <= dynamic->p_offset + dynamic->p_filesz;
         at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!ReadAt(bytes, at, entry))
            return layout;
        // DT_NULL ends the list even if the segment has room after it.
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_STATIC_TLS))
            layout.m_StaticTls = true;
    }
    layout.m_Read = true;
    return layout;
}

class LoadedModule : public ::testing::TestWithParam<const char*>
{
};

TEST_P(LoadedModule, KeepsItsThreadLocalsInStaticTls)
{
    const std::string path = std::string(ZM_BINARY_DIR) + "/lib/" + GetParam();
    const std::vector<char> bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const CTlsLayout layout = ReadTlsLayout(bytes);
    ASSERT_TRUE(layout.m_Read) << path << " is no 64-bit ELF file with a dynamic section";
    // A module without thread-locals passes, as it needs no flag.
    if (layout.m_HasTls) {
        EXPECT_TRUE(layout.m_StaticTls) << path << " has thread-locals in dynamic TLS: declare them "
                                        << "[[gnu::tls_model(\"initial-exec\")]]";
    }
}

INSTANTIATE_TEST_SUITE_P(DlopenedModules, LoadedModule,
                         ::testing::Values("libZelmorantMolvix.so", "libZelmorantMolvixInternet.so"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain the '.' of the file names.
                             return info.index == 0 ? std::string("Library") : std::string("HttpModule");
                         });

} // namespace
