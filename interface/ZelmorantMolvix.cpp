/*
 * Forwards each C call of the game to the ZM_ function that does the work, with a trace line
 * before and after it when tracing is on. Arguments and results pass through unchanged, and no
 * argument is checked here. Calls that may touch files stand between DoPreAPICallCode and
 * DoPostAPICallCode; the rest reach their implementation directly. A result waits in a local, so
 * that the closing steps run before it is returned. The helpers at the top build the trace text
 * and keep no state between calls.
 */
#include "interface/ZelmorantMolvix.h"

#include "interface/ApiCallFrame.h"
#include "interface/ApiState.h"
#include "interface/ConfigValues.h"
#include "interface/Initialization.h"
#include "interface/LastError.h"
#include "interface/MenuSession.h"
#include "interface/VersionQueries.h"
#include "interface/WindowMessages.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The sixteen exports. Each traces its call in debug mode 4, runs the calls that touch
// files in the library's folder, and returns what its implementation returns. The
// trace is asked for again after the call, which may have changed the debug mode.

namespace {

// A null pointer must not reach a %s conversion, where its effect is undefined. Only the trace
// sees the replacement; the implementation still gets the null.
const char* TraceText(const char* text) { return text ? text : "(null)"; }

// Addresses are printed whole: at least eight hexadecimal digits, more when needed.
unsigned long long TraceAddress(const void* address)
{
    // Going through uintptr_t and widening gives %llx the argument size it expects, whatever the
    // pointer size. With the precision of 8 used by the callers, 0x1234 prints as 0x00001234,
    // while an address of twelve digits keeps all twelve.
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address));
}

// For exports without arguments: the line is the bare export name.
void TraceStart(const char* exportName)
{
    if (IsApiTraceEnabled())
        TraceApiCall(exportName);
}

// Makes its own check, so callers run it unconditionally. If the call itself switched tracing on
// or off, the log can hold a finishing line without a starting one, or the reverse.
void TraceFinished(const char* exportName)
{
    if (IsApiTraceEnabled()) {
        CStr text(exportName);
        text += " - finished.";
        TraceApiCall(text);
    }
}

// Doesn't check whether tracing is on: callers do that first, which also spares them formatting
// the arguments when nobody reads them. For zmdll_GetUpdateRect with index 2 the line is
// "zmdll_GetUpdateRect : 2".
void TraceStartWith(const char* exportName, const CStr& arguments)
{
    CStr text(exportName);
    text += " : ";
    text += arguments;
    TraceApiCall(text);
}

} // namespace

