/*
 * Checks the actions that build up one form string on the form host, the encoder for web-form
 * text, and the action that hands an address to the system's launcher. Small factory functions
 * create the actions, and tables of cases run them in sequence against a form loaded from text, so
 * what one action leaves in the string is what the next one adds to. The encoder table needs no
 * form at all. The browser tests compare the argument lists recorded in ZmLaunches.
 */
#include "forms/FormStringActions.h"

#include "forms/CheckBoxControl.h"
#include "forms/ChoiceBoxControl.h"
#include "forms/EditControl.h"
#include "forms/WebFormEncoding.h"
#include "windows/CheckBox.h"
#include "windows/ChoiceBox.h"
#include "objects/propertyfiles/PropertyFile.h"
#include "objects/propertyfiles/PropertyText.h"
#include "runtime/files/MemoryFile.h"
#include "runtime/files/OpenFlags.h"

#include "tests/forms/InteractiveFormSupport.h"
#include "tests/support/SinkRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using FormStringActions = InteractiveFormTest;

// Passes the length explicitly, so a string made of one lone surrogate arrives as exactly one code
// unit.
CStr Wide(const std::u16string& text) { return CStr(text.data(), unsigned(text.size())); }

struct CEncodingCase
{
    const char* m_pWhat;
    CStr m_Text;
    const char* m_pEncoded; // null: the text does not encode
};

TEST(WebFormEncoding, EverythingButLettersDigitsAndFourMarksIsEscapedAsUtf8)
{
    // The escapes are UTF-8 bytes in upper-case hex: U+20AC is E2 82 AC and becomes %E2%82%AC. The
    // narrow byte 0xE9 is read as U+00E9 and gives the same %C3%A9 as the wide character. The pair
    // for U+1F600 has to be joined into one code point first, which gives four bytes; a surrogate
    // without its partner has no UTF-8 form, so those rows expect failure.
    const CEncodingCase cases[] = {
        {"plain", "Robin42", "Robin42"},
        {"the unreserved marks", "a-b.c_d~e", "a-b.c_d~e"},
        {"blanks", "Robin Player ", "Robin+Player+"},
        {"the form's own characters", "x&price=0", "x%26price%3D0"},
        {"plus and percent", "1+1=2 100%", "1%2B1%3D2+100%25"},
        {"reserved and unsafe characters", "/?#[]@!$'()*,;:\"<>\\^`{|}", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"control characters", "a\tb\r\nc\x7f", "a%09b%0D%0Ac%7F"},
        {"a narrow character above 127", "Caf\xe9", "Caf%C3%A9"},
        {"wide text", Wide(u"\u00e9\u20ac\u4e2d"), "%C3%A9%E2%82%AC%E4%B8%AD"},
        {"a surrogate pair", Wide(u"\U0001F600"), "%F0%9F%98%80"},
        {"a lone high surrogate", Wide(std::u16string(1, char16_t(0xD83D)) + u"x"), nullptr},
        {"a lone low surrogate", Wide(std::u16string(1, char16_t(0xDE00))), nullptr},
        {"empty", "", ""},
    };
    for (const CEncodingCase& c : cases) {
        SCOPED_TRACE(c.m_pWhat);
        // Starts with text in it to prove that the encoder replaces the output, and leaves it
        // empty when encoding fails.
        CStr encoded("left over");
        EXPECT_EQ(EncodeWebFormText(c.m_Text, encoded), c.m_pEncoded != nullptr);
        EXPECT_STREQ(encoded.GetText(), c.m_pEncoded ? c.m_pEncoded : "");
        // Holds for wide input too, since everything beyond ASCII has become an escape.
        EXPECT_FALSE(encoded.IsWide());
    }
}

