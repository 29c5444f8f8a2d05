/*
 * Gives the resource-library tests their item objects and their files. The record classes are
 * registered by name, so the text of a file can choose which one is made, and they report their
 * loading and freeing to one shared log. A record with Needs set asks the library in
 * LibraryOfNeeds for that item while it is still loading, which lets a test nest loads or build a
 * loop. The log and that pointer are statics that outlast a test, so the fixture clears both
 * before each one, together with the state of the file system.
 */
#pragma once

// Item classes and a data-root fixture for the resource-library tests: a data root in
// a temporary folder, loose files below it, and zip archives mounted at "/".

#include "objects/classes/ClassRegistry.h"
#include "objects/libraries/LibraryItemState.h"
#include "objects/libraries/ResourceLibrary.h"
#include "objects/libraries/ResourceLibraryRegistry.h"
#include "objects/properties/PropertyDeclarer.h"
#include "runtime/files/ArchiveMountTable.h"
#include "runtime/files/FileSystem.h"
#include "runtime/files/OpenFlags.h"

#include "tests/runtime/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// What the item objects did, in order: "load <title>", "free <title>".
inline std::vector<std::string>& ItemLog()
{
    // A static in an inline function is one object for the whole program, so the test files and
    // the item classes share this log.
    static std::vector<std::string> s_Log;
    return s_Log;
}

// The library whose items an item asks for from its EndLoad ("Needs").
inline CResourceLibraryBase*& LibraryOfNeeds()
{
    // While this is null, EndLoad ignores the Needs of a record.
    static CResourceLibraryBase* s_pLibrary = nullptr;
    return s_pLibrary;
}

class CLibTestRecord : public CObject
{
    ZM_DECLARE_CLASS(CLibTestRecord);

public:
    // The members get their defaults from DeclareProperties; m_Count, for one, starts at 3.
    CLibTestRecord() { InitDeclaredProperties(); }
    ~CLibTestRecord() override
    {
        // Logged first, because the title is one of the properties released on the next line.
        ItemLog().push_back("free " + std::string(m_Title.GetText()));
        ReleaseDeclaredProperties();
    }

    void EndLoad(CReferenceReceiver* receiver) override
    {
        CObject::EndLoad(receiver);
        // Logged before the needed item is fetched, so nested loads appear from the outside in:
        // "load Outer", then "load Inner".
        ItemLog().push_back("load " + std::string(m_Title.GetText()));
        if (m_Needs.IsNotEmpty() && LibraryOfNeeds())
            LibraryOfNeeds()->GetItemObject(LibraryOfNeeds()->Find(m_Needs.GetText()));
    }

    CStr m_Title;
    int32_t m_Count;
    CStr m_Needs;
};

inline void CLibTestRecord::DeclareProperties(CPropertyDeclarer<CLibTestRecord>& d)
{
    // RecordText writes the properties in this order and with the same default count, so a change
    // here has to be made there too, or the comparisons with saved files fail.
    d.String("Title", &CLibTestRecord::m_Title, "",  "Shown");
    d.Int   ("Count", &CLibTestRecord::m_Count, 3,   {0, 100}, "How many");
    d.String("Needs", &CLibTestRecord::m_Needs, "",  "An item of the same library, fetched while loading");
}
inline CClassDescriptor* CLibTestRecord::GetStaticDescriptor()
{
    return DescribeClass<CLibTestRecord, CObject>("CLibTestRecord", 0);
}

// Stands for a file that names a subclass of the library's item class. Loading and freeing are
// logged by the base class.
class CLibTestSpecialRecord : public CLibTestRecord
{
    ZM_DECLARE_CLASS(CLibTestSpecialRecord);

public:
    CLibTestSpecialRecord() { InitDeclaredProperties(); }
    ~CLibTestSpecialRecord() override { ReleaseDeclaredProperties(); }
    int32_t m_Extra;
};

inline void CLibTestSpecialRecord::DeclareProperties(CPropertyDeclarer<CLibTestSpecialRecord>& d)
{
    d.Int("Extra", &CLibTestSpecialRecord::m_Extra, 0, {}, "More");
}
inline CClassDescriptor* CLibTestSpecialRecord::GetStaticDescriptor()
{
    return DescribeClass<CLibTestSpecialRecord, CLibTestRecord>("CLibTestSpecialRecord", 0);
}