extern "C" {

uint16_t zmdll_Initialize(int32_t ApplicationID, const char* ApplicationName, int32_t DefaultChannelID,
                          float ApplicationPrice, uint16_t BuiltWithDebug, int32_t LibVersionNumber)
{
    // Formatted even when tracing is off, unlike in the other exports: the finishing line repeats
    // the arguments, and ZM_Initialize may be what turns tracing on. The parameters then still
    // appear in the log once.
    CStr arguments;
    // %f takes a double and %d an int, hence the casts. A price of 19.5 is printed as 19.500000.
    arguments.Format("%d, %s, %d, %f, %d, %d", ApplicationID, TraceText(ApplicationName), DefaultChannelID,
                     double(ApplicationPrice), int(BuiltWithDebug), LibVersionNumber);
    if (IsApiTraceEnabled())
        TraceStartWith("zmdll_Initialize", arguments);
    DoPreAPICallCode();
    const uint16_t result = ZM_Initialize(ApplicationID, ApplicationName, DefaultChannelID, ApplicationPrice,
                                          BuiltWithDebug, LibVersionNumber);
    // Has to follow every DoPreAPICallCode, also when the implementation reports an error. An
    // early return between the two would skip it.
    DoPostAPICallCode();
    if (IsApiTraceEnabled()) {
        CStr text("zmdll_Initialize - finished. Parameters were: ");
        text += arguments;
        TraceApiCall(text);
    }
    return result;
}

void zmdll_ShutDown(void)
{
    TraceStart("zmdll_ShutDown");
    // Shutting down is bracketed like the other file work, and the finishing trace comes after it,
    // so TraceApiCall must still work once ZM_ShutDown has returned.
    DoPreAPICallCode();
    ZM_ShutDown();
    DoPostAPICallCode();
    TraceFinished("zmdll_ShutDown");
}

uint16_t zmdll_EnterMenuSession(uint16_t MenuType, int32_t MenuWidthInPixels, int32_t MenuHeightInPixels)
{
    // The block limits the argument text to the trace: it is gone before the real call begins. A
    // purchase menu of 800 by 600 gives "0, 800, 600".
    if (IsApiTraceEnabled()) {
        CStr arguments;
        arguments.Format("%d, %d, %d", int(MenuType), MenuWidthInPixels, MenuHeightInPixels);
        TraceStartWith("zmdll_EnterMenuSession", arguments);
    }
    DoPreAPICallCode();
    const uint16_t result = ZM_EnterMenuSession(MenuType, MenuWidthInPixels, MenuHeightInPixels);
    DoPostAPICallCode();
    TraceFinished("zmdll_EnterMenuSession");
    return result;
}

bool zmdll_IsTheMenuSessionComplete(void)
{
    TraceStart("zmdll_IsTheMenuSessionComplete");
    // Runs without the folder bracket, as do the other queries of session, version and error
    // state. If such an implementation began to use files in the library's folder, its export
    // would need the pair of calls too.
    const bool result = ZM_IsTheMenuSessionComplete();
    TraceFinished("zmdll_IsTheMenuSessionComplete");
    return result;
}

void zmdll_DrawNextFrameIntoBuffer(void* pDestinationBuffer, int32_t DestinationPitchInBytes, uint16_t BufferMode,
                                   uint16_t DrawType, bool SkipUpdateCheck, bool PreviousUpdateFailed)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        // The flags are printed as 0 or 1. The buffer is shown only as an address; its pixels are
        // not read for the trace.
        arguments.Format("0x%.8llx, %d, %d, %d, %d, %d", TraceAddress(pDestinationBuffer), DestinationPitchInBytes,
                         int(BufferMode), int(DrawType), int(SkipUpdateCheck), int(PreviousUpdateFailed));
        TraceStartWith("zmdll_DrawNextFrameIntoBuffer", arguments);
    }
    DoPreAPICallCode();
    ZM_DrawNextFrameIntoBuffer(pDestinationBuffer, DestinationPitchInBytes, BufferMode, DrawType, SkipUpdateCheck,
                               PreviousUpdateFailed);
    DoPostAPICallCode();
    TraceFinished("zmdll_DrawNextFrameIntoBuffer");
}

int32_t zmdll_GetNumberOfRectsToUpdate(void)
{
    TraceStart("zmdll_GetNumberOfRectsToUpdate");
    // Polled after each frame; a caller then asks zmdll_GetUpdateRect for that many rectangles.
    const int32_t result = ZM_GetNumberOfRectsToUpdate();
    TraceFinished("zmdll_GetNumberOfRectsToUpdate");
    return result;
}

ZMIntRect zmdll_GetUpdateRect(int32_t Index)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        arguments.Format("%d", Index);
        TraceStartWith("zmdll_GetUpdateRect", arguments);
    }
    // The index goes on as given, negative or too large values included. The rectangle comes back
    // by value, so the caller's copy doesn't change with later frames.
    const ZMIntRect result = ZM_GetUpdateRect(Index);
    TraceFinished("zmdll_GetUpdateRect");
    return result;
}

bool zmdll_HandleWindowsMessage(void* WindowHandle, uint32_t MessageID, uint32_t WParam, uint32_t LParam)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        // The message number is printed in decimal and both parameters in hexadecimal: WM_CHAR
        // (0x0102) with Enter gives "258, 0x0000000d" after the window's address.
        arguments.Format("0x%.8llx, %d, 0x%.8x, 0x%.8x", TraceAddress(WindowHandle), int32_t(MessageID),
                         unsigned(WParam), unsigned(LParam));
        TraceStartWith("zmdll_HandleWindowsMessage", arguments);
    }
    const bool result = ZM_HandleWindowsMessage(WindowHandle, MessageID, WParam, LParam);
    TraceFinished("zmdll_HandleWindowsMessage");
    return result;
}

