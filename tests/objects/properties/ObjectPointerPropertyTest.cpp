/*
 * Reads CTestWidget text whose Action block is a CReceiverProbe and checks how the pointer
 * property ends the load of the object it read. During that load EndLoad gets a receiver holding
 * the probe; the probe records what it sees and can offer an object of another class in its place.
 * The tests then inspect the widget's m_pAction and the static count of deleted probes, which
 * outlives the probes themselves.
 */
#include "objects/properties/ObjectPointerProperty.h"

#include "objects/classes/ReferenceReceiver.h"
#include "tests/objects/ObjectFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A sub-object that notes what its EndLoad receives and may hand the receiver
// another object.
class CReceiverProbe : public CTestAction
{
    ZM_DECLARE_CLASS(CReceiverProbe);

public:
    CReceiverProbe() { InitDeclaredProperties(); }
    ~CReceiverProbe() override
    {
        ++s_Deleted;
        // Must run in this class's own destructor: m_ReplaceWith is a declared property and is
        // destroyed as soon as the body ends.
        ReleaseDeclaredProperties();
    }

    void EndLoad(CReferenceReceiver* receiver) override
    {
        CObject::EndLoad(receiver);
        m_pReceived = receiver ? receiver->Get() : nullptr;
        m_pRequired = receiver ? receiver->GetRequiredClass() : nullptr;
        // With an empty "Replace With" the probe only observes and stays in the member.
        if (receiver && m_ReplaceWith.IsNotEmpty()) {
            CObject* other = CClassRegistry::GetInstance().CreateObjectOrNull(m_ReplaceWith.GetText());
            receiver->Receive(other);
            // A refused object stays with whoever offered it.
            if (receiver->Get() != other)
                delete other;
        }
        // Still alive here, whatever the receiver now holds.
        m_ActionName = "loaded";
    }

    static inline int s_Deleted = 0;
    CStr m_ReplaceWith;
    const CObject* m_pReceived = nullptr;
    const CClassDescriptor* m_pRequired = nullptr;
};

void CReceiverProbe::DeclareProperties(CPropertyDeclarer<CReceiverProbe>& d)
{
    d.String("Replace With", &CReceiverProbe::m_ReplaceWith, "", "Class handed to the receiver");
}
CClassDescriptor* CReceiverProbe::GetStaticDescriptor()
{
    return DescribeClass<CReceiverProbe, CTestAction>("CReceiverProbe", 0);
}
CClassRegistrar g_ReceiverProbeRegistrar(CReceiverProbe::GetStaticDescriptor());

std::string WidgetWithAction(const char* actionLines)
{
    // The caller's lines go in unchanged, so each needs its own two tabs and CRLF; an empty string
    // gives an empty Action block.
    return "CTestWidget\r\n{\r\n\tAction=CReceiverProbe\r\n\t{\r\n" + std::string(actionLines) + "\t}\r\n}\r\n";
}

TEST(ObjectPointerProperty, EndLoadReceivesTheMember)
{
    CObject* read = ReadObjectText(WidgetWithAction(""));
    auto* widget = dynamic_cast<CTestWidget*>(read);
    ASSERT_NE(widget, nullptr);
    auto* probe = dynamic_cast<CReceiverProbe*>(widget->m_pAction.Get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->m_pReceived, probe);
    // The required class is the base the member is declared with, not the class of the object
    // read.
    EXPECT_EQ(probe->m_pRequired, CTestAction::GetStaticDescriptor());
    delete read;
}

TEST(ObjectPointerProperty, AReceivedObjectTakesTheMembersPlace)
{
    struct Case { const char* what; const char* lines; const char* heldClass; };
    const Case cases[] = {
        {"a kind of the base", "\t\tReplace With=CTestActionSwitchPage\r\n", "CTestActionSwitchPage"},
        {"another class", "\t\tReplace With=CTestOffset\r\n", nullptr},
    };
    for (const Case& c : cases) {
        const int deleted = CReceiverProbe::s_Deleted;
        CObject* read = ReadObjectText(WidgetWithAction(c.lines));
        auto* widget = dynamic_cast<CTestWidget*>(read);
        ASSERT_NE(widget, nullptr) << c.what;
        // Both cases delete the probe exactly once before ReadObjectText returns. In the second
        // the member ends up null; it does not fall back to the probe.
        EXPECT_EQ(CReceiverProbe::s_Deleted, deleted + 1) << c.what;
        if (c.heldClass) {
            ASSERT_NE(widget->m_pAction.Get(), nullptr) << c.what;
            EXPECT_STREQ(widget->m_pAction->GetClassDescriptor()->GetName(), c.heldClass) << c.what;
        } else {
            EXPECT_EQ(widget->m_pAction.Get(), nullptr) << c.what;
        }
        delete read;
    }
}

} // namespace
