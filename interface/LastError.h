#pragma once

// The text of the last failure of zmdll_Initialize: one of the constant failure texts,
// or none. zmdll_Initialize and zmdll_EnterMenuSession clear it when they start.
void SetLastErrorText(const char* text);
void ClearLastErrorText();
const char* GetLastErrorText();

// The last-error text, or a constant text saying that there is none.
const char* ZM_GetLastErrorInformation();