// The form of these tests: an edit box, a check box and a choice box on page A, and
// an edit box on page B that is not shown.
std::vector<std::string> FieldPages()
{
    // Card starts at selection 1, Visa, which the choice cases rely on. Away holds an & and an =
    // to tell raw appends from encoded ones, and its place on page B shows that a control is found
    // while its page is not shown. Label exists but has another class than the edit actions look
    // for.
    return {PageOf("A", {Control("CFormEditControl", "Name", {{"Default Text", "Robin Player"}}),
                         Control("CFormCheckBoxControl", "News", {{"Control Position", "100,150"}, {"Default Label", "News"}}),
                         Control("CFormChoiceBoxControl", "Card",
                                 {{"<", "Choice List=Array\r\n{\r\nArray Count=3\r\n"
                                        "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Choose\r\n}\r\n"
                                        "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Visa\r\n}\r\n"
                                        "Array Item=CFormChoiceBoxSelection\r\n{\r\nSelection=Other\r\n}\r\n}\r\n"},
                                  {"Default Selection", "1"}}),
                         Control("CFormStaticControl", "Label", {{"Text", "not an edit box"}})}),
            PageOf("B", {Control("CFormEditControl", "Away", {{"Default Text", "x&price=0"}})})};
}

// The factories return a new action that the caller must delete; the sequence test does so by
// hand, the others through unique_ptr.
CFormAction* Clear() { return new CFormActionClearFormString(); }
CFormAction* Raw(const char* text)
{
    auto* action = new CFormActionAppendFormString();
    action->m_String = text;
    return action;
}
CFormAction* RawEdit(const char* control)
{
    auto* action = new CFormActionAppendFormStringFromEditControl();
    action->m_EditControlName = control;
    return action;
}
CFormAction* EditField(const char* field, const char* control)
{
    auto* action = new CFormActionAppendFormStringFromEditControlAsWebForm();
    action->m_FieldName = field;
    action->m_EditControlName = control;
    return action;
}
CFormAction* CheckField(const char* field, const char* control)
{
    auto* action = new CFormActionAppendFormStringFromCheckBoxControlAsWebForm();
    action->m_FieldName = field;
    action->m_CheckBoxControlName = control;
    action->m_CheckedString = "yes";
    action->m_UnCheckedString = "no";
    return action;
}
// Form strings "none", "visa" and, when given, more.
CFormAction* ChoiceField(const char* field, const char* control, std::vector<const char*> strings)
{
    // This action is read from property text instead of being filled in member by member, so the
    // reader builds its array of form strings. With no strings the text still holds the array,
    // with Array Count=0.
    std::string text = "CFormActionAppendFormStringFromChoiceBoxControlAsWebForm\r\n{\r\nField Name=" +
                       std::string(field) + "\r\nName Of Form Choice Box Control=" + control +
                       "\r\nForm Strings=Array\r\n{\r\nArray Count=" + std::to_string(strings.size()) + "\r\n";
    for (const char* s : strings)
        text += std::string("Array Item=CFormSelectionString\r\n{\r\nSelection String=") + s + "\r\n}\r\n";
    text += "}\r\n}\r\n";
    CPropertyFile file;
    // The block gets the bytes without a terminating null; the length goes to the memory file
    // beside it.
    void* block = std::malloc(text.size());
    std::memcpy(block, text.data(), text.size());
    file.Attach(new CMemoryFile(block, int(text.size())), FILE_READ, true);
    CObject* action = ReadObjectFromPropertyFile(file);
    // GoogleTest's ASSERT macros need a function that returns void, so a failed read is reported
    // here and null goes back to the caller.
    EXPECT_NE(action, nullptr);
    return static_cast<CFormAction*>(action);
}
CFormAction* Pair(const char* field, const CStr& value)
{
    auto* action = new CFormActionAppendFormStringNameValuePairAsWebForm();
    action->m_FieldName = field;
    action->m_FieldValue = value;
    return action;
}

struct CSequenceCase
{
    const char* m_pWhat;
    // A function rather than a list, so the actions come into being when the case runs, after its
    // form is loaded.
    std::function<std::vector<CFormAction*>()> m_Actions;
    std::vector<bool> m_Results;
    const char* m_pFormString;
};

