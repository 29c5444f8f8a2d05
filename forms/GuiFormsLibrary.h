#pragma once

#include "forms/Form.h"
#include "objects/libraries/ResourceLibrary.h"

// The "GUI Forms" library: one form per ".guiform.txt" file below "Resources" in the
// loose folders and the mounted archives, read on first use (re-saved when its text
// is not the writer's) and kept until shut-down. Built and registered on first use.
CResourceLibrary<CForm>& GetGuiFormsLibrary();