void zmdll_SetPalette(const unsigned char* pPaletteData)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        // Only the address is traced, so a null palette can be logged without being read.
        arguments.Format("0x%.8llx", TraceAddress(pPaletteData));
        TraceStartWith("zmdll_SetPalette", arguments);
    }
    DoPreAPICallCode();
    ZM_SetPalette(pPaletteData);
    DoPostAPICallCode();
    TraceFinished("zmdll_SetPalette");
}

const char* zmdll_GetValueAsString(const char* Name, const char* DefaultValue)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        arguments.Format("%s, %s", TraceText(Name), TraceText(DefaultValue));
        TraceStartWith("zmdll_GetValueAsString", arguments);
    }
    DoPreAPICallCode();
    // The pointer refers to text owned by the library and valid until the next call of this
    // function. Nothing in the closing steps may therefore ask for another string value through
    // ZM_GetValueAsString.
    const char* result = ZM_GetValueAsString(Name, DefaultValue);
    DoPostAPICallCode();
    TraceFinished("zmdll_GetValueAsString");
    return result;
}

int32_t zmdll_GetValueAsInt(const char* Name, int32_t DefaultValue)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        arguments.Format("%s, %d", TraceText(Name), DefaultValue);
        TraceStartWith("zmdll_GetValueAsInt", arguments);
    }
    DoPreAPICallCode();
    // A DefaultValue equal to a possible setting can't be told from a found one: the result
    // carries no sign of which it was.
    const int32_t result = ZM_GetValueAsInt(Name, DefaultValue);
    DoPostAPICallCode();
    TraceFinished("zmdll_GetValueAsInt");
    return result;
}

float zmdll_GetValueAsFloat(const char* Name, float DefaultValue)
{
    if (IsApiTraceEnabled()) {
        CStr arguments;
        // Printed with six decimals, so the trace may round the default; the implementation gets
        // the exact float.
        arguments.Format("%s, %f", TraceText(Name), double(DefaultValue));
        TraceStartWith("zmdll_GetValueAsFloat", arguments);
    }
    DoPreAPICallCode();
    const float result = ZM_GetValueAsFloat(Name, DefaultValue);
    DoPostAPICallCode();
    TraceFinished("zmdll_GetValueAsFloat");
    return result;
}

const char* zmdll_GetLastErrorInformation(void)
{
    TraceStart("zmdll_GetLastErrorInformation");
    // Reading the text is not bracketed and sets nothing here, so a game can ask for it straight
    // after a failed zmdll_Initialize.
    const char* result = ZM_GetLastErrorInformation();
    TraceFinished("zmdll_GetLastErrorInformation");
    return result;
}

const char* zmdll_GetDLLVersionAsString(void)
{
    TraceStart("zmdll_GetDLLVersionAsString");
    // Returns the library's own pointer, not a copy: the caller must neither free it nor keep it
    // past the next call.
    const char* result = ZM_GetDLLVersionAsString();
    TraceFinished("zmdll_GetDLLVersionAsString");
    return result;
}

int32_t zmdll_GetDLLVersionAsInt(void)
{
    TraceStart("zmdll_GetDLLVersionAsInt");
    const int32_t result = ZM_GetDLLVersionAsInt();
    TraceFinished("zmdll_GetDLLVersionAsInt");
    return result;
}

bool zmdll_IsASystemUpdateRequired(void)
{
    TraceStart("zmdll_IsASystemUpdateRequired");
    // Only reports the answer; acting on it, by exiting and applying the update, is left to the
    // game.
    const bool result = ZM_IsASystemUpdateRequired();
    TraceFinished("zmdll_IsASystemUpdateRequired");
    return result;
}

} // extern "C"