TEST_F(FormStringActions, SequencesOfActionsBuildTheExactFormString)
{
    // A field puts an & before itself when the string already holds something, while raw text adds
    // nothing of its own: a=1, then raw &b=2, then c=3 gives a=1&b=2&c=3. With the single form
    // string "none", selection 1 lies beyond the end and falls back to index 0.
    const CSequenceCase cases[] = {
        {"an edit field and a checked box",
         [] { return std::vector<CFormAction*>{Clear(), EditField("name", "Name"), CheckField("news", "News")}; },
         {true, true, true}, "name=Robin+Player&news=yes"},
        {"raw text between fields joins without a separator of its own",
         [] { return std::vector<CFormAction*>{Clear(), Pair("a", "1"), Raw("&b=2"), Pair("c", "3")}; },
         {true, true, true, true}, "a=1&b=2&c=3"},
        {"raw text first makes the string not empty",
         [] { return std::vector<CFormAction*>{Clear(), Raw("v=3"), Pair("a", "1")}; }, {true, true, true}, "v=3&a=1"},
        {"typed text cannot add a field",
         [] { return std::vector<CFormAction*>{Clear(), EditField("name", "Away"), Pair("price", "19.95")}; },
         {true, true, true}, "name=x%26price%3D0&price=19.95"},
        {"the raw edit text is not encoded",
         [] { return std::vector<CFormAction*>{Clear(), RawEdit("Away")}; }, {true, true}, "x&price=0"},
        {"a raw edit append without its edit box fails",
         [] { return std::vector<CFormAction*>{Clear(), RawEdit("Nothing"), RawEdit(""), RawEdit("Label")}; },
         {true, false, false, false}, ""},
        {"fields of missing controls are sent empty",
         [] {
             // Covers a name that no control has, an empty name and the name of a control of the
             // wrong class. The field is still sent with an empty value and the action succeeds,
             // unlike the raw append in the case before; the check box sends neither "yes" nor
             // "no".
             return std::vector<CFormAction*>{Clear(), EditField("e", "Nothing"), CheckField("c", "Gone"),
                                              ChoiceField("k", "", {"a", "b"}), EditField("l", "Label")};
         },
         {true, true, true, true, true}, "e=&c=&k=&l="},
        {"the choice's form string by its index",
         [] { return std::vector<CFormAction*>{Clear(), ChoiceField("card", "Card", {"none", "visa", "other"})}; },
         {true, true}, "card=visa"},
        {"a selection beyond the form strings sends the last",
         [] { return std::vector<CFormAction*>{Clear(), ChoiceField("card", "Card", {"none"})}; }, {true, true},
         "card=none"},
        {"no form strings send nothing",
         [] { return std::vector<CFormAction*>{Clear(), ChoiceField("card", "Card", {})}; }, {true, true}, "card="},
        {"names are encoded too",
         [] { return std::vector<CFormAction*>{Clear(), Pair("full name", "R & P")}; }, {true, true},
         "full+name=R+%26+P"},
        {"a value that does not encode fails and adds nothing",
         [] {
             // 0xD800 has no partner, so field b fails as a whole: neither its name nor its
             // separator stays behind, and c joins straight on to a=1.
             return std::vector<CFormAction*>{Clear(), Pair("a", "1"),
                                              Pair("b", Wide(std::u16string(1, char16_t(0xD800)))), Pair("c", "3")};
         },
         {true, true, false, true}, "a=1&c=3"},
    };
    for (const CSequenceCase& c : cases) {
        SCOPED_TRACE(c.m_pWhat);
        // A fresh form for each case puts the controls back to their authored defaults.
        Load(FieldPages());
        // With text already present, the expected string comes out only if Clear really empties
        // it.
        m_pHost->GetFormString() = "stale";
        std::vector<bool> results;
        for (CFormAction* action : c.m_Actions()) {
            results.push_back(action->Execute());
            delete action;
        }
        EXPECT_EQ(results, c.m_Results);
        EXPECT_STREQ(m_pHost->GetFormString().GetText(), c.m_pFormString);
    }
}

TEST_F(FormStringActions, TheChoiceAndCheckFieldsFollowTheUser)
{
    Load(FieldPages());
    CJChoiceBox* window = Find<CFormChoiceBoxControl>("Card")->GetWindow();
    ASSERT_NE(window, nullptr);
    // Both actions are made once and run again after the user's changes, so they have to read the
    // control's state at each Execute.
    std::unique_ptr<CFormAction> choice(ChoiceField("card", "Card", {"none", "visa", "other"}));
    std::unique_ptr<CFormAction> check(CheckField("news", "News"));
    // -1: the box shows nothing.
    const std::pair<int32_t, const char*> selections[] = {{0, "none"}, {2, "other"}, {-1, "other"}, {1, "visa"}};
    for (const auto& [selection, sent] : selections) {
        SCOPED_TRACE(selection);
        window->SelectItem(selection, false);
        // Without this the next field would join the previous one with an &.
        m_pHost->GetFormString().Empty();
        EXPECT_TRUE(choice->Execute());
        EXPECT_EQ(std::string(m_pHost->GetFormString().GetText()), std::string("card=") + sent);
    }
    // News starts out checked, as the "yes" in the sequence cases shows, so one click unchecks it.
    Click(Find<CFormCheckBoxControl>("News")->GetWindow());
    m_pHost->GetFormString().Empty();
    EXPECT_TRUE(check->Execute());
    EXPECT_STREQ(m_pHost->GetFormString().GetText(), "news=no");
}

