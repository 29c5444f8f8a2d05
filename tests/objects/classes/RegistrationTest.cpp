/*
 * Guards the set of registered classes from two directions. The first test goes from a fixed list
 * of names to the registry and catches classes that are absent. The second goes from the
 * registry's entries back to the classes and checks that name, base, declarations and constructed
 * type agree. Both tests just read the registry, so neither depends on the other having run.
 */
#include "objects/classes/ClassRegistry.h"

#include "objects/classes/ClassDescriptor.h"
#include "objects/classes/Object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>

namespace {

// Every persistent class of the engine. A class that registers itself from a static
// initialiser and is missing here was dropped from the build or renamed: add each new
// persistent class to this list.
const char* const kEngineClasses[] = {
    "CObject",
    "CClassThatCanNotBeConstructedOrDerivedFrom",
    "CFrameInterface",
    "CFrame",
    "CPaletteHolder",
    "CProxyFrame",
    "COffsetProxyFrame",
    "CClippedProxyFrame",
    "COffsetClippedProxyFrame",
    "CStandAloneFrame",
    "CSequence",
    "CFrameInfo",
    "CSequenceFrameInfoList",
    "CFont",
    "CFontBitmap",
    "CFontBitmapData",
    "CSkinTheme",
    "CJWindowClassicTheme",
    "CJWindowAlphaTheme",
    "CAlphaSkinData",
    "CSkinBorder",
    "CClassicSkinBorder",
    "CAlphaSkinBorder",
    "CForm",
    "CFormControl",
    "CFormFrameControl",
    "CFormStaticControl",
    "CFormEmbeddedForm",
    "CFormPictureControl",
    "CFormPictureSequenceControl",
    "CFormAction",
    "CMultipleActionsFormAction",
    "CIfFormAction",
    "CFormActionProcessUpdateFile",
    "CFormButtonControl",
    "CFormImageButtonControl",
    "CFormEditControl",
    "CFormCheckBoxControl",
    "CFormChoiceBoxSelection",
    "CFormChoiceBoxControl",
    "CFormProgressBarControl",
    "CFormActionSwitchPage",
    "CFormActionBackToPreviousPage",
    "CFormActionLoadNewForm",
    "CFormActionSetTextInFormStaticControl",
    "CFormActionRestoreDefaultTextInFormStaticControl",
    "CFormActionClearFormEditControl",
    "CFormActionSetFormCheckBoxControlState",
    "CFormActionGetFormCheckBoxControlState",
    "CFormActionValidateFormEditControlGeneral",
    "CFormActionValidateFormChoiceBoxControlGeneral",
    "CFormActionClearFormString",
    "CFormActionAppendFormString",
    "CFormActionAppendFormStringFromEditControl",
    "CFormActionAppendFormStringFromEditControlAsWebForm",
    "CFormSelectionString",
    "CFormActionAppendFormStringFromChoiceBoxControlAsWebForm",
    "CFormActionAppendFormStringFromCheckBoxControlAsWebForm",
    "CFormActionAppendFormStringNameValuePairAsWebForm",
    "CFormActionLaunchWebBrowser",
    "CFormActionDoFrontPageCustomization",
    "CFormActionSelectCurrentGameOnGameInformationScreen",
    "CFormActionSelectCurrentFilterOnGameListScreen",
    "CFormReferralApplicationListControl",
    "CFormReferralFilterListControl",
    "CFormActionReturnToGame",
    "CFormActionOpenPayByMailForm",
    "CFormActionSetAlwaysConnectedToInternetFlagState",
    "CFormActionGetAlwaysConnectedToInternetFlagState",
    "CFormActionSetLastWebAccessSuccessFlagState",
    "CFormActionGetLastWebAccessSuccessFlagState",
    "CFormActionMinimizeApplication",
    "CDirtyRectFrame",
    "CScaledFrameHolder",
};

TEST(Registration, EveryEngineClassIsRegistered)
{
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    for (const char* name : kEngineClasses) {
        const CClassDescriptor* descriptor = registry.Find(name);
        // This has to be an ASSERT, as the next line reads through the pointer; the first missing
        // class therefore ends the test.
        ASSERT_NE(descriptor, nullptr) << name;
        // Find ignores case, so the exact spelling needs a comparison of its own.
        EXPECT_STREQ(descriptor->GetName(), name);
    }
}

// The mangled name of a class in the global namespace ends with its name.
bool TypeNameIs(const std::type_info& type, const char* name)
{
    // GCC and Clang put the length before the name, so CForm gives 5CForm. With length 5 and size
    // 6, the comparison below starts at position 1 and matches.
    const std::string mangled = type.name();
    const size_t length = std::strlen(name);
    // The size test comes first because the subtraction is unsigned and would wrap if the type
    // name were shorter than name.
    return mangled.size() >= length && mangled.compare(mangled.size() - length, length, name) == 0;
}

TEST(Registration, EveryRegisteredClassIsDeclaredConsistently)
{
    const CClassRegistry& registry = CClassRegistry::GetInstance();
    // Asks for at least one class besides CObject, or the loop below could pass with next to
    // nothing to check.
    ASSERT_GE(registry.GetCount(), 2u);
    for (uint32_t i = 0; i < registry.GetCount(); ++i) {
        const CClassDescriptor* descriptor = registry.GetDescriptor(i);
        const char* name = descriptor->GetName();
        SCOPED_TRACE(name);
        // An entry's own name has to lead back to that entry, which fails when another one answers
        // to the same name.
        EXPECT_EQ(registry.Find(name), descriptor);
        EXPECT_EQ(name[0], 'C');
        // CObject is the root and has no base. The others inherit its declaration, and as
        // inherited declarations come first, it is found at index 0.
        if (descriptor != CObject::GetStaticDescriptor()) {
            ASSERT_NE(descriptor->GetBase(), nullptr);
            EXPECT_STREQ(descriptor->GetItemName(0), "Dynamic Properties");
        }
        if (descriptor->IsAbstract()) {
            EXPECT_EQ(descriptor->Construct(), nullptr);
            continue;
        }
        CObject* object = descriptor->Construct();
        ASSERT_NE(object, nullptr);
        // The object answers with its own class: the class declared itself and its
        // descriptor was built for the right type.
        EXPECT_EQ(object->GetClassDescriptor(), descriptor);
        // On a dereferenced pointer to a polymorphic object, typeid gives the dynamic type. It
        // throws for a null pointer, which the assertion above rules out.
        EXPECT_TRUE(TypeNameIs(typeid(*object), name));
        // Every level from CObject down initialised its declarations.
        EXPECT_EQ(object->GetInitialisedLevels(), descriptor->GetDepth() + 1);
        delete object;
    }
}

} // namespace