// Not a record.
class CLibTestStranger : public CObject
{
    ZM_DECLARE_CLASS(CLibTestStranger);

public:
    CLibTestStranger() { InitDeclaredProperties(); }
    ~CLibTestStranger() override { ReleaseDeclaredProperties(); }
    // Same property name as in a record, so a file of this class differs from a record file by its
    // class and not by an unknown property.
    CStr m_Title;
};

inline void CLibTestStranger::DeclareProperties(CPropertyDeclarer<CLibTestStranger>& d)
{
    d.String("Title", &CLibTestStranger::m_Title, "", "Shown");
}
inline CClassDescriptor* CLibTestStranger::GetStaticDescriptor()
{
    return DescribeClass<CLibTestStranger, CObject>("CLibTestStranger", 0);
}

// Inline variables, so one registrar per class exists however many test files include this header.
inline CClassRegistrar g_LibTestRecordRegistrar(CLibTestRecord::GetStaticDescriptor());
inline CClassRegistrar g_LibTestSpecialRecordRegistrar(CLibTestSpecialRecord::GetStaticDescriptor());
inline CClassRegistrar g_LibTestStrangerRegistrar(CLibTestStranger::GetStaticDescriptor());

using CRecordLibrary = CResourceLibrary<CLibTestRecord>;

inline constexpr CResourceLibraryParams kRecordFiles = LibraryOfFiles("gameinfo.txt");

// The text of a record file as the writer makes it.
inline std::string RecordText(const std::string& title, int count = 3, const std::string& needs = "",
                              const std::string& className = "CLibTestRecord")
{
    // Tests compare this with saved files character by character, so the CRLF line ends and the
    // tab before each property matter.
    return className + "\r\n{\r\n\tTitle=" + title + "\r\n\tCount=" + std::to_string(count) + "\r\n\tNeeds=" + needs +
           "\r\n}\r\n";
}

class LibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes before SetDataRoot, so the new root goes into a cleared file system.
        CFileSystem::Reset();
        CFileSystem::SetDataRoot(DataRoot().c_str());
        zmtest::fs::create_directories(DataRoot());
        ItemLog().clear();
        LibraryOfNeeds() = nullptr;
    }
    void TearDown() override
    {
        // The pointer may refer to a library of the finished test, so it must not reach the next
        // one.
        LibraryOfNeeds() = nullptr;
        CFileSystem::Reset();
    }

    // A folder inside the temporary one, so that archives can lie beside the data root without
    // being loose files below it.
    std::string DataRoot() const { return m_Dir.Path("Molvix"); }
    std::string OnDisk(const std::string& name) const { return DataRoot() + "/" + name; }
    // A loose file below the data root.
    void Put(const std::string& name, const std::string& text = std::string()) const
    {
        zmtest::WriteFile(OnDisk(name), text);
    }
    // An archive beside the data root, mounted at "/" as the newest root, read-only
    // unless asked.
    void MountArchive(const std::string& archiveName, const std::vector<std::pair<std::string, std::string>>& files,
                      bool writable = false)
    {
        std::vector<zmtest::CZipEntrySpec> entries;
        for (const auto& file : files) {
            entries.push_back(zmtest::CZipEntrySpec{});
            entries.back().m_Name = file.first;
            entries.back().m_Data = file.second;
        }
        const std::string path = m_Dir.Path(archiveName);
        zmtest::WriteFile(path, zmtest::ZipBytes(entries));
        // A failed ASSERT leaves this function but not the test that called it, and the flag below
        // then stays unset.
        ASSERT_TRUE(CArchiveMountTable::GetInstance().Mount(path.c_str(), true, writable, "/", false, FILE_ABSOLUTE));
        CFileSystem::SetArchivesMountedFlag();
    }

    // The list's item names in list order.
    static std::vector<std::string> ItemNames(CListInterface& list)
    {
        // The first GetCount runs a pending scan, so listing the names also brings a library up to
        // date.
        std::vector<std::string> names;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            names.push_back(list.GetItemName(int32_t(i)));
        return names;
    }

    // A member of the base fixture, so it is destroyed after the members of derived fixtures, such
    // as a library.
    zmtest::CTempFolder m_Dir;
};