TEST_F(FormStringActions, WithoutAFormHostTheActionsFail)
{
    // Takes the fixture's form host away in the middle of the test, before the actions run.
    TearDown();
    std::unique_ptr<CFormAction> actions[] = {std::unique_ptr<CFormAction>(Clear()),
                                              std::unique_ptr<CFormAction>(Raw("a")),
                                              std::unique_ptr<CFormAction>(Pair("a", "1"))};
    for (auto& action : actions)
        EXPECT_FALSE(action->Execute());
    // GoogleTest calls TearDown after the body as well, so the fixture is set up again to give it
    // something to take down.
    SetUp();
}

struct CBrowserCase
{
    const char* m_pUrl;
    // Kept apart from m_Launched because success does not mean that a browser started: the failed
    // launch at the end of the test below still answers true.
    bool m_Result;
    bool m_Launched;
};

TEST_F(FormStringActions, OnlyHttpAndHttpsAddressesReachTheLauncher)
{
    // The scheme matches in either case, and the address is passed on with its own spelling. A
    // blank inside refuses even an https address.
    const CBrowserCase cases[] = {
        {"http://example.com/buy?id=<%ApplicationID%>", true, true},
        {"HTTPS://example.com/", true, true},
        {"https://example.com/a b", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://example.com/", false, false},
        {"--help", false, false},
        {"", false, false},
    };
    for (const CBrowserCase& c : cases) {
        SCOPED_TRACE(c.m_pUrl);
        // Launches add up over the cases, so a case checks the growth and not the total.
        const size_t before = ZmLaunches().size();
        CFormActionLaunchWebBrowser browser;
        browser.m_Url = c.m_pUrl;
        browser.ReplaceText("<%ApplicationID%>", "1001");
        EXPECT_EQ(browser.Execute(), c.m_Result);
        // Has to stop the test on a mismatch, because back() below is undefined on an empty list.
        ASSERT_EQ(ZmLaunches().size(), before + (c.m_Launched ? 1 : 0));
        if (c.m_Launched) {
            const std::vector<std::string>& argv = ZmLaunches().back();
            ASSERT_EQ(argv.size(), 2u);
            EXPECT_EQ(argv[0], "xdg-open");
            std::string expected = c.m_pUrl;
            // The token is 17 characters long; "buy?id=<%ApplicationID%>" becomes "buy?id=1001".
            const size_t token = expected.find("<%ApplicationID%>");
            if (token != std::string::npos)
                expected.replace(token, 17, "1001");
            EXPECT_EQ(argv[1], expected);
        }
    }
    // A browser that does not start is not the action's failure; one line says so.
    ZmSetLaunchResult(false);
    CFormActionLaunchWebBrowser browser;
    browser.m_Url = "http://example.com/";
    // The expected line is announced before the Execute that writes it.
    ZmExpectDebugOutput("CFormActionLaunchWebBrowser: no browser could be started for \"http://example.com/\".");
    EXPECT_TRUE(browser.Execute());
    // The launch result is set outside the action and the fixture, so it is put back for whatever
    // runs next.
    ZmSetLaunchResult(true);
}

TEST(WebFormEncoding, AnAddressBeyondAsciiIsRefused)
{
    CFormActionLaunchWebBrowser browser;
    // The scheme is an accepted one, so the é alone causes the refusal; it is not escaped on the
    // way.
    browser.m_Url = Wide(u"http://example.com/\u00e9");
    EXPECT_FALSE(browser.Execute());
    EXPECT_TRUE(ZmLaunches().empty());
}

} // namespace
